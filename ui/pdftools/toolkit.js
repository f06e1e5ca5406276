// Rewrites whole PDF files held in memory: page order, rotation, extraction and insertion,
// watermark and page numbers, the invisible OCR text layer, document information.
// Every operation takes complete PDF bytes and answers complete new bytes.
import { pdfLib, fontLoader, setFontLoader, loadForEdit, saveDoc, embedArabicFont, embedLatinFont } from './library.js';
import { shapeArabic, toVisualOrder, splitRuns } from './shaping.js';
import { parsePageRange } from './page_range.js';
import { updateXmpTitle } from './xmp.js';
import { drawShapedLine, fontSegments, segmentsWidth, drawSegments } from './drawing.js';

export { pdfLib, fontLoader, setFontLoader, shapeArabic, toVisualOrder, splitRuns, parsePageRange, drawShapedLine };

/** @typedef {{src: number, rotate: number}} PageOp */
/**
 * @typedef {object} WatermarkOptions
 * @property {string} [text]
 * @property {number} [size]
 * @property {number} [opacity]
 * @property {[number, number, number]} [color]
 * @property {boolean} [numbers]
 * @property {string} [numbersPos]
 * @property {(page: number, count: number) => string} [numbersFormat]
 */
/** @typedef {{str: string, transform: number[], width: number, height: number}} OcrItem */
/** @typedef {{Title?: string, Author?: string, Subject?: string, Keywords?: string}} MetadataPatch */

const DEFAULT_COLOR = [0.55, 0.1, 0.1];
const NUMBER_COLOR = [0.2, 0.2, 0.2];
const NUMBER_MARGIN = 24;

/** Rotation normalised into 0, 90, 180, 270 (negative amounts included). */
export function addRotation(current, delta) {
  return (((Number(current) || 0) + (Number(delta) || 0)) % 360 + 360) % 360;
}

/** Title, author and subject carried into a new document; failures are ignored. */
function copyDocInfo(src, out) {
  for (const [get, set] of [['getTitle', 'setTitle'], ['getAuthor', 'setAuthor'], ['getSubject', 'setSubject']]) {
    try {
      const value = src[get]();
      if (value) out[set](value);
    } catch { /* a damaged information entry is not worth failing for */ }
  }
}

function checkIndices(indices, count) {
  for (const i of indices) {
    if (!Number.isInteger(i) || i < 0 || i >= count) throw new RangeError(`page ${i + 1} is not in the document (1-${count})`);
  }
  if (!indices.length) throw new RangeError('no pages to write');
}

/** Page-number size follows the watermark size: a third of it, within 8-14. */
export function numberSize(size) {
  return Math.min(14, Math.max(8, size / 3));
}

/**
 * Stamps a diagonal watermark and/or page numbers on every page.
 * @param {Uint8Array} bytes @param {WatermarkOptions} opts @returns {Promise<Uint8Array>}
 */
export async function addWatermark(bytes, opts = {}) {
  const lib = await pdfLib();
  const doc = await loadForEdit(bytes);
  const fonts = { arabic: await embedArabicFont(doc, { visualOrder: true }), latin: await embedLatinFont(doc) };
  const pages = doc.getPages();
  const count = pages.length;
  const color = Array.isArray(opts.color) && opts.color.length === 3 ? opts.color : DEFAULT_COLOR;
  const baseSize = Number(opts.size) > 0 ? Number(opts.size) : 64;
  const opacity = Number.isFinite(Number(opts.opacity)) ? Math.min(1, Math.max(0, Number(opts.opacity))) : 0.25;
  const text = opts.text ? String(opts.text) : '';
  const format = typeof opts.numbersFormat === 'function' ? opts.numbersFormat : (n) => String(n);

  pages.forEach((page, i) => {
    // Drawing happens in user space: offset by the box origin for pages whose box does not start at 0, 0.
    const { x: x0, y: y0, width: w, height: h } = page.getMediaBox();
    if (text) {
      drawShapedLine(page, fonts, text, {
        lib, x: x0 + w / 2, y: y0 + h / 2, size: Math.min(baseSize, w / 2), opacity, color,
        rotate: (Math.atan2(h, w) * 180) / Math.PI, align: 'center',
      });
    }
    if (opts.numbers) {
      const pos = opts.numbersPos;
      const [x, align] = pos === 'bottom-left' ? [NUMBER_MARGIN, 'left']
        : pos === 'bottom-right' ? [w - NUMBER_MARGIN, 'right'] : [w / 2, 'center'];
      const y = pos === 'top-center' ? h - NUMBER_MARGIN : NUMBER_MARGIN;
      drawShapedLine(page, fonts, String(format(i + 1, count)), {
        lib, x: x0 + x, y: y0 + y, size: numberSize(baseSize), opacity: 0.9, color: NUMBER_COLOR, align,
      });
    }
  });
  return saveDoc(doc);
}

function ocrEntries(pages) {
  if (pages instanceof Map) return [...pages.entries()];
  return Object.entries(pages ?? {});
}

/**
 * Lays invisible recognised text over pages so that they can be searched and copied.
 * @param {Uint8Array} bytes @param {Map<number, OcrItem[]>} pages page number (from 1) → items
 * @returns {Promise<Uint8Array>}
 */
export async function embedOcrLayer(bytes, pages) {
  const lib = await pdfLib();
  const doc = await loadForEdit(bytes);
  // Recognised words are handed over in logical order; the layout engine stores right-to-left
  // words in drawing order, which is what text extractors expect to read back.
  const font = await embedArabicFont(doc, { visualOrder: false });
  const latin = await embedLatinFont(doc);
  const list = doc.getPages();
  const black = lib.rgb(0, 0, 0);
  for (const [key, items] of ocrEntries(pages)) {
    const page = list[Number(key) - 1];
    if (!page) continue;
    page.setFont(font);
    page.pushOperators(lib.setTextRenderingMode(lib.TextRenderingMode.Invisible));
    for (const item of items ?? []) {
      const text = String(item?.str ?? '').trim();
      if (!text) continue;
      const t = item.transform ?? [];
      const base = Math.max(2, Number(t[0]) || Number(item.height) || 0);
      const segments = fontSegments(text, font, latin);
      let measured;
      try {
        measured = segmentsWidth(segments, base);
      } catch {
        continue;
      }
      let size = base;
      // Shrink only: a word wider than its box is fitted, a narrower one keeps its size.
      if (measured > 0 && item.width > 0 && measured > item.width) size = Math.max(1, (base * item.width) / measured);
      try {
        drawSegments(page, segments, { x: Number(t[4]) || 0, y: (Number(t[5]) || 0) + 0.2 * base, size, theta: 0, color: black });
      } catch { /* one undrawable word must not cost the page */ }
    }
    page.pushOperators(lib.setTextRenderingMode(lib.TextRenderingMode.Fill));
  }
  return saveDoc(doc);
}

/**
 * A new document holding exactly the listed pages, in list order, each turned by its amount.
 * @param {Uint8Array} bytes @param {PageOp[]} ops @returns {Promise<Uint8Array>}
 */
export async function applyPageOps(bytes, ops) {
  const { PDFDocument, degrees } = await pdfLib();
  const src = await loadForEdit(bytes);
  const indices = (ops ?? []).map((op) => op.src);
  checkIndices(indices, src.getPageCount());
  const out = await PDFDocument.create();
  copyDocInfo(src, out);
  const copies = await out.copyPages(src, indices);
  copies.forEach((page, i) => {
    page.setRotation(degrees(addRotation(page.getRotation().angle, ops[i].rotate)));
    out.addPage(page);
  });
  return saveDoc(out);
}

/**
 * A new document holding the numbered pages (from 1) in list order.
 * @param {Uint8Array} bytes @param {number[]} numbers @returns {Promise<Uint8Array>}
 */
export async function extractPages(bytes, numbers) {
  const { PDFDocument } = await pdfLib();
  const src = await loadForEdit(bytes);
  const indices = (numbers ?? []).map((n) => n - 1);
  checkIndices(indices, src.getPageCount());
  const out = await PDFDocument.create();
  copyDocInfo(src, out);
  for (const page of await out.copyPages(src, indices)) out.addPage(page);
  return saveDoc(out);
}

/**
 * Inserts every page of each given file at an index, the files one after another in list order.
 * @param {Uint8Array} bytes @param {Uint8Array[]} files @param {number} index
 * @returns {Promise<{bytes: Uint8Array, inserted: number}>}
 */
export async function insertPdfs(bytes, files, index) {
  const target = await loadForEdit(bytes);
  let at = Math.min(target.getPageCount(), Math.max(0, Math.trunc(Number(index)) || 0));
  let inserted = 0;
  for (const file of files ?? []) {
    const src = await loadForEdit(file);
    for (const page of await target.copyPages(src, src.getPageIndices())) {
      target.insertPage(at++, page);
      inserted++;
    }
  }
  return { bytes: await saveDoc(target), inserted };
}

/** Turns every page by the same amount. @param {Uint8Array} bytes @param {number} amount */
export async function rotateAll(bytes, amount) {
  const { degrees } = await pdfLib();
  const doc = await loadForEdit(bytes);
  for (const page of doc.getPages()) page.setRotation(degrees(addRotation(page.getRotation().angle, amount)));
  return saveDoc(doc);
}

/** Keywords typed with commas, Arabic commas or semicolons, as a list of words. */
export function splitKeywords(text) {
  return String(text ?? '').split(/[,،;]/).map((k) => k.trim()).filter(Boolean);
}

/**
 * Writes the present entries of the patch and the modification date.
 * @param {Uint8Array} bytes @param {MetadataPatch} patch @returns {Promise<Uint8Array>}
 */
export async function setMetadata(bytes, patch = {}) {
  const lib = await pdfLib();
  const doc = await loadForEdit(bytes);
  if (typeof patch.Title === 'string') {
    doc.setTitle(patch.Title);
    // Readers prefer the XMP title; left alone it would hide the title just written.
    updateXmpTitle(doc, lib, patch.Title);
  }
  if (typeof patch.Author === 'string') doc.setAuthor(patch.Author);
  if (typeof patch.Subject === 'string') doc.setSubject(patch.Subject);
  if (typeof patch.Keywords === 'string') doc.setKeywords(splitKeywords(patch.Keywords));
  doc.setModificationDate(new Date());
  return saveDoc(doc);
}
