// Find in chromium: the smart Arabic search over damaged text layers, the engine's own results
// for Latin and smart-off queries, the results list, history, stale searches, all tabs, and the
// scanned-document short cut.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { writeSearchFixtures, FORMS_PAGE1, FORMS_PAGE2 } from '../support/search_fixtures.mjs';
import { docPage, openUrl, toastText } from '../support/documents_page.mjs';
import { startBrowser } from '../support/browser.mjs';

const REAL = '/work/shared/fixtures/real-world';

let fx;
let browser;

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-search-'));
  await writeSearchFixtures(fx);
  browser = await startBrowser({ mounts: { '/fx': fx, '/real': REAL } });
});

after(async () => {
  await browser?.close();
  rmSync(fx, { recursive: true, force: true });
});

/** Types a query as a user would and waits for the engine's count to settle. */
async function search(page, query, { smart = true } = {}) {
  await page.evaluate(({ q, s }) => {
    const box = document.getElementById('findSmart');
    if (box.checked !== s) box.click();
    window.ozm.callHook('openFindBar', q);
  }, { q: query, s: smart });
  return settledTotal(page);
}

/** The total of the status text once it stopped changing (0 for "No results"). */
async function settledTotal(page) {
  let last = null;
  for (let i = 0; i < 60; i++) {
    await page.waitForTimeout(150);
    const text = await page.evaluate(() => document.getElementById('findResult').textContent);
    if (text && text !== '\u2026' && text === last) {
      const m = text.match(/(\d+)\D+(\d+)/);
      return m ? Number(m[2]) : 0;
    }
    last = text;
  }
  throw new Error(`find status never settled: ${last}`);
}

/** Highlighted text of page 1's text layer, one string per match (its begin to its end). */
const highlightedMatches = (page) => page.evaluate(() => {
  const spans = [...document.querySelectorAll('.page[data-page-number="1"] .textLayer .highlight')];
  const out = [];
  for (const s of spans) {
    if (s.classList.contains('middle') || s.classList.contains('end')) out[out.length - 1] += s.textContent;
    else out.push(s.textContent);
  }
  return out;
});
const bare = (s) => s.normalize('NFKC').replace(/[\u064b-\u065f\u0640\s]/g, '');

test('a plain Arabic query finds the diacritised, tatweel, presentation and visually ordered forms', async () => {
  const page = await docPage(browser);
  await openUrl(page, 'forms.pdf');
  assert.equal(await search(page, 'الكتاب'), FORMS_PAGE1 + FORMS_PAGE2);
  await page.waitForFunction((n) => document.querySelectorAll('.page[data-page-number="1"] .textLayer .highlight').length >= n, FORMS_PAGE1);
  const matches = await highlightedMatches(page);
  assert.equal(matches.length, FORMS_PAGE1);
  for (const m of matches) assert.equal(bare(m), 'الكتاب', `highlight ${JSON.stringify(m)}`);
  // The diacritised form is highlighted with its marks.
  assert.ok(matches.some((m) => m.includes('\u0652')), 'marks inside the highlight');
  // A phrase read across visually ordered items.
  assert.equal(await search(page, 'هذا الكتاب'), 2);
  // The engine alone misses the damaged forms.
  const stock = await search(page, 'الكتاب', { smart: false });
  assert.ok(stock < FORMS_PAGE1 + FORMS_PAGE2, `engine found ${stock}`);
  assert.deepEqual(browser.errors.map(String), []);
  await page.close();
});

test('Latin queries, and any query with smart off, give exactly the engine results', async () => {
  const page = await docPage(browser);
  await openUrl(page, 'forms.pdf');
  const engineMatches = () => page.evaluate(() => JSON.stringify([window.ozm.active.findController.pageMatches,
    window.ozm.active.findController.pageMatchesLength]));
  assert.equal(await search(page, 'pdf', { smart: true }), 2);
  const smartOn = await engineMatches();
  assert.equal(await search(page, 'pdf', { smart: false }), 2);
  assert.equal(await engineMatches(), smartOn);
  // Match case through the checkbox: only "PDF".
  await page.click('#findCase');
  assert.equal(await settledTotal(page), 1);
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('ozm.settings')).findCase), true);
  await page.click('#findCase');
  await page.close();
});

test('results list: snippets grouped by page, activation scrolls to the highlight', async () => {
  const page = await docPage(browser);
  await openUrl(page, 'forms.pdf');
  await search(page, 'الكتاب');
  await page.click('#findResultsToggle');
  await page.waitForFunction(() => document.querySelectorAll('#findResultsList .fr-item').length > 0);
  const list = await page.evaluate(() => ({
    count: document.getElementById('findResultsCount').textContent,
    pages: [...document.querySelectorAll('#findResultsList .fr-page')].map((n) => n.textContent),
    marks: [...document.querySelectorAll('#findResultsList .fr-item mark')].map((n) => n.textContent),
    first: document.querySelector('#findResultsList .fr-item').textContent,
    active: document.getElementById('findResultsToggle').classList.contains('active'),
  }));
  assert.equal(list.count, String(FORMS_PAGE1 + FORMS_PAGE2));
  assert.deepEqual(list.pages, [`صفحة 1 · ${FORMS_PAGE1}`, `صفحة 2 · ${FORMS_PAGE2}`]);
  for (const m of list.marks) assert.equal(bare(m), 'الكتاب');
  assert.ok(list.first.startsWith('…') && list.first.endsWith('…') && !list.first.includes('\n'));
  assert.equal(list.active, true);
  // The entry of page 2 takes the viewer there.
  await page.evaluate(() => [...document.querySelectorAll('#findResultsList .fr-item')].at(-1).click());
  await page.waitForFunction(() => window.ozm.active.viewer.currentPageNumber === 2);
  // Clearing the field empties the list and its count.
  await page.fill('#findInput', '');
  await page.waitForFunction(() => !document.querySelector('#findResultsList .fr-item'));
  assert.equal(await page.evaluate(() => document.getElementById('findResultsCount').textContent), '');
  await page.close();
});

test('next and previous wrap around with a toast', async () => {
  const page = await docPage(browser);
  await openUrl(page, 'forms.pdf');
  const total = await search(page, 'الكتاب');
  const toasts = [];
  await page.exposeFunction('__toast', (t) => toasts.push(t));
  await page.evaluate(() => new MutationObserver(() => {
    const box = document.getElementById('toast');
    if (!box.hidden) window.__toast(document.getElementById('toastText').textContent);
  }).observe(document.getElementById('toast'), { attributes: true, childList: true, subtree: true }));
  for (let i = 1; i < total; i++) await page.click('#findNext');
  await page.waitForTimeout(300);
  assert.deepEqual(toasts, []);
  await page.click('#findNext');
  await page.waitForFunction(() => document.getElementById('findResult').textContent.startsWith('1 '));
  await page.waitForTimeout(200);
  assert.ok(toasts.includes('عاد البحث إلى بداية المستند'), JSON.stringify(toasts));
  await page.click('#findPrev');
  await page.waitForTimeout(300);
  assert.ok(toasts.includes('عاد البحث إلى نهاية المستند'), JSON.stringify(toasts));
  assert.match(await page.evaluate(() => document.getElementById('findResult').textContent), new RegExp(`^${total} من ${total}$`));
  await page.close();
});

test('history: Enter records once, typing never, one letter never', async () => {
  const page = await docPage(browser);
  await openUrl(page, 'forms.pdf');
  await page.evaluate(() => window.ozm.callHook('openFindBar'));
  await page.fill('#findInput', 'الكتاب');
  await page.waitForTimeout(500);
  const history = () => page.evaluate(() => JSON.parse(localStorage.getItem('ozm.searchHistory') || '[]'));
  assert.deepEqual(await history(), []);
  await page.press('#findInput', 'Enter');
  await page.press('#findInput', 'Enter');
  await page.waitForTimeout(300);
  assert.deepEqual(await history(), ['الكتاب']);
  assert.equal(await page.evaluate(() => document.querySelector('#findHistory option')?.value), 'الكتاب');
  await page.fill('#findInput', 'ك');
  await page.press('#findInput', 'Enter');
  await page.waitForTimeout(300);
  assert.deepEqual(await history(), ['الكتاب']);
  // Escape closes the bar and the engine forgets its highlights.
  await page.press('#findInput', 'Escape');
  assert.equal(await page.evaluate(() => document.getElementById('findbar').hidden), true);
  await page.close();
});

test('switching tab while a smart search waits for the page texts drops it; all tabs counts', async () => {
  const page = await docPage(browser);
  await openUrl(page, 'forms.pdf');
  await openUrl(page, 'latin.pdf');
  assert.equal(await page.evaluate(() => document.getElementById('findAllTabs').hidden), false);
  await page.evaluate(() => {
    const [forms, latin] = window.ozm.tabs;
    window.ozm.callHook('activateTab', forms);
    // Hold the page-text build of the first tab until released.
    const fc = forms.findController;
    const prepare = fc.prepare.bind(fc);
    let release;
    const gate = new Promise((r) => { release = r; });
    fc.prepare = (doc) => gate.then(() => prepare(doc));
    window.__release = release;
    window.__finds = 0;
    forms.eventBus.on('find', () => { window.__finds++; });
    window.ozm.callHook('openFindBar', 'الكتاب');
    window.ozm.callHook('activateTab', latin);
  });
  await page.evaluate(() => { window.__release(); });
  await page.waitForTimeout(600);
  assert.equal(await page.evaluate(() => window.__finds), 0, 'the stale search never reached the engine');
  // All tabs: one tab has matches of "pdf" in both.
  await page.evaluate(() => window.ozm.callHook('findInAllTabs', 'pdf'));
  await page.waitForFunction(() => !document.getElementById('toast').hidden);
  assert.equal(await toastText(page), 'forms.pdf: 2 · latin.pdf: 1');
  await page.evaluate(() => window.ozm.callHook('findInAllTabs', 'zzzz'));
  await page.waitForFunction(() => document.getElementById('toastText').textContent === 'لا نتائج في أي تبويب');
  await page.close();
});

test('a scanned document answers "No results — OCR" and brings back a dismissed banner', async () => {
  const page = await docPage(browser);
  await openUrl(page, 'blank.pdf');
  await page.waitForFunction(() => window.ozm.active.textIssue === 'scanned', null, { timeout: 10000 });
  const events = await page.evaluate(() => {
    const tab = window.ozm.active;
    tab.bannerDismissed = true;
    window.__finds = 0;
    tab.eventBus.on('find', () => { window.__finds++; });
    window.ozm.callHook('openFindBar', 'كتاب');
    return null;
  });
  void events;
  await page.waitForTimeout(300);
  const state = await page.evaluate(() => ({
    text: document.getElementById('findResult').textContent,
    notfound: document.getElementById('findResult').classList.contains('notfound'),
    dismissed: window.ozm.active.bannerDismissed,
    finds: window.__finds,
    emptyPages: window.ozm.active.emptyPages,
  }));
  assert.deepEqual(state, { text: 'لا توجد نتائج — OCR', notfound: true, dismissed: false, finds: 0, emptyPages: [1, 2] });
  await page.close();
});

test('real damaged files: presentation forms in visual word order, and a garbled layer', async () => {
  const page = await docPage(browser);
  await page.evaluate(() => window.ozm.open('/real/ArabicCIDTrueType.pdf'));
  await page.waitForFunction(() => window.ozm.active?.firstPageMs > 0, null, { timeout: 20000 });
  // The phrase in reading order, though the engine delivers its words backwards.
  assert.equal(await search(page, 'انواع الخطوط العربية'), 4);
  assert.equal(await search(page, 'انواع الخطوط العربية', { smart: false }), 0);
  await page.evaluate(() => window.ozm.open('/real/ThuluthFeatures.pdf'));
  await page.waitForFunction(() => window.ozm.active?.textIssue === 'garbled', null, { timeout: 20000 });
  await page.close();
});
