// Geometry of region OCR: the rectangle the user drew, clipped to its page element, as
// fractions of the page, and mapped from the view's rotation back to the page's own.

/** @typedef {{left: number, top: number, width: number, height: number}} Box viewport pixels */
/** @typedef {import('./ocr_items.js').OcrRegion} OcrRegion */

/** Rectangles narrower or lower than this many pixels are slips, not selections. */
export const MIN_REGION_PX = 8;

/** The rectangle between two pointer positions. @returns {Box} */
export function boxBetween(x0, y0, x1, y1) {
  return { left: Math.min(x0, x1), top: Math.min(y0, y1), width: Math.abs(x1 - x0), height: Math.abs(y1 - y0) };
}

/** @param {Box} box @param {Box} bounds @returns {Box} */
export function clipBox(box, bounds) {
  const left = Math.max(box.left, bounds.left);
  const top = Math.max(box.top, bounds.top);
  const right = Math.min(box.left + box.width, bounds.left + bounds.width);
  const bottom = Math.min(box.top + box.height, bounds.top + bounds.height);
  return { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

export function isTooSmall(box) {
  return box.width < MIN_REGION_PX || box.height < MIN_REGION_PX;
}

/** The box as fractions of the page element's box. @returns {OcrRegion} */
export function regionFractions(box, page) {
  return {
    x: (box.left - page.left) / page.width,
    y: (box.top - page.top) / page.height,
    w: box.width / page.width,
    h: box.height / page.height,
  };
}

/**
 * Maps a region seen on a page turned by the view (clockwise degrees) back to the page as
 * rendered in its own rotation.
 * @param {OcrRegion} r @param {number} rotation
 * @returns {OcrRegion}
 */
export function unrotateRegion(r, rotation) {
  switch (((rotation % 360) + 360) % 360) {
    case 90: return { x: r.y, y: 1 - r.x - r.w, w: r.h, h: r.w };
    case 180: return { x: 1 - r.x - r.w, y: 1 - r.y - r.h, w: r.w, h: r.h };
    case 270: return { x: 1 - r.y - r.h, y: r.x, w: r.h, h: r.w };
    default: return { ...r };
  }
}
