// Browser-mode harness: Debian's chromium through playwright-core, serving build/ui/.
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from './static-server.mjs';

export const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const uiRoot = process.env.OZM_UI_ROOT ?? join(repoRoot, 'build', 'ui');

const FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

/**
 * Starts the static server and a fresh chromium profile.
 * @param {{mounts?: object, routes?: object}} [serverOpts]
 * @returns {Promise<{browser, context, server, newPage:(query?:string, init?:object)=>Promise<import('playwright-core').Page>, close:()=>Promise<void>}>}
 */
export async function startBrowser(serverOpts = {}) {
  const server = await startStaticServer(uiRoot, serverOpts);
  const profile = mkdtempSync(join(tmpdir(), 'ozm-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: FLAGS,
    viewport: { width: 1280, height: 860 },
    acceptDownloads: true,
  });
  const errors = [];
  async function newPage(query = '', { locale } = {}) {
    const page = await context.newPage();
    page.on('pageerror', (e) => errors.push(e));
    await page.goto(`${server.url}/index.html${query}`);
    await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 20000 });
    return page;
  }
  return {
    context, server, newPage, errors,
    async close() {
      await context.close().catch(() => {});
      await server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
