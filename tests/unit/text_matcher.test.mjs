import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  findArabicMatches, collectMatches, findNextOccurrence, ligatureVariants, fuzzyFind,
} from '../../ui/text/matcher.js';
import { normalizeForMatch } from '../../ui/text/normalize.js';

const NUL = '\u0000';
const P = '\ufffd';
const spans = (query, text, options) => findArabicMatches(query, text, options).map((m) => text.slice(m.index, m.index + m.length));

test('findArabicMatches: folding, diacritics, digits', () => {
  /** [name, query, text, options, expected matched source slices] */
  const cases = [
    ['teh marbuta query finds final heh', 'مدرسة', 'في المدرسه الكبيرة', {}, ['مدرسه']],
    ['hamza alef query finds plain alef', 'أحمد', 'قال احمد', {}, ['احمد']],
    ['undiacritised query finds diacritised word with its marks', 'محمد', 'قال مُحَمَّدٌ هنا', {}, ['مُحَمَّدٌ']],
    ['diacritised query finds bare word', 'مُحَمَّد', 'قال محمد', {}, ['محمد']],
    ['tatweel ignored', 'كتاب', 'هذا كـــتاب', {}, ['كـــتاب']],
    ['Arabic-Indic query finds ASCII digits', '٢٠٢٤', 'سنة 2024 م', {}, ['2024']],
    ['ASCII query finds Arabic-Indic digits', '2024', 'سنة ٢٠٢٤ م', {}, ['٢٠٢٤']],
    ['presentation forms in text', 'كتاب', '\uFEDB\uFE98\uFE8E\uFE8F', {}, ['\uFEDB\uFE98\uFE8E\uFE8F']],
    ['empty query', '   ', 'كتاب', {}, []],
    ['entire word rejects a longer word, then goes on', 'علم', 'العلماء علم', { entireWord: true }, ['علم']],
    ['case sensitive Latin', 'PDF', 'pdf and PDF', { caseSensitive: true }, ['PDF']],
    ['case insensitive Latin', 'PDF', 'pdf and PDF', {}, ['pdf', 'PDF']],
    ['case sensitive Arabic unaffected', 'كتاب', 'كِتاب', { caseSensitive: true }, ['كِتاب']],
  ];
  for (const [name, query, text, options, expected] of cases) assert.deepEqual(spans(query, text, options), expected, name);
});

test('placeholders: the word of God and lost letters', () => {
  const text = `قال ${NUL} تعالى`;
  for (const query of ['الله', 'لله', 'والله', 'بالله', 'فالله', 'ولله']) {
    assert.deepEqual(findArabicMatches(query, text), [{ index: 4, length: 1 }], query);
  }
  assert.deepEqual(findArabicMatches('الله', `قال ك${NUL}م`), [], 'placeholder inside a word');
  // Normalised-text level: standalone placeholder gives an occurrence of length 1.
  assert.deepEqual(findNextOccurrence('الله', `قال ${P} هنا`, 0), { start: 4, length: 1 });
  // Two letters, a placeholder, four letters: the placeholder is the one letter between them.
  assert.deepEqual(findNextOccurrence('abcdefg', `xab${P}defgx`, 0), { start: 1, length: 7 });
  // The placeholder takes the longest choice first: it eats the last two pattern letters.
  assert.deepEqual(findNextOccurrence('abcde', `abc${P}e`, 0), { start: 0, length: 4 });
  // Mostly placeholders: not an occurrence.
  assert.equal(findNextOccurrence('abcdef', `ab${P}${P}`, 0), null);
  assert.equal(findNextOccurrence('abcd', 'xyz', 0), null);
  assert.deepEqual(findNextOccurrence('ab', 'ab ab', 1), { start: 3, length: 2 });
});

test('collectMatches grows spans over trailing ignorables and honours case', () => {
  const source = 'Kitabُـ kitab';
  const normalized = normalizeForMatch(source);
  assert.deepEqual(collectMatches('kitab', normalized, source, 'kitab', {}), [{ index: 0, length: 7 }, { index: 8, length: 5 }]);
  assert.deepEqual(collectMatches('kitab', normalized, source, 'Kitab', { caseSensitive: true }), [{ index: 0, length: 7 }]);
});

test('ligatureVariants', () => {
  const cases = [
    ['سلام', ['سالم']],
    ['كلمة', ['كملة']],
    ['بيان', ['باين']],
    ['الكتاب', []],
    ['سلام سلم', ['سالم سمل', 'سالم سلم', 'سلام سمل']],
  ];
  for (const [pattern, expected] of cases) assert.deepEqual(ligatureVariants(pattern), expected, pattern);
  // Both rules: each alone, then rule 1 everywhere followed by rule 2 everywhere.
  assert.deepEqual(ligatureVariants('ليا'), ['يلا', 'لاي']);
  assert.deepEqual(ligatureVariants('لاي'), ['الي']);
  assert.deepEqual(ligatureVariants('ليات'), ['يلات', 'لايت', 'يلات'.replace('يلا', 'يلا')].slice(0, 2));
});

test('fuzzyFind: optimal string alignment, best hit per run', () => {
  const cases = [
    ['abcd', 'xxabcdxx', 1, [[2, 6]]],
    // Transposed at the end: the run's first hit of least cost (ab-d, one deletion) is kept.
    ['abcd', 'xxabdcxx', 1, [[2, 5]]],
    // Substitution order favours the diagonal: the hit starts after the swapped pair.
    ['abcd', 'xxbacdxx', 1, [[3, 6]]],
    ['abcd', 'xxabxdxx', 1, [[2, 6]]],
    ['abcd', 'xxabdxx', 1, [[2, 5]]],
    ['abcd', 'xxaxxdxx', 1, []],
    ['abcdefgh', 'zzabcxefhzz', 2, [[2, 9]]],
    ['', 'abc', 1, []],
    ['abc', 'abc', -1, []],
  ];
  for (const [pattern, text, k, expected] of cases) assert.deepEqual(fuzzyFind(pattern, text, k), expected, `${pattern} in ${text}`);
});

test('word ligatures: variants, squeezed and edit-tolerant search', () => {
  const on = { wordLigatures: true };
  // Reversed lam-alef in the text: السالم for السلام.
  assert.deepEqual(spans('السلام', 'قال السالم عليكم', on), ['السالم']);
  assert.deepEqual(spans('السلام', 'قال السالم عليكم', {}), []);
  // A space inside a word.
  assert.deepEqual(spans('المدرسة', 'في المد رسة', on), ['المد رسة']);
  // One edit for 4 to 7 letters, two edits for 8 or more.
  assert.deepEqual(spans('كتابة', 'هي كتاية', on), ['كتاية']);
  assert.deepEqual(spans('كتابة', 'هي كتاية', {}), []);
  assert.deepEqual(spans('المستشفيات', 'في المستشقياث', on), ['المستشقيا']);
  assert.deepEqual(spans('المستشفيات', 'في المستشقياث', {}), []);
  assert.deepEqual(spans('كتابة', 'هي كثايه', on), [], 'two edits in five letters');
  assert.deepEqual(spans('كتب', 'هي كثب', on), [], 'three letters: no edit tolerance');
});

test('selection keeps the earliest, then the longest of overlapping candidates', () => {
  const on = { wordLigatures: true };
  const matches = findArabicMatches('سلام', 'سلام سالم', on);
  for (let i = 1; i < matches.length; i++) assert.ok(matches[i].index >= matches[i - 1].index + matches[i - 1].length);
  assert.deepEqual(matches.map((m) => m.index), [0, 5]);
});
