// The peer of the reader's open path: pdf.js's stock viewer components in the same web view,
// fed through the same host command, set up the way the components' own example does
// (a new engine worker for every document load). None of the reader's code is involved.
import { pdfjsLib } from './stock_global.js';
import { EventBus, PDFLinkService, PDFViewer } from 'pdfjs-dist/web/pdf_viewer.mjs';

const here = (p) => new URL(p, document.baseURI).href;
pdfjsLib.GlobalWorkerOptions.workerSrc = here('assets/pdf.worker.min.mjs');

let current = null;

/** Opens the file and answers the milliseconds to its first drawn page. */
window.openStock = async (path) => {
  if (current) {
    current.viewer.setDocument(null);
    await current.task.destroy();
    current.container.remove();
  }
  const start = performance.now();
  const container = document.createElement('div');
  container.className = 'stock';
  container.append(Object.assign(document.createElement('div'), { className: 'pdfViewer' }));
  document.body.append(container);
  const eventBus = new EventBus();
  const linkService = new PDFLinkService({ eventBus });
  const viewer = new PDFViewer({ container, eventBus, linkService });
  linkService.setViewer(viewer);
  const firstPage = new Promise((resolve) => eventBus.on('pagerendered', () => resolve(performance.now()), { once: true }));
  const bytes = await window.ozmShell.invoke('read_pdf', { path });
  const task = pdfjsLib.getDocument({
    data: bytes,
    cMapUrl: here('pdfjs/cmaps/'),
    cMapPacked: true,
    standardFontDataUrl: here('pdfjs/standard_fonts/'),
    wasmUrl: here('pdfjs/wasm/'),
    iccUrl: here('pdfjs/iccs/'),
    isEvalSupported: false,
  });
  const doc = await task.promise;
  viewer.setDocument(doc);
  linkService.setDocument(doc, null);
  eventBus.on('pagesinit', () => { viewer.currentScaleValue = 'auto'; }, { once: true });
  current = { viewer, task, container };
  return Math.round((await firstPage) - start);
};
window.stockReady = true;
