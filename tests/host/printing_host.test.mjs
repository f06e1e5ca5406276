// Printing in the real host: the page images are prepared, the web view's print operation runs
// (the test seam prints to a PDF file with the platform's print settings), and the container is
// emptied afterwards.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startReader, stopDisplay, waitFor, printTarget } from '../support/host.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-print-host-'));
const source = join(work, 'print.pdf');
let reader;

/** Pages with a large label and a black band lower down the page the higher its number. */
async function makePdf(pages) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.HelveticaBold);
  for (let i = 1; i <= pages; i++) {
    const page = doc.addPage([300, 400]);
    page.drawText(`P${i}`, { x: 40, y: 150, size: 120, font });
    page.drawRectangle({ x: 0, y: 400 - i * 90, width: 300, height: 40 });
  }
  return doc.save();
}

const inPage = (fn, ...args) => reader.execute(fn, ...args);

before(async () => {
  writeFileSync(source, await makePdf(4));
  reader = await startReader({ args: [source], cwd: work });
  await inPage(() => {
    localStorage.setItem('ozm.debug', '1');
    localStorage.setItem('ozm.settings', JSON.stringify({ lang: 'en' }));
    setTimeout(() => location.reload(), 50);
  });
  await waitFor(() => inPage(() => !!window.ozm && window.ozm.active?.firstPageMs > 0), { timeout: 90000, what: 'the reopened document' });
});

after(async () => {
  await reader?.quit();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

test('print of a range: the web view prints the prepared pages to a PDF, then the container empties', async () => {
  await inPage(() => {
    window.__tool = Promise.resolve(window.ozm.callHook('printTab')).then(() => 'done', (e) => `failed: ${e?.message ?? e}`);
    const started = Date.now();
    const step = () => {
      const button = document.querySelector('#modalButtons [data-id="print"]');
      if (!button) {
        if (Date.now() - started < 10000) setTimeout(step, 50);
        return;
      }
      const field = document.getElementById('printRangeField');
      field.value = '3, 1';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      document.querySelector('input[name="printDpi"][value="96"]').checked = true;
      button.click();
    };
    step();
  });
  assert.equal(await reader.executeAsync(() => window.__tool), 'done');
  const target = printTarget(reader);
  await waitFor(() => existsSync(target) && readFileSync(target).subarray(0, 5).toString() === '%PDF-', { timeout: 30000, what: 'the printed PDF' });
  // The file is complete once its trailer is written.
  await waitFor(() => readFileSync(target).includes('%%EOF'), { timeout: 10000, what: 'a complete PDF' });

  const info = execFileSync('pdfinfo', [target], { encoding: 'utf8' });
  assert.match(info, /^Pages:\s+2$/m, info);
  // Each printed page is one of the prepared JPEG images.
  const images = execFileSync('pdfimages', ['-list', target], { encoding: 'utf8' }).trim().split('\n').slice(2);
  assert.equal(images.length, 2, images.join('\n'));
  // Only the page images are printed: no interface text reaches the paper.
  assert.equal(execFileSync('pdftotext', [target, '-'], { encoding: 'utf8' }).replace(/\s|\f/g, ''), '');

  // Both printed pages carry a drawn page, in the asked order: page 3's band sits lower than page 1's.
  const ink = (page) => {
    const pgm = execFileSync('pdftoppm', ['-gray', '-r', '20', '-f', String(page), '-l', String(page), target], { maxBuffer: 1 << 24 });
    const [, w, h] = pgm.toString('latin1', 0, 20).split(/\s+/).map(Number);
    const pixels = pgm.subarray(pgm.length - w * h);
    let dark = 0;
    let rows = 0;
    pixels.forEach((v, i) => {
      if (v < 128) {
        dark++;
        rows += Math.floor(i / w);
      }
    });
    return { share: dark / pixels.length, centre: rows / dark / h };
  };
  const [first, second] = [ink(1), ink(2)];
  assert.ok(first.share > 0.01 && second.share > 0.01, `ink on both printed pages: ${first.share}, ${second.share}`);
  assert.ok(first.centre > second.centre, `page 3 first, then page 1: ${first.centre} > ${second.centre}`);
  await waitFor(() => inPage(() => document.querySelectorAll('#printContainer img').length === 0), { what: 'the emptied container' });
});
