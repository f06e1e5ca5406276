// Copy and text export in chromium: selections in the text layer come out in reading order and
// repaired, "copy without diacritics", the context menu, and the exported file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { writeSearchFixtures } from '../support/search_fixtures.mjs';
import { startDocBrowser, docPage, openUrl, toastText } from '../support/documents_page.mjs';

let fx;
let browser;

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-copy-'));
  await writeSearchFixtures(fx);
  browser = await startDocBrowser(fx);
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: browser.server.url });
});

after(async () => {
  await browser?.close();
  rmSync(fx, { recursive: true, force: true });
});

/**
 * Selects, in page 1's text layer, from the first span whose text holds `from` to the last
 * span whose text holds `to` (document order), or just the spans of one line when `line` is set.
 */
async function selectSpans(page, { from, to }) {
  await page.waitForFunction(() => document.querySelectorAll('.page[data-page-number="1"] .textLayer span').length > 5);
  return page.evaluate(({ a, b }) => {
    const spans = [...document.querySelectorAll('.page[data-page-number="1"] .textLayer span')]
      .filter((s) => s.firstChild?.nodeType === 3);
    const first = spans.findIndex((s) => s.textContent.includes(a));
    let last = -1;
    spans.forEach((s, i) => { if (i >= first && s.textContent.includes(b)) last = i; });
    const range = document.createRange();
    range.setStart(spans[first].firstChild, 0);
    range.setEnd(spans[last].firstChild, spans[last].firstChild.length);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    return String(sel);
  }, { a: from, b: to });
}

const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());
const squeeze = (s) => s.replace(/\s+/g, ' ').trim();

test('copying a visually ordered line gives it in reading order; damaged text is repaired', async () => {
  const page = await docPage(browser);
  await openUrl(page, 'forms.pdf');
  // The engine's items run left to right: "مهم", "الكتاب", "هذا".
  const platform = await selectSpans(page, { from: 'مهم', to: 'هذا' });
  assert.ok(platform.indexOf('مهم') < platform.indexOf('هذا'), 'the platform selection is in visual order');
  await page.evaluate(() => document.execCommand('copy'));
  assert.equal(squeeze(await clipboard(page)), 'هذا الكتاب مهم');
  assert.match(await toastText(page), /^تم نسخ \d+ حرفاً$/);
  // Presentation forms and the NUL of the word of God come out as readable text.
  await selectSpans(page, { from: 'ﺍﻟﻜﺘﺎﺏ', to: 'ﺍﻟﻜﺘﺎﺏ' });
  assert.equal(await page.evaluate(() => window.ozm.callHook('selectionText', window.getSelection())), 'الكتاب مفيد');
  await selectSpans(page, { from: 'بسم', to: 'الرحمن' });
  assert.equal(squeeze(await page.evaluate(() => window.ozm.callHook('selectionText', window.getSelection()))), 'بسم الله الرحمن');
  await page.close();
});

test('copy without diacritics, and the context menu on a selection', async () => {
  const page = await docPage(browser);
  await openUrl(page, 'forms.pdf');
  await selectSpans(page, { from: 'قَرَأْت', to: 'أمس' });
  await page.evaluate(() => window.ozm.callHook('copyWithoutMarks'));
  const plain = await clipboard(page);
  assert.equal(squeeze(plain), 'قرأت الكتاب أمس');
  assert.ok(!/[\u064b-\u065f\u0670]/.test(plain));
  // The menu replaces the platform's inside the text layer.
  await selectSpans(page, { from: 'ﺍﻟﻜﺘﺎﺏ', to: 'ﺍﻟﻜﺘﺎﺏ' });
  const box = await page.evaluate(() => {
    const r = window.getSelection().getRangeAt(0).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.click(box.x, box.y, { button: 'right' });
  await page.waitForSelector('.menu');
  const items = await page.evaluate(() => [...document.querySelectorAll('.menu .menu-item')].map((b) => b.textContent));
  assert.deepEqual(items, ['نسخ', 'نسخ بلا تشكيل', 'بحث عن التحديد في المستند', 'بحث في الويب']);
  await page.evaluate(() => [...document.querySelectorAll('.menu .menu-item')][2].click());
  await page.waitForFunction(() => !document.getElementById('findbar').hidden);
  assert.equal(await page.inputValue('#findInput'), 'الكتاب مفيد');
  await page.close();
});

test('export text: BOM, page headers, repaired text; nothing to export for a text-less document', async () => {
  const page = await docPage(browser);
  await openUrl(page, 'forms.pdf');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate(() => window.ozm.callHook('exportText', window.ozm.active)),
  ]);
  assert.equal(download.suggestedFilename(), 'forms.txt');
  const bytes = readFileSync(await download.path());
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const text = bytes.toString('utf8').slice(1);
  assert.ok(text.startsWith('--- صفحة 1 ---\n'));
  assert.ok(text.includes('\n\n--- صفحة 2 ---\n'));
  assert.ok(text.includes('هذا الكتاب مهم'), 'visual order restored');
  assert.ok(text.includes('بسم الله الرحمن'), 'word of God restored');
  assert.ok(!/[\ufb50-\ufdff\ufe70-\ufefe\u0000]/.test(text), 'no presentation forms or NUL');
  await page.waitForFunction(() => document.getElementById('toastText').textContent === 'تم تصدير النص');

  await openUrl(page, 'blank.pdf');
  let downloads = 0;
  page.on('download', () => { downloads++; });
  await page.evaluate(() => window.ozm.callHook('exportText', window.ozm.active));
  await page.waitForFunction(() => document.getElementById('toastText').textContent === 'لا يوجد نص لتصديره');
  await page.waitForTimeout(300);
  assert.equal(downloads, 0);
  await page.close();
});
