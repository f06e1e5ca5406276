// Text-layer quality: samples the first pages of a document and tells whether its text layer
// is missing (scanned), broken (garbled) or partly missing, so find can explain an empty result
// and the OCR banner can offer recognition with the right words.
import { provide, callHook } from '../core/hooks.js';

/** @typedef {null|'scanned'|'garbled'|'partial-scanned'} TextIssue */

export const SAMPLE_PAGES = 8;
export const EMPTY_PAGE_LIMIT = 20;

const WIDE_ARABIC = /[\u0600-\u06ff\ufb50-\ufeff]/;
const LATIN_EXT_B = /[\u0180-\u024f]/;
const HEBREW = /[\u0590-\u05ff]/;
const WHITESPACE = /[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]/;
const WHITESPACE_RUN = /[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]+/;
const ARABIC_LETTER = /[\u0621-\u064a]/;
const SHORT_VOWEL = /[\u064b-\u0652]/;

/** Foreign glyphs (Latin Extended-B, Hebrew) stuck to Arabic letters, per Arabic code unit. */
function foreignGlyphRatio(text) {
  let arabic = 0;
  for (let i = 0; i < text.length; i++) if (WIDE_ARABIC.test(text[i])) arabic++;
  if (arabic < 30) return 0;
  const isWide = (i) => i >= 0 && i < text.length && WIDE_ARABIC.test(text[i]);
  const isSpace = (i) => i >= 0 && i < text.length && WHITESPACE.test(text[i]);
  let count = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    const latinB = LATIN_EXT_B.test(c);
    if (!latinB && !HEBREW.test(c)) continue;
    const before = isWide(i + 1) || (isSpace(i + 1) && isWide(i + 2));
    const after = latinB && (isWide(i - 1) || (isSpace(i - 1) && isWide(i - 2)));
    if (before || after) count++;
  }
  return count / arabic;
}

const LEADING_PUNCT = /^[("'\u00ab]+/;
const TRAILING_PUNCT = /[)"'\u00bb.,;:!?]+$/;
const SYMBOLS = new Set([...'~_;|\\{}^`<>[]=().,\'"!-']);
const WEB_OR_MAIL = /^(?:https?:|www\.|[A-Za-z0-9_.+-]+@[A-Za-z0-9_-]+\.)/;
const NUMERIC = /^[0-9][0-9.,:/-]*$/;

/** Share of Latin words that carry symbol noise (two or more stray symbols). */
function symbolNoiseRatio(words) {
  const kept = words.filter((w) => w.length >= 3 && /[A-Za-z]/.test(w));
  if (kept.length < 20) return 0;
  let noisy = 0;
  for (const word of kept) {
    const core = word.replace(LEADING_PUNCT, '').replace(TRAILING_PUNCT, '');
    let symbols = 0;
    for (const ch of core) if (SYMBOLS.has(ch)) symbols++;
    if (symbols >= 2 && /[A-Za-z]/.test(core) && !WEB_OR_MAIL.test(core) && !NUMERIC.test(core)) noisy++;
  }
  return noisy / kept.length;
}

/** Share of Arabic words that begin with a short vowel followed by a letter. */
function leadingDiacriticRatio(words) {
  const kept = words.filter((w) => ARABIC_LETTER.test(w));
  if (kept.length < 30) return 0;
  const suspect = kept.filter((w) => SHORT_VOWEL.test(w[0] || '') && ARABIC_LETTER.test(w[1] || '')).length;
  return suspect / kept.length;
}

const CONTROL = /[\u0001-\u0008\u000e-\u001f]/g;

/**
 * Share of control characters among the non-whitespace code units. Fonts without a usable
 * Unicode map come out as glyph codes (often U+0003 for the space glyph) mixed with letters of
 * unrelated scripts; clean text holds no controls at all.
 */
function controlCharacterRatio(text) {
  const visible = nonWhitespaceLength(text);
  if (visible < 30) return 0;
  return (text.match(CONTROL)?.length ?? 0) / visible;
}

/**
 * Whether a text layer's text is broken beyond use.
 * @param {string} text
 */
export function looksGarbled(text) {
  if (typeof text !== 'string' || !text) return false;
  if (foreignGlyphRatio(text) > 0.02 || controlCharacterRatio(text) > 0.05) return true;
  const words = text.split(WHITESPACE_RUN).filter(Boolean);
  return symbolNoiseRatio(words) > 0.2 || leadingDiacriticRatio(words) > 0.045;
}

const nonWhitespaceLength = (s) => s.replace(new RegExp(WHITESPACE_RUN.source, 'g'), '').length;

/**
 * Classifies a document's text layer from its first pages.
 * @param {any} document the engine's document
 * @param {(text: string) => boolean} [garbledTest]
 * @param {Set<number>|number[]} [ocrPages] pages known to carry OCR text
 * @returns {Promise<{issue: TextIssue, emptyPages: number[]}>}
 */
export async function classifyTextLayer(document, garbledTest = looksGarbled, ocrPages = []) {
  const ocr = new Set(ocrPages);
  const sample = Math.min(document.numPages || 0, SAMPLE_PAGES);
  const emptyPages = [];
  const texts = [];
  let examined = 0;
  for (let n = 1; n <= sample; n++) {
    const page = await document.getPage(n);
    if (page.__ocr || ocr.has(n)) continue;
    examined++;
    const content = await page.getTextContent({ disableNormalization: true });
    let text = '';
    for (const item of content.items) {
      if (typeof item.str !== 'string') continue;
      text += item.hasEOL ? item.str + '\n' : item.str;
    }
    if (nonWhitespaceLength(text) < EMPTY_PAGE_LIMIT) emptyPages.push(n);
    texts.push(text + '\n');
  }
  /** @type {TextIssue} */
  let issue = null;
  if (examined > 0 && emptyPages.length === examined && examined === sample) issue = 'scanned';
  else if (garbledTest(texts.join(''))) issue = 'garbled';
  else if (emptyPages.length) issue = 'partial-scanned';
  return { issue, emptyPages };
}

provide('classifyTextLayer', (document, garbledTest, ocrPages) => {
  const tab = (callHook('tabs') ?? []).find((t) => t.doc === document);
  return classifyTextLayer(document, garbledTest ?? looksGarbled, ocrPages ?? tab?.ocrPages ?? []);
});
provide('looksGarbled', looksGarbled);
