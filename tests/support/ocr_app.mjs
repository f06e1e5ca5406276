// Browser-mode reader for the OCR workflow tests: the built app with the scanned fixture
// (and any further documents) under /fx, the stand-in desktop bridge of the documents tests,
// the debug hook, and the guard against requests leaving the local server.
import { mkdtempSync, rmSync, copyFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startBrowser } from './browser.mjs';
import { docPage } from './documents_page.mjs';
import { scannedFixture } from './ocr_fixture.mjs';
import { guardNetwork } from './ocr_browser.mjs';

/**
 * @param {Record<string, Uint8Array>} [files] more documents to serve under /fx beside the scan
 */
export async function startOcrApp(files = {}) {
  const fx = mkdtempSync(join(tmpdir(), 'ozm-ocr-app-'));
  const fixture = await scannedFixture();
  copyFileSync(fixture.pdfPath, join(fx, 'scanned-ar-en.pdf'));
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(fx, name), bytes);
  const browser = await startBrowser({ mounts: { '/fx': fx } });
  const offsite = [];
  await guardNetwork(browser.context, browser.server.url, offsite);
  return {
    browser, fixture, offsite, fxDir: fx,
    /** A fresh reader page with the stand-in bridge and the debug hook. */
    page: (opts = {}) => docPage(browser, { shell: true, ...opts }),
    async close() {
      await browser.close();
      rmSync(fx, { recursive: true, force: true });
    },
  };
}
