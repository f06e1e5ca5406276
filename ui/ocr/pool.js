// The pool of recogniser workers: Arabic and English OCR of page images, entirely offline.
// Slots are created on first use, share one idle timer, and all go when the language
// string changes or after 90 seconds without work.
import { isAndroid } from '../core/platform.js';
import { logger } from '../core/logger.js';
import { provide } from '../core/hooks.js';
import { loadOcrAssets, forgetOcrAssets, seedLanguageCache, languageCodes, tesseractUrl } from './ocr_assets.js';
import {
  defaultWorkerCountFor, capDpiFor, renderScaleFor, canvasSizeFor, itemsFromBlocks,
  regionTextFromResult, ocrTextContent,
} from './ocr_items.js';

/** @typedef {import('./ocr_items.js').OcrTextItem} OcrTextItem */
/** @typedef {import('./ocr_items.js').OcrRegion} OcrRegion */
/** @typedef {(msg: {status: string, progress: number}) => void} OcrProgressReceiver */

/**
 * @typedef {object} OcrSlot
 * @property {Promise<any>} p the pending or ready recogniser worker
 * @property {OcrProgressReceiver|null} cb receiver of the recognition in flight
 * @property {number} busy recognitions in flight
 * @property {number} lastUsed ms time of the last finished recognition, or of creation
 * @property {string} langs language string the worker was made for
 * @property {Promise<never>} gone rejects when the slot is terminated
 * @property {(e: Error) => void} kill
 */

export const IDLE_MS = 90_000;

const nav = typeof navigator !== 'undefined' ? navigator : {};
export const defaultWorkerCount = defaultWorkerCountFor({ android: isAndroid, cores: nav.hardwareConcurrency });
const deviceMemory = nav.deviceMemory;

/** @param {number} dpi */
export function capOcrDpi(dpi) {
  return capDpiFor(dpi, { android: isAndroid, deviceMemory });
}

let currentLangs = 'ara+eng';
/** @type {Map<number, OcrSlot>} */
const pool = new Map();
let idleTimer = 0;

export function ocrLanguages() {
  return currentLangs;
}

/** Makes a language string current; a change ends every worker first. */
export async function setOcrLanguages(langs) {
  if (langs === currentLangs) return;
  currentLangs = langs;
  forgetOcrAssets();
  await terminateOcrWorkers();
}

let tesseractModule = null;
function loadRecogniser() {
  // A CommonJS package: its exports arrive as the namespace's default.
  tesseractModule ??= import('tesseract.js').then((m) => m.default ?? m).catch((e) => {
    tesseractModule = null;
    throw e;
  });
  return tesseractModule;
}

async function createRecogniser(slot) {
  const assets = await loadOcrAssets(slot.langs);
  await seedLanguageCache(assets);
  const { createWorker } = await loadRecogniser();
  return createWorker(languageCodes(slot.langs), 1, {
    workerPath: tesseractUrl('worker.min.js'),
    corePath: assets.corePath,
    langPath: tesseractUrl(),
    cacheMethod: 'readOnly',
    workerBlobURL: false,
    gzip: true,
    logger: (m) => slot.cb?.({ status: String(m?.status ?? ''), progress: Number(m?.progress ?? 0) || 0 }),
    // Failures reach the caller through the rejected job; without a handler the library
    // would also throw them into the page as uncaught errors.
    errorHandler: () => {},
  });
}

/** The slot at a pool position, created (and its worker started) on first use. */
function slotAt(k) {
  let slot = pool.get(k);
  if (slot) return slot;
  let kill;
  const gone = new Promise((_, reject) => { kill = reject; });
  gone.catch(() => {});
  slot = { p: null, cb: null, busy: 0, lastUsed: Date.now(), langs: currentLangs, gone, kill };
  pool.set(k, slot);
  const created = slot;
  slot.p = createRecogniser(slot);
  slot.p.catch(() => {
    if (pool.get(k) === created) pool.delete(k);
  });
  return slot;
}

function armIdleTimer() {
  clearTimeout(idleTimer);
  idleTimer = setTimeout(onIdle, IDLE_MS);
}

function onIdle() {
  idleTimer = 0;
  const now = Date.now();
  const slots = [...pool.values()];
  const idle = slots.filter((s) => s.busy === 0 && now - s.lastUsed >= IDLE_MS);
  if (idle.length > 0 && idle.length === slots.length) {
    logger.info('[ocr] terminating idle workers:', idle.length);
    terminateOcrWorkers();
  } else if (slots.length > 0) {
    armIdleTimer();
  }
}

/**
 * Recognises an image on a slot. The canvas is emptied afterwards to give its memory back.
 * @param {number} k @param {HTMLCanvasElement} canvas @param {OcrProgressReceiver} [receiver]
 */
async function recognizeOnSlot(k, canvas, receiver) {
  const slot = slotAt(k);
  slot.busy += 1;
  try {
    const worker = await Promise.race([slot.p, slot.gone]);
    slot.cb = receiver ?? null;
    // A terminated worker never answers; the slot's end turns that into a failure.
    const { data } = await Promise.race([worker.recognize(canvas, {}, { blocks: true, text: true }), slot.gone]);
    return data;
  } finally {
    if (slot.cb === (receiver ?? null)) slot.cb = null;
    slot.busy -= 1;
    slot.lastUsed = Date.now();
    canvas.width = 0;
    canvas.height = 0;
    armIdleTimer();
  }
}

/** Ends every worker and empties the pool. */
export async function terminateOcrWorkers() {
  const slots = [...pool.values()];
  pool.clear();
  clearTimeout(idleTimer);
  idleTimer = 0;
  await Promise.all(slots.map(async (slot) => {
    slot.kill(new Error('OCR worker terminated'));
    try {
      const worker = await slot.p;
      await worker.terminate();
    } catch { /* a worker that never started has nothing to end */ }
  }));
}

/** Number of live slots (diagnostics and tests). */
export function ocrPoolSize() {
  return pool.size;
}

/**
 * Renders a page (or a region of it) to a white canvas at dpi, in the page's own rotation,
 * annotations off, the longer side at most 4200 pixels.
 * @param {any} page the engine's page object @param {number} dpi @param {OcrRegion} [region]
 */
export async function renderPageForOcr(page, dpi, region) {
  const base = page.getViewport({ scale: 1 });
  const viewport = page.getViewport({ scale: renderScaleFor(base.width, base.height, dpi) });
  const size = canvasSizeFor(viewport, region);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext('2d', { willReadFrequently: false });
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const transform = region ? [1, 0, 0, 1, -region.x * viewport.width, -region.y * viewport.height] : null;
  await page.render({ canvasContext: ctx, viewport, transform, annotationMode: 0 }).promise;
  return { canvas, viewport };
}

/**
 * Recognises a whole page and returns its text items in PDF user space.
 * @param {any} page @param {OcrProgressReceiver} [receiver] @param {number} [dpi] @param {number} [slot]
 * @returns {Promise<OcrTextItem[]>}
 */
export async function ocrPage(page, receiver, dpi = 250, slot = 0) {
  const { canvas, viewport } = await renderPageForOcr(page, dpi);
  const result = await recognizeOnSlot(slot, canvas, receiver);
  return itemsFromBlocks(result.blocks, (x, y) => viewport.convertToPdfPoint(x, y));
}

/**
 * Recognises a region of a page on slot 0 and returns its plain text.
 * @param {any} page @param {OcrRegion} region @param {number} [dpi] @param {OcrProgressReceiver} [receiver]
 */
export async function recognizeRegion(page, region, dpi = 300, receiver) {
  const { canvas } = await renderPageForOcr(page, dpi, region);
  if (canvas.width < 1 || canvas.height < 1) return '';
  const result = await recognizeOnSlot(0, canvas, receiver);
  return regionTextFromResult(result);
}

/**
 * Makes the engine's page object answer every later text-content request with the OCR
 * items (one-shot and streamed), and marks the page as carrying OCR text.
 * @param {any} page @param {OcrTextItem[]} items
 */
export function injectOcrText(page, items) {
  page.__ocr = true;
  page.__ocrItems = items;
  page.getTextContent = async () => ocrTextContent(items);
  page.streamTextContent = () => new ReadableStream({
    start(controller) {
      controller.enqueue(ocrTextContent(items));
      controller.close();
    },
  });
}

provide('setOcrLanguages', setOcrLanguages);
provide('capOcrDpi', capOcrDpi);
provide('ocrPage', ocrPage);
provide('recognizeRegion', recognizeRegion);
provide('injectOcrText', injectOcrText);
provide('terminateOcrWorkers', terminateOcrWorkers);
