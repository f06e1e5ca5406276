// Printing: the chosen pages become JPEG images in the hidden print container, and the web view
// prints the UI document, whose print style shows that container only. The web view's own dialog
// then picks the printer, copies and paper.
import { el } from '../core/platform.js';
import { provide } from '../core/hooks.js';
import { settings, updateSettings, translate } from '../core/settings.js';
import { openModal, showToast, hideToast } from '../core/dialogs.js';
import { activeTab } from '../documents/tabs.js';
import { pdfjsLib } from '../documents/engine.js';
import { parsePageRange } from '../pdftools/page_range.js';
import { formRow, radioGroup, checkedValue, textField, renderPageBlob } from './page_tools.js';

/** @typedef {import('../documents/tab_record.js').Tab} Tab */
/** @typedef {{pages: number[], dpi: number}} PrintRequest */

export const PRINT_DPI = [96, 150, 200, 300];
const DEFAULT_DPI = 150;
const CLEANUP_MS = 1000;
// A print dialog left open keeps its pages; they are released at the latest after this long.
const PRINT_WAIT_MS = 10 * 60 * 1000;

const $ = (id) => document.getElementById(id);

/** Set by the toast's cancel button; read between pages. */
let cancelRequested = false;

/**
 * The pages a dialog answer stands for, or null for an invalid range.
 * @param {'all'|'current'|'range'|string|null} choice @param {string} rangeText
 * @param {number} currentPage @param {number} pageCount
 */
export function printPages(choice, rangeText, currentPage, pageCount) {
  if (choice === 'current') return [currentPage];
  if (choice === 'range') {
    const pages = parsePageRange(rangeText, pageCount);
    return pages.length ? pages : null;
  }
  return Array.from({ length: pageCount }, (_, i) => i + 1);
}

/** The print dialog. @param {Tab} tab @returns {Promise<PrintRequest|undefined>} */
export async function choosePrintPages(tab) {
  const which = radioGroup('printWhich', [
    { value: 'all', key: 'printAll' }, { value: 'current', key: 'printCurrent' }, { value: 'range', key: 'printRange' },
  ], 'all');
  const range = textField('printRangeField', { placeholder: '1-3, 7', ltr: true });
  // Typing a range means printing that range, whatever was chosen before.
  range.addEventListener('input', () => {
    const radio = /** @type {HTMLInputElement|null} */ (which.querySelector('input[value="range"]'));
    if (radio) radio.checked = true;
  });
  const stored = Number(settings.printDpi);
  const dpi = radioGroup('printDpi', PRINT_DPI.map((d) => ({ value: String(d), text: String(d) })),
    PRINT_DPI.includes(stored) ? String(stored) : null);
  const body = el('div', { class: 'tool-form print-form' }, which, range, formRow('printDpi', dpi));
  const answer = await openModal({
    title: translate('printTitleDlg'),
    body,
    buttons: [{ id: 'cancel', label: translate('cancel') }, { id: 'print', label: translate('print'), primary: true }],
  });
  if (answer !== 'print' || !tab.doc) return undefined;
  const pages = printPages(checkedValue(body, 'printWhich'), range.value, tab.viewer.currentPageNumber || 1, tab.doc.numPages);
  if (!pages) {
    showToast(translate('printInvalidRange'), 3000);
    return undefined;
  }
  const chosen = Number(checkedValue(body, 'printDpi')) || DEFAULT_DPI;
  updateSettings({ printDpi: chosen });
  return { pages, dpi: chosen };
}

function showCancelButton(onCancel) {
  const button = $('toastCancel');
  if (!button) return;
  button.onclick = onCancel;
  button.hidden = false;
}

function hideCancelButton() {
  const button = $('toastCancel');
  if (!button) return;
  button.onclick = null;
  button.hidden = true;
}

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * Resolves when the web view has finished printing. Chromium prints before window.print()
 * returns; the desktop web view returns at once and lays the pages out afterwards, so the
 * images must stay until its "afterprint".
 */
function printFinished() {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      window.removeEventListener('afterprint', done);
      resolve(undefined);
    };
    const timer = setTimeout(done, PRINT_WAIT_MS);
    window.addEventListener('afterprint', done);
  });
}

/** The whole print: dialog, page images, the web view's print, clean-up. @param {Tab} [tab] */
export async function printTab(tab) {
  const t = tab ?? activeTab();
  if (!t?.doc) return;
  const request = await choosePrintPages(t);
  if (!request) return;
  const doc = t.doc;
  const container = $('printContainer');
  if (!container) return;

  container.replaceChildren();
  // The snapshot holds annotations and form values of this run, saved or not.
  const snapshot = doc.annotationStorage.print;
  /** @type {string[]} */
  const urls = [];
  /** @type {Promise<unknown>} */
  let printed = Promise.resolve();
  cancelRequested = false;
  showCancelButton(() => {
    cancelRequested = true;
  });
  try {
    const total = request.pages.length;
    let done = 0;
    for (const pageNumber of request.pages) {
      if (cancelRequested) {
        showToast(translate('printCancelled'), 2000);
        return;
      }
      showToast(translate('preparingPrint', { p: Math.round((done / total) * 100) }), 0);
      const blob = await renderPageBlob(t, pageNumber, request.dpi, {
        type: 'image/jpeg',
        quality: 0.92,
        render: {
          intent: 'print',
          annotationMode: pdfjsLib.AnnotationMode.ENABLE_STORAGE,
          printAnnotationStorage: snapshot,
        },
      });
      const url = URL.createObjectURL(blob);
      urls.push(url);
      container.append(el('img', { src: url, alt: '' }));
      try {
        (await doc.getPage(pageNumber)).cleanup();
      } catch { /* resources are released at the next cleanup anyway */ }
      done++;
      await nextTurn();
    }
    await Promise.all([...container.querySelectorAll('img')].map((img) => img.decode().catch(() => {})));
    hideToast();
    printed = printFinished();
    window.print();
  } finally {
    hideCancelButton();
    // A second after printing; only this print's images go, a newer print keeps its own.
    printed.then(() => setTimeout(() => {
      const mine = new Set(urls);
      for (const img of [...container.querySelectorAll('img')]) if (mine.has(img.getAttribute('src'))) img.remove();
      for (const url of urls) URL.revokeObjectURL(url);
    }, CLEANUP_MS));
  }
}

provide('printTab', printTab);
provide('openPrintDialog', printTab);
provide('choosePrintPages', choosePrintPages);
