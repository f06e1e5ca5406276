// Invariants of the matching form and the matcher over a generated corpus of damaged Arabic text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { normalizeForMatch, normalizeQuery, repairArabicText } from '../../ui/text/normalize.js';
import { findArabicMatches } from '../../ui/text/matcher.js';

const WORDS = ['الله', 'السلام', 'الكتاب', 'مدرسة', 'علماء', 'إلى', 'قال', 'الرحمن', 'كلمة', 'المجلس',
  'لا', 'بسم', 'فلسطين', 'الأولى', 'مستشفى', 'سلام', 'أحمد', 'الجامعة', 'عليكم', 'تعالى', '2024', 'PDF'];
const HARAKAT = ['\u064e', '\u064f', '\u0650', '\u0651', '\u0652', '\u064b'];

/** Small deterministic generator, so a failure can be replayed. */
function rng(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
}

// Presentation form of a base letter: the isolated form found by decomposing the block.
const ISOLATED = new Map();
for (let u = 0xfe80; u <= 0xfefc; u++) {
  const nf = String.fromCharCode(u).normalize('NFKC');
  if (nf.length === 1 && !ISOLATED.has(nf)) ISOLATED.set(nf, String.fromCharCode(u));
}

/** One damage per call, picked at random; each mirrors what real extractors produce. */
const DAMAGES = [
  (w, r) => [...w].map((c) => c + (r() < 0.5 ? HARAKAT[Math.floor(r() * HARAKAT.length)] : '')).join(''),
  (w, r) => [...w].map((c, i) => (i && r() < 0.3 ? '\u0640' : '') + c).join(''),
  (w) => [...w].map((c) => ISOLATED.get(c) || c).join(''),
  (w) => w.replace(/لا/g, 'ال'),
  (w) => (w === 'الله' ? '\u0000' : w),
  (w) => w.replace(/ل/g, '\u01c2'),
  (w, r) => [...w].map((c) => c + (r() < 0.3 ? ' \u064e' : '')).join(''),
  (w) => w.replace(/[0-9]/g, (d) => String.fromCharCode(0x0660 + Number(d))),
  (w) => '\u200f' + w + '\u202c',
  (w) => w,
];

function corpus(seed, lines) {
  const r = rng(seed);
  const out = [];
  for (let l = 0; l < lines; l++) {
    const words = [];
    for (let i = 0; i < 12; i++) {
      const w = WORDS[Math.floor(r() * WORDS.length)];
      words.push(DAMAGES[Math.floor(r() * DAMAGES.length)](w, r));
    }
    out.push(words.join(r() < 0.2 ? '  ' : ' '));
  }
  return out;
}

test('matching form: one map entry per code unit, each inside the source', () => {
  for (const text of corpus(1, 200)) {
    for (const wordLigatures of [false, true]) {
      const { text: norm, map } = normalizeForMatch(text, { wordLigatures });
      assert.equal(map.length, norm.length);
      for (const p of map) assert.ok(p >= 0 && p < text.length, `map entry ${p} outside ${text.length}`);
    }
  }
});

test('matches are sorted, never overlap, and their spans hold the query', () => {
  const texts = corpus(7, 120);
  for (const text of texts) {
    for (const query of WORDS) {
      for (const wordLigatures of [false, true]) {
        const matches = findArabicMatches(query, text, { wordLigatures });
        for (let i = 0; i < matches.length; i++) {
          const m = matches[i];
          assert.ok(m.index >= 0 && m.length > 0 && m.index + m.length <= text.length);
          if (i) assert.ok(m.index >= matches[i - 1].index + matches[i - 1].length, 'sorted, no overlap');
          if (wordLigatures) continue; // variants and edit-tolerant hits differ from the query by design
          const slice = text.slice(m.index, m.index + m.length);
          if (slice.includes('\u0000')) continue; // a lost glyph stands in for part of the query
          const again = normalizeForMatch(slice).text.replace(/ /g, '');
          assert.ok(again.includes(normalizeQuery(query).replace(/ /g, '')) || normalizeQuery(slice) === 'لا',
            `${JSON.stringify(slice)} for ${query}`);
        }
      }
    }
  }
});

test('every clean word of the corpus is found in its damaged forms', () => {
  // Each damage but the lost word of God keeps the word findable without edit tolerance.
  for (const query of ['السلام', 'الكتاب', 'مدرسة', 'المجلس', 'أحمد']) {
    const r = rng(3);
    for (const damage of DAMAGES) {
      const damaged = damage(query, r);
      const found = findArabicMatches(query, `قبل ${damaged} بعد`, { wordLigatures: true });
      assert.equal(found.length, 1, `${query} in ${JSON.stringify(damaged)}`);
    }
  }
});

test('repair never fails and keeps line breaks', () => {
  for (const text of corpus(11, 50)) {
    const repaired = repairArabicText(text + '\n' + text);
    assert.equal(repaired.split('\n').length, 2);
    assert.ok(!/[\u0000\u200f\u202c]/.test(repaired));
  }
});
