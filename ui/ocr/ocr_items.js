// Pure parts of recognition: device limits, render sizes, and the mapping of a recognition
// result onto text items in PDF user space. No engine, no worker, no DOM: runs in Node too.

/**
 * A recognised word (or the gap between two words) shaped like the engine's text items.
 * @typedef {object} OcrTextItem
 * @property {string} str the word, or " " for a gap
 * @property {'rtl'|'ltr'} dir
 * @property {number} width PDF units
 * @property {number} height PDF units, at least 1
 * @property {number[]} transform [h, 0, 0, h, x, y] with (x, y) the lower-left corner
 * @property {'ocr'} fontName
 * @property {boolean} hasEOL true on the last item of a recognised line
 */

/**
 * @typedef {object} OcrRegion fractions of the rendered page, origin top left
 * @property {number} x
 * @property {number} y
 * @property {number} w
 * @property {number} h
 */

/** Words at or below this confidence are noise. */
export const MIN_WORD_CONFIDENCE = 20;
/** Longest side of any image handed to the recogniser, in pixels. */
export const MAX_RENDER_SIDE = 4200;
export const LOW_MEMORY_DPI = 200;

const ARABIC_BLOCK = /[\u0600-\u06FF]/;

export function holdsArabic(text) {
  return ARABIC_BLOCK.test(String(text ?? ''));
}

/**
 * Default number of recogniser workers for a device.
 * @param {{android: boolean, cores?: number}} device
 */
export function defaultWorkerCountFor({ android, cores }) {
  if (android) return 1;
  const c = Number.isFinite(cores) && cores > 0 ? cores : 2;
  return Math.min(3, Math.max(1, Math.floor(c / 2)));
}

/**
 * Lowers a requested resolution on phones and on devices reporting 4 GB or less.
 * @param {number} dpi @param {{android: boolean, deviceMemory?: number}} device
 */
export function capDpiFor(dpi, { android, deviceMemory }) {
  const lowMemory = Number.isFinite(deviceMemory) && deviceMemory <= 4;
  return (android || lowMemory) && dpi > LOW_MEMORY_DPI ? LOW_MEMORY_DPI : dpi;
}

/**
 * The render scale for a page of the given size (points, in its own rotation) at dpi:
 * dpi/72, lowered so that the longer side is exactly the cap when it would exceed it.
 * @param {number} width @param {number} height @param {number} dpi
 */
export function renderScaleFor(width, height, dpi) {
  const scale = dpi / 72;
  const longer = Math.max(width, height) * scale;
  return longer > MAX_RENDER_SIDE ? scale * (MAX_RENDER_SIDE / longer) : scale;
}

/**
 * Canvas size in whole pixels for a viewport, or for a region of it.
 * @param {{width: number, height: number}} viewport @param {OcrRegion} [region]
 */
export function canvasSizeFor(viewport, region) {
  const w = region ? region.w * viewport.width : viewport.width;
  const h = region ? region.h * viewport.height : viewport.height;
  return { width: Math.trunc(w), height: Math.trunc(h) };
}

function keptWords(line) {
  return (line?.words ?? []).filter((w) => String(w?.text ?? '').trim() !== '' && Number(w.confidence) > MIN_WORD_CONFIDENCE);
}

function makeItem(str, dir, x, y, width, height) {
  return { str, dir, width, height, transform: [height, 0, 0, height, x, y], fontName: 'ocr', hasEOL: false };
}

/**
 * Turns the recogniser's blocks into text items: words in reading order with a gap item
 * between neighbours, the last item of each line marked as its end.
 * @param {any[]} blocks blocks → paragraphs → lines → words with text, confidence, bbox
 * @param {(x: number, y: number) => number[]} toPdf pixel point → PDF user-space point
 * @returns {OcrTextItem[]}
 */
export function itemsFromBlocks(blocks, toPdf) {
  /** @type {OcrTextItem[]} */
  const items = [];
  for (const block of blocks ?? []) {
    for (const para of block?.paragraphs ?? []) {
      const rtl = para.is_ltr === false || holdsArabic(para.text);
      const paraDir = rtl ? 'rtl' : 'ltr';
      for (const line of para.lines ?? []) {
        const words = keptWords(line);
        words.forEach((word, i) => {
          const { x0, y0, x1, y1 } = word.bbox;
          const [ax, ay] = toPdf(x0, y1);
          const [bx, by] = toPdf(x1, y0);
          const x = Math.min(ax, bx);
          const y = Math.min(ay, by);
          const width = Math.abs(bx - ax);
          const height = Math.max(1, Math.abs(by - ay));
          items.push(makeItem(word.text, holdsArabic(word.text) ? 'rtl' : 'ltr', x, y, width, height));
          const next = words[i + 1];
          if (!next) return;
          const [edge] = toPdf(rtl ? next.bbox.x1 : next.bbox.x0, next.bbox.y1);
          const [from, to] = rtl ? [edge, x] : [x + width, edge];
          items.push(makeItem(' ', paraDir, Math.min(from, to), y, Math.max(0.5, Math.abs(to - from)), height));
        });
        if (items.length) items[items.length - 1].hasEOL = true;
      }
    }
  }
  return items;
}

/**
 * Plain text of a recognised region: one line per recognised line of kept words joined by
 * spaces; the recogniser's own text when no word was kept.
 * @param {{blocks?: any[], text?: string}} result
 */
export function regionTextFromResult(result) {
  const lines = [];
  for (const block of result?.blocks ?? []) {
    for (const para of block?.paragraphs ?? []) {
      for (const line of para.lines ?? []) {
        const words = keptWords(line);
        if (words.length) lines.push(words.map((w) => w.text).join(' '));
      }
    }
  }
  return lines.length ? lines.join('\n') : String(result?.text ?? '').trim();
}

/**
 * The text content the engine hands out for a page that carries OCR text.
 * @param {OcrTextItem[]} items
 */
export function ocrTextContent(items) {
  return {
    items: items.map((it) => ({ ...it, transform: it.transform.slice() })),
    styles: { ocr: { fontFamily: 'sans-serif', ascent: 0.8, descent: -0.2, vertical: false } },
    lang: 'ar',
  };
}
