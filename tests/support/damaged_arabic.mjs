// Damaged Arabic documents with known contents, one kind of damage per document, for the find
// tests and the recall/precision benchmark. Every word drawn is recorded with its page, line
// and horizontal extent, so a match can be judged by where it lies on the page.
import { buildArabicPdf, itemWidth } from './arabic_pdf.mjs';

/** The words drawn; "لا" is there for the reversed-ligature damage, though other words hold it. */
export const VOCABULARY = [
  'السلام', 'المجلس', 'الحكومة', 'الخليج', 'الكتاب', 'مدرسة', 'الجامعة', 'التاريخ', 'العربية',
  'الإسلام', 'إلى', 'فلسطين', 'مستشفى', 'القاهرة', 'الثقافة', 'الأولى', 'لا', 'الله', 'محمد', 'بغداد',
];

const fold = (w) => w.replace(/[أإآ]/g, 'ا').replace(/ى/g, 'ي').replace(/ة/g, 'ه');
/** The words searched for: those no other drawn word contains. */
export const QUERY_WORDS = VOCABULARY.filter((w) => !VOCABULARY.some((o) => o !== w && fold(o).includes(fold(w))));

const HARAKAT = ['\u064e', '\u064f', '\u0650', '\u0652', '\u0651'];

// Contextual presentation forms: isolated form of each letter from the Forms-B block.
const ISOLATED = new Map();
for (let u = 0xfe80; u <= 0xfef4; u++) {
  const nf = String.fromCharCode(u).normalize('NFKC');
  if (nf.length === 1 && !ISOLATED.has(nf)) ISOLATED.set(nf, u);
}
const FOUR_FORMS = new Set([0xfe89, 0xfe8f, 0xfe95, 0xfe99, 0xfe9d, 0xfea1, 0xfea5, 0xfeb1, 0xfeb5, 0xfeb9,
  0xfebd, 0xfec1, 0xfec5, 0xfec9, 0xfecd, 0xfed1, 0xfed5, 0xfed9, 0xfedd, 0xfee1, 0xfee5, 0xfee9, 0xfef1]);
/** Each letter of a word in its contextual form (isolated, final, initial or medial). */
export function shapeWord(word) {
  const letters = [...word];
  const joinsNext = (c) => FOUR_FORMS.has(ISOLATED.get(c));
  return letters.map((c, i) => {
    const iso = ISOLATED.get(c);
    if (iso === undefined) return c;
    const prev = i > 0 && joinsNext(letters[i - 1]);
    const next = i < letters.length - 1 && joinsNext(c) && ISOLATED.has(letters[i + 1]);
    const offset = FOUR_FORMS.has(iso) ? (prev && next ? 3 : prev ? 1 : next ? 2 : 0) : (prev ? 1 : 0);
    return String.fromCharCode(iso + offset);
  });
}

/** Initial and medial forms join the following letter. */
function joinsNextForm(g) {
  const u = g.charCodeAt(0);
  return [...FOUR_FORMS].some((iso) => u === iso + 2 || u === iso + 3);
}

function rng(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
}

/**
 * How each kind of damage turns a word into the glyph strings of the text layer (logical order;
 * multi-unit glyph strings are reversed by the engine in right-to-left runs, as in real files).
 * @type {Record<string, {glyphs: (word: string, r: () => number) => string[], gap?: number, perWordItems?: boolean, note: string}>}
 */
export const DAMAGE_KINDS = {
  clean: { note: 'logical Unicode, one item per line', glyphs: (w) => [...w] },
  diacritics: {
    note: 'harakat on most letters',
    glyphs: (w, r) => [...w].flatMap((c) => (r() < 0.7 ? [c, HARAKAT[Math.floor(r() * HARAKAT.length)]] : [c])),
  },
  tatweel: { note: 'tatweel inside words', glyphs: (w) => [...w].flatMap((c, i) => (i === 1 ? ['\u0640', c] : [c])) },
  presentation: { note: 'presentation forms instead of letters', glyphs: (w) => shapeWord(w) },
  'spurious spaces': {
    note: 'presentation forms, a space after each joining glyph',
    // The glyph's text is space-first: the engine's reordering of the run puts the space after it.
    glyphs: (w) => shapeWord(w).map((g, i, all) => (i < all.length - 1 && joinsNextForm(g) ? ` ${g}` : g)),
  },
  'letter-spaced': { note: 'presentation forms, every glyph drawn apart', glyphs: (w) => shapeWord(w), gap: 3.5 },
  'visual order': { note: 'one item per word, delivered left to right', glyphs: (w) => [...w], perWordItems: true },
  'reversed ligatures': {
    note: 'lam-alef and lam-meem/jeem/hah/khah ligatures come out reversed',
    glyphs: (w) => {
      const out = [];
      const letters = [...w];
      for (let i = 0; i < letters.length; i++) {
        const pair = letters[i] + (letters[i + 1] || '');
        // The ligature glyph's ToUnicode holds the two letters; the engine's reordering of the
        // run leaves them swapped in the text layer.
        if (/^ل[اأإآمجحخ]$/.test(pair)) { out.push(pair); i++; } else out.push(letters[i]);
      }
      return out;
    },
  },
  'word of God as NUL': { note: 'the ligature of "الله" maps to U+0000', glyphs: (w) => (w === 'الله' ? ['\u0000'] : [...w]) },
  'click letters': { note: 'lam maps to Latin click letters', glyphs: (w) => [...w].map((c) => (c === 'ل' ? '\u01c1' : c)) },
  'detached diacritics': {
    note: 'harakat come out after a space',
    glyphs: (w, r) => [...w].flatMap((c, i) => (i < w.length - 1 && r() < 0.5 ? [c, HARAKAT[Math.floor(r() * 3)] + ' '] : [c])),
  },
};

/**
 * @typedef {Object} Token one drawn word
 * @property {string} word the word as typed
 * @property {number} page 1-based
 * @property {number} y baseline
 * @property {number} x0 left edge
 * @property {number} x1 right edge
 */

/**
 * A document of one kind of damage: `pages` pages of `lines` lines of words.
 * @param {string} kind a key of DAMAGE_KINDS
 * @param {{pages?: number, lines?: number, words?: number, seed?: number}} [opts]
 * @returns {Promise<{bytes: Uint8Array, tokens: Token[]}>}
 */
export async function buildDamagedDocument(kind, opts = {}) {
  const damage = DAMAGE_KINDS[kind];
  if (!damage) throw new Error(`unknown damage kind: ${kind}`);
  const r = rng(opts.seed ?? 5);
  const size = 14;
  const pages = [];
  /** @type {Token[]} */
  const tokens = [];
  for (let p = 1; p <= (opts.pages ?? 2); p++) {
    const items = [];
    for (let l = 0; l < (opts.lines ?? 20); l++) {
      const y = 780 - l * 30;
      const words = Array.from({ length: opts.words ?? 6 }, () => VOCABULARY[Math.floor(r() * VOCABULARY.length)]);
      // Right to left: the first word at the right margin, words a space glyph apart.
      const space = itemWidth({ text: [' '], size, gap: damage.gap });
      let right = 560;
      const runs = [];
      for (const word of words) {
        const glyphs = damage.glyphs(word, r);
        const w = itemWidth({ text: glyphs, size, gap: damage.gap });
        tokens.push({ word, page: p, y, x0: right - w, x1: right });
        runs.push({ glyphs, x: right - w });
        right -= w + space;
      }
      if (damage.perWordItems) {
        // Left to right, changing font per word: the engine makes one item per word.
        runs.slice().reverse().forEach((run, k) => items.push({ text: run.glyphs, x: run.x, y, size, font: k % 2 ? 2 : 1 }));
      } else {
        // One run for the line, drawn in visual order (leftmost glyph first).
        const glyphs = [];
        runs.forEach((run, k) => {
          if (k) glyphs.push(' ');
          glyphs.push(...run.glyphs);
        });
        items.push({ text: glyphs, x: right + space, y, size, gap: damage.gap, visual: true });
      }
    }
    pages.push(items);
  }
  return { bytes: await buildArabicPdf(pages), tokens };
}
