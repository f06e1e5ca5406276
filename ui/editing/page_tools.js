// Document-level tools of the main menu: the page organiser, merge, extract, page numbers and
// watermark, and the current page as an image (file or clipboard). Rewriting goes through the
// PDF writer toolkit, loaded on first use; the result either replaces the tab's document
// (modified, not yet on disk) or is offered as a new file.
//
// Failures of the toolkit, of reading or writing files and of reloading the tab are left to the
// window's handler for unhandled failures, which reports them in a toast.
import { el, underShell } from '../core/platform.js';
import { provide } from '../core/hooks.js';
import { invoke } from '../core/host.js';
import { translate, formatDigits } from '../core/settings.js';
import { openModal, showToast, fileName } from '../core/dialogs.js';
import { activeTab, replaceTabBytes, saveExport, exportBaseName, readPdf } from '../documents/tabs.js';
import { engineBytes } from '../documents/tab_record.js';
import { parsePageRange } from '../pdftools/page_range.js';

/** @typedef {import('../documents/tab_record.js').Tab} Tab */
/**
 * @typedef {object} OrganizerCard
 * @property {number} src 0-based page index in the document
 * @property {number} rotate 0, 90, 180 or 270, added to the page's rotation
 * @property {boolean} deleted
 * @property {HTMLElement} el
 */
/** @typedef {'png'|'jpg'} ImageKind */

export const toolkit = () => import('../pdftools/toolkit.js');

const THUMB_WIDTH = 110;
const IMAGE_DPI = [96, 150, 200, 300];

/** The tab a tool works on: the given one, else the active one; nothing without a document. */
function withDoc(tab) {
  const t = tab ?? activeTab();
  return t?.doc ? t : null;
}

/**
 * The document's current bytes, with annotation changes not yet saved. The engine's save marks
 * its changes as saved when it is done; here nothing is saved, so that mark is held back and the
 * tab stays modified.
 * @param {Tab} tab
 */
export async function currentBytes(tab) {
  const storage = tab.doc?.annotationStorage;
  if (!storage) return engineBytes(tab, false);
  storage.resetModified = () => {};
  try {
    return await engineBytes(tab, false);
  } finally {
    delete storage.resetModified;
  }
}

// ---- small form builders shared by the dialogs of this folder ----

/** A label key's text in an element that follows language switches. */
export const label = (key, tag = 'span') => el(tag, { 'data-i18n': key, text: translate(key) });

/** A row: label on one side, control on the other. */
export const formRow = (key, ...controls) => el('div', { class: 'tool-row' }, label(key), el('span', { class: 'tool-controls' }, ...controls));

/**
 * Radio buttons of one group. @param {string} name
 * @param {{value: string, key?: string, text?: string}[]} choices @param {string|null} checked
 */
export function radioGroup(name, choices, checked) {
  return el('span', { class: 'tool-choices', role: 'radiogroup' }, ...choices.map((c) => {
    const input = /** @type {HTMLInputElement} */ (el('input', { type: 'radio', name, value: c.value }));
    input.checked = c.value === checked;
    return el('label', { class: 'tool-choice' }, input,
      c.key ? label(c.key) : el('span', { text: c.text ?? c.value }));
  }));
}

/** The checked value of a radio group inside root, or null. */
export function checkedValue(root, name) {
  const input = /** @type {HTMLInputElement|null} */ (root.querySelector(`input[name="${name}"]:checked`));
  return input ? input.value : null;
}

/** A wide single-line field; `ltr` for ranges, else its direction follows its content. */
export function textField(id, { value = '', placeholder = '', ltr = false } = {}) {
  const input = /** @type {HTMLInputElement} */ (el('input', {
    type: 'text', id, class: 'modal-field tool-field', placeholder, dir: ltr ? 'ltr' : 'auto', spellcheck: 'false',
  }));
  input.value = value;
  return input;
}

// ---- page organiser ----

/**
 * Where a dropped card goes: before the target on the target's leading half (the right half in a
 * right-to-left layout, the left half otherwise), after it on the other half.
 * @param {{left: number, width: number}} rect @param {number} clientX @param {boolean} rtl
 */
export function dropsBefore(rect, clientX, rtl) {
  const middle = rect.left + rect.width / 2;
  return rtl ? clientX > middle : clientX < middle;
}

/**
 * The page operations the organiser's grid stands for, or why nothing is to be done.
 * @param {OrganizerCard[]} ordered cards in grid order @param {number} pageCount
 * @returns {{ops: {src: number, rotate: number}[]} | {stop: 'lastPage'|'noChange'}}
 */
export function organizerResult(ordered, pageCount) {
  const ops = ordered.filter((c) => !c.deleted).map((c) => ({ src: c.src, rotate: c.rotate }));
  if (!ops.length) return { stop: 'lastPage' };
  if (ops.length === pageCount && ops.every((op, i) => op.src === i && op.rotate % 360 === 0)) return { stop: 'noChange' };
  return { ops };
}

/** Renders one thumbnail 110 pixels wide into its area; a failure leaves the area empty. */
async function renderThumb(doc, card) {
  try {
    const page = await doc.getPage(card.src + 1);
    const base = page.getViewport({ scale: 1 });
    const viewport = page.getViewport({ scale: THUMB_WIDTH / base.width });
    const canvas = /** @type {HTMLCanvasElement} */ (el('canvas', { class: 'org-canvas' }));
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    await page.render({ canvas, viewport }).promise;
    card.el.querySelector('.org-thumb')?.replaceChildren(canvas);
  } catch { /* the card stays usable without its picture */ }
}

/** @param {number} index @returns {OrganizerCard} */
function buildCard(index) {
  /** @type {OrganizerCard} */
  const card = { src: index, rotate: 0, deleted: false, el: /** @type {any} */ (null) };
  const thumb = el('div', { class: 'org-thumb' });
  const rotate = el('button', {
    type: 'button', class: 'icon-btn small org-rotate', 'data-i18n-title': 'pageRotate', title: translate('pageRotate'), text: '⟳',
  });
  const del = el('button', {
    type: 'button', class: 'icon-btn small org-delete', 'data-i18n-title': 'pageDelete', title: translate('pageDelete'), text: '🗑',
  });
  rotate.addEventListener('click', () => {
    card.rotate = (card.rotate + 90) % 360;
    thumb.style.transform = card.rotate ? `rotate(${card.rotate}deg)` : '';
  });
  del.addEventListener('click', () => {
    card.deleted = !card.deleted;
    card.el.classList.toggle('deleted', card.deleted);
    const key = card.deleted ? 'pageRestore' : 'pageDelete';
    del.dataset.i18nTitle = key;
    del.title = translate(key);
    del.setAttribute('aria-label', del.title);
  });
  card.el = el('div', { class: 'org-card', draggable: 'true', 'data-src': String(index) },
    thumb, el('div', { class: 'org-num', text: formatDigits(index + 1) }), el('div', { class: 'org-bar' }, rotate, del));
  return card;
}

/** Drag and drop inside the grid; the payload is the dragged card's `src` as plain text. */
function wireDragging(grid, cards) {
  const bySrc = new Map(cards.map((c) => [String(c.src), c]));
  const cardOf = (target) => (target instanceof Element ? target.closest('.org-card') : null);
  grid.addEventListener('dragstart', (ev) => {
    const node = cardOf(ev.target);
    if (!node || !ev.dataTransfer) return;
    ev.dataTransfer.setData('text/plain', node.dataset.src ?? '');
    ev.dataTransfer.effectAllowed = 'move';
    node.classList.add('dragging');
  });
  grid.addEventListener('dragend', (ev) => cardOf(ev.target)?.classList.remove('dragging'));
  grid.addEventListener('dragover', (ev) => {
    const node = cardOf(ev.target);
    if (!node) return;
    ev.preventDefault();
    if (ev.dataTransfer) ev.dataTransfer.dropEffect = 'move';
    for (const other of grid.querySelectorAll('.drag-over')) if (other !== node) other.classList.remove('drag-over');
    node.classList.add('drag-over');
  });
  grid.addEventListener('dragleave', (ev) => {
    const node = cardOf(ev.target);
    if (node && !node.contains(/** @type {Node|null} */ (ev.relatedTarget))) node.classList.remove('drag-over');
  });
  grid.addEventListener('drop', (ev) => {
    const node = cardOf(ev.target);
    if (!node) return;
    ev.preventDefault();
    node.classList.remove('drag-over');
    const dragged = bySrc.get(ev.dataTransfer?.getData('text/plain') ?? '');
    if (!dragged || dragged.el === node) return;
    const rtl = getComputedStyle(grid).direction === 'rtl';
    const before = dropsBefore(node.getBoundingClientRect(), ev.clientX, rtl);
    grid.insertBefore(dragged.el, before ? node : node.nextSibling);
  });
}

/** The page organiser: reorder, rotate and delete pages, applied to the tab on Apply. @param {Tab} [tab] */
export async function openPageTools(tab) {
  const t = withDoc(tab);
  if (!t) return;
  const doc = t.doc;
  const count = doc.numPages;
  const cards = Array.from({ length: count }, (_, i) => buildCard(i));
  const grid = el('div', { class: 'org-grid', id: 'orgGrid' }, ...cards.map((c) => c.el));
  wireDragging(grid, cards);
  // All thumbnails start at once; cards can move while pictures are still arriving.
  for (const card of cards) renderThumb(doc, card);

  const body = el('div', { class: 'tool-form' }, el('p', { class: 'muted small', 'data-i18n': 'pageToolsHint', text: translate('pageToolsHint') }), grid);
  const answer = await openModal({
    title: translate('pageTools'),
    body,
    wide: true,
    buttons: [{ id: 'cancel', label: translate('cancel') }, { id: 'apply', label: translate('apply'), primary: true }],
  });
  if (answer !== 'apply' || t.doc !== doc) return;

  const byEl = new Map(cards.map((c) => [c.el, c]));
  const ordered = [...grid.children].map((node) => byEl.get(node)).filter(Boolean);
  const result = organizerResult(/** @type {OrganizerCard[]} */ (ordered), count);
  if ('stop' in result) {
    if (result.stop === 'lastPage') showToast(translate('pageToolsLastPage'), 3000);
    else showToast(translate('pageToolsNoChange'), 2000);
    return;
  }
  const { applyPageOps } = await toolkit();
  const bytes = await applyPageOps(await currentBytes(t), result.ops);
  await replaceTabBytes(t, bytes, false);
  showToast(translate('pageToolsApplied', { n: result.ops.length }), 4000);
}

// ---- merge ----

/** @typedef {{name: string, bytes: Uint8Array}} ChosenFile */

/** Chosen PDF files: the shell's open dialog with the host, the browser's picker without. */
async function pickPdfFiles() {
  if (underShell) {
    const chosen = await invoke('dialog_open', { multiple: true, filters: [{ name: 'PDF', extensions: ['pdf'] }] });
    if (!chosen) return [];
    const paths = Array.isArray(chosen) ? chosen : [chosen];
    /** @type {ChosenFile[]} */
    const files = [];
    for (const path of paths) files.push({ name: fileName(path), bytes: await readPdf(String(path)) });
    return files;
  }
  const list = await new Promise((resolve) => {
    const input = /** @type {HTMLInputElement} */ (el('input', {
      type: 'file', accept: 'application/pdf', multiple: true, style: 'display:none', id: 'mergeFileInput',
    }));
    const done = (files) => {
      input.remove();
      resolve(files);
    };
    input.addEventListener('change', () => done([...(input.files ?? [])]));
    input.addEventListener('cancel', () => done([]));
    document.body.append(input);
    input.click();
  });
  return Promise.all(list.map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
}

/**
 * Where inserted pages go. @param {'start'|'after'|'end'|string|null} where
 * @param {number} currentPage @param {number} pageCount
 */
export function mergeIndex(where, currentPage, pageCount) {
  if (where === 'start') return 0;
  if (where === 'after') return currentPage;
  return pageCount;
}

/** Inserts other PDF files into the tab's document. @param {Tab} [tab] */
export async function openMergeDialog(tab) {
  const t = withDoc(tab);
  if (!t) return;
  const doc = t.doc;
  /** @type {ChosenFile[]} */
  const chosen = [];
  const list = el('ul', { class: 'merge-list', id: 'mergeList' });
  const pick = el('button', { type: 'button', class: 'btn', id: 'mergePick', 'data-i18n': 'mergePick', text: translate('mergePick') });
  pick.addEventListener('click', async () => {
    try {
      for (const file of await pickPdfFiles()) {
        chosen.push(file);
        list.append(el('li', { text: file.name, dir: 'auto' }));
      }
    } catch (e) {
      showToast(translate('openError', { e: e?.message ?? String(e) }), 5000);
    }
  });
  const where = radioGroup('mergeWhere', [
    { value: 'end', key: 'mergeEnd' }, { value: 'after', key: 'mergeAfterCurrent' }, { value: 'start', key: 'mergeStart' },
  ], 'end');
  const body = el('div', { class: 'tool-form' }, pick, list, formRow('mergeWhere', where));
  const answer = await openModal({
    title: translate('mergeTitle'),
    body,
    buttons: [{ id: 'cancel', label: translate('cancel') }, { id: 'apply', label: translate('apply'), primary: true }],
  });
  if (answer !== 'apply' || !chosen.length || t.doc !== doc) return;
  const index = mergeIndex(checkedValue(body, 'mergeWhere'), t.viewer.currentPageNumber, doc.numPages);
  const { insertPdfs } = await toolkit();
  const result = await insertPdfs(await currentBytes(t), chosen.map((f) => f.bytes), index);
  await replaceTabBytes(t, result.bytes, true);
  showToast(translate('mergeDone', { n: result.inserted }), 4000);
}

// ---- extract ----

/** base-first.pdf, or base-first-last.pdf for more than one page (the list's own ends). */
export function extractName(base, pages) {
  const last = pages.length > 1 ? `-${pages[pages.length - 1]}` : '';
  return `${base}-${pages[0]}${last}.pdf`;
}

/** Extracts typed pages into a new file. @param {Tab} [tab] */
export async function openExtractDialog(tab) {
  const t = withDoc(tab);
  if (!t) return;
  const doc = t.doc;
  const field = textField('splitRangeField', { value: String(t.viewer.currentPageNumber || 1), placeholder: '1-3, 7', ltr: true });
  const body = el('div', { class: 'tool-form' }, label('splitRange', 'label'), field);
  const answer = await openModal({
    title: translate('splitTitle'),
    body,
    focus: field,
    buttons: [{ id: 'cancel', label: translate('cancel') }, { id: 'saveAs', label: translate('saveAs'), primary: true }],
  });
  if (answer !== 'saveAs' || t.doc !== doc) return;
  const pages = parsePageRange(field.value, doc.numPages);
  if (!pages.length) {
    showToast(translate('printInvalidRange'), 3000);
    return;
  }
  const { extractPages } = await toolkit();
  const bytes = await extractPages(await currentBytes(t), pages);
  const path = await saveExport(extractName(exportBaseName(t), pages), bytes, 'pdf');
  if (path) showToast(translate('splitDone', { n: pages.length }), 3000);
}

// ---- page numbers and watermark ----

/**
 * The toolkit's options from the dialog's fields, or null when there is nothing to draw.
 * @param {{text: string, opacity: string|number, size: string|number, numbers: boolean, pos: string|null}} f
 */
export function watermarkOptions(f) {
  const text = String(f.text ?? '').trim();
  if (!text && !f.numbers) return null;
  const size = Number(f.size);
  return {
    text: text || undefined,
    opacity: Number(f.opacity) / 100,
    size: Number.isFinite(size) && size !== 0 ? size : 64,
    numbers: !!f.numbers,
    numbersPos: f.pos ?? 'bottom-center',
    numbersFormat: (n, total) => `${formatDigits(n)} / ${formatDigits(total)}`,
  };
}

/** Stamps page numbers and/or a watermark on every page. @param {Tab} [tab] */
export async function openWatermarkDialog(tab) {
  const t = withDoc(tab);
  if (!t) return;
  const doc = t.doc;
  const text = textField('wmText', { placeholder: 'سري — OZM' });
  const opacity = /** @type {HTMLInputElement} */ (el('input', { type: 'range', id: 'wmOpacity', min: 5, max: 100, step: 1 }));
  opacity.value = '25';
  const size = /** @type {HTMLInputElement} */ (el('input', { type: 'number', id: 'wmSize', min: 12, max: 200, step: 1, inputmode: 'numeric' }));
  size.value = '64';
  const numbers = /** @type {HTMLInputElement} */ (el('input', { type: 'checkbox', id: 'wmNumbers' }));
  numbers.checked = true;
  const pos = radioGroup('wmPos', [
    { value: 'bottom-center', key: 'posBottomCenter' }, { value: 'bottom-right', key: 'posBottomRight' },
    { value: 'bottom-left', key: 'posBottomLeft' }, { value: 'top-center', key: 'posTopCenter' },
  ], 'bottom-center');
  const body = el('div', { class: 'tool-form' },
    label('watermarkText', 'label'), text,
    formRow('watermarkOpacity', opacity),
    formRow('watermarkSize', size),
    el('label', { class: 'tool-row tool-check' }, numbers, label('watermarkNumbers')),
    formRow('watermarkNumbersPos', pos));
  const answer = await openModal({
    title: translate('watermarkTitle'),
    body,
    focus: text,
    buttons: [{ id: 'cancel', label: translate('cancel') }, { id: 'apply', label: translate('apply'), primary: true }],
  });
  if (answer !== 'apply' || t.doc !== doc) return;
  const opts = watermarkOptions({
    text: text.value, opacity: opacity.value, size: size.value, numbers: numbers.checked, pos: checkedValue(body, 'wmPos'),
  });
  if (!opts) {
    showToast(translate('watermarkNothing'), 3000);
    return;
  }
  const { addWatermark } = await toolkit();
  const bytes = await addWatermark(await currentBytes(t), opts);
  await replaceTabBytes(t, bytes, true);
  showToast(translate('watermarkDone'), 4000);
}

// ---- page images ----

/** Encodes a canvas; resolves with the image or fails when the canvas cannot be encoded. */
function canvasBlob(canvas, type, quality) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('image encoding failed'))), type, quality);
  });
}

/**
 * Renders a page onto a white surface, turned the way it is displayed, at a resolution.
 * The surface is freed right after encoding. Used by printing too.
 * @param {Tab} tab @param {number} pageNumber @param {number} dpi
 * @param {{type: string, quality?: number, render?: object}} encode
 * @returns {Promise<Blob>}
 */
export async function renderPageBlob(tab, pageNumber, dpi, { type, quality, render = {} }) {
  const page = await tab.doc.getPage(pageNumber);
  const rotation = ((page.rotate + (tab.viewer?.pagesRotation ?? 0)) % 360 + 360) % 360;
  const viewport = page.getViewport({ scale: dpi / 72, rotation });
  const canvas = document.createElement('canvas');
  canvas.width = Math.floor(viewport.width);
  canvas.height = Math.floor(viewport.height);
  try {
    const ctx = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    await page.render({ canvas, viewport, ...render }).promise;
    return await canvasBlob(canvas, type, quality);
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}

const IMAGE_TYPES = { png: 'image/png', jpg: 'image/jpeg' };

/**
 * The page as an encoded image (PNG, or JPEG at quality 0.92).
 * @param {Tab} tab @param {number} pageNumber @param {number} dpi @param {ImageKind} kind
 * @returns {Promise<Blob>}
 */
export function renderPageImage(tab, pageNumber, dpi, kind) {
  return renderPageBlob(tab, pageNumber, dpi, { type: IMAGE_TYPES[kind] ?? IMAGE_TYPES.png, quality: 0.92 });
}

/** base-pN.png or base-pN.jpg */
export const imageName = (base, page, kind) => `${base}-p${page}.${kind}`;

/** Exports the current page as a PNG or JPEG file. @param {Tab} [tab] */
export async function exportPageImage(tab) {
  const t = withDoc(tab);
  if (!t) return;
  const doc = t.doc;
  const format = radioGroup('imgFormat', [{ value: 'png', text: 'PNG' }, { value: 'jpg', text: 'JPEG' }], 'png');
  const dpi = /** @type {HTMLSelectElement} */ (el('select', { id: 'imgDpi' },
    ...IMAGE_DPI.map((d) => el('option', { value: String(d), text: String(d) }))));
  dpi.value = '150';
  const body = el('div', { class: 'tool-form' }, formRow('exportImageFormat', format), formRow('exportImageDpi', dpi));
  const answer = await openModal({
    title: translate('menuExportImage'),
    body,
    buttons: [{ id: 'cancel', label: translate('cancel') }, { id: 'saveAs', label: translate('saveAs'), primary: true }],
  });
  if (answer !== 'saveAs' || t.doc !== doc) return;
  const kind = checkedValue(body, 'imgFormat') === 'jpg' ? 'jpg' : 'png';
  const page = t.viewer.currentPageNumber || 1;
  const blob = await renderPageImage(t, page, Number(dpi.value) || 150, kind);
  const path = await saveExport(imageName(exportBaseName(t), page, kind), new Uint8Array(await blob.arrayBuffer()), kind);
  if (path) showToast(translate('exportImageDone'), 2500);
}

/** Puts the current page on the clipboard as a PNG image. @param {Tab} [tab] */
export async function copyPageImage(tab) {
  const t = withDoc(tab);
  if (!t) return;
  try {
    if (typeof ClipboardItem === 'undefined' || !navigator.clipboard?.write) throw new Error('no image clipboard');
    // The item is handed over at once with a pending image, so the write stays inside the
    // user's gesture while the page is still rendering.
    const image = renderPageImage(t, t.viewer.currentPageNumber || 1, 150, 'png');
    image.catch(() => {}); // reported below through the clipboard's own failure
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': image })]);
    await image;
    showToast(translate('copied'));
  } catch (e) {
    console.warn('copy page as image failed', e);
    showToast(translate('unsupportedAction'), 2500);
  }
}

provide('openPageTools', openPageTools);
provide('openOrganizer', openPageTools);
provide('openMergeDialog', openMergeDialog);
provide('openExtractDialog', openExtractDialog);
provide('openWatermarkDialog', openWatermarkDialog);
provide('exportPageImage', exportPageImage);
provide('copyPageImage', copyPageImage);
provide('renderPageImage', renderPageImage);
