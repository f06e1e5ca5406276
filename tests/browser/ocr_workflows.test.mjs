// The OCR workflows in the reader (browser mode, stand-in desktop bridge): recognition from
// the toolbar with find and copy on the result, the cache on reopening, the searchable copy,
// cancel, failure, the banner, and region OCR with its rectangle, Escape and rotation.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startOcrApp } from '../support/ocr_app.mjs';
import { scanOf } from '../support/ocr_fixture.mjs';
import { openPath, toastText, answerModal } from '../support/documents_page.mjs';
import { characterErrorRate, CER_BOUND } from '../support/ocr_metrics.mjs';

const SCAN = '/docs/scanned-ar-en.pdf';

/** Three small pages of large Latin text: quick to recognise. */
async function smallPages() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const word of ['Alpha', 'Bravo', 'Charlie']) {
    const page = doc.addPage([220, 70]);
    page.drawText(word, { x: 20, y: 22, size: 30, font });
  }
  return doc.save();
}

let app;
let work;
before(async () => {
  const small = await smallPages();
  app = await startOcrApp({ 'small.pdf': small, 'small-scan.pdf': await scanOf(small) });
  work = mkdtempSync(join(tmpdir(), 'ozm-ocr-wf-'));
});
after(async () => {
  await app?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const hook = (page, name, ...args) => page.evaluate(({ n, a }) => window.ozm.callHook(n, window.ozm.active, ...a), { n: name, a: args });
const waitIdle = (page) => page.waitForFunction(() => !window.ozm.active?.ocrRunning, null, { timeout: 240000 });
const activeState = (page) => page.evaluate(() => {
  const t = window.ozm.active;
  return { pages: [...t.ocrPages].sort((a, b) => a - b), issue: t.textIssue, dirty: t.dirty, running: t.ocrRunning };
});

test('recognition from the toolbar: the text is found and copied; reopening restores it; the searchable copy', async () => {
  const page = await app.page();
  await openPath(page, SCAN);
  await page.click('#btnOcr');
  await page.waitForFunction(() => window.ozm.active.ocrPages.size === 1 && !window.ozm.active.ocrRunning, null, { timeout: 240000 });
  assert.match(await toastText(page), /^اكتمل التعرّف الضوئي: 1 /);
  assert.ok((await page.evaluate(() => window.ozm.log.dump())).includes('[ocr] 1 pages in '));

  // The engine's text of the page is the recognised text; the text layer was rebuilt from it.
  const text = await page.evaluate(async () => {
    const { items } = await (await window.ozm.active.doc.getPage(1)).getTextContent();
    return items.map((i) => i.str + (i.hasEOL ? '\n' : '')).join('');
  });
  const cer = characterErrorRate(text, app.fixture.lines.join('\n'));
  console.log(`character error rate in the reader: ${cer.toFixed(4)}`);
  assert.ok(cer < CER_BOUND, text);
  await page.waitForFunction((w) => document.querySelector('.page[data-page-number="1"] .textLayer')?.textContent.includes(w),
    app.fixture.word, { timeout: 20000 });

  // Find: the word occurs twice on the page.
  await page.click('#btnFind');
  await page.fill('#findInput', app.fixture.word);
  await page.press('#findInput', 'Enter');
  await page.waitForFunction(() => /[12]/.test(document.getElementById('findResult')?.textContent ?? ''), null, { timeout: 20000 });
  const result = await page.textContent('#findResult');
  assert.ok(!(await page.evaluate(() => document.getElementById('findResult').classList.contains('notfound'))), result);
  assert.match(result, /2/);

  // Copy of the second line: readable Arabic in logical order.
  const copied = await page.evaluate(() => {
    const layer = document.querySelector('.page[data-page-number="1"] .textLayer');
    const lines = [[]];
    for (const node of layer.children) {
      if (node.tagName === 'BR') lines.push([]);
      else if (node.tagName === 'SPAN') lines[lines.length - 1].push(node);
    }
    const line = lines.filter((l) => l.length)[1];
    const range = document.createRange();
    range.setStartBefore(line[0]);
    range.setEndAfter(line[line.length - 1]);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    return window.ozm.copyPreview?.() ?? sel.toString();
  });
  assert.ok(characterErrorRate(copied, app.fixture.lines[1]) < 0.1, `copied: ${copied}`);

  // Searchable copy of a document with unsaved changes: a new file, the document untouched.
  const before = await page.evaluate(async () => {
    const t = window.ozm.active;
    t.doc.annotationStorage.setValue('ocr-test-edit', { value: 'x' });
    return { dirty: t.dirty, size: (await t.doc.getData()).length };
  });
  assert.equal(before.dirty, true);
  await page.evaluate(() => window.__shell.queues.dialog_save = ['/out/copy-searchable.pdf']);
  await hook(page, 'saveSearchableCopy');
  assert.match(await toastText(page), /copy-searchable\.pdf/);
  const saved = await page.evaluate(() => ({
    ask: window.__shell.calls.find((c) => c.cmd === 'dialog_save')?.args,
    bytes: window.__shell.written['/out/copy-searchable.pdf'],
    dirty: window.ozm.active.dirty,
    ocr: [...window.ozm.active.ocrPages],
  }));
  assert.equal(saved.ask.defaultPath, 'scanned-ar-en-searchable.pdf');
  assert.ok(saved.bytes?.length > 0, 'the copy was written');
  assert.equal(saved.dirty, true, 'the open document keeps its unsaved state');
  assert.deepEqual(saved.ocr, [1]);
  assert.equal(await page.evaluate(async () => (await window.ozm.active.doc.getData()).length), before.size);
  const file = join(work, 'copy.pdf');
  writeFileSync(file, Uint8Array.from(saved.bytes));
  const extracted = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
  assert.ok(extracted.includes('library') && extracted.includes(app.fixture.word), extracted);

  // Reopening the same file restores the recognised page from the cache, without recognition.
  await page.evaluate(() => window.ozm.closeAll());
  await openPath(page, SCAN);
  await page.waitForFunction(() => /1/.test(document.getElementById('toastText').textContent)
    && document.getElementById('toastText').textContent.includes('تم استرجاع نص OCR محفوظ'), null, { timeout: 10000 });
  const state = await activeState(page);
  assert.deepEqual(state.pages, [1]);
  await page.waitForFunction((w) => document.querySelector('.page[data-page-number="1"] .textLayer')?.textContent.includes(w),
    app.fixture.word, { timeout: 20000 });
  assert.deepEqual(app.offsite, [], 'nothing may be fetched from outside the app');
  await page.close();
});

test('cancel lets the page in recognition finish, starts no other, and the banner shows the counts', async () => {
  const page = await app.page({ store: { 'ozm.settings': JSON.stringify({ version: 2, ocrParallel: 1 }) } });
  await openPath(page, '/docs/small.pdf');
  await page.evaluate(() => { window.ozm.active.textIssue = 'scanned'; });
  // The worker is made once the first page has been taken and rendered; it takes seconds to start.
  const coreFetched = page.waitForRequest(/tesseract-core-(simd-)?lstm\.wasm\.js$/, { timeout: 60000 });
  const run = hook(page, 'runOcr', [1, 2, 3]);
  await coreFetched;
  await page.click('#bannerCancel');
  await run;
  await waitIdle(page);
  const state = await activeState(page);
  assert.deepEqual(state.pages, [1]);
  assert.equal(state.issue, 'scanned');
  assert.match(await toastText(page), /^اكتمل التعرّف الضوئي: 1 /);
  const banner = await page.evaluate(() => ({
    hidden: document.getElementById('banner').hidden,
    text: document.getElementById('bannerText').textContent,
    cancel: document.getElementById('bannerCancel').hidden,
    all: document.getElementById('bannerOcrAll').hidden,
  }));
  assert.equal(banner.hidden, false);
  assert.ok(banner.text.endsWith(' (1/3 ✓, 2 …)'), banner.text);
  assert.deepEqual([banner.cancel, banner.all], [true, false]);
  assert.deepEqual(await hook(page, 'pagesNeedingOcr'), [2, 3]);
  await page.close();
});

test('a failing recognition shows the failure; the pool recovers', async () => {
  const page = await app.page({ store: { 'ozm.settings': JSON.stringify({ version: 2, ocrLangs: 'eng' }) } });
  await openPath(page, '/docs/small.pdf');
  await page.route('**/tesseract/eng.traineddata.gz', (route) => route.fulfill({ status: 404, body: 'gone' }));
  await hook(page, 'runOcr', [2]);
  assert.match(await toastText(page), /^تعذّر التعرّف الضوئي: .*404/);
  assert.ok(!(await activeState(page)).pages.includes(2));
  assert.ok((await page.evaluate(() => window.ozm.log.dump())).includes('ocr failed'));
  await page.unroute('**/tesseract/eng.traineddata.gz');
  await hook(page, 'runOcr', [2]);
  assert.ok((await activeState(page)).pages.includes(2));
  const word = await page.evaluate(async () => (await (await window.ozm.active.doc.getPage(2)).getTextContent()).items.map((i) => i.str).join(''));
  assert.match(word, /Bravo/);
  await page.close();
});

test('banner: hidden without an issue, no single-page button on a one-page document, dismissed until the toolbar', async () => {
  const page = await app.page();
  // The open's own text-layer check updates the banner too: let it finish before steering it.
  await page.evaluate(() => {
    window.__loaded = 0;
    window.ozm.core.appEvents.on('docloaded', () => { window.__loaded += 1; });
  });
  await openPath(page, SCAN);
  await page.waitForFunction(() => window.__loaded > 0, null, { timeout: 60000 });
  const banner = () => page.evaluate(() => ({
    hidden: document.getElementById('banner').hidden,
    page: document.getElementById('bannerOcrPage').hidden,
    text: document.getElementById('bannerText').textContent,
  }));
  await page.evaluate(() => { window.ozm.active.textIssue = null; window.ozm.callHook('updateOcrBanner'); });
  assert.equal((await banner()).hidden, true);
  await page.evaluate(() => { window.ozm.active.textIssue = 'scanned'; window.ozm.callHook('updateOcrBanner'); });
  const shown = await banner();
  assert.equal(shown.hidden, false);
  assert.equal(shown.page, true, 'a one-page document has no single-page button');
  assert.match(shown.text, /^هذا الملف ممسوح ضوئياً/);
  await page.click('#bannerClose');
  assert.equal((await banner()).hidden, true);
  assert.equal(await page.evaluate(() => window.ozm.active.bannerDismissed), true);
  await page.close();
});

test('region OCR: slips and Escape end the mode; a rectangle on a page turned by the view reads what the user sees', async () => {
  const page = await app.page();
  await openPath(page, SCAN);
  const mode = () => page.evaluate(() => ({
    active: window.ozm.callHook('isRegionOcrActive'),
    cls: document.body.classList.contains('region-ocr'),
    rects: document.querySelectorAll('.ocr-rect').length,
  }));
  const pageBox = () => page.evaluate(() => {
    const r = document.querySelector('.page[data-page-number="1"]').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const drag = async (x0, y0, x1, y1) => {
    await page.mouse.move(x0, y0);
    await page.mouse.down();
    await page.mouse.move((x0 + x1) / 2, (y0 + y1) / 2);
    await page.mouse.move(x1, y1);
    await page.mouse.up();
  };

  await hook(page, 'startRegionOcr');
  assert.deepEqual(await mode(), { active: true, cls: true, rects: 0 });
  let box = await pageBox();
  await drag(box.left + 100, box.top + 50, box.left + 107, box.top + 250);
  assert.deepEqual(await mode(), { active: false, cls: false, rects: 0 });
  assert.equal(await page.evaluate(() => document.getElementById('modal').open), false);
  assert.doesNotMatch(await toastText(page), /جارٍ تحميل/);

  await hook(page, 'startRegionOcr');
  await page.keyboard.press('Escape');
  assert.deepEqual(await mode(), { active: false, cls: false, rects: 0 });

  // Turned 90° clockwise, the page's first line runs down its right edge, from the top.
  await page.evaluate(() => { window.ozm.active.viewer.pagesRotation = 90; });
  await page.waitForTimeout(300);
  box = await pageBox();
  await hook(page, 'startRegionOcr');
  await drag(box.left + box.width * 0.875, box.top + box.height * 0.45, box.left + box.width * 0.97, box.top + box.height * 0.95);
  await page.waitForFunction(() => document.getElementById('modal').open, null, { timeout: 120000 });
  const shown = await page.evaluate(() => document.querySelector('#modalBody textarea').value);
  assert.ok(shown.includes(app.fixture.word) && !shown.includes('library'), `region text: ${shown}`);
  await answerModal(page, 'copy');
  assert.equal(await toastText(page), 'تم النسخ');
  await page.close();
});

test('automatic OCR: opening a scanned file recognises every page when the setting is on', async () => {
  const page = await app.page({ store: { 'ozm.settings': JSON.stringify({ version: 2, ocrAuto: true }) } });
  await openPath(page, '/docs/small-scan.pdf');
  await page.waitForFunction(() => window.ozm.active.ocrPages.size === 3 && !window.ozm.active.ocrRunning, null, { timeout: 240000 });
  const state = await activeState(page);
  assert.equal(state.issue, null, 'nothing is left to recognise');
  assert.equal(await page.evaluate(() => document.getElementById('banner').hidden), true);
  await page.close();
});
