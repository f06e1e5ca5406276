import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildPageText, alignToContent, isRtlLine, extractPageItems, toPageItems } from '../../ui/text/page_text.js';
import { buildArabicPdf, itemWidth, openInNode } from '../support/arabic_pdf.mjs';

const item = (str, x, w, { y = 700, h = 12, eol = false } = {}) => ({ str, x, y, w, h, eol });
const logicalOf = (items) => buildPageText(items).logical;

test('buildPageText: reading order of right-to-left lines', () => {
  const cases = [
    ['three words delivered left to right, gaps between',
      [item('ثالث', 100, 30), item('ثاني', 140, 30), item('أول', 180, 30)], 'أول ثاني ثالث\n'],
    ['boxes that touch give no spaces',
      [item('ثالث', 100, 30), item('ثاني', 130, 30), item('أول', 160, 30)], 'أولثانيثالث\n'],
    ['number, slash, number inside an Arabic line',
      [item('12', 100, 10), item('/', 110, 4), item('2024', 114, 20), item('في', 150, 15)], 'في 12/2024\n'],
    ['neutral after the run stays where the sort put it',
      [item(')', 96, 4), item('12', 100, 10), item('/', 110, 4), item('5', 114, 6), item('في', 150, 15)], 'في 12/5 )\n'],
    ['Latin lines keep engine order',
      [item('world', 140, 30), item('hello', 100, 30)], 'world hello\n'],
    ['eol ends a line even at the same y',
      [item('أ', 150, 10, { eol: true }), item('ب', 100, 10)], 'أ\nب\n'],
    ['lines break on baseline change',
      [item('سطر', 100, 20, { y: 700 }), item('آخر', 100, 20, { y: 680 })], 'سطر\nآخر\n'],
    ['fatha slightly above joins its line, without a space',
      [item('علم', 100, 24, { y: 700 }), item('\u064e', 105, 4, { y: 704 }), item('كتب', 130, 24, { y: 700 })],
      'كتب علمَ\n'],
    ['blank across a word is dropped from a right-to-left line',
      [item('كلمة', 100, 40), item(' ', 110, 10), item('أخرى', 150, 30)], 'أخرى كلمة\n'],
    ['the same blank stays in a left-to-right line',
      [item('word', 100, 40), item(' ', 110, 10), item('next', 150, 30)], 'word next\n'],
    ['no items', [], ''],
  ];
  for (const [name, items, expected] of cases) assert.equal(logicalOf(items), expected, name);
});

test('buildPageText: raw text and map', () => {
  const items = [item('ثالث', 100, 30), item('أول', 180, 30, { eol: true }), item('abc', 100, 20, { y: 680 })];
  const page = buildPageText(items);
  assert.equal(page.raw, 'ثالثأول\nabc');
  assert.equal(page.logical, 'أول ثالث\nabc\n');
  assert.equal(page.map.length, page.logical.length);
  // Every logical code unit stands for the raw code unit it copies; spaces and line ends map
  // to the last code unit of the item before them.
  for (let i = 0; i < page.logical.length; i++) {
    const ch = page.logical[i];
    if (ch === ' ' || ch === '\n') continue;
    assert.equal(page.raw[page.map[i]], ch, `logical ${i}`);
  }
  assert.deepEqual(Array.from(page.map.slice(3, 4)), [6]);
  const empty = buildPageText([]);
  assert.deepEqual([empty.raw, empty.logical, empty.map.length], ['', '', 0]);
});

test('isRtlLine and alignToContent', () => {
  assert.equal(isRtlLine([{ str: 'abc' }, { str: 'كتب' }]), true);
  assert.equal(isRtlLine(['abcd', 'كتب']), false);
  assert.equal(isRtlLine([{ str: '123' }]), false);
  // The ligature maps to the lam and the cursor moves past both letters.
  assert.deepEqual(Array.from(alignToContent('\uFEFBب', 'لاب')), [0, 2]);
  // A raw code unit missing from the content maps to the cursor; later ones stay aligned.
  assert.deepEqual(Array.from(alignToContent('aXbc', 'abc')), [0, 1, 1, 2]);
  assert.deepEqual(Array.from(alignToContent('ab', '')), [0, 0]);
  assert.deepEqual(toPageItems([{ str: 'x', transform: [0, 0, 0, 0, 5, 6], width: 0, height: 0 }, { type: 'beginMarkedContent' }]),
    [{ str: 'x', x: 5, y: 6, w: 0, h: 10, eol: false }]);
});

test('extractPageItems and buildPageText on generated PDFs', async () => {
  // A right-to-left line whose words are separate items drawn from left to right (the font
  // changes per word, so the engine starts an item per word), a date inside an Arabic line,
  // and a detached fatha drawn as its own item above the baseline.
  const line = [];
  let x = 100;
  ['الدرس', 'الطالب', 'كتب'].forEach((w, k) => {
    line.push({ text: w, x, y: 700, font: k % 2 ? 2 : 1 });
    x += itemWidth({ text: w }) + 6;
  });
  const date = [
    { text: '١٢', x: 100, y: 660, font: 1, visual: false },
    { text: '/', x: 112, y: 660, font: 2 },
    { text: '٥', x: 118, y: 660, font: 1, visual: false },
    { text: 'في', x: 135, y: 660, font: 2 },
  ];
  const fatha = [{ text: 'علم', x: 100, y: 620, font: 1 }, { text: '\u064e', x: 104, y: 623, font: 2 }];
  const bytes = await buildArabicPdf([line, date, fatha]);
  const doc = await openInNode(bytes);
  try {
    const pages = [];
    for (let p = 1; p <= 3; p++) pages.push(buildPageText(await extractPageItems(doc, p)));
    const raw0 = pages[0].raw;
    assert.ok(raw0.indexOf('الدرس') < raw0.indexOf('كتب'), 'the engine delivers the words left to right');
    assert.equal(pages[0].logical, 'كتب الطالب الدرس\n');
    assert.equal(pages[1].logical.replace(/ /g, ''), 'في١٢/٥\n');
    assert.equal(pages[2].logical, 'علمَ\n');
  } finally {
    await doc.loadingTask.destroy();
  }
});
