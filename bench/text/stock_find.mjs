// The engine's own find controller (legacy build) driven in Node over given page texts, so the
// benchmarks can measure its matcher and its find results on the same text as ours.
import { nodeEngine } from '../../tests/support/arabic_pdf.mjs';

let viewer = null;

/** The legacy viewer module; it wants a document object only to read a style at load time. */
export async function stockViewer() {
  if (viewer) return viewer;
  const pdfjsLib = await nodeEngine();
  globalThis.pdfjsLib = pdfjsLib;
  if (typeof globalThis.document === 'undefined') {
    globalThis.document = {
      documentElement: { style: {} },
      createElement: () => ({ style: {} }),
      addEventListener() {},
    };
  }
  if (typeof globalThis.window === 'undefined') {
    globalThis.window = { requestAnimationFrame: () => 0, addEventListener() {}, removeEventListener() {} };
  }
  viewer = await import('pdfjs-dist/legacy/web/pdf_viewer.mjs');
  return viewer;
}

/** A stand-in engine document whose pages hand out the given item lists as text content. */
export function fakeDocument(pagesItems) {
  return {
    numPages: pagesItems.length,
    async getPage(n) {
      return { async getTextContent() { return { items: pagesItems[n - 1] }; } };
    },
  };
}

/**
 * Runs one find through a controller of the given class and resolves with its page matches
 * (in the engine's raw-text positions) once every page was searched.
 * @param {any} ControllerClass PDFFindController or a subclass
 * @param {any} pdfDocument
 * @param {string} query
 * @param {{caseSensitive?: boolean, entireWord?: boolean, matchDiacritics?: boolean, setup?: (fc:any)=>void|Promise<void>}} [opts]
 */
export async function runFind(ControllerClass, pdfDocument, query, opts = {}) {
  const { EventBus } = await stockViewer();
  const eventBus = new EventBus();
  const linkService = { pagesCount: pdfDocument.numPages, page: 1 };
  const controller = new ControllerClass({ linkService, eventBus, updateMatchesCountOnProgress: false });
  controller.setDocument(pdfDocument);
  if (opts.setup) await opts.setup(controller);
  const done = new Promise((resolve) => {
    eventBus.on('updatefindmatchescount', ({ matchesCount }) => resolve(matchesCount));
  });
  eventBus.dispatch('find', {
    source: null, type: 'again', query, caseSensitive: !!opts.caseSensitive, entireWord: !!opts.entireWord,
    highlightAll: true, findPrevious: false, matchDiacritics: !!opts.matchDiacritics,
  });
  const count = await done;
  // The count can arrive with the first match; every page's matches are in once every page's
  // text was extracted and its match callback ran.
  await Promise.all(controller._extractTextPromises);
  await new Promise((resolve) => setTimeout(resolve, 0));
  return { controller, count, pageMatches: controller.pageMatches, pageMatchesLength: controller.pageMatchesLength };
}
