// Browser entry for the OCR tests: the pool and the cache over the modern engine build,
// exposed on window so a test can drive them without the rest of the reader.
import * as pdfjs from 'pdfjs-dist';
import * as pool from '../../ui/ocr/pool.js';
import * as cache from '../../ui/ocr/cache.js';

pdfjs.GlobalWorkerOptions.workerSrc = new URL('assets/pdf.worker.min.mjs', document.baseURI).href;

window.ocrProbe = {
  pool,
  cache,
  /** Opens a PDF by address. */
  open(url) {
    return pdfjs.getDocument({ url, isEvalSupported: false }).promise;
  },
  /** Text of a page's text content with line ends, the way find and copy read it. */
  async pageText(page) {
    const { items } = await page.getTextContent();
    return items.map((i) => i.str + (i.hasEOL ? '\n' : '')).join('');
  },
  async streamedItems(page) {
    const reader = page.streamTextContent().getReader();
    const items = [];
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return items;
      items.push(...value.items);
    }
  },
};
document.body.dataset.ready = '1';
