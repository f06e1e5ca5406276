// The find controller over the engine's legacy build, the results list's collection, the copy
// line assembly and the export content, all without a browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  matchPageContent, buildOrder, wantsArabicMatcher, ligatureDecisionCacheSize, CONTENT_CACHE_LIMIT,
} from '../../ui/search/find_controller.js';
import { collectResults, snippetOf, plainMatches } from '../../ui/search/find_results.js';
import { buildPageText, alignToContent } from '../../ui/text/page_text.js';
import { controllerClasses } from '../../bench/find/judge.mjs';
import { runFind, fakeDocument } from '../../bench/text/stock_find.mjs';

const line = (str, y = 700, x = 100, w = 100) => ({ str, hasEOL: true, transform: [12, 0, 0, 12, x, y], width: w, height: 12 });

test('wants: Arabic, Arabic-Indic digits, ASCII digits on content with Arabic-Indic digits', () => {
  const cases = [
    ['كتاب', undefined, true], ['٢٠٢٤', undefined, true], ['hello', undefined, false],
    ['2024', undefined, false], [' 2024 ', 'سنة ٢٠٢٤', true], ['2024', 'year 2024', false], ['20a', 'سنة ٢٠', false],
  ];
  for (const [q, content, expected] of cases) assert.equal(wantsArabicMatcher(q, content), expected, `${q} / ${content}`);
});

test('background build order: nearest pages first', () => {
  assert.deepEqual(buildOrder(3, 6), [3, 4, 2, 5, 1, 6]);
  assert.deepEqual(buildOrder(1, 3), [1, 2, 3]);
  assert.deepEqual(buildOrder(9, 3), [3, 2, 1]);
  assert.deepEqual(buildOrder(1, 0), []);
});

test('matchPageContent maps logical matches through both maps and adds content-only ones', () => {
  // A right-to-left line delivered as two items left to right: raw holds the words reversed.
  const items = [
    { str: 'الدرس', x: 100, y: 700, w: 30, h: 12, eol: false },
    { str: 'كتب', x: 140, y: 700, w: 20, h: 12, eol: true },
  ];
  const pageText = buildPageText(items);
  assert.equal(pageText.logical, 'كتب الدرس\n');
  const content = 'الدرسكتب ';
  const alignment = alignToContent(pageText.raw, content);
  // The phrase in reading order is found in the logical text and covers both items in content.
  assert.deepEqual(matchPageContent('كتب الدرس', content, pageText, alignment, {}), [{ index: 0, length: 8 }]);
  // Without a page text only the content is searched.
  assert.deepEqual(matchPageContent('كتب', content, null, null, {}), [{ index: 5, length: 3 }]);
  assert.deepEqual(matchPageContent('كتب الدرس', content, null, null, {}), []);
});

test('the content cache of the ligature decision is emptied past 500 entries', () => {
  for (let i = 0; ligatureDecisionCacheSize() < CONTENT_CACHE_LIMIT; i++) {
    matchPageContent('كتب', `كتب ${i}`, null, null, {});
    assert.ok(ligatureDecisionCacheSize() <= CONTENT_CACHE_LIMIT);
  }
  matchPageContent('كتب', 'كتب جديد', null, null, {});
  assert.equal(ligatureDecisionCacheSize(), 1);
});

test('controller: Latin and smart-off queries give exactly the engine results; Arabic is smart', async () => {
  const { Stock, Arabic } = await controllerClasses();
  const doc = fakeDocument([
    [line('Hello PDF world, pdf again'), line('الكِتَابُ الجديد مع الكـتاب', 680), line('سنة ٢٠٢٤ و 2024', 660)],
    [line('ﺍﻟﻜﺘﺎﺏ PDF')],
  ]);
  const prepare = (fc) => fc.prepare(doc);
  const matchesOf = (r) => JSON.stringify([r.pageMatches, r.pageMatchesLength]);
  for (const [query, opts] of [['pdf', {}], ['PDF', { caseSensitive: true }], ['world', { entireWord: true }]]) {
    const stock = await runFind(Stock, doc, query, opts);
    const smart = await runFind(Arabic, doc, query, { ...opts, setup: prepare });
    assert.equal(matchesOf(smart), matchesOf(stock), query);
  }
  // Smart off: the engine answers the Arabic query too.
  const stockArabic = await runFind(Stock, doc, 'الكتاب', { matchDiacritics: true });
  const offArabic = await runFind(Arabic, doc, 'الكتاب', {
    matchDiacritics: true, setup: (fc) => { fc.smartArabic = false; return fc.prepare(doc); },
  });
  assert.equal(matchesOf(offArabic), matchesOf(stockArabic));
  // Smart on: diacritised, tatweel and presentation forms all found.
  const smart = await runFind(Arabic, doc, 'الكتاب', { setup: prepare });
  assert.equal(smart.count.total, 3);
  // ASCII digits use the Arabic-aware matcher on content with Arabic-Indic digits.
  const digits = await runFind(Arabic, doc, '2024', { setup: prepare });
  assert.equal(digits.count.total, 2);
  assert.equal((await runFind(Stock, doc, '2024', {})).count.total, 1);
});

test('results: collection, snippets, plain path and limits', async () => {
  const { Arabic } = await controllerClasses();
  const { EventBus } = await import('pdfjs-dist/legacy/web/pdf_viewer.mjs');
  const fc = new Arabic({ linkService: { pagesCount: 3, page: 1 }, eventBus: new EventBus() });
  const doc = fakeDocument([
    [line('مدرسة المدينة والمدرسه القديمة')],
    [line('لا شيء هنا')],
    [line('Hello hello HELLO'), line('مدرسة', 680)],
  ]);
  const opts = { smart: true, entireWord: false, caseSensitive: false };
  const entries = await collectResults(fc, doc, ' مدرسة ', opts);
  assert.deepEqual(entries.map((e) => [e.page, e.index, e.length]), [[1, 0, 5], [1, 17, 5], [3, 18, 5]]);
  const text = 'مدرسة المدينة والمدرسه القديمة\n';
  assert.equal(entries[1].snippet, `${text.slice(0, 17)}\u0001${text.slice(17, 22)}\u0002${text.slice(22)}`);
  assert.equal((await collectResults(fc, doc, 'hello', opts)).length, 3);
  assert.equal((await collectResults(fc, doc, 'hello', { ...opts, caseSensitive: true })).length, 1);
  assert.equal((await collectResults(fc, doc, 'مدرسة', opts, 2)).length, 2);
  assert.deepEqual(await collectResults(fc, doc, '   ', opts), []);
  // Smart off: plain substring search in the logical text, which the diacritics defeat.
  assert.equal((await collectResults(fc, doc, 'مدرسه', { ...opts, smart: false })).length, 1);
  assert.equal(snippetOf('abcdef', { index: 2, length: 2 }), 'ab\u0001cd\u0002ef');
  assert.equal(snippetOf('x'.repeat(100), { index: 50, length: 1 }).length, 40 + 1 + 1 + 1 + 40);
  assert.equal(plainMatches('aa', 'aaaa', false, 200).length, 2);
  assert.equal(plainMatches('a', 'a'.repeat(500), false).length, 200);
});
