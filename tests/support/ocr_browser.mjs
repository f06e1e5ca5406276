// Browser-mode set-up shared by the OCR tests: the scanned fixture, the OCR probe page
// (bundled like the app, served beside the app's own assets) and a guard that fails on
// any request leaving the local server.
import { build } from 'esbuild';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startBrowser, repoRoot } from './browser.mjs';
import { scannedFixture } from './ocr_fixture.mjs';

/**
 * @returns {Promise<{ctx: any, fixture: {pdfPath: string, lines: string[], word: string},
 *   fixtureUrl: string, offsite: string[], requests: string[], openProbe: () => Promise<any>, close: () => Promise<void>}>}
 */
export async function startOcrBrowser() {
  const dir = mkdtempSync(join(tmpdir(), 'ozm-ocr-browser-'));
  const fixture = await scannedFixture();
  await build({
    entryPoints: [join(repoRoot, 'tests/support/ocr_probe_entry.js')],
    bundle: true, format: 'esm', splitting: true, outdir: join(dir, 'probe'), target: ['es2022'], logLevel: 'warning',
  });
  // The probe page sits one folder down but resolves addresses against the app's root.
  writeFileSync(join(dir, 'probe', 'index.html'),
    '<!doctype html><html><head><meta charset="utf-8"><base href="/"></head><body>' +
    '<script type="module" src="/ocrprobe/ocr_probe_entry.js"></script></body></html>');
  const ctx = await startBrowser({ mounts: { '/ocrprobe': join(dir, 'probe'), '/fixtures': fixture.dir } });
  const offsite = [];
  await guardNetwork(ctx.context, ctx.server.url, offsite);
  const requests = [];
  ctx.context.on('request', (req) => requests.push(req.url()));
  return {
    ctx, fixture, offsite, requests,
    fixtureUrl: `${ctx.server.url}/fixtures/scanned-ar-en.pdf`,
    async openProbe() {
      const page = await ctx.context.newPage();
      page.on('pageerror', (e) => ctx.errors.push(e));
      await page.goto(`${ctx.server.url}/ocrprobe/index.html`);
      await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 20000 });
      return page;
    },
    async close() {
      await ctx.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Lets through only requests to the local server (and in-memory addresses); records the rest. */
export async function guardNetwork(context, localUrl, offsite) {
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(localUrl + '/') || url.startsWith('blob:') || url.startsWith('data:')) return route.continue();
    offsite.push(url);
    return route.abort('blockedbyclient');
  });
}
