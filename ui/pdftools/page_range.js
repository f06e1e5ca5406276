// Page-range text ("1-3, 7") to page numbers. Always loaded: printing and extracting parse
// ranges without pulling in the PDF writing library.

const ARABIC_INDIC_ZERO = 0x0660;
const PART_RANGE = /^(\d*)\s*-\s*(\d*)$/;
const PART_NUMBER = /^\d+$/;

/**
 * Parses a range text against a page count. Invalid text gives an empty list, never a failure.
 * Pages keep the order of their first appearance; repeats are dropped.
 * @param {string} text @param {number} pageCount @returns {number[]}
 */
export function parsePageRange(text, pageCount) {
  const clean = String(text ?? '')
    .replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - ARABIC_INDIC_ZERO))
    .replace(/[،;]/g, ',')
    .trim();
  if (!clean) return [];
  const count = Math.floor(Number(pageCount) || 0);
  /** @type {number[]} */
  const pages = [];
  const seen = new Set();
  const add = (n) => {
    if (!seen.has(n)) {
      seen.add(n);
      pages.push(n);
    }
  };
  for (const raw of clean.split(',')) {
    const part = raw.trim();
    if (!part) continue;
    const range = PART_RANGE.exec(part);
    if (range) {
      if (!range[1] && !range[2]) return [];
      const first = range[1] ? Number(range[1]) : 1;
      const last = range[2] ? Number(range[2]) : count;
      if (first < 1 || last > count || first > last) return [];
      for (let n = first; n <= last; n++) add(n);
    } else if (PART_NUMBER.test(part)) {
      const n = Number(part);
      if (n < 1 || n > count) return [];
      add(n);
    } else {
      return [];
    }
  }
  return pages;
}
