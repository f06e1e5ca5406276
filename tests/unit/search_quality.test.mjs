import { test } from 'node:test';
import assert from 'node:assert/strict';
import { looksGarbled, classifyTextLayer } from '../../ui/search/quality.js';

const ARABIC_WORDS = 'كتب الطالب الدرس في المدرسة الكبيرة مع المعلم الجديد صباحا'.split(' ');
const arabicText = (words) => Array.from({ length: words }, (_, i) => ARABIC_WORDS[i % ARABIC_WORDS.length]).join(' ');

/** A stand-in engine document: one text per page (null for an image-only page, 'ocr' marks OCR). */
function fakeDoc(pages) {
  return {
    numPages: pages.length,
    async getPage(n) {
      const page = pages[n - 1];
      const text = typeof page === 'string' ? page : page?.text ?? '';
      return {
        __ocr: !!page?.ocr,
        async getTextContent() {
          return { items: text ? [{ str: text, hasEOL: true }, { type: 'beginMarkedContent' }] : [] };
        },
      };
    },
  };
}

test('looksGarbled: the three tests and their thresholds', () => {
  const clean = arabicText(60);
  const cases = [
    ['clean Arabic with a few Latin words', `${clean} PDF Word OZM`, false],
    ['click letters between Arabic letters, more than 1 per 50', ARABIC_WORDS.map((w) => `${w[0]}\u01c1${w.slice(1)}`).join(' ').repeat(3), true],
    ['one click letter in a long text', `${clean} ك\u01c1م`, false],
    ['fewer than 30 Arabic code units never fails the first test', 'ك\u01c1م ب\u01c2ت', false],
    ['Hebrew before Arabic counts', `${clean} ${'\u05d0ب '.repeat(20)}`, true],
    ['symbol noise in Latin words', Array.from({ length: 25 }, (_, i) => `w{o}rd${i}`).join(' '), true],
    ['addresses, mail and numbers are not noise', Array.from({ length: 25 }, (_, i) => (i % 3 ? `https://x.org/a-b${i}` : `a.b+${i}@mail.com`)).join(' ') + ' 1.2.3-4', false],
    ['fewer than 20 Latin words: no noise test', Array.from({ length: 19 }, () => 'w{o}rd').join(' '), false],
    ['quotes and brackets around words are stripped first', Array.from({ length: 25 }, () => '("word")').join(' '), false],
    ['leading short vowels', Array.from({ length: 40 }, (_, i) => (i % 10 ? ARABIC_WORDS[i % 10] : '\u064eكتب')).join(' '), true],
    ['leading short vowels under the threshold', Array.from({ length: 50 }, (_, i) => (i % 25 ? ARABIC_WORDS[i % 10] : '\u064eكتب')).join(' '), false],
    ['control characters among letters of unrelated scripts', '\u0003ΰԔϸЇ́Ψ\u0003ϣÎgϙķϢʆ\u0003ͳ೅\u0003ဍഀඥ੒Ǌ¢\u0003һӍΉʽী¢\u0003ΰചʽ\u0003', true],
    ['empty', '', false],
  ];
  for (const [name, text, expected] of cases) assert.equal(looksGarbled(text), expected, name);
});

test('classifyTextLayer: scanned, garbled, partial, fine', async () => {
  const text = arabicText(20);
  const nineteen = 'ا'.repeat(19);
  const twenty = ' ا'.repeat(20);
  const cases = [
    ['eight image-only pages', Array(8).fill(null), 'scanned', [1, 2, 3, 4, 5, 6, 7, 8]],
    ['only the first eight pages are sampled', [...Array(8).fill(text), ...Array(12).fill(null)], null, []],
    ['20 non-whitespace code units is not empty, 19 is', [twenty, nineteen, text], 'partial-scanned', [2]],
    ['pages with OCR text are skipped', [text, { ocr: true }, { ocr: true }], null, []],
    ['garbled and partly empty gives garbled', [ARABIC_WORDS.map((w) => `${w[0]}\u01c1${w.slice(1)}`).join(' ').repeat(3), null], 'garbled', [2]],
    ['no pages', [], null, []],
  ];
  for (const [name, pages, issue, emptyPages] of cases) {
    assert.deepEqual(await classifyTextLayer(fakeDoc(pages)), { issue, emptyPages }, name);
  }
  // OCR pages known to the tab (not yet marked on the engine's page) are skipped too.
  assert.deepEqual(await classifyTextLayer(fakeDoc([text, null]), looksGarbled, new Set([2])), { issue: null, emptyPages: [] });
  // The garbled test is the caller's.
  assert.deepEqual(await classifyTextLayer(fakeDoc([text]), () => true), { issue: 'garbled', emptyPages: [] });
});
