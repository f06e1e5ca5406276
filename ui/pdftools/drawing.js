// Drawing text lines with the Arabic font, falling back to a standard Latin font for the
// characters the Arabic font has no glyph for (the Naskh font shipped by Debian carries
// Arabic, digits and a little punctuation, but no Latin letters, brackets, slash or dashes).
import { toVisualOrder } from './shaping.js';

/** @typedef {import('pdf-lib').PDFFont} PDFFont */
/** @typedef {{text: string, font: PDFFont}} FontSegment */

/** @type {WeakMap<PDFFont, Set<number>>} */
const coverage = new WeakMap();

function covers(font, cp) {
  let set = coverage.get(font);
  if (!set) {
    set = new Set(font.getCharacterSet());
    coverage.set(font, set);
  }
  return set.has(cp);
}

/**
 * Cuts text into consecutive pieces, each drawn with one font: the primary font where it has
 * the glyph (or the fallback lacks it too), the fallback otherwise.
 * @param {string} text @param {PDFFont} primary @param {PDFFont} [fallback] @returns {FontSegment[]}
 */
export function fontSegments(text, primary, fallback) {
  /** @type {FontSegment[]} */
  const segments = [];
  for (const ch of text) {
    const cp = /** @type {number} */ (ch.codePointAt(0));
    const font = !fallback || covers(primary, cp) || !covers(fallback, cp) ? primary : fallback;
    const last = segments[segments.length - 1];
    if (last && last.font === font) last.text += ch;
    else segments.push({ text: ch, font });
  }
  return segments;
}

/** Width of the pieces at a size; throws when a piece cannot be measured. */
export function segmentsWidth(segments, size) {
  let width = 0;
  for (const s of segments) width += s.font.widthOfTextAtSize(s.text, size);
  return width;
}

/**
 * Draws the pieces one after another from (x, y) along a baseline turned by theta (radians).
 * @param {import('pdf-lib').PDFPage} page @param {FontSegment[]} segments
 * @param {{x: number, y: number, size: number, theta: number} & Record<string, any>} o extra drawText options
 */
export function drawSegments(page, segments, { x, y, size, theta, ...rest }) {
  let px = x;
  let py = y;
  for (const s of segments) {
    page.drawText(s.text, { ...rest, x: px, y: py, size, font: s.font });
    const w = s.font.widthOfTextAtSize(s.text, size);
    px += w * Math.cos(theta);
    py += w * Math.sin(theta);
  }
}

/**
 * Draws one line: visual order, measured, aligned along its own (rotated) baseline.
 * Answers false when the line cannot be measured, and then nothing is drawn.
 * @param {import('pdf-lib').PDFPage} page
 * @param {{arabic: PDFFont, latin?: PDFFont}|PDFFont} fonts
 * @param {string} text
 * @param {{x: number, y: number, size: number, opacity?: number, color?: number[], rotate?: number,
 *   align?: 'left'|'center'|'right', lib: typeof import('pdf-lib')}} o
 */
export function drawShapedLine(page, fonts, text, o) {
  const { arabic, latin } = 'arabic' in fonts ? fonts : { arabic: fonts, latin: undefined };
  const segments = fontSegments(toVisualOrder(text), arabic, latin);
  let width;
  try {
    width = segmentsWidth(segments, o.size);
  } catch {
    return false;
  }
  if (!Number.isFinite(width)) return false;
  const offset = o.align === 'center' ? width / 2 : o.align === 'right' ? width : 0;
  const theta = ((o.rotate || 0) * Math.PI) / 180;
  const [r, g, b] = o.color ?? [0, 0, 0];
  drawSegments(page, segments, {
    x: o.x - offset * Math.cos(theta),
    y: o.y - offset * Math.sin(theta),
    size: o.size,
    theta,
    opacity: o.opacity ?? 1,
    color: o.lib.rgb(r, g, b),
    ...(o.rotate ? { rotate: o.lib.degrees(o.rotate) } : {}),
  });
  return true;
}
