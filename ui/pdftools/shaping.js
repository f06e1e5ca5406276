// Arabic shaping into presentation forms and right-to-left line ordering for text that the
// toolkit draws with the font's layout features switched off. The character tables come first,
// as data; the passes follow, one function each.

// ---- tables ----

/**
 * Presentation forms of each letter: letter, isolated, final, initial, medial (0 = no such form).
 * Every form decomposes (compatibility) to that positional form of its letter.
 * @type {ReadonlyArray<readonly [number, number, number, number, number]>}
 */
export const SHAPING_TABLE = [
  [0x0621, 0xFE80, 0, 0, 0], // hamza
  [0x0622, 0xFE81, 0xFE82, 0, 0], // alef with madda above
  [0x0623, 0xFE83, 0xFE84, 0, 0], // alef with hamza above
  [0x0624, 0xFE85, 0xFE86, 0, 0], // waw with hamza above
  [0x0625, 0xFE87, 0xFE88, 0, 0], // alef with hamza below
  [0x0626, 0xFE89, 0xFE8A, 0xFE8B, 0xFE8C], // yeh with hamza above
  [0x0627, 0xFE8D, 0xFE8E, 0, 0], // alef
  [0x0628, 0xFE8F, 0xFE90, 0xFE91, 0xFE92], // beh
  [0x0629, 0xFE93, 0xFE94, 0, 0], // teh marbuta
  [0x062A, 0xFE95, 0xFE96, 0xFE97, 0xFE98], // teh
  [0x062B, 0xFE99, 0xFE9A, 0xFE9B, 0xFE9C], // theh
  [0x062C, 0xFE9D, 0xFE9E, 0xFE9F, 0xFEA0], // jeem
  [0x062D, 0xFEA1, 0xFEA2, 0xFEA3, 0xFEA4], // hah
  [0x062E, 0xFEA5, 0xFEA6, 0xFEA7, 0xFEA8], // khah
  [0x062F, 0xFEA9, 0xFEAA, 0, 0], // dal
  [0x0630, 0xFEAB, 0xFEAC, 0, 0], // thal
  [0x0631, 0xFEAD, 0xFEAE, 0, 0], // reh
  [0x0632, 0xFEAF, 0xFEB0, 0, 0], // zain
  [0x0633, 0xFEB1, 0xFEB2, 0xFEB3, 0xFEB4], // seen
  [0x0634, 0xFEB5, 0xFEB6, 0xFEB7, 0xFEB8], // sheen
  [0x0635, 0xFEB9, 0xFEBA, 0xFEBB, 0xFEBC], // sad
  [0x0636, 0xFEBD, 0xFEBE, 0xFEBF, 0xFEC0], // dad
  [0x0637, 0xFEC1, 0xFEC2, 0xFEC3, 0xFEC4], // tah
  [0x0638, 0xFEC5, 0xFEC6, 0xFEC7, 0xFEC8], // zah
  [0x0639, 0xFEC9, 0xFECA, 0xFECB, 0xFECC], // ain
  [0x063A, 0xFECD, 0xFECE, 0xFECF, 0xFED0], // ghain
  [0x0641, 0xFED1, 0xFED2, 0xFED3, 0xFED4], // feh
  [0x0642, 0xFED5, 0xFED6, 0xFED7, 0xFED8], // qaf
  [0x0643, 0xFED9, 0xFEDA, 0xFEDB, 0xFEDC], // kaf
  [0x0644, 0xFEDD, 0xFEDE, 0xFEDF, 0xFEE0], // lam
  [0x0645, 0xFEE1, 0xFEE2, 0xFEE3, 0xFEE4], // meem
  [0x0646, 0xFEE5, 0xFEE6, 0xFEE7, 0xFEE8], // noon
  [0x0647, 0xFEE9, 0xFEEA, 0xFEEB, 0xFEEC], // heh
  [0x0648, 0xFEED, 0xFEEE, 0, 0], // waw
  [0x0649, 0xFEEF, 0xFEF0, 0xFBE8, 0xFBE9], // alef maksura
  [0x064A, 0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4], // yeh
  [0x0671, 0xFB50, 0xFB51, 0, 0], // alef wasla
  [0x067E, 0xFB56, 0xFB57, 0xFB58, 0xFB59], // peh
  [0x0686, 0xFB7A, 0xFB7B, 0xFB7C, 0xFB7D], // tcheh
  [0x0698, 0xFB8A, 0xFB8B, 0, 0], // jeh
  [0x06A9, 0xFB8E, 0xFB8F, 0xFB90, 0xFB91], // keheh
  [0x06AF, 0xFB92, 0xFB93, 0xFB94, 0xFB95], // gaf
  [0x06C0, 0xFBA4, 0xFBA5, 0, 0], // heh with yeh above
  [0x06CC, 0xFBFC, 0xFBFD, 0xFBFE, 0xFBFF], // farsi yeh
];

const LAM = 0x0644;

/** Alef after lam: the ligature's isolated and final forms. */
export const LAM_ALEF = new Map([
  [0x0622, [0xFEF5, 0xFEF6]], // alef with madda above
  [0x0623, [0xFEF7, 0xFEF8]], // alef with hamza above
  [0x0625, [0xFEF9, 0xFEFA]], // alef with hamza below
  [0x0627, [0xFEFB, 0xFEFC]], // alef
]);

const TATWEEL = 0x0640;

/** Marks and tatweel: skipped when a letter looks for its neighbours. */
export function isTransparent(cp) {
  return (cp >= 0x064B && cp <= 0x065F) || cp === 0x0670 || (cp >= 0x06D6 && cp <= 0x06ED) || cp === TATWEEL;
}

// Brackets of every kind are neutral: they take the direction of the text they enclose, so an
// Arabic word in square brackets is mirrored like one in round brackets.
const NEUTRAL = new Set([...'.,:;!?()[]{}<>-\u2013\u2014«»"\'\u060C\u061B\u061F/']);

/** Characters swapped with their partner inside a right-to-left run. */
export const MIRROR = new Map([
  ['(', ')'], [')', '('], ['[', ']'], [']', '['], ['{', '}'], ['}', '{'], ['«', '»'], ['»', '«'], ['<', '>'], ['>', '<'],
]);

/** @typedef {'neutral'|'digit'|'rtl'|'ltr'} CharClass */

/** @param {string} ch one code point @returns {CharClass} */
export function charClass(ch) {
  if (/\s/.test(ch) || NEUTRAL.has(ch)) return 'neutral';
  const cp = ch.codePointAt(0) ?? 0;
  if ((cp >= 0x30 && cp <= 0x39) || (cp >= 0x0660 && cp <= 0x0669) || (cp >= 0x06F0 && cp <= 0x06F9)) return 'digit';
  if ((cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F)
    || (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF)) return 'rtl';
  return 'ltr';
}

// ---- shaping ----

/** @type {Map<number, readonly number[]>} letter → [isolated, final, initial, medial] */
const FORMS = new Map(SHAPING_TABLE.map(([letter, ...forms]) => [letter, forms]));
const ISOLATED = 0;
const FINAL = 1;
const INITIAL = 2;
const MEDIAL = 3;

/** The letter connects to the letter after it (it has an initial form). */
function joinsForward(cp) {
  return !!FORMS.get(cp)?.[INITIAL];
}

/** The letter connects to the letter before it (every table letter but hamza has a final form). */
function joinsBackward(cp) {
  return !!FORMS.get(cp)?.[FINAL];
}

/**
 * Replaces Arabic letters by their positional presentation forms and lam-alef by its ligature.
 * Logical order in and out; marks stay in place, tatweel is dropped.
 * @param {string} text @returns {string}
 */
export function shapeArabic(text) {
  const cps = Array.from(String(text ?? ''), (c) => /** @type {number} */ (c.codePointAt(0)));
  const bases = [];
  for (let i = 0; i < cps.length; i++) if (!isTransparent(cps[i])) bases.push(i);

  /** @type {(number|null)[]} output per code point; null drops it */
  const out = cps.slice();
  for (let b = 0; b < bases.length; b++) {
    const i = bases[b];
    const cp = cps[i];
    const forms = FORMS.get(cp);
    if (!forms) continue;
    const prev = b > 0 ? cps[bases[b - 1]] : -1;
    const next = b + 1 < bases.length ? cps[bases[b + 1]] : -1;
    const ligature = cp === LAM ? LAM_ALEF.get(next) : undefined;
    if (ligature) {
      out[i] = joinsForward(prev) ? ligature[1] : ligature[0];
      out[bases[b + 1]] = null;
      b++; // the alef is consumed; the next letter sees it as its neighbour
      continue;
    }
    const back = joinsForward(prev);
    // Hamza never connects to the letter before it, so a letter ahead of hamza ends there.
    const forward = joinsForward(cp) && joinsBackward(next);
    const form = back && forward ? MEDIAL : back ? FINAL : forward ? INITIAL : ISOLATED;
    out[i] = forms[form] || forms[ISOLATED];
  }
  let result = '';
  for (let i = 0; i < cps.length; i++) {
    if (out[i] === null || cps[i] === TATWEEL) continue;
    result += String.fromCodePoint(/** @type {number} */ (out[i]));
  }
  return result;
}

// ---- ordering ----

/** @typedef {{text: string, rtl: boolean}} TextRun */

/**
 * Cuts text into direction runs: neutrals join the run in progress, the first strong character
 * fixes a run's direction, a strong character of the other direction opens a new run.
 * @param {string} text @returns {TextRun[]}
 */
function cutRuns(text) {
  /** @type {{text: string, dir: 'rtl'|'ltr'|null}[]} */
  const runs = [];
  let current = null;
  for (const ch of text) {
    const cls = charClass(ch);
    const dir = cls === 'neutral' ? null : cls === 'rtl' ? 'rtl' : 'ltr';
    if (current && (dir === null || current.dir === null || current.dir === dir)) {
      current.text += ch;
      if (current.dir === null) current.dir = dir;
    } else {
      current = { text: ch, dir };
      runs.push(current);
    }
  }
  return runs.map((r) => ({ text: r.text, rtl: r.dir === 'rtl' }));
}

const isNeutralOnly = (text) => Array.from(text).every((ch) => charClass(ch) === 'neutral');

/**
 * Direction runs of a whole text (whitespace counts as neutral), in logical order.
 * @param {string} text @returns {TextRun[]}
 */
export function splitRuns(text) {
  return cutRuns(String(text ?? ''));
}

/**
 * Puts one logical line into the order in which its glyphs are drawn from left to right:
 * right-to-left runs are shaped, reversed and mirrored; the run order is reversed.
 * @param {string} text @returns {string}
 */
export function toVisualOrder(text) {
  const line = String(text ?? '');
  /** @type {(TextRun & {space: boolean})[]} */
  const runs = [];
  for (const piece of line.match(/\s+|[^\s]+/g) ?? []) {
    if (/^\s/.test(piece)) runs.push({ text: piece, rtl: false, space: true });
    else for (const run of cutRuns(piece)) runs.push({ ...run, space: false, neutral: isNeutralOnly(run.text) });
  }
  if (!runs.some((r) => r.rtl)) return line;
  resolveNeutralWords(runs);

  // A phrase of several left-to-right words stays one run in its own order.
  const isWord = (r) => r && !r.rtl && !r.space;
  for (let i = 0; i + 2 < runs.length;) {
    if (isWord(runs[i]) && runs[i + 1].space && isWord(runs[i + 2])) {
      runs.splice(i, 3, { text: runs[i].text + runs[i + 1].text + runs[i + 2].text, rtl: false, space: false });
    } else {
      i++;
    }
  }

  return runs.reverse().map((r) => (r.rtl ? mirrorReversed(shapeArabic(r.text)) : r.text)).join('');
}

/**
 * A word of neutrals only (a dash, a slash between spaces) belongs to the text around it:
 * left-to-right only between left-to-right words (or at a line end beside one), otherwise
 * right-to-left, so "سري — OZM" keeps its dash between the two words.
 * @param {(TextRun & {space: boolean, neutral?: boolean})[]} runs
 */
function resolveNeutralWords(runs) {
  const strong = (from, step) => {
    for (let j = from; j >= 0 && j < runs.length; j += step) {
      if (!runs[j].space && !runs[j].neutral) return runs[j];
    }
    return null;
  };
  runs.forEach((run, i) => {
    if (!run.neutral) return;
    const before = strong(i - 1, -1);
    const after = strong(i + 1, 1);
    run.rtl = !!(before?.rtl || after?.rtl);
  });
}

/** Reverses the code points of a right-to-left run and mirrors its brackets. */
function mirrorReversed(text) {
  return Array.from(text).reverse().map((ch) => MIRROR.get(ch) ?? ch).join('');
}
