// The logical page text: a page's text items put back into reading order, with maps to the
// engine's raw text and to its normalised page content. Pure apart from extractPageItems,
// which only calls the document object it is given.
import {
  FLAGS, F_RTL, F_LATIN, F_LTR_RUN, F_ARABIC_RUN, F_NEUTRAL, F_MARK, F_WHITESPACE,
} from './arabic_tables.js';

/**
 * One text item of a page.
 * @typedef {Object} PageItem
 * @property {string} str the item's text without the engine's normalisation
 * @property {number} x origin, PDF user space
 * @property {number} y
 * @property {number} w width; 0 when the engine gives none
 * @property {number} h height
 * @property {boolean} eol the engine marks the item as the last of a line
 */
/**
 * The text of one page.
 * @typedef {Object} PageText
 * @property {string} raw the items' strings in engine order, line feeds after line ends
 * @property {string} logical the text in reading order, one line per visual line
 * @property {Int32Array} map per code unit of `logical`, its position in `raw`
 */

/**
 * The page's text items, read with the engine's normalisation off.
 * @param {{getPage(n: number): Promise<any>}} document the engine's document
 * @param {number} pageNumber 1-based
 * @returns {Promise<PageItem[]>}
 */
export async function extractPageItems(document, pageNumber) {
  const page = await document.getPage(pageNumber);
  const content = await page.getTextContent({ disableNormalization: true });
  return toPageItems(content.items);
}

/** Engine text items (or OCR items of the same shape) as PageItems; markers are skipped. */
export function toPageItems(items) {
  const out = [];
  for (const item of items || []) {
    if (typeof item?.str !== 'string') continue;
    const t = item.transform || [1, 0, 0, 1, 0, 0];
    let h = Number(item.height) || 0;
    if (!(h > 0)) h = Math.hypot(t[0] || 0, t[1] || 0);
    if (!(h > 0)) h = 10;
    out.push({ str: item.str, x: Number(t[4]) || 0, y: Number(t[5]) || 0, w: Number(item.width) || 0, h, eol: !!item.hasEOL });
  }
  return out;
}

function countFlag(str, flag) {
  let n = 0;
  for (let i = 0; i < str.length; i++) if (FLAGS[str.charCodeAt(i)] & flag) n++;
  return n;
}
const anyFlag = (str, flag) => {
  for (let i = 0; i < str.length; i++) if (FLAGS[str.charCodeAt(i)] & flag) return true;
  return false;
};
const everyFlag = (str, flag) => {
  for (let i = 0; i < str.length; i++) if (!(FLAGS[str.charCodeAt(i)] & flag)) return false;
  return true;
};

/**
 * Whether items (or plain strings) form a right-to-left line.
 * @param {Array<{str: string}|string>} items
 */
export function isRtlLine(items) {
  let rtl = 0;
  let latin = 0;
  for (const it of items) {
    const s = typeof it === 'string' ? it : it?.str || '';
    rtl += countFlag(s, F_RTL);
    latin += countFlag(s, F_LATIN);
  }
  return rtl > 0 && rtl >= latin;
}

const isBlank = (s) => everyFlag(s, F_WHITESPACE);
/** Optional whitespace, a mark, then any mix of whitespace and marks. */
const isMarksOnly = (s) => s.length > 0 && everyFlag(s, F_WHITESPACE | F_MARK) && anyFlag(s, F_MARK);
const isLtrItem = (s) => anyFlag(s, F_LTR_RUN) && !anyFlag(s, F_ARABIC_RUN);
const isNeutral = (s) => everyFlag(s, F_NEUTRAL);

/** @typedef {PageItem & {start: number, blank: boolean, marks: boolean}} Placed */

/** Items grouped into visual lines by their baseline; a marks-only item never breaks a line. */
function groupLines(placed) {
  const lines = [];
  let line = [];
  let refH = 0;
  let refY = null;
  for (const it of placed) {
    const a = it.h || refH;
    const b = refH || it.h;
    const tolerance = Math.max(2, Math.min(a, b) / 2);
    if (line.length && !it.marks && refY !== null && Math.abs(it.y - refY) > tolerance) {
      lines.push(line);
      line = [];
    }
    line.push(it);
    if (!it.blank && !it.marks) {
      refY = it.y;
      refH = it.h;
    } else if (refY === null) refY = it.y;
    if (it.eol) {
      lines.push(line);
      line = [];
      refY = null;
    }
  }
  if (line.length) lines.push(line);
  return lines;
}

/** Right to left by horizontal centre, left-to-right runs restored, spurious blanks dropped. */
function orderRtlLine(line) {
  const sorted = line.slice().sort((a, b) => (b.x + b.w / 2) - (a.x + a.w / 2));
  restoreLtrRuns(sorted);
  return dropCoveredBlanks(sorted);
}

function restoreLtrRuns(items) {
  let s = 0;
  while (s < items.length) {
    if (!isLtrItem(items[s].str)) { s++; continue; }
    let last = s;
    for (let t = s + 1; t < items.length; t++) {
      const str = items[t].str;
      if (isLtrItem(str)) last = t;
      else if (!isNeutral(str)) break;
    }
    if (last > s) {
      const run = items.slice(s, last + 1).reverse();
      items.splice(s, run.length, ...run);
    }
    s = last + 1;
  }
}

function dropCoveredBlanks(items) {
  return items.filter((blank) => {
    if (!blank.blank || !(blank.w > 0)) return true;
    return !items.some((o) => o !== blank && !o.blank && !o.marks && o.w > 0
      && Math.min(o.x + o.w, blank.x + blank.w) - Math.max(o.x, blank.x) > blank.w / 2);
  });
}

const endsWithSpace = (s) => s.length > 0 && (FLAGS[s.charCodeAt(s.length - 1)] & F_WHITESPACE) !== 0;
const startsWithSpace = (s) => s.length > 0 && (FLAGS[s.charCodeAt(0)] & F_WHITESPACE) !== 0;

/** Whether the eye sees a word break between items a and b. */
function gapNeeded(a, b, relaxed) {
  if (endsWithSpace(a.str) || startsWithSpace(b.str) || b.marks || (!relaxed && a.marks)) return false;
  const distance = Math.max(a.x, b.x) - Math.min(a.x + a.w, b.x + b.w);
  return distance > 0.22 * Math.max(4, Math.min(a.h, b.h));
}

/**
 * The page's text in logical reading order with its map to the raw text.
 * @param {PageItem[]} items
 * @returns {PageText}
 */
export function buildPageText(items) {
  /** @type {Placed[]} */
  const placed = [];
  let raw = '';
  for (const item of items || []) {
    const str = typeof item.str === 'string' ? item.str : '';
    placed.push({ ...item, str, start: raw.length, blank: isBlank(str), marks: isMarksOnly(str) });
    raw += item.eol ? str + '\n' : str;
  }
  const parts = [];
  const map = [];
  let length = 0;
  let endsWithLineFeed = false;
  const emit = (s, positions) => {
    parts.push(s);
    for (const p of positions) map.push(p);
    length += s.length;
    endsWithLineFeed = s.endsWith('\n');
  };
  for (const line of groupLines(placed)) {
    const ordered = isRtlLine(line) ? orderRtlLine(line) : line;
    let anchor = null;
    let previous = null;
    for (const it of ordered) {
      if (!it.str) continue;
      if (anchor && gapNeeded(anchor, it, false)
        && (!previous || previous === anchor || gapNeeded(previous, it, true))) {
        emit(' ', [anchor.start + Math.max(0, anchor.str.length - 1)]);
      }
      const positions = new Array(it.str.length);
      for (let i = 0; i < it.str.length; i++) positions[i] = it.start + i;
      emit(it.str, positions);
      previous = it;
      if (!it.marks) anchor = it;
    }
    if (length > 0 && !endsWithLineFeed) {
      const last = line[line.length - 1];
      emit('\n', [Math.max(0, last.start + last.str.length - 1)]);
    }
  }
  return { raw, logical: parts.join(''), map: Int32Array.from(map) };
}

/**
 * For every code unit of raw, its position in the engine's normalised page content.
 * @param {string} raw
 * @param {string} content
 * @returns {Int32Array}
 */
export function alignToContent(raw, content) {
  const out = new Int32Array(raw.length);
  const last = Math.max(0, content.length - 1);
  let cursor = 0;
  for (let i = 0; i < raw.length; i++) {
    const u = raw[i];
    const k = raw.charCodeAt(i) < 0xa0 ? u : u.normalize('NFKC');
    let match = -1;
    let step = 1;
    for (let d = cursor; d < cursor + 5 && d < content.length; d++) {
      if (content[d] === u) { match = d; step = 1; break; }
      if (k && content.startsWith(k, d)) { match = d; step = Math.max(1, k.length); break; }
    }
    if (match >= 0) {
      out[i] = match;
      cursor = match + step;
    } else {
      out[i] = Math.max(0, Math.min(cursor, last));
    }
  }
  return out;
}
