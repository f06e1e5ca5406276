import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shapeArabic, toVisualOrder, splitRuns, SHAPING_TABLE, LAM_ALEF } from '../../ui/pdftools/shaping.js';

const cps = (s) => Array.from(s, (c) => c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')).join(' ');
const reversed = (s) => Array.from(s).reverse().join('');

test('shaping: positional forms, lam-alef, marks, tatweel, hamza', () => {
  const cases = [
    ['lam alef', 'لا', 'FEFB'],
    ['beh lam alef', 'بلا', 'FE91 FEFC'],
    ['lam lam alef', 'للا', 'FEDF FEFC'],
    ['lam with each alef', 'لآ لأ لإ', 'FEF5 0020 FEF7 0020 FEF9'],
    ['after lam-alef nothing joins back', 'لاب', 'FEFB FE8F'],
    ['beh fatha beh', 'بَب', 'FE91 064E FE90'],
    ['tatweel dropped, letters still join', 'بـب', 'FE91 FE90'],
    ['medial between two', 'ببب', 'FE91 FE92 FE90'],
    ['non-joining letter breaks the word', 'بدب', 'FE91 FEAA FE8F'],
    ['hamza after a letter: letter ends, hamza isolated', 'شيء', 'FEB7 FEF2 FE80'],
    ['hamza alone', 'ء', 'FE80'],
    ['alef maksura initial and final', 'ىب بى', 'FBE8 FE90 0020 FE91 FEF0'],
    ['Latin and digits pass through', 'ab 12 ١٢', '0061 0062 0020 0031 0032 0020 0661 0662'],
    ['letter outside the table passes through and joins nothing', 'بڤب', 'FE8F 06A4 FE8F'],
    ['empty', '', ''],
  ];
  for (const [name, input, expected] of cases) assert.equal(cps(shapeArabic(input)), expected, name);
});

test('shaping table: every form decomposes back to its letter; forms lacking fall back to isolated', () => {
  assert.equal(SHAPING_TABLE.length, 44);
  for (const [letter, ...forms] of SHAPING_TABLE) {
    const ch = String.fromCodePoint(letter);
    for (const form of forms.filter(Boolean)) assert.equal(String.fromCodePoint(form).normalize('NFKC'), ch, cps(ch));
    // Alone, between joining letters, and at both ends: always a form of this letter.
    for (const text of [ch, `ب${ch}ب`, `${ch}ب`, `ب${ch}`]) {
      assert.equal(shapeArabic(text).normalize('NFKC'), text, `${cps(text)} keeps its letters`);
    }
    assert.equal(shapeArabic(ch), String.fromCodePoint(forms[0]));
  }
  for (const [alef, [iso, fin]] of LAM_ALEF) {
    assert.equal(String.fromCodePoint(iso).normalize('NFKC'), `ل${String.fromCodePoint(alef)}`);
    assert.equal(String.fromCodePoint(fin).normalize('NFKC'), `ل${String.fromCodePoint(alef)}`);
  }
});

test('visual order: runs reversed, Arabic shaped and mirrored, Latin phrases kept', () => {
  const word = 'عربي';
  const vis = reversed(shapeArabic(word));
  const cases = [
    ['no right-to-left text comes back unchanged', 'Hello (World) [x] {y} <z>', 'Hello (World) [x] {y} <z>'],
    ['Latin, Arabic, Latin', `Hello ${word} World`, `World ${vis} Hello`],
    ['two Latin words stay one run', `Hello World ${word}`, `${vis} Hello World`],
    ['round brackets are reversed then mirrored', `(${word})`, `(${vis})`],
    ['square brackets enclose the word the same way', `[${word}]`, `[${vis}]`],
    ['a lone dash stays between its words', `سري — OZM`, `OZM — ${reversed(shapeArabic('سري'))}`],
    ['digits keep their order', `صفحة ١٢`, `١٢ ${reversed(shapeArabic('صفحة'))}`],
    ['punctuation travels with the Arabic word', `${word}،`, `،${vis}`],
    ['whitespace runs are kept', `${word}  ab`, `ab  ${vis}`],
  ];
  for (const [name, input, expected] of cases) assert.equal(toVisualOrder(input), expected, name);
});

test('splitRuns: logical runs with direction', () => {
  const cases = [
    ['', []],
    ['abc', [['abc', false]]],
    ['abc عربي', [['abc ', false], ['عربي', true]]],
    [' (عربي) x', [[' (عربي) ', true], ['x', false]]],
    ['عربي 12', [['عربي ', true], ['12', false]]],
    ['- .', [['- .', false]]],
  ];
  for (const [input, expected] of cases) {
    assert.deepEqual(splitRuns(input).map((r) => [r.text, r.rtl]), expected, JSON.stringify(input));
  }
});
