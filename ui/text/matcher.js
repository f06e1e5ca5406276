// The Arabic-aware matcher: finds a query in a text through their matching forms and answers
// ranges of the source text, bridging lost glyphs and, for damaged texts, reversed ligatures.
import { normalizeForMatch, normalizeQuery } from './normalize.js';
import { FLAGS, F_IGNORABLE, F_LETTER_OR_NUMBER } from './arabic_tables.js';

/**
 * @typedef {Object} MatchOptions
 * @property {boolean} [entireWord] a match must not touch a letter or digit on either side
 * @property {boolean} [caseSensitive]
 * @property {boolean} [wordLigatures] the text shows reversed-ligature damage
 */
/** @typedef {{index: number, length: number}} Match */
/** @typedef {import('./normalize.js').NormalizedText} NormalizedText */

const PLACEHOLDER = 0xfffd;
const PLACEHOLDER_CHAR = '\ufffd';
// Patterns that a standalone placeholder answers: the word of God, with or without a prefix.
const WORD_OF_GOD_PATTERNS = new Set(['', '\u0648', '\u0628', '\u0641'].flatMap((prefix) =>
  [prefix + '\u0627\u0644\u0644\u0647', prefix + '\u0644\u0644\u0647']));

/**
 * Every match of query in text, sorted by index, without overlaps.
 * @param {string} query
 * @param {string} text
 * @param {MatchOptions} [options]
 * @returns {Match[]}
 */
export function findArabicMatches(query, text, options = {}) {
  const pattern = patternOf(query);
  if (!pattern || typeof text !== 'string' || !text) return [];
  const normalized = matchingForm(text, !!options.wordLigatures);
  const candidates = collectMatches(pattern, normalized, text, query, options);
  if (options.wordLigatures) {
    for (const variant of ligatureVariants(pattern)) {
      candidates.push(...collectMatches(variant, normalized, text, query, options));
    }
    const squeezed = normalized.squeezed || (normalized.squeezed = squeezeSpaces(normalized));
    const squeezedPattern = pattern.replace(/ /g, '');
    const noWord = { ...options, entireWord: false };
    if (squeezedPattern.length >= 4) {
      candidates.push(...collectMatches(squeezedPattern, squeezed, text, query, noWord));
    }
    for (const variant of ligatureVariants(squeezedPattern)) {
      candidates.push(...collectMatches(variant, squeezed, text, query, noWord));
    }
    if (squeezedPattern.length >= 4) {
      const maxDistance = squeezedPattern.length >= 8 ? 2 : 1;
      for (const [start, end] of fuzzyFind(squeezedPattern, squeezed.text, maxDistance)) {
        const span = mapSpan(squeezed.map, start, end);
        if (span) candidates.push(span);
      }
    }
  }
  return selectNonOverlapping(candidates);
}

// Page texts are searched again with every query: their matching forms are kept, most recently
// used first, up to a total size. The forms are pure functions of the text, so results are equal.
const FORM_CACHE_UNITS = 3_000_000; // per option value
/** @type {[Map<string, NormalizedText>, Map<string, NormalizedText>]} */
const formCaches = [new Map(), new Map()];
const formCacheUnits = [0, 0];

function matchingForm(text, wordLigatures) {
  if (text.length < 64) return normalizeForMatch(text, { wordLigatures });
  const which = wordLigatures ? 1 : 0;
  const cache = formCaches[which];
  let form = cache.get(text);
  if (form) {
    cache.delete(text);
    cache.set(text, form);
    return form;
  }
  form = normalizeForMatch(text, { wordLigatures });
  cache.set(text, form);
  formCacheUnits[which] += text.length;
  for (const key of cache.keys()) {
    if (formCacheUnits[which] <= FORM_CACHE_UNITS) break;
    cache.delete(key);
    formCacheUnits[which] -= key.length;
  }
  return form;
}

// One query is matched against every page in turn: its pattern is kept for the next call.
let lastQuery = null;
let lastPattern = '';
function patternOf(query) {
  if (query !== lastQuery) {
    lastPattern = normalizeQuery(typeof query === 'string' ? query : '');
    lastQuery = query;
  }
  return lastPattern;
}

/** Sorted by start, longest first among equal starts, then taken greedily. */
function selectNonOverlapping(candidates) {
  candidates.sort((a, b) => a.index - b.index || b.length - a.length);
  const accepted = [];
  let end = 0;
  for (const c of candidates) {
    if (c.index >= end) {
      accepted.push(c);
      end = c.index + c.length;
    }
  }
  return accepted;
}

/** The matching form with every space dropped together with its map entry. */
function squeezeSpaces(normalized) {
  const { text, map } = normalized;
  const keep = new Int32Array(text.length);
  let s = '';
  let n = 0;
  let last = 0;
  for (let i = 0; i < text.length; i++) {
    if (text.charCodeAt(i) === 0x20) {
      s += text.slice(last, i);
      last = i + 1;
    } else keep[n++] = map[i];
  }
  s += text.slice(last);
  return { text: s, map: keep.slice(0, n) };
}

/** Source span of normalised positions start…end−1: smallest to largest map entry, plus one. */
function mapSpan(map, start, end) {
  if (end <= start) return null;
  let lo = Infinity;
  let hi = -Infinity;
  for (let i = start; i < end; i++) {
    if (map[i] < lo) lo = map[i];
    if (map[i] > hi) hi = map[i];
  }
  return hi + 1 > lo ? { index: lo, length: hi + 1 - lo } : null;
}

const isLetterOrNumber = (u) => (FLAGS[u] & F_LETTER_OR_NUMBER) !== 0;
const HARAKAT_RE = /[\u064b-\u065f]/g;

/**
 * Occurrences of a normalised pattern, mapped back to source positions, in the order found.
 * @param {string} pattern
 * @param {NormalizedText} normalized the matching form of source (or that form without spaces)
 * @param {string} source
 * @param {string} query the query as the user typed it
 * @param {MatchOptions} [options]
 * @returns {Match[]}
 */
export function collectMatches(pattern, normalized, source, query, options = {}) {
  const out = [];
  if (!pattern) return out;
  const { text, map } = normalized;
  const verbatim = options.caseSensitive && /[A-Za-z]/.test(query) ? query.trim() : null;
  const form = /** @type {any} */ (normalized);
  if (form.hasPlaceholder === undefined) form.hasPlaceholder = text.includes(PLACEHOLDER_CHAR);
  let from = 0;
  for (;;) {
    const occ = form.hasPlaceholder ? findNextOccurrence(pattern, text, from) : plainOccurrence(pattern, text, from);
    if (!occ) break;
    from = occ.start + occ.length;
    if (options.entireWord && ((occ.start > 0 && isLetterOrNumber(text.charCodeAt(occ.start - 1)))
      || (from < text.length && isLetterOrNumber(text.charCodeAt(from))))) continue;
    const span = mapSpan(map, occ.start, from);
    if (!span) continue;
    // Trailing diacritics and tatweel are highlighted with the word.
    let end = span.index + span.length;
    while (end < source.length && (FLAGS[source.charCodeAt(end)] & F_IGNORABLE)) end++;
    span.length = end - span.index;
    if (verbatim !== null && !source.slice(span.index, end).replace(HARAKAT_RE, '').includes(verbatim)) continue;
    out.push(span);
  }
  return out;
}

/** Matches pattern[pi…] at text[ti…], placeholders standing for 4…0 pattern units; the end or −1. */
function matchWithPlaceholders(pattern, pi, text, ti) {
  while (pi < pattern.length) {
    if (ti >= text.length) return -1;
    const u = text.charCodeAt(ti);
    if (u === PLACEHOLDER) {
      for (let k = Math.min(4, pattern.length - pi); k >= 0; k--) {
        const end = matchWithPlaceholders(pattern, pi + k, text, ti + 1);
        if (end >= 0) return end;
      }
      return -1;
    }
    if (u !== pattern.charCodeAt(pi)) return -1;
    pi++;
    ti++;
  }
  return ti;
}

function placeholderOccurrenceAt(pattern, text, r) {
  const u = text.charCodeAt(r);
  if (u === PLACEHOLDER) {
    const standalone = (r === 0 || text.charCodeAt(r - 1) === 0x20)
      && (r === text.length - 1 || text.charCodeAt(r + 1) === 0x20);
    return standalone && WORD_OF_GOD_PATTERNS.has(pattern) ? { start: r, length: 1 } : null;
  }
  if (u !== pattern.charCodeAt(0)) return null;
  const end = matchWithPlaceholders(pattern, 0, text, r);
  if (end <= r) return null;
  let real = 0;
  for (let i = r; i < end; i++) if (text.charCodeAt(i) !== PLACEHOLDER) real++;
  return real >= Math.ceil(pattern.length / 2) ? { start: r, length: end - r } : null;
}

function plainOccurrence(pattern, text, from) {
  const i = text.indexOf(pattern, from);
  return i < 0 ? null : { start: i, length: pattern.length };
}

/**
 * The next occurrence of pattern at or after from, in normalised positions.
 * @param {string} pattern
 * @param {string} text
 * @param {number} from
 * @returns {{start: number, length: number} | null}
 */
export function findNextOccurrence(pattern, text, from) {
  const m = pattern.length;
  if (!m) return null;
  let r = Math.max(0, from);
  let plain = -2; // next plain occurrence at or after r; −1 when there is none
  while (r < text.length) {
    if (plain !== -1 && plain < r) plain = text.indexOf(pattern, r);
    const q = text.indexOf(PLACEHOLDER_CHAR, r);
    if (q < 0) return plain < 0 ? null : { start: plain, length: m };
    // Before q − m + 1 no occurrence can reach the placeholder: a plain search suffices there.
    if (plain >= 0 && plain + m <= q) return { start: plain, length: m };
    for (let s = Math.max(r, q - m + 1); s <= q; s++) {
      const occ = placeholderOccurrenceAt(pattern, text, s);
      if (occ) return occ;
    }
    r = q + 1;
  }
  return null;
}

const RULE_REVERSED_LAM = /\u0644([\u0627\u0645\u062c\u062d\u062e\u064a\u0649])/g;
const RULE_YEH_ALEF = /\u064a\u0627/g;
const rewriteLam = (s) => s.replace(RULE_REVERSED_LAM, '$1\u0644');
const rewriteYehAlef = (s) => s.replace(RULE_YEH_ALEF, '\u0627\u064a');

/** The pattern rewritten everywhere, then at each single occurrence of one rule. */
function variantsOfRule(pattern, re, rewrite) {
  const out = [rewrite(pattern)];
  const scan = new RegExp(re.source, 'g');
  let m;
  while ((m = scan.exec(pattern))) {
    out.push(pattern.slice(0, m.index) + rewrite(m[0]) + pattern.slice(m.index + m[0].length));
  }
  return out;
}

/**
 * Reordered variants of a normalised pattern, as reversed ligatures would have written it.
 * @param {string} pattern
 * @returns {string[]}
 */
export function ligatureVariants(pattern) {
  const all = [
    ...variantsOfRule(pattern, RULE_REVERSED_LAM, rewriteLam),
    ...variantsOfRule(pattern, RULE_YEH_ALEF, rewriteYehAlef),
    rewriteYehAlef(rewriteLam(pattern)),
  ];
  return [...new Set(all)].filter((v) => v !== pattern);
}

/**
 * Approximate substring search under the optimal-string-alignment distance.
 * @param {string} pattern
 * @param {string} text
 * @param {number} k maximum distance
 * @returns {[number, number][]} ranges (start, end) of text
 */
export function fuzzyFind(pattern, text, k) {
  const m = pattern.length;
  const out = [];
  if (m === 0 || k < 0 || typeof text !== 'string') return out;
  const n = text.length;
  const p = new Uint16Array(m);
  for (let i = 0; i < m; i++) p[i] = pattern.charCodeAt(i);
  // Three rows each of costs and starts: columns j−2, j−1 and j.
  let c2 = new Int32Array(m + 1), c1 = new Int32Array(m + 1), c0 = new Int32Array(m + 1);
  let s2 = new Int32Array(m + 1), s1 = new Int32Array(m + 1), s0 = new Int32Array(m + 1);
  for (let i = 0; i <= m; i++) { c1[i] = i; s1[i] = 0; }
  c2.fill(k + 1);
  // Cells whose cost exceeds k never lead to a hit, nor to a cell of cost k or less: past the
  // last row within k (plus one) a column holds k + 1 and is not computed (Ukkonen's cut-off).
  let top = Math.min(m, k);
  let inRun = false;
  let bestCost = 0, bestStart = 0, bestEnd = 0;
  let prevUnit = -1;
  for (let j = 1; j <= n; j++) {
    const t = text.charCodeAt(j - 1);
    c0[0] = 0;
    s0[0] = j;
    const limit = Math.min(m, top + 1);
    for (let i = 1; i <= limit; i++) {
      let cost = c1[i - 1] + (p[i - 1] === t ? 0 : 1);
      let start = s1[i - 1];
      if (c1[i] + 1 < cost) { cost = c1[i] + 1; start = s1[i]; }
      if (c0[i - 1] + 1 < cost) { cost = c0[i - 1] + 1; start = s0[i - 1]; }
      if (i > 1 && j > 1 && p[i - 1] === prevUnit && p[i - 2] === t && c2[i - 2] + 1 < cost) {
        cost = c2[i - 2] + 1;
        start = s2[i - 2];
      }
      c0[i] = cost > k ? k + 1 : cost;
      s0[i] = start;
    }
    if (limit < m) c0.fill(k + 1, limit + 1);
    top = limit;
    while (top > 0 && c0[top] > k) top--;
    const cost = c0[m];
    if (cost <= k) {
      if (!inRun || cost < bestCost) { bestCost = cost; bestStart = s0[m]; bestEnd = j; }
      inRun = true;
    } else if (inRun) {
      out.push([bestStart, bestEnd]);
      inRun = false;
    }
    prevUnit = t;
    [c2, c1, c0] = [c1, c0, c2];
    [s2, s1, s0] = [s1, s0, s2];
  }
  if (inRun) out.push([bestStart, bestEnd]);
  return out;
}
