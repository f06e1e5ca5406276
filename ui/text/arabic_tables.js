// Character data of the Arabic text engine: sets, joining, folding and misread-glyph tables.
// Everything here is data; the passes in normalize.js, matcher.js and page_text.js read it.
// Sets are lists of inclusive code-unit ranges, compiled once into a flag table per code unit.

/** @typedef {[number, number]} Range inclusive UTF-16 code-unit range */

/** @type {Range[]} */
export const IGNORABLE = [
  [0x0610, 0x061a], [0x064b, 0x065f], [0x0670, 0x0670], [0x06d6, 0x06ed], [0x0640, 0x0640],
  [0x200b, 0x200f], [0x202a, 0x202e], [0x2066, 0x2069], [0xfc5e, 0xfc63], [0xfe70, 0xfe7f],
];
/** @type {Range[]} */
export const HARAKAT = [[0x064b, 0x065f], [0x0670, 0x0670]];
/** @type {Range[]} */
export const ARABIC_SCRIPT = [[0x0600, 0x06ff], [0x0750, 0x077f], [0xfb50, 0xfdff], [0xfe70, 0xfeff]];
/** @type {Range[]} */
export const ARABIC_LETTER = [
  [0x0621, 0x064a], [0x0671, 0x06d3], [0x06d5, 0x06ef], [0xfb50, 0xfdff], [0xfe80, 0xfefc],
];
/** @type {Range[]} */
export const PRESENTATION_FORM = [[0xfb50, 0xfdff], [0xfe70, 0xfeff]];
/** @type {Range[]} */
export const WIDE_ARABIC = [[0x0600, 0x06ff], [0xfb50, 0xfeff]];
/** @type {Range[]} */
export const WHITESPACE = [
  [0x0009, 0x000d], [0x0020, 0x0020], [0x00a0, 0x00a0], [0x1680, 0x1680], [0x2000, 0x200a],
  [0x2028, 0x2029], [0x202f, 0x202f], [0x205f, 0x205f], [0x3000, 0x3000], [0xfeff, 0xfeff],
];

// Sets of the logical page text.
/** @type {Range[]} */
export const RTL = [[0x0590, 0x08ff], [0xfb1d, 0xfdff], [0xfe70, 0xfeff]];
/** @type {Range[]} */
export const LATIN_LETTER = [[0x41, 0x5a], [0x61, 0x7a]];
/** @type {Range[]} */
export const LTR_RUN = [
  [0x41, 0x5a], [0x61, 0x7a], [0x30, 0x39], [0x0660, 0x0669], [0x06f0, 0x06f9], [0x00c0, 0x024f],
];
/** @type {Range[]} */
export const ARABIC_RUN_LETTER = [[0x0621, 0x064a], [0xfb50, 0xfdff], [0xfe70, 0xfeff]];
/** @type {Range[]} */
export const NEUTRAL = [
  ...WHITESPACE,
  ...[...'.,:;/\\%-+_@#&()[]\'"'].map((ch) => /** @type {Range} */ ([ch.charCodeAt(0), ch.charCodeAt(0)])),
  [0x066b, 0x066c],
];
/** @type {Range[]} */
export const MARK = [
  [0x064b, 0x065f], [0x0670, 0x0670], [0x06d6, 0x06ed], [0xfc5e, 0xfc63], [0xfe70, 0xfe7f], [0x0640, 0x0640],
];

export const F_IGNORABLE = 1;
export const F_HARAKAT = 2;
export const F_ARABIC_SCRIPT = 4;
export const F_ARABIC_LETTER = 8;
export const F_PRESENTATION = 16;
export const F_WIDE_ARABIC = 32;
export const F_WHITESPACE = 64;
export const F_RTL = 128;
export const F_LATIN = 256;
export const F_LTR_RUN = 512;
export const F_ARABIC_RUN = 1024;
export const F_NEUTRAL = 2048;
export const F_MARK = 4096;
export const F_LETTER_OR_NUMBER = 8192;
/** Code units that the matching form treats specially: controls, NUL, misread glyphs. */
export const F_SPECIAL = 16384;

/** Flag bits per code unit, built from the range lists above. */
export const FLAGS = new Uint16Array(0x10000);
for (const [ranges, bit] of /** @type {[Range[], number][]} */ ([
  [IGNORABLE, F_IGNORABLE], [HARAKAT, F_HARAKAT], [ARABIC_SCRIPT, F_ARABIC_SCRIPT],
  [ARABIC_LETTER, F_ARABIC_LETTER], [PRESENTATION_FORM, F_PRESENTATION], [WIDE_ARABIC, F_WIDE_ARABIC],
  [WHITESPACE, F_WHITESPACE], [RTL, F_RTL], [LATIN_LETTER, F_LATIN], [LTR_RUN, F_LTR_RUN],
  [ARABIC_RUN_LETTER, F_ARABIC_RUN], [NEUTRAL, F_NEUTRAL], [MARK, F_MARK],
])) {
  for (const [lo, hi] of ranges) for (let u = lo; u <= hi; u++) FLAGS[u] |= bit;
}
for (let u = 0; u < 0x20; u++) FLAGS[u] |= F_SPECIAL;
for (const u of [0x01c1, 0x01c2, 0x01c3, 0x01c4, 0x01be, 0x0594, 0x059c]) FLAGS[u] |= F_SPECIAL;
{
  // General categories L and N come from the engine's Unicode data, judged per code unit.
  const letterOrNumber = /[\p{L}\p{N}]/u;
  for (let u = 0; u < 0x10000; u++) {
    if (u >= 0xd800 && u <= 0xdfff) continue;
    if (letterOrNumber.test(String.fromCharCode(u))) FLAGS[u] |= F_LETTER_OR_NUMBER;
  }
}

/** Isolated forms of Presentation Forms-B letters with final, initial and medial forms after them. */
export const FOUR_FORM_ISOLATED = [
  0xfe89, 0xfe8f, 0xfe95, 0xfe99, 0xfe9d, 0xfea1, 0xfea5, 0xfeb1, 0xfeb5, 0xfeb9, 0xfebd, 0xfec1,
  0xfec5, 0xfec9, 0xfecd, 0xfed1, 0xfed5, 0xfed9, 0xfedd, 0xfee1, 0xfee5, 0xfee9, 0xfef1,
];
/** Isolated forms of letters that join only to the preceding letter (final form after them). */
export const TWO_FORM_ISOLATED = [
  0xfe81, 0xfe83, 0xfe85, 0xfe87, 0xfe8d, 0xfe93, 0xfea9, 0xfeab, 0xfead, 0xfeaf, 0xfeed, 0xfeef,
  0xfef5, 0xfef7, 0xfef9, 0xfefb,
];

export const JOINS_NEXT = 1;
export const JOINS_PREV = 2;
/** Joining bits of the Presentation Forms-B block, indexed by code unit minus U+FE70. */
export const JOINING = new Uint8Array(0x90);
for (const iso of FOUR_FORM_ISOLATED) {
  JOINING[iso + 1 - 0xfe70] = JOINS_PREV;
  JOINING[iso + 2 - 0xfe70] = JOINS_NEXT;
  JOINING[iso + 3 - 0xfe70] = JOINS_NEXT | JOINS_PREV;
}
for (const iso of TWO_FORM_ISOLATED) JOINING[iso + 1 - 0xfe70] = JOINS_PREV;

/** Letter variants folded to their base letter for matching. */
export const LETTER_FOLDING = new Map([
  [0x0622, 0x0627], [0x0623, 0x0627], [0x0625, 0x0627], [0x0671, 0x0627], [0x0672, 0x0627], [0x0673, 0x0627],
  [0x0629, 0x0647], [0x06c3, 0x0647], [0x06be, 0x0647], [0x06c1, 0x0647], [0x06c0, 0x0647], [0x06d5, 0x0647],
  [0x0649, 0x064a], [0x0626, 0x064a], [0x06cc, 0x064a], [0x06d2, 0x064a], [0x06d3, 0x064a],
  [0x0624, 0x0648], [0x06c6, 0x0648], [0x06c7, 0x0648], [0x06c8, 0x0648],
  [0x06a9, 0x0643], [0x06aa, 0x0643], [0x06af, 0x0643],
  [0x067e, 0x0628], [0x0686, 0x062c], [0x0698, 0x0632], [0x06a4, 0x0641], [0x06a8, 0x0642],
  [0x0679, 0x062a], [0x0688, 0x062f], [0x0691, 0x0631], [0x06ba, 0x0646],
]);

/** Glyphs that broken Arabic fonts map to the wrong characters, and what they stand for. */
export const MISREAD_GLYPHS = new Map([
  [0x01c1, '\u0644'], [0x01c4, '\u0644'], [0x01c3, '\u0644'], [0x01c2, '\u0644'],
  [0x01be, '\u0644\u0625'], [0x0594, ''], [0x059c, ''],
]);
/** Two-unit sequences read together as lam-alef: first unit to the second. */
export const MISREAD_LAM_ALEF_PAIRS = new Map([[0x01c2, 0x0628], [0x01be, 0x0006]]);

/** Digit folding to ASCII; the decimal and thousands separators to "." and ",". */
export const DIGIT_FOLDING = new Map([
  ...Array.from({ length: 10 }, (_, d) => /** @type {[number, string]} */ ([0x0660 + d, String(d)])),
  ...Array.from({ length: 10 }, (_, d) => /** @type {[number, string]} */ ([0x06f0 + d, String(d)])),
  [0x066b, '.'], [0x066c, ','],
]);

export const PLACEHOLDER = '\ufffd';
export const ALEF = 0x0627;
export const LAM = 0x0644;
export const HEH = 0x0647;
export const FATHA = 0x064e;
export const SPACE = 0x20;
