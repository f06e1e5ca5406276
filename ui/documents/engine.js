// The PDF engine, set up once: its main module, its viewer components, the worker that every
// document load shares, and the load options. Everything else imports the engine from here.
import { pdfjsLib } from './pdfjs_global.js';
import * as pdfjsViewer from 'pdfjs-dist/web/pdf_viewer.mjs';
import { isAndroid } from '../core/platform.js';

export { pdfjsLib, pdfjsViewer };

const base = typeof document !== 'undefined' ? document.baseURI : 'http://localhost/';
const resolveUrl = (path) => new URL(path, base).href;

pdfjsLib.GlobalWorkerOptions.workerSrc = resolveUrl('assets/pdf.worker.min.mjs');

/** Options for every document load; the bytes come as `data`. */
export const documentOptions = Object.freeze({
  cMapUrl: resolveUrl('pdfjs/cmaps/'),
  cMapPacked: true,
  standardFontDataUrl: resolveUrl('pdfjs/standard_fonts/'),
  wasmUrl: resolveUrl('pdfjs/wasm/'),
  iccUrl: resolveUrl('pdfjs/iccs/'),
  isEvalSupported: false,
  enableXfa: true,
  useWorkerFetch: !isAndroid,
});

// Starting the worker costs 0.5-0.9 s on these machines: start it once, now, and hand the same
// one to every load. If it ever dies, the next load starts a fresh one.
/** @type {any} */
let worker = null;

export function sharedWorker() {
  if (!worker || worker.destroyed) worker = new pdfjsLib.PDFWorker({ name: 'ozm-engine' });
  return worker;
}

if (typeof Worker !== 'undefined') sharedWorker();

/**
 * Starts loading a document from bytes with the shared worker.
 * @param {Uint8Array} data
 */
export function loadDocument(data) {
  return pdfjsLib.getDocument({ ...documentOptions, data, worker: sharedWorker() });
}

// One localisation object for all viewers: the viewer components' own texts (alt texts,
// editor labels) come from their built-in English bundle.
let l10n = null;
export function viewerL10n() {
  l10n ||= new pdfjsViewer.GenericL10n();
  return l10n;
}

export const { AnnotationEditorType, PasswordResponses } = pdfjsLib;
export const { EventBus, PDFLinkService, PDFViewer, PDFFindController, LinkTarget, ScrollMode, SpreadMode } = pdfjsViewer;
