// Browser-mode reader for the OCR workflow tests: the app bundled from ui/main.js with its
// hooks exposed, served in place of index.html, the scanned fixture under /fx, the stand-in
// desktop bridge of the documents tests, and the guard against requests leaving the server.
import { build } from 'esbuild';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, copyFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startBrowser, repoRoot, uiRoot } from './browser.mjs';
import { docPage } from './documents_page.mjs';
import { scannedFixture } from './ocr_fixture.mjs';
import { guardNetwork } from './ocr_browser.mjs';

/**
 * @param {Record<string, Uint8Array>} [files] more documents to serve under /fx beside the scan
 */
export async function startOcrApp(files = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'ozm-ocr-app-'));
  const fixture = await scannedFixture();
  const fx = join(dir, 'fx');
  mkdirSync(fx);
  copyFileSync(fixture.pdfPath, join(fx, 'scanned-ar-en.pdf'));
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(fx, name), bytes);
  await build({
    entryPoints: { app: join(repoRoot, 'tests/support/ocr_app_entry.js') },
    bundle: true, format: 'esm', splitting: true, outdir: join(dir, 'app'), target: ['es2022'], logLevel: 'error',
    chunkNames: '[name]-[hash]', loader: { '.svg': 'dataurl', '.png': 'dataurl' },
  });
  const html = readFileSync(join(uiRoot, 'index.html'), 'utf8')
    .replace('<head>', '<head><base href="/">')
    .replace(/<script type="module" src="[^"]*main\.js"><\/script>/, '<script type="module" src="/ocrapp/app.js"></script>');
  const browser = await startBrowser({
    mounts: { '/ocrapp': join(dir, 'app'), '/fx': fx },
    routes: { '/index.html': (req, res) => res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(html) },
  });
  const offsite = [];
  await guardNetwork(browser.context, browser.server.url, offsite);
  return {
    browser, fixture, offsite, fxDir: fx,
    /** A fresh reader page with the stand-in bridge and the debug hook. */
    page: (opts = {}) => docPage(browser, { shell: true, ...opts }),
    async close() {
      await browser.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
