import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  normalizeForMatch, normalizeQuery, repairArabicText, detectReversedLigatures, containsArabic,
  joiningOf, foldDigit,
} from '../../ui/text/normalize.js';

const NUL = '\u0000';
const ALLAH = 'الله';

test('normalizeForMatch: matching form and map', () => {
  /** [name, text, wordLigatures, expected text, expected map or null] */
  const cases = [
    ['diacritics dropped, map skips them', 'أَحْمَد', false, 'احمد', [0, 2, 4, 6]],
    ['isolated word-of-God ligature', '\uFDF2', false, ALLAH, [0, 0, 0, 0]],
    ['lam-alef ligature', '\uFEFB', false, 'لا', [0, 0]],
    ['word of God in visual order', 'هللا', false, ALLAH, [3, 1, 2, 0]],
    ['lone article is a reversed lam-alef', 'ال', false, 'لا', [1, 0]],
    ['article inside a word untouched', 'الكتاب', false, 'الكتاب', null],
    ['alef alef lam reordered', 'األ', false, 'الا', [0, 2, 1]],
    ['Arabic-Indic digits', '٣٤٥', false, '345', [0, 1, 2]],
    ['extended digits and separators', '۱٫۵٬۰', false, '1.5,0', null],
    ['NUL between Arabic words', `قال ${NUL} تعالى`, false, 'قال \ufffd تعالي', null],
    ['NUL far from Arabic dropped', `abcdefghij${NUL}klmnopq`, false, 'abcdefghijklmnopq', null],
    ['space after initial form is spurious', '\uFE91 \uFE8E', false, 'با', [0, 2]],
    ['space between isolated forms kept', '\uFE8F \uFE8D', false, 'ب ا', [0, 1, 2]],
    ['space before a detached fatha', 'ب َ', false, 'ب', [0]],
    ['upper case folded', 'PDF File', false, 'pdf file', null],
    ['capital I with dot shares one entry', 'İx', false, 'i\u0307x', [0, 0, 1]],
    ['fatha-lam is lam-alef with word ligatures', 'سَلم', true, 'سلام', [0, 2, 1, 3]],
    ['fatha-lam without word ligatures', 'سَلم', false, 'سلم', [0, 2, 3]],
    ['fatha-lam followed by a mark is left', 'سَلّم', true, 'سلم', null],
    ['double fatha before lam with a mark', 'سَََلّم', true, 'سلام', null],
    ['letter variants folded', 'إلى مدرسة گل', false, 'الي مدرسه كل', null],
    ['tatweel and bidi marks dropped', 'كـــتاب\u200f', false, 'كتاب', null],
    ['whitespace runs collapse', 'a \t\u00a0 b', false, 'a b', [0, 1, 5]],
    ['click letter next to Arabic is lam', 'ك\u01c2م', false, 'كلم', [0, 1, 2]],
    ['click pair with beh is lam-alef', 'ك\u01c2\u0628', false, 'كلا', [0, 2, 2]],
    ['inverted glottal stop pair', 'ك\u01be\u0006م', false, 'كلام', [0, 2, 2, 3]],
    ['inverted glottal stop alone is lam and alef', 'ك\u01beم', false, 'كلام', [0, 1, 1, 2]],
    ['Hebrew accent removed next to Arabic', 'ك\u0594م', false, 'كم', [0, 2]],
    ['click letter among Latin stays', 'x\u01c2y', false, 'x\u01c3y'.replace('\u01c3', '\u01c2'), null],
    ['controls dropped, tab is whitespace', 'a\u0001\tb', false, 'a b', null],
    ['empty', '', false, '', []],
  ];
  for (const [name, text, wordLigatures, expected, map] of cases) {
    const r = normalizeForMatch(text, { wordLigatures });
    assert.equal(r.text, expected, name);
    assert.equal(r.map.length, r.text.length, `${name}: one map entry per code unit`);
    if (map) assert.deepEqual(Array.from(r.map), map, `${name}: map`);
  }
});

test('normalizeQuery trims and never applies word-ligature repairs', () => {
  assert.equal(normalizeQuery('  مُحَمَّد  '), 'محمد');
  assert.equal(normalizeQuery('سَلم'), 'سلم');
  assert.equal(normalizeQuery(''), '');
});

test('repairArabicText: twelve steps', () => {
  const cases = [
    ['NUL after bismi', `بسم ${NUL} الرحمن`, `بسم ${ALLAH} الرحمن`],
    ['NUL after al-hamdu', `الحمد${NUL}`, `الحمد${ALLAH}`],
    ['NUL before rabb', `${NUL} رب`, `${ALLAH} رب`],
    ['other NUL removed', `كتب${NUL} هنا`, 'كتب هنا'],
    ['click pair to lam-alef', 'ك\u01c2\u0628م', 'كلام'],
    ['click letter between Arabic letters', 'ك\u01c2م', 'كلم'],
    ['click letter in a Latin word stays', 'x\u01c2y', 'x\u01c2y'],
    ['inverted glottal stop', 'ك\u01beم', 'كلإم'],
    ['controls removed, line breaks kept', 'a\u0001\nb\tc', 'a\nb\tc'],
    ['presentation forms decomposed', '\uFE8D\uFEDF\uFEDB\uFE98\uFE8E\uFE8F', 'الكتاب'],
    ['bidi controls removed, joiners kept', '\u202bكتاب\u200c\u202c', 'كتاب\u200c'],
    ['detached diacritic joined', 'ب َ', 'بَ'],
    ['spaces collapsed', 'a   b', 'a b'],
    ['visual word of God', 'هللا أكبر', 'الله أكبر'],
    ['diacritics, variants and digits kept', 'إِلى ٣', 'إِلى ٣'],
    ['fewer than two shapes: no reorder', 'األ', 'األ'],
    ['empty', '', ''],
  ];
  for (const [name, text, expected] of cases) assert.equal(repairArabicText(text), expected, name);
});

test('repairArabicText reorders reversed ligatures only in damaged text', () => {
  // Two damaged shapes switch step 11 on.
  assert.equal(repairArabicText('قال ال األ'), 'قال لا الأ');
  // Damaged articles (alef, meem/jeem/hah/khah, lam) outnumbering the correct ones.
  const damaged = 'املجلس واملحكمة باجلديد اخلبر';
  assert.equal(detectReversedLigatures(damaged), true);
  assert.equal(repairArabicText(damaged), 'المجلس والمحكمة بالجديد الخبر');
  assert.equal(repairArabicText('قال ال ال سَلم ىل'), 'قال لا لا سلام لى');
});

test('detectReversedLigatures', () => {
  const cases = [
    ['', false],
    ['ال', false],
    ['ال كتاب ال', true],
    ['األ واال', true],
    ['املجلس واملحكمة اخلبر', true],
    ['املجلس واملحكمة اخلبر المجلس المحكمة الخبر', false],
    ['املجلس واملحكمة', false],
    ['المدرسة الجميلة', false],
  ];
  for (const [text, expected] of cases) assert.equal(detectReversedLigatures(text), expected, text);
});

test('containsArabic, joiningOf, foldDigit', () => {
  assert.equal(containsArabic(''), false);
  assert.equal(containsArabic('abc ١'), true);
  assert.equal(containsArabic('\uFEFB'), true);
  assert.equal(containsArabic('abc'), false);
  const joins = [
    [0xfe91, { next: true, prev: false }], [0xfe92, { next: true, prev: true }], [0xfe90, { next: false, prev: true }],
    [0xfe8f, { next: false, prev: false }], [0xfe8e, { next: false, prev: true }], [0xfefc, { next: false, prev: true }],
    [0xfe80, { next: false, prev: false }], [0x0628, { next: false, prev: false }], [0xfef2, { next: false, prev: true }],
  ];
  for (const [u, flags] of joins) assert.deepEqual(joiningOf(u), flags, u.toString(16));
  assert.equal(foldDigit(0x0663), '3');
  assert.equal(foldDigit(0x06f9), '9');
  assert.equal(foldDigit(0x066b), '.');
  assert.equal(foldDigit(0x066c), ',');
  assert.equal(foldDigit(0x41), 'A');
});
