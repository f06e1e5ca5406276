// Repair and normalisation of extracted Arabic text. Pure functions; positions are UTF-16 code units.
import {
  FLAGS, F_IGNORABLE, F_HARAKAT, F_ARABIC_SCRIPT, F_ARABIC_LETTER, F_PRESENTATION, F_WIDE_ARABIC,
  F_WHITESPACE, JOINING, JOINS_NEXT, JOINS_PREV, LETTER_FOLDING, MISREAD_GLYPHS, MISREAD_LAM_ALEF_PAIRS,
  DIGIT_FOLDING, ALEF, LAM, HEH, FATHA, SPACE, F_SPECIAL,
} from './arabic_tables.js';

/**
 * The matching form of a text.
 * @typedef {Object} NormalizedText
 * @property {string} text the normalised string
 * @property {Int32Array|number[]} map per code unit of `text`, the source position it came from
 */

/** @typedef {{wordLigatures?: boolean}} NormalizeOptions */

const has = (u, flag) => (FLAGS[u] & flag) !== 0;

/** @param {number} u @returns {{next: boolean, prev: boolean}} */
export function joiningOf(u) {
  const bits = u >= 0xfe70 && u <= 0xfeff ? JOINING[u - 0xfe70] : 0;
  return { next: (bits & JOINS_NEXT) !== 0, prev: (bits & JOINS_PREV) !== 0 };
}
const joinsNext = (u) => u >= 0xfe70 && u <= 0xfeff && (JOINING[u - 0xfe70] & JOINS_NEXT) !== 0;
const joinsPrev = (u) => u >= 0xfe70 && u <= 0xfeff && (JOINING[u - 0xfe70] & JOINS_PREV) !== 0;

/** @param {number} u @returns {string} */
export function foldDigit(u) {
  return DIGIT_FOLDING.get(u) ?? String.fromCharCode(u);
}

const ARABIC_SCRIPT_RE = /[\u0600-\u06FF\u0750-\u077F\uFB50-\uFDFF\uFE70-\uFEFF]/;
/** @param {string} text */
export function containsArabic(text) {
  return typeof text === 'string' && ARABIC_SCRIPT_RE.test(text);
}

// Rule 6 per code unit, precomputed: letter folding, else digit folding, then the full
// lower-case mapping. Single-unit results live in FOLD1; longer ones (İ) in FOLD_MANY.
const FOLD1 = new Uint16Array(0x10000);
/** @type {Map<number, number[]>} */
const FOLD_MANY = new Map();
/** @param {number} u @returns {number[]} */
function foldUnit(u) {
  const folded = LETTER_FOLDING.get(u);
  const s = (folded !== undefined ? String.fromCharCode(folded) : foldDigit(u)).toLowerCase();
  const units = [];
  for (let i = 0; i < s.length; i++) units.push(s.charCodeAt(i));
  return units;
}
for (let u = 0; u < 0x10000; u++) {
  if (u >= 0xd800 && u <= 0xdfff) { FOLD1[u] = u; continue; }
  const units = foldUnit(u);
  if (units.length === 1) FOLD1[u] = units[0];
  else { FOLD1[u] = 0xffff; FOLD_MANY.set(u, units); }
}
FOLD1[0xffff] = 0xffff;
FOLD_MANY.delete(0xffff);

// Presentation forms: their NFKC decomposition, already filtered and folded for matching.
/** @type {Map<number, number[]>} */
const PRESENTATION_UNITS = new Map();
for (let u = 0xfb50; u <= 0xfeff; u++) {
  if (!has(u, F_PRESENTATION)) continue;
  const out = [];
  for (const ch of String.fromCharCode(u).normalize('NFKC')) {
    for (let i = 0; i < ch.length; i++) {
      const c = ch.charCodeAt(i);
      if (has(c, F_IGNORABLE) || has(c, F_WHITESPACE)) continue;
      if (FOLD1[c] === 0xffff && FOLD_MANY.has(c)) out.push(...FOLD_MANY.get(c));
      else out.push(FOLD1[c]);
    }
  }
  PRESENTATION_UNITS.set(u, out);
}

/**
 * Output code units and their source positions, written into scratch arrays shared by all
 * calls (one call runs at a time) and copied out once at the end.
 */
class Emitter {
  static units = new Uint16Array(4096);
  static map = new Int32Array(4096);
  constructor(capacity) {
    if (Emitter.units.length < capacity) {
      Emitter.units = new Uint16Array(capacity * 2);
      Emitter.map = new Int32Array(capacity * 2);
    }
    this.units = Emitter.units;
    this.map = Emitter.map;
    this.length = 0;
  }
  grow() {
    const units = new Uint16Array(this.units.length * 2);
    units.set(this.units);
    const map = new Int32Array(units.length);
    map.set(this.map);
    this.units = Emitter.units = units;
    this.map = Emitter.map = map;
  }
  push(unit, pos) {
    if (this.length === this.units.length) this.grow();
    this.units[this.length] = unit;
    this.map[this.length++] = pos;
  }
}

function arabicWithin(text, from, to) {
  const lo = Math.max(0, from);
  const hi = Math.min(text.length - 1, to);
  for (let i = lo; i <= hi; i++) if (has(text.charCodeAt(i), F_ARABIC_SCRIPT)) return true;
  return false;
}

/**
 * Whether the whitespace at p is a spurious space inside a word: the extractor put it where
 * glyphs were positioned apart, or before a detached diacritic.
 */
function isSpuriousSpace(text, p, f, g) {
  let b = p - 1;
  while (b >= 0 && has(text.charCodeAt(b), F_IGNORABLE)) b--;
  const cb = b >= 0 ? text.charCodeAt(b) : -1;
  const cf = f < text.length ? text.charCodeAt(f) : -1;
  const cg = g < text.length ? text.charCodeAt(g) : -1;
  const bLetter = cb >= 0 && has(cb, F_ARABIC_LETTER);
  if (cb >= 0 && joinsNext(cb) && cf >= 0 && has(cf, F_ARABIC_LETTER)) return true;
  if (cf >= 0 && joinsPrev(cf) && bLetter) return true;
  return cg >= 0 && has(cg, F_HARAKAT) && bLetter;
}

function swap(e, i, j) {
  const u = e.units[i]; e.units[i] = e.units[j]; e.units[j] = u;
  const m = e.map[i]; e.map[i] = e.map[j]; e.map[j] = m;
}

/** "اال" is "الا" with its lam-alef ligature read backwards. */
function repairReversedLamAlef(e) {
  const u = e.units;
  for (let i = 0; i + 2 < e.length; i++) {
    if (u[i] === ALEF && u[i + 1] === ALEF && u[i + 2] === LAM) swap(e, i + 1, i + 2);
  }
}

/** "هللا" is the word of God written in visual order. */
function repairVisualWordOfGod(e) {
  const u = e.units;
  for (let i = 0; i + 3 < e.length; i++) {
    if (u[i] === HEH && u[i + 1] === LAM && u[i + 2] === LAM && u[i + 3] === ALEF) swap(e, i, i + 3);
  }
}

/** A lone "ال" is the lam-alef ligature "لا" read in reverse. */
function repairLoneArticle(e) {
  const u = e.units;
  for (let i = 0; i + 1 < e.length; i++) {
    if (u[i] === ALEF && u[i + 1] === LAM && (i === 0 || u[i - 1] === SPACE)
      && (i + 2 === e.length || u[i + 2] === SPACE)) swap(e, i, i + 1);
  }
}

function unitsToString(units, length) {
  let s = '';
  for (let i = 0; i < length; i += 4096) {
    s += String.fromCharCode.apply(null, units.subarray(i, Math.min(length, i + 4096)));
  }
  return s;
}

/**
 * The matching form of a text: letter variants folded, marks dropped, spurious spaces removed,
 * digits unified, lower case; with the source position of every code unit.
 * @param {string} text
 * @param {NormalizeOptions} [options]
 * @returns {NormalizedText}
 */
export function normalizeForMatch(text, options) {
  if (typeof text !== 'string' || text.length === 0) return { text: '', map: new Int32Array(0) };
  const wordLigatures = !!(options && options.wordLigatures);
  const n = text.length;
  const e = new Emitter(n + 8);
  let spaceFlag = false;
  // f and g of the whitespace rule are shared by a whole run of whitespace.
  let fPos = -1;
  let gPos = -1;
  // Most code units are plain letters, digits or punctuation: fold and emit them at once.
  const PLAIN_MASK = F_SPECIAL | F_IGNORABLE | F_WHITESPACE | F_PRESENTATION;
  for (let p = 0; p < n; p++) {
    const c = text.charCodeAt(p);
    const flags = FLAGS[c];
    if ((flags & PLAIN_MASK) === 0) {
      spaceFlag = false;
      const f = FOLD1[c];
      if (f !== 0xffff || c === 0xffff) {
        if (e.length === e.units.length) e.grow();
        e.units[e.length] = f;
        e.map[e.length++] = p;
      } else for (const u of FOLD_MANY.get(c)) e.push(u, p);
      continue;
    }
    // 1. Reversed lam-alef written as fatha and lam.
    if (wordLigatures && c === FATHA && p + 1 < n && text.charCodeAt(p + 1) === LAM
      && (p + 2 >= n || !has(text.charCodeAt(p + 2), F_HARAKAT) || (p > 0 && text.charCodeAt(p - 1) === FATHA))) {
      e.push(LAM, p + 1);
      e.push(ALEF, p);
      p++;
      spaceFlag = false;
      continue;
    }
    // 2. A NUL in Arabic context is a lost glyph, most often the word of God.
    if (c === 0 && arabicWithin(text, p - 8, p + 7)) {
      e.push(0xfffd, p);
      spaceFlag = false;
      continue;
    }
    // 3. Glyphs that broken fonts map to Latin clicks or Hebrew accents.
    if (c < 0x0600 && MISREAD_GLYPHS.has(c) && arabicWithin(text, p - 3, p + 4)) {
      let replacement = MISREAD_GLYPHS.get(c);
      let pos = p;
      if (p + 1 < n && MISREAD_LAM_ALEF_PAIRS.get(c) === text.charCodeAt(p + 1)) {
        replacement = '\u0644\u0627';
        pos = ++p;
      }
      for (let i = 0; i < replacement.length; i++) e.push(FOLD1[replacement.charCodeAt(i)], pos);
      if (replacement.length) spaceFlag = false;
      continue;
    }
    // 4. Controls and ignorable marks.
    if ((c < 0x20 && !(flags & F_WHITESPACE)) || (flags & F_IGNORABLE)) continue;
    // 5. Whitespace: spurious inside a word, else one space per run.
    if (flags & F_WHITESPACE) {
      if (fPos <= p) {
        fPos = p + 1;
        while (fPos < n && (FLAGS[text.charCodeAt(fPos)] & (F_IGNORABLE | F_WHITESPACE))) fPos++;
      }
      if (gPos <= p) {
        gPos = p + 1;
        while (gPos < n && (FLAGS[text.charCodeAt(gPos)] & F_WHITESPACE)) gPos++;
      }
      if (isSpuriousSpace(text, p, fPos, gPos)) continue;
      if (!spaceFlag) {
        e.push(SPACE, p);
        spaceFlag = true;
      }
      continue;
    }
    // 6. Everything else: decomposed, folded and lower-cased.
    spaceFlag = false;
    if (flags & F_PRESENTATION) {
      const units = PRESENTATION_UNITS.get(c);
      for (let i = 0; i < units.length; i++) e.push(units[i], p);
      continue;
    }
    const f = FOLD1[c];
    if (f !== 0xffff || c === 0xffff) e.push(f, p);
    else for (const u of FOLD_MANY.get(c)) e.push(u, p);
  }
  repairReversedLamAlef(e);
  repairVisualWordOfGod(e);
  repairLoneArticle(e);
  return { text: unitsToString(e.units, e.length), map: e.map.slice(0, e.length) };
}

/** @param {string} query @returns {string} */
export function normalizeQuery(query) {
  return normalizeForMatch(query, { wordLigatures: false }).text.replace(/^ +| +$/g, '');
}

const REVERSED_LIGATURE_SHAPE = /\u0627[\u0623\u0625\u0622\u0627]\u0644|(?<=^|\s)\u0627\u0644(?=\s|$)/g;
const DAMAGED_ARTICLE = /(?<=^|\s)[\u0648\u0628\u0641\u0643]?\u0627[\u0645\u062c\u062d\u062e]\u0644/g;
const CORRECT_ARTICLE = /(?<=^|\s)[\u0648\u0628\u0641\u0643]?\u0627\u0644[\u0645\u062c\u062d\u062e]/g;

const countMatches = (re, text) => {
  let count = 0;
  re.lastIndex = 0;
  while (re.exec(text)) count++;
  return count;
};

/**
 * Whether the text shows the reversed-ligature damage (lam-alef and lam with meem, jeem, hah
 * or khah written with their two letters swapped).
 * @param {string} text
 */
export function detectReversedLigatures(text) {
  if (typeof text !== 'string' || !text) return false;
  // A diacritic detached by a space ("ال َ…") must not make its word's article look like a
  // lone, reversed lam-alef.
  text = joinDetachedDiacritics(text);
  if (countMatches(REVERSED_LIGATURE_SHAPE, text) >= 2) return true;
  const nfkc = text.normalize('NFKC');
  const damaged = countMatches(DAMAGED_ARTICLE, nfkc);
  if (damaged < 3) return false;
  return damaged > countMatches(CORRECT_ARTICLE, nfkc);
}

// --- repairArabicText: one function per repair, run in order ---

const ALLAH = '\u0627\u0644\u0644\u0647';

/** A NUL where the ligature of the word of God stood, recognised by the words around it. */
function restoreWordOfGod(text) {
  return text
    .replace(/(\u0628\u0633\u0645|\u0627\u0644\u062d\u0645\u062f)(\s*)\u0000/g, `$1$2${ALLAH}`)
    .replace(/\u0000(?=\s*(?:\u0627\u0644\u0631\u062d\u0645\u0646|\u0631\u0628|\u062a\u0639\u0627\u0644\u0649))/g, ALLAH);
}

const dropNul = (text) => text.replace(/\u0000/g, '');

const readMisreadLamAlef = (text) => text.replace(/\u01c2\u0628|\u01be\u0006/g, '\u0644\u0627');

/** Misread glyphs next to Arabic become the letters they stand for. */
function replaceMisreadGlyphs(text) {
  const isWide = (i) => i >= 0 && i < text.length && has(text.charCodeAt(i), F_WIDE_ARABIC);
  let out = '';
  let last = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0x0600 || !MISREAD_GLYPHS.has(c)) continue;
    if (!isWide(i - 1) && !isWide(i + 1)) continue;
    out += text.slice(last, i) + MISREAD_GLYPHS.get(c);
    last = i + 1;
  }
  return last ? out + text.slice(last) : text;
}

const dropControls = (text) => text.replace(/[\u0001-\u0008\u000b\u000c\u000e-\u001f]/g, '');
const decomposePresentationForms = (text) =>
  text.replace(/[\uFB50-\uFDFF\uFE70-\uFEFF]+/g, (run) => run.normalize('NFKC'));
const dropBidiControls = (text) => text.replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '');
const joinDetachedDiacritics = (text) => text.replace(/[ \t]+(?=[\u064b-\u065f\u0670])/g, '');
const collapseSpaces = (text) => text.replace(/[ \t]{2,}/g, ' ');

/** The five repairs of text whose ligatures came out with their letters swapped. */
function repairReversedLigatures(text) {
  return text
    .replace(/\u0627([\u0623\u0625\u0622\u0627])\u0644/g, '\u0627\u0644$1')
    .replace(/(^|[\s(«"])\u0627\u0644(?=[\s.,\u060c\u061b:)»"]|$)/gm, '$1\u0644\u0627')
    .replace(/\u064e\u0644(?![\u064b-\u065f])/g, '\u0644\u0627')
    .replace(/(^|[\s(«"\u0648\u0628\u0641\u0643])\u0627([\u0645\u062c\u062d\u062e])\u0644/gm, '$1\u0627\u0644$2')
    .replace(/\u0649\u0644/g, '\u0644\u0649');
}

const repairVisualAllah = (text) => text.replace(/\u0647\u0644\u0644\u0627/g, ALLAH);

/**
 * Readable text for copying and export: lost and misread glyphs restored, presentation forms
 * decomposed, controls dropped, detached diacritics joined, reversed ligatures put right.
 * Keeps diacritics, case, letter variants, digits and line breaks.
 * @param {string} text
 * @returns {string}
 */
export function repairArabicText(text) {
  if (typeof text !== 'string' || !text) return '';
  let t = restoreWordOfGod(text);
  t = dropNul(t);
  t = readMisreadLamAlef(t);
  t = replaceMisreadGlyphs(t);
  t = dropControls(t);
  t = decomposePresentationForms(t);
  t = dropBidiControls(t);
  t = joinDetachedDiacritics(t);
  t = collapseSpaces(t);
  if (detectReversedLigatures(t)) t = repairReversedLigatures(t);
  return repairVisualAllah(t);
}
