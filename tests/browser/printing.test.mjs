// Printing in chromium: the dialog, the JPEG pages handed to the web view's print, cancel from
// the toast, clean-up, the resolution written back, and unsaved form values in the print.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startBrowser } from '../support/browser.mjs';

let fx;
let browser;

async function makePdf(pages) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= pages; i++) doc.addPage([300, 400]).drawText(`Page ${i}`, { x: 30, y: 340, size: 24, font });
  return doc.save();
}

/** One page with an empty text field across its middle. */
async function makeForm() {
  const doc = await PDFDocument.create();
  const page = doc.addPage([300, 400]);
  const field = doc.getForm().createTextField('name');
  field.addToPage(page, { x: 20, y: 150, width: 260, height: 60 });
  field.setFontSize(40);
  return doc.save();
}

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-print-'));
  writeFileSync(join(fx, 'three.pdf'), await makePdf(3));
  writeFileSync(join(fx, 'ten.pdf'), await makePdf(10));
  writeFileSync(join(fx, 'form.pdf'), await makeForm());
  browser = await startBrowser({ mounts: { '/fx': fx } });
});

after(async () => {
  await browser?.close();
  rmSync(fx, { recursive: true, force: true });
});

/**
 * A page with the document open; window.print records what the container holds at that moment
 * (image sizes and the dark pixels of the first image) instead of opening a print dialog.
 */
async function openDoc(name, { printDpi } = {}) {
  const page = await browser.context.newPage();
  page.on('pageerror', (e) => browser.errors.push(e));
  await page.addInitScript((dpi) => {
    localStorage.clear();
    localStorage.setItem('ozm.debug', '1');
    localStorage.setItem('ozm.settings', JSON.stringify({ version: 2, lang: 'en', ...(dpi ? { printDpi: dpi } : {}) }));
    window.__prints = [];
    // Like the browser's own: printing happens inside the call, between the two events.
    window.print = () => {
      window.dispatchEvent(new Event('beforeprint'));
      const imgs = [...document.querySelectorAll('#printContainer img')];
      window.__prints.push(imgs.map((img) => ({ w: img.naturalWidth, h: img.naturalHeight, src: img.src })));
      // Dark pixels of the first image, counted while it is still there.
      if (imgs[0]) {
        const canvas = document.createElement('canvas');
        canvas.width = imgs[0].naturalWidth;
        canvas.height = imgs[0].naturalHeight;
        const ctx = canvas.getContext('2d');
        ctx.drawImage(imgs[0], 0, 0);
        const { data } = ctx.getImageData(0, 0, canvas.width, canvas.height);
        let dark = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] < 100) dark++;
        window.__prints.at(-1).dark = dark;
      }
      window.dispatchEvent(new Event('afterprint'));
    };
  }, printDpi);
  await page.goto(`${browser.server.url}/index.html`);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 20000 });
  await page.evaluate((n) => window.ozm.open(`/fx/${n}`), name);
  await page.waitForFunction(() => window.ozm.active?.firstPageMs > 0, null, { timeout: 20000 });
  return page;
}

const startPrint = (page) => page.evaluate(() => {
  window.__tool = Promise.resolve(window.ozm.callHook('printTab')).catch((e) => { window.__toolError = String(e); });
});
const printDone = (page) => page.evaluate(() => window.__tool);
const toast = (page) => page.evaluate(() => (document.getElementById('toast').hidden ? '' : document.getElementById('toastText').textContent));
const prints = (page) => page.evaluate(() => window.__prints.map((p) => p.map(({ w, h }) => [w, h])));

async function answer(page, { which, range, dpi, button = 'print' } = {}) {
  await page.waitForSelector('input[name="printWhich"]');
  if (which) await page.check(`input[name="printWhich"][value="${which}"]`);
  if (range !== undefined) await page.fill('#printRangeField', range);
  if (dpi) await page.check(`input[name="printDpi"][value="${dpi}"]`);
  await page.click(`#modalButtons [data-id="${button}"]`);
  await printDone(page);
}

test('print: range pages as images at the resolution, rotated view, clean-up a second later', async () => {
  const page = await openDoc('three.pdf');
  await startPrint(page);
  await answer(page, { which: 'current', range: '3, 1', dpi: '96' });
  // Typing into the range selected the range choice.
  assert.deepEqual(await prints(page), [[[400, 533], [400, 533]]]);
  assert.equal(await page.evaluate(() => window.ozm.settings.printDpi), 96);
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('ozm.settings')).printDpi), 96);
  assert.equal(await page.evaluate(() => document.getElementById('toastCancel').hidden), true);
  await page.waitForFunction(() => document.querySelectorAll('#printContainer img').length === 0, null, { timeout: 3000 });
  const revoked = await page.evaluate(async () => {
    const src = window.__prints[0][0].src;
    try {
      await fetch(src);
      return false;
    } catch {
      return true;
    }
  });
  assert.equal(revoked, true, 'object addresses released');

  await page.evaluate(() => { window.ozm.active.viewer.pagesRotation = 90; });
  await startPrint(page);
  await answer(page, { which: 'current' });
  assert.deepEqual((await prints(page))[1], [[533, 400]], 'landscape, at the stored 96 dpi');
  await page.close();
});

test('print: a web view that prints after returning keeps the pages until it has finished', async () => {
  const page = await openDoc('three.pdf');
  await page.evaluate(() => {
    // The desktop web view: print() returns at once, the pages are laid out later.
    window.print = () => {
      window.__returnedAt = performance.now();
      setTimeout(() => window.dispatchEvent(new Event('beforeprint')), 300);
      setTimeout(() => {
        window.__atAfterprint = document.querySelectorAll('#printContainer img').length;
        window.dispatchEvent(new Event('afterprint'));
      }, 1800);
    };
  });
  await startPrint(page);
  await answer(page, { which: 'all', dpi: '96' });
  await page.waitForFunction(() => window.__atAfterprint !== undefined, null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.__atAfterprint), 3, 'still there when printing ends');
  await page.waitForFunction(() => document.querySelectorAll('#printContainer img').length === 0, null, { timeout: 5000 });
  await page.close();
});

test('print dialog: invalid ranges print nothing; an unlisted stored resolution presets nothing and 150 is used', async () => {
  const page = await openDoc('three.pdf', { printDpi: 120 });
  for (const range of ['3-1', '4']) {
    await startPrint(page);
    await answer(page, { range });
    assert.equal(await toast(page), 'Invalid page range');
  }
  await startPrint(page);
  await page.waitForSelector('input[name="printDpi"]');
  assert.equal(await page.evaluate(() => document.querySelector('input[name="printDpi"]:checked')), null);
  assert.equal(await page.evaluate(() => document.querySelector('input[name="printWhich"]:checked').value), 'all');
  await answer(page, {});
  assert.deepEqual(await prints(page), [[[625, 833], [625, 833], [625, 833]]]);
  assert.equal(await page.evaluate(() => window.ozm.settings.printDpi), 150);

  await startPrint(page);
  await answer(page, { button: 'cancel' });
  assert.equal((await prints(page)).length, 1, 'cancel prints nothing');
  await page.close();
});

test('print: the toast cancel button while page 5 of 10 is prepared stops before page 6', async () => {
  const page = await openDoc('ten.pdf');
  await page.evaluate(() => {
    // Press cancel the moment the toast announces page 5 (4 of 10 done).
    const text = document.getElementById('toastText');
    new MutationObserver(() => {
      if (!text.textContent.includes('40%')) return;
      const button = document.getElementById('toastCancel');
      window.__cancelShown = !button.hidden;
      button.click();
    }).observe(text, { childList: true, characterData: true, subtree: true });
  });
  await startPrint(page);
  await page.waitForSelector('input[name="printWhich"]');
  await page.check('input[name="printDpi"][value="96"]');
  await page.click('#modalButtons [data-id="print"]');
  await printDone(page);
  assert.equal(await page.evaluate(() => window.__cancelShown), true, 'cancel offered while preparing');
  assert.equal(await page.evaluate(() => document.getElementById('toastCancel').hidden), true, 'and hidden after');
  assert.equal(await toast(page), 'Print cancelled');
  assert.equal((await prints(page)).length, 0, 'the web view print is not called');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#printContainer img').length), 5);
  await page.waitForFunction(() => document.querySelectorAll('#printContainer img').length === 0, null, { timeout: 3000 });
  await page.close();
});

test('print: form values typed in this run are printed without saving', async () => {
  const page = await openDoc('form.pdf');
  const printed = async () => {
    await startPrint(page);
    await answer(page, { dpi: '96' });
    return page.evaluate(() => window.__prints.at(-1).dark);
  };
  const blank = await printed();
  await page.evaluate(async () => {
    const doc = window.ozm.active.doc;
    const [widget] = (await (await doc.getPage(1)).getAnnotations()).filter((a) => a.fieldName === 'name');
    doc.annotationStorage.setValue(widget.id, { value: 'WWWWWW' });
  });
  const filled = await printed();
  assert.ok(filled > blank + 1000, `the typed value is printed (${blank} → ${filled} dark pixels)`);
  await page.close();
});

test('no page errors', () => {
  assert.deepEqual(browser.errors.map(String), []);
});
