// The find results list: every match of the current document with its page and a snippet of
// logical text around it. Collection needs only a controller and a document; rendering and
// activation work on the page's markup.
import { findArabicMatches } from '../text/matcher.js';
import { wantsArabicMatcher } from './find_controller.js';

/**
 * @typedef {Object} ResultEntry
 * @property {number} page 1-based
 * @property {number} index position of the match in the page's logical text
 * @property {number} length
 * @property {string} snippet up to 40 code units before, U+0001, the match, U+0002, up to 40 after
 */
/**
 * @typedef {Object} CollectOptions
 * @property {boolean} smart the smart Arabic checkbox
 * @property {boolean} entireWord
 * @property {boolean} caseSensitive
 */

export const RESULTS_LIMIT = 500;
export const ALL_TABS_LIMIT = 1000;
export const PLAIN_PER_PAGE = 200;
const CONTEXT = 40;

/** @param {string} text @param {{index: number, length: number}} m */
export function snippetOf(text, m) {
  const end = m.index + m.length;
  return text.slice(Math.max(0, m.index - CONTEXT), m.index) + '\u0001' + text.slice(m.index, end) + '\u0002'
    + text.slice(end, end + CONTEXT);
}

/** Non-overlapping substring matches, case-folded unless asked not to, at most `limit`. */
export function plainMatches(query, text, caseSensitive, limit = PLAIN_PER_PAGE) {
  const q = caseSensitive ? query : query.toLowerCase();
  const t = caseSensitive ? text : text.toLowerCase();
  const out = [];
  // Lower-casing can change lengths (İ); positions are only exact when it did not.
  if (!q || t.length !== text.length) return out;
  for (let i = t.indexOf(q); i >= 0 && out.length < limit; i = t.indexOf(q, i + q.length)) {
    out.push({ index: i, length: q.length });
  }
  return out;
}

/**
 * Every match of query in the document's logical page texts, in page order, up to limit.
 * @param {{pageText(doc: any, n: number): Promise<any>}} controller
 * @param {any} doc
 * @param {string} query
 * @param {CollectOptions} opts
 * @param {number} [limit]
 * @returns {Promise<ResultEntry[]>}
 */
export async function collectResults(controller, doc, query, opts, limit = RESULTS_LIMIT) {
  const q = String(query ?? '').trim();
  /** @type {ResultEntry[]} */
  const entries = [];
  if (!q || !doc) return entries;
  for (let page = 1; page <= doc.numPages && entries.length < limit; page++) {
    const pageText = await controller.pageText(doc, page);
    if (!pageText) continue;
    const text = pageText.logical;
    const matches = opts.smart && wantsArabicMatcher(q, text)
      ? findArabicMatches(q, text, { entireWord: !!opts.entireWord, caseSensitive: !!opts.caseSensitive })
      : plainMatches(q, text, !!opts.caseSensitive);
    for (const m of matches) {
      entries.push({ page, index: m.index, length: m.length, snippet: snippetOf(text, m) });
      if (entries.length >= limit) break;
    }
  }
  return entries;
}

/**
 * The list's markup: a heading per page, then a button per entry.
 * @param {ResultEntry[]} entries
 * @param {{el: Function, pageHeading: (page: number, count: number) => string, onActivate: (entry: ResultEntry, ordinal: number) => void}} ui
 * @returns {HTMLElement[]}
 */
export function renderEntries(entries, { el, pageHeading, onActivate }) {
  const nodes = [];
  let i = 0;
  while (i < entries.length) {
    const page = entries[i].page;
    let j = i;
    while (j < entries.length && entries[j].page === page) j++;
    nodes.push(el('li', { class: 'fr-page' }, pageHeading(page, j - i)));
    for (let k = i; k < j; k++) {
      const entry = entries[k];
      const [before, rest] = entry.snippet.split('\u0001');
      const [match, after] = rest.split('\u0002');
      const flat = (s) => s.replace(/\n/g, ' ');
      const ordinal = k - i;
      nodes.push(el('li', {}, el('button', {
        type: 'button', class: 'fr-item', dir: 'auto', onclick: () => onActivate(entry, ordinal),
      }, '\u2026', flat(before), el('mark', {}, flat(match)), flat(after), '\u2026')));
    }
    i = j;
  }
  return nodes;
}
