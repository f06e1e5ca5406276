// The Arabic-aware find controller: the engine's find controller with its matcher replaced,
// for Arabic queries, by the Arabic-aware matcher run on the logical page text (mapped back
// onto the engine's page content) and on the engine's content itself.
// Defined over a given base class so the same code runs over the browser build of the engine
// and, in Node, over its legacy build.
import { containsArabic, detectReversedLigatures } from '../text/normalize.js';
import { findArabicMatches } from '../text/matcher.js';
import { extractPageItems, buildPageText, alignToContent } from '../text/page_text.js';

/** @typedef {import('../text/page_text.js').PageText} PageText */
/** @typedef {import('../text/matcher.js').Match} Match */

const ARABIC_INDIC_DIGIT = /[\u0660-\u0669\u06f0-\u06f9]/;
const ASCII_DIGITS_ONLY = /^[0-9]+$/;

/**
 * Whether the Arabic-aware matcher should answer this query (on this content, when given).
 * @param {string} query
 * @param {string} [content]
 */
export function wantsArabicMatcher(query, content) {
  if (typeof query !== 'string') return false;
  if (containsArabic(query) || ARABIC_INDIC_DIGIT.test(query)) return true;
  return typeof content === 'string' && ASCII_DIGITS_ONLY.test(query.trim()) && ARABIC_INDIC_DIGIT.test(content);
}

// The reversed-ligature decision, per page text (as long as it lives) and per content string.
/** @type {WeakMap<PageText, boolean>} */
const ligaturesByPageText = new WeakMap();
/** @type {Map<string, boolean>} */
const ligaturesByContent = new Map();
export const CONTENT_CACHE_LIMIT = 500;

export function ligatureDecisionCacheSize() {
  return ligaturesByContent.size;
}

function wordLigaturesOf(pageText, content) {
  if (pageText) {
    let v = ligaturesByPageText.get(pageText);
    if (v === undefined) ligaturesByPageText.set(pageText, (v = detectReversedLigatures(pageText.logical)));
    return v;
  }
  let v = ligaturesByContent.get(content);
  if (v === undefined) {
    if (ligaturesByContent.size >= CONTENT_CACHE_LIMIT) ligaturesByContent.clear();
    ligaturesByContent.set(content, (v = detectReversedLigatures(content)));
  }
  return v;
}

/**
 * Matches of query in the engine's page content: those found in the logical page text, mapped
 * through its map and the alignment, then those found in the content itself that overlap none.
 * @param {string} query
 * @param {string} content the engine's normalised page content
 * @param {PageText|null|undefined} pageText
 * @param {Int32Array|null|undefined} alignment raw position to content position
 * @param {{entireWord?: boolean, caseSensitive?: boolean}} options
 * @returns {Match[]} in content positions, sorted
 */
export function matchPageContent(query, content, pageText, alignment, options = {}) {
  const opts = { ...options, wordLigatures: wordLigaturesOf(pageText, content) };
  /** @type {Map<number, Match>} */
  const byStart = new Map();
  const fromLogical = [];
  if (pageText && alignment) {
    const { map } = pageText;
    for (const m of findArabicMatches(query, pageText.logical, opts)) {
      let lo = Infinity;
      let hi = -Infinity;
      for (let i = m.index; i < m.index + m.length; i++) {
        const c = alignment[map[i]];
        if (c === undefined) continue;
        if (c < lo) lo = c;
        if (c > hi) hi = c;
      }
      if (hi < lo) continue;
      const match = { index: lo, length: hi - lo + 1 };
      byStart.set(lo, match);
      fromLogical.push(match);
    }
  }
  for (const m of findArabicMatches(query, content, opts)) {
    const end = m.index + m.length;
    if (fromLogical.some((o) => m.index < o.index + o.length && o.index < end)) continue;
    byStart.set(m.index, m);
  }
  return [...byStart.values()].sort((a, b) => a.index - b.index);
}

/** Page numbers from the focus page outwards: f, f+1, f−1, f+2, f−2, … within 1…count. */
export function buildOrder(focus, count) {
  const f = Math.min(Math.max(1, Math.trunc(focus) || 1), Math.max(1, count));
  const order = [];
  for (let d = 0; order.length < count; d++) {
    if (f + d <= count) order.push(f + d);
    if (d && f - d >= 1) order.push(f - d);
    if (f + d > count && f - d < 1) break;
  }
  return order;
}

const yieldToEventLoop = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * The controller class over the engine's find controller class.
 * @param {any} Base the engine's PDFFindController
 */
export function defineArabicFindController(Base) {
  return class ArabicFindController extends Base {
    constructor(options) {
      super(options);
      /** use the Arabic-aware matcher for queries it wants */
      this.smartArabic = true;
      /** @type {Array<PageText|undefined>} logical text per page index */
      this.pageTexts = [];
      /** @type {Map<number, {content: string, idx: Int32Array}>} */
      this.aligned = new Map();
      /** @type {any} */
      this.preparedFor = null;
      /** @type {Promise<void>|null} */
      this.preparing = null;
      this.focusPage = 1;
    }

    static wants(query, content) {
      return wantsArabicMatcher(query, content);
    }

    match(query, content, pageIndex) {
      const state = this.state || {};
      // The query as typed (the engine hands over its own normalised form).
      const typed = typeof state.query === 'string' ? state.query : query;
      if (!this.smartArabic || typeof query !== 'string' || !wantsArabicMatcher(typed, content)) {
        return super.match(query, content, pageIndex);
      }
      const pageText = this.pageTexts[pageIndex];
      let record = this.aligned.get(pageIndex);
      if (pageText && (!record || record.content !== content)) {
        record = { content, idx: alignToContent(pageText.raw, content) };
        this.aligned.set(pageIndex, record);
      }
      return matchPageContent(typed, content, pageText, pageText ? record.idx : null, {
        entireWord: !!state.entireWord, caseSensitive: !!state.caseSensitive,
      });
    }

    #forget(document) {
      this.preparedFor = document;
      this.preparing = null;
      this.pageTexts = [];
      this.aligned = new Map();
    }

    /** Builds every page text in the background, nearest pages first. */
    prepare(document) {
      if (!document) return Promise.resolve();
      if (this.preparedFor === document && this.preparing) return this.preparing;
      if (this.preparedFor !== document) this.#forget(document);
      const count = document.numPages || 0;
      const order = buildOrder(this.focusPage, count);
      this.preparing = (async () => {
        let built = 0;
        for (const pageNumber of order) {
          if (this.preparedFor !== document) return;
          if (this.pageTexts[pageNumber - 1]) continue;
          try {
            const text = buildPageText(await extractPageItems(document, pageNumber));
            if (this.preparedFor !== document) return;
            this.pageTexts[pageNumber - 1] = text;
          } catch { /* a page that fails to extract stays missing */ }
          if (++built % 4 === 0) await yieldToEventLoop();
        }
      })();
      return this.preparing;
    }

    /** The page's logical text, built on the spot when missing; nothing when that fails. */
    async pageText(document, pageNumber) {
      if (!document) return undefined;
      if (this.preparedFor !== document) {
        if (this.preparedFor) this.#forget(document);
        else this.preparedFor = document;
      }
      const have = this.pageTexts[pageNumber - 1];
      if (have) return have;
      try {
        const text = buildPageText(await extractPageItems(document, pageNumber));
        if (this.preparedFor === document) this.pageTexts[pageNumber - 1] = text;
        return text;
      } catch {
        return undefined;
      }
    }

    /** Forgets every page text and resets the engine's own find state for the document. */
    invalidate(document) {
      this.#forget(null);
      this.setDocument(document ?? null);
    }
  };
}
