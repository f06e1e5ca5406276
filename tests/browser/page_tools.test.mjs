// Page tools in chromium: the organiser applied to the tab, extract, page numbers and watermark,
// merge and page images, all over small documents made here.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startBrowser } from '../support/browser.mjs';

let fx;
let browser;

/** Pages saying "<label> N", optionally rotated. */
async function makePdf(pages, { label = 'Page', size = [300, 400] } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= pages; i++) doc.addPage(size).drawText(`${label} ${i}`, { x: 30, y: 340, size: 24, font });
  return doc.save();
}

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-pagetools-'));
  writeFileSync(join(fx, 'four.pdf'), await makePdf(4));
  writeFileSync(join(fx, 'ten.pdf'), await makePdf(10));
  writeFileSync(join(fx, 'x.pdf'), await makePdf(2, { label: 'X' }));
  writeFileSync(join(fx, 'y.pdf'), await makePdf(1, { label: 'Y' }));
  browser = await startBrowser({ mounts: { '/fx': fx } });
});

after(async () => {
  await browser?.close();
  rmSync(fx, { recursive: true, force: true });
});

/** A fresh page with the debug hook, the document opened and its first page drawn. */
async function openDoc(name, { lang = 'ar' } = {}) {
  const page = await browser.context.newPage();
  page.on('pageerror', (e) => browser.errors.push(e));
  await page.addInitScript((l) => {
    localStorage.clear();
    localStorage.setItem('ozm.debug', '1');
    localStorage.setItem('ozm.settings', JSON.stringify({ version: 2, lang: l }));
  }, lang);
  await page.goto(`${browser.server.url}/index.html`);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 20000 });
  await page.evaluate((n) => window.ozm.open(`/fx/${n}`), name);
  await page.waitForFunction(() => window.ozm.active?.firstPageMs > 0, null, { timeout: 20000 });
  return page;
}

/** Starts a hook without waiting for it (it waits for the dialog). */
const startTool = (page, hook) => page.evaluate((h) => {
  window.__tool = Promise.resolve(window.ozm.callHook(h)).catch((e) => { window.__toolError = String(e); });
}, hook);
const toolDone = (page) => page.evaluate(() => window.__tool);
const clickButton = (page, id) => page.click(`#modalButtons [data-id="${id}"]`);
const toast = (page) => page.evaluate(() => (document.getElementById('toast').hidden ? '' : document.getElementById('toastText').textContent));
const t = (page, key, params) => page.evaluate(([k, p]) => window.ozm.core.translate(k, p), [key, params]);

/** The active tab's pages: their "label N" text and rotation. */
const tabPages = (page) => page.evaluate(async () => {
  const doc = window.ozm.active.doc;
  const out = [];
  for (let n = 1; n <= doc.numPages; n++) {
    const p = await doc.getPage(n);
    const text = (await p.getTextContent()).items.map((i) => i.str).join(' ');
    out.push({ text: text.trim(), rotate: p.rotate });
  }
  return out;
});

/** Drags a card onto another at a fraction of the target's width, as the pointer would. */
async function dragCard(page, from, to, fraction) {
  await page.evaluate(([f, tgt, frac]) => {
    const card = (src) => document.querySelector(`.org-card[data-src="${src}"]`);
    const source = card(f);
    const target = card(tgt);
    const dt = new DataTransfer();
    const rect = target.getBoundingClientRect();
    const at = { bubbles: true, cancelable: true, dataTransfer: dt, clientX: rect.left + rect.width * frac, clientY: rect.top + 20 };
    source.dispatchEvent(new DragEvent('dragstart', at));
    target.dispatchEvent(new DragEvent('dragover', at));
    target.dispatchEvent(new DragEvent('drop', at));
    source.dispatchEvent(new DragEvent('dragend', at));
  }, [from, to, fraction]);
}

const gridOrder = (page) => page.evaluate(() => [...document.querySelectorAll('#orgGrid .org-card')].map((c) => Number(c.dataset.src)));

test('organiser: drag with the leading-half rule, rotate, delete; applied to the tab as a modification', async () => {
  const page = await openDoc('four.pdf');
  await startTool(page, 'openPageTools');
  await page.waitForSelector('#orgGrid .org-card canvas');
  assert.deepEqual(await gridOrder(page), [0, 1, 2, 3]);
  // Right-to-left layout: the right half of a card is its leading half.
  await dragCard(page, 3, 0, 0.8);
  assert.deepEqual(await gridOrder(page), [3, 0, 1, 2], 'before the target');
  await dragCard(page, 3, 1, 0.2);
  assert.deepEqual(await gridOrder(page), [0, 1, 3, 2], 'after the target, moving forwards');
  await dragCard(page, 2, 0, 0.9);
  assert.deepEqual(await gridOrder(page), [2, 0, 1, 3], 'before the target, moving backwards');
  await dragCard(page, 1, 1, 0.9);
  assert.deepEqual(await gridOrder(page), [2, 0, 1, 3], 'a card dropped on itself stays');
  // A payload naming no card changes nothing.
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.setData('text/plain', '17');
    document.querySelector('.org-card[data-src="0"]').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
  });
  assert.deepEqual(await gridOrder(page), [2, 0, 1, 3]);

  await page.click('.org-card[data-src="0"] .org-rotate');
  await page.click('.org-card[data-src="1"] .org-delete');
  const card1 = await page.evaluate(() => {
    const c = document.querySelector('.org-card[data-src="1"]');
    return { cls: c.className, title: c.querySelector('.org-delete').title };
  });
  assert.match(card1.cls, /deleted/);
  assert.equal(card1.title, await t(page, 'pageRestore'));
  assert.equal(await page.evaluate(() => document.querySelector('.org-card[data-src="0"] .org-thumb').style.transform), 'rotate(90deg)');

  await clickButton(page, 'apply');
  await toolDone(page);
  assert.equal(await toast(page), await t(page, 'pageToolsApplied', { n: 3 }));
  assert.deepEqual(await tabPages(page), [
    { text: 'Page 3', rotate: 0 }, { text: 'Page 1', rotate: 90 }, { text: 'Page 4', rotate: 0 },
  ]);
  assert.equal(await page.evaluate(() => window.ozm.active.dirty), true, 'modified, waiting for a save');
  await page.close();
});

test('organiser: left-to-right layout uses the left half; no change and last page rules', async () => {
  const page = await openDoc('four.pdf', { lang: 'en' });
  await startTool(page, 'openPageTools');
  await page.waitForSelector('#orgGrid .org-card');
  await dragCard(page, 3, 0, 0.2);
  assert.deepEqual(await gridOrder(page), [3, 0, 1, 2]);
  await dragCard(page, 3, 0, 0.8);
  assert.deepEqual(await gridOrder(page), [0, 3, 1, 2]);
  await page.click('#modalButtons [data-id="cancel"]');
  await toolDone(page);
  assert.equal((await tabPages(page)).length, 4, 'cancel changes nothing');

  // Four quarter turns are a full turn: nothing to do.
  await startTool(page, 'openPageTools');
  await page.waitForSelector('#orgGrid .org-card');
  for (let i = 0; i < 4; i++) await page.click('.org-card[data-src="2"] .org-rotate');
  await clickButton(page, 'apply');
  await toolDone(page);
  assert.equal(await toast(page), 'No changes');

  await startTool(page, 'openPageTools');
  await page.waitForSelector('#orgGrid .org-card');
  for (const src of [0, 1, 2, 3]) await page.click(`.org-card[data-src="${src}"] .org-delete`);
  await clickButton(page, 'apply');
  await toolDone(page);
  assert.equal(await toast(page), 'Cannot delete every page');
  assert.equal((await tabPages(page)).length, 4);
  assert.equal(await page.evaluate(() => window.ozm.active.dirty), false);
  await page.close();
});

test('extract: typed order, suggested name, invalid range refused', async () => {
  const page = await openDoc('ten.pdf');
  await startTool(page, 'openExtractDialog');
  await page.waitForSelector('#splitRangeField');
  assert.equal(await page.inputValue('#splitRangeField'), '1', 'the current page');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'splitRangeField');
  await page.fill('#splitRangeField', '7, 1-3');
  const [download] = await Promise.all([page.waitForEvent('download'), clickButton(page, 'saveAs')]);
  await toolDone(page);
  assert.equal(await toast(page), await t(page, 'splitDone', { n: 4 }));
  assert.equal(download.suggestedFilename(), 'ten-7-3.pdf');
  const doc = await PDFDocument.load(readFileSync(await download.path()));
  assert.equal(doc.getPageCount(), 4);
  // Page sizes are equal; the text tells the pages apart.
  const texts = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const task = globalThis.pdfjsLib.getDocument({ data: bytes });
    const pdf = await task.promise;
    const out = [];
    for (let n = 1; n <= pdf.numPages; n++) out.push((await (await pdf.getPage(n)).getTextContent()).items.map((i) => i.str).join('').trim());
    await task.destroy();
    return out;
  }, Buffer.from(readFileSync(await download.path())).toString('base64'));
  assert.deepEqual(texts, ['Page 7', 'Page 1', 'Page 2', 'Page 3']);
  assert.equal(await page.evaluate(() => window.ozm.active.dirty), false, 'the open tab is not changed');

  // Unsaved changes go into the extracted file and stay unsaved in the tab.
  await page.evaluate(() => window.ozm.active.doc.annotationStorage.setValue('pending-edit', { value: 'x' }));
  assert.equal(await page.evaluate(() => window.ozm.active.dirty), true);
  await startTool(page, 'openExtractDialog');
  await page.waitForSelector('#splitRangeField');
  await Promise.all([page.waitForEvent('download'), clickButton(page, 'saveAs')]);
  await toolDone(page);
  assert.equal(await page.evaluate(() => window.ozm.active.dirty), true, 'still modified after extracting');

  await startTool(page, 'openExtractDialog');
  await page.waitForSelector('#splitRangeField');
  await page.fill('#splitRangeField', '3-1');
  await clickButton(page, 'saveAs');
  await toolDone(page);
  assert.equal(await toast(page), await t(page, 'printInvalidRange'));
  await page.close();
});

test('watermark dialog: numbers only follow the digit setting; text only; nothing asked', async () => {
  const page = await openDoc('four.pdf');
  await page.evaluate(() => {
    window.ozm.core.applySettingsChanges(window.ozm.core.updateSettings({ arabicDigits: true }));
  });
  await startTool(page, 'openWatermarkDialog');
  await page.waitForSelector('#wmText');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'wmText');
  const defaults = await page.evaluate(() => ({
    opacity: document.getElementById('wmOpacity').value,
    size: document.getElementById('wmSize').value,
    numbers: document.getElementById('wmNumbers').checked,
    pos: document.querySelector('input[name="wmPos"]:checked').value,
  }));
  assert.deepEqual(defaults, { opacity: '25', size: '64', numbers: true, pos: 'bottom-center' });
  await clickButton(page, 'apply');
  await toolDone(page);
  assert.equal(await toast(page), await t(page, 'watermarkDone'));
  const numbered = await tabPages(page);
  assert.deepEqual(numbered.map((p) => p.text.replace(/\s+/g, ' ')), [1, 2, 3, 4].map((n) => `Page ${n} ${'٠١٢٣٤٥٦٧٨٩'[n]} / ٤`));

  await startTool(page, 'openWatermarkDialog');
  await page.waitForSelector('#wmText');
  await page.fill('#wmText', 'OZM');
  await page.uncheck('#wmNumbers');
  await clickButton(page, 'apply');
  await toolDone(page);
  // Tools apply to the current state: the numbers of the first run stay, no second set is added.
  const stamped = await tabPages(page);
  assert.ok(stamped.every((p) => p.text.includes('OZM') && p.text.split('/').length === 2), JSON.stringify(stamped));

  await startTool(page, 'openWatermarkDialog');
  await page.waitForSelector('#wmText');
  await page.fill('#wmText', '   ');
  await page.uncheck('#wmNumbers');
  await clickButton(page, 'apply');
  await toolDone(page);
  assert.equal(await toast(page), await t(page, 'watermarkNothing'));
  await page.close();
});

test('merge: files from the picker, after the current page, in their chosen order', async () => {
  const page = await openDoc('ten.pdf', { lang: 'en' });
  await page.evaluate(() => window.ozm.callHook('activeTab').viewer.currentPageNumber = 3);
  await startTool(page, 'openMergeDialog');
  await page.waitForSelector('#mergePick');
  for (const name of ['x.pdf', 'y.pdf']) {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#mergePick')]);
    await chooser.setFiles(join(fx, name));
    await page.waitForFunction((n) => document.querySelectorAll('#mergeList li').length === n, name === 'x.pdf' ? 1 : 2);
  }
  await page.check('input[name="mergeWhere"][value="after"]');
  await clickButton(page, 'apply');
  await toolDone(page);
  assert.equal(await toast(page), 'Inserted 3 page(s) — save the file to keep them');
  const texts = (await tabPages(page)).map((p) => p.text);
  assert.deepEqual(texts.slice(0, 7), ['Page 1', 'Page 2', 'Page 3', 'X 1', 'X 2', 'Y 1', 'Page 4']);
  assert.equal(texts.length, 13);

  // Apply with nothing chosen ends quietly.
  await startTool(page, 'openMergeDialog');
  await page.waitForSelector('#mergePick');
  await clickButton(page, 'apply');
  await toolDone(page);
  assert.equal((await tabPages(page)).length, 13);
  await page.close();
});

test('page image: PNG and JPEG names and sizes; a rotated view gives a landscape image', async () => {
  const page = await openDoc('four.pdf');
  const exportImage = async (kind, dpi) => {
    await startTool(page, 'exportPageImage');
    await page.waitForSelector('#imgDpi');
    assert.equal(await page.inputValue('#imgDpi'), '150');
    await page.check(`input[name="imgFormat"][value="${kind}"]`);
    await page.selectOption('#imgDpi', String(dpi));
    const [download] = await Promise.all([page.waitForEvent('download'), clickButton(page, 'saveAs')]);
    await toolDone(page);
    return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
  };
  const png = await exportImage('png', 96);
  assert.equal(png.name, 'four-p1.png');
  assert.equal(png.bytes.subarray(1, 4).toString(), 'PNG');
  assert.deepEqual([png.bytes.readUInt32BE(16), png.bytes.readUInt32BE(20)], [400, 533]);
  assert.equal(await toast(page), await t(page, 'exportImageDone'));

  await page.evaluate(() => { window.ozm.active.viewer.pagesRotation = 90; });
  const jpg = await exportImage('jpg', 96);
  assert.equal(jpg.name, 'four-p1.jpg');
  assert.deepEqual([jpg.bytes[0], jpg.bytes[1]], [0xff, 0xd8]);
  const size = await page.evaluate(async (b64) => {
    const img = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))]));
    return [img.width, img.height];
  }, jpg.bytes.toString('base64'));
  assert.deepEqual(size, [533, 400], 'landscape');
  await page.close();
});

test('copy page as image: a PNG on the clipboard, or the unsupported message', async () => {
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const page = await openDoc('four.pdf', { lang: 'en' });
  await startTool(page, 'copyPageImage');
  await toolDone(page);
  assert.equal(await toast(page), 'Copied');
  const types = await page.evaluate(async () => (await navigator.clipboard.read()).flatMap((i) => i.types));
  assert.deepEqual(types, ['image/png']);

  await page.evaluate(() => { delete window.ClipboardItem; });
  await startTool(page, 'copyPageImage');
  await toolDone(page);
  assert.equal(await toast(page), 'Not available on this device');
  await page.close();
});

test('no page errors', () => {
  assert.deepEqual(browser.errors.map(String), []);
});
