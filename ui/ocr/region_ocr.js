// Region OCR: the user drags a rectangle over a page, and the text under it is recognised
// and shown in a dialog for copying. While the mode is on, keyboard shortcuts are off.
import { el } from '../core/platform.js';
import { callHook } from '../core/hooks.js';
import { settings, translate } from '../core/settings.js';
import { logger } from '../core/logger.js';
import { showToast, hideToast, openModal, copyText } from '../core/dialogs.js';
import { setOcrLanguages, recognizeRegion } from './pool.js';
import { boxBetween, clipBox, isTooSmall, regionFractions, unrotateRegion } from './region_geometry.js';

let active = false;
/** @type {null | (() => void)} ends the current selection without recognising */
let endSelection = null;

export function isRegionOcrActive() {
  return active;
}

const errorText = (e) => (e && typeof e === 'object' && 'message' in e ? e.message : String(e));

/** Turns region-selection mode on for the current tab. */
export function startRegionOcr() {
  const tab = callHook('activeTab');
  if (!tab?.doc) return;
  endSelection?.();
  const container = tab.container;
  const doc = tab.doc;
  active = true;
  document.body.classList.add('region-ocr');
  showToast(translate('ocrRegionHint'), 3000);

  /** @type {null | {x: number, y: number, pageEl: HTMLElement, rect: HTMLElement, id: number}} */
  let drag = null;

  const draw = (x, y) => {
    const box = boxBetween(drag.x, drag.y, x, y);
    Object.assign(drag.rect.style, {
      left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`, height: `${box.height}px`,
    });
    return box;
  };

  function onDown(ev) {
    const pageEl = ev.target instanceof Element ? ev.target.closest('.page') : null;
    if (!pageEl || !container.contains(pageEl) || drag) return;
    ev.preventDefault();
    ev.stopImmediatePropagation();
    const rect = el('div', { class: 'ocr-rect' });
    document.body.append(rect);
    drag = { x: ev.clientX, y: ev.clientY, pageEl, rect, id: ev.pointerId };
    draw(ev.clientX, ev.clientY);
    try {
      container.setPointerCapture(ev.pointerId);
    } catch { /* a synthetic pointer cannot be captured; moves still arrive */ }
  }
  function onMove(ev) {
    if (!drag || ev.pointerId !== drag.id) return;
    ev.preventDefault();
    draw(ev.clientX, ev.clientY);
  }
  function onUp(ev) {
    if (!drag || ev.pointerId !== drag.id) return;
    ev.preventDefault();
    ev.stopImmediatePropagation();
    const box = draw(ev.clientX, ev.clientY);
    const { pageEl } = drag;
    finish();
    const bounds = pageEl.getBoundingClientRect();
    const clipped = clipBox(box, bounds);
    if (isTooSmall(clipped) || tab.doc !== doc) return;
    const pageNumber = Number(pageEl.dataset.pageNumber);
    const seen = regionFractions(clipped, bounds);
    recogniseRegion(tab, doc, pageNumber, seen).catch(() => {});
  }
  function onKey(ev) {
    if (ev.key !== 'Escape') return;
    ev.preventDefault();
    ev.stopImmediatePropagation();
    finish();
  }
  function finish() {
    container.removeEventListener('pointerdown', onDown, true);
    container.removeEventListener('pointermove', onMove, true);
    container.removeEventListener('pointerup', onUp, true);
    container.removeEventListener('pointercancel', finish, true);
    window.removeEventListener('keydown', onKey, true);
    try {
      if (drag && container.hasPointerCapture(drag.id)) container.releasePointerCapture(drag.id);
    } catch { /* already released */ }
    drag?.rect.remove();
    drag = null;
    document.body.classList.remove('region-ocr');
    active = false;
    endSelection = null;
  }

  container.addEventListener('pointerdown', onDown, true);
  container.addEventListener('pointermove', onMove, true);
  container.addEventListener('pointerup', onUp, true);
  container.addEventListener('pointercancel', finish, true);
  window.addEventListener('keydown', onKey, true);
  endSelection = finish;
}

/**
 * Recognises a region seen on the screen and shows the text.
 * @param {any} tab @param {any} doc @param {number} pageNumber
 * @param {import('./ocr_items.js').OcrRegion} seen fractions of the page as displayed
 */
async function recogniseRegion(tab, doc, pageNumber, seen) {
  showToast(translate('ocrLoading'), 0);
  try {
    await setOcrLanguages(settings.ocrLangs);
    const page = await doc.getPage(pageNumber);
    // The region is rendered in the page's own rotation; the view may have turned it further.
    const region = unrotateRegion(seen, tab.viewer?.pagesRotation ?? 0);
    const text = await recognizeRegion(page, region, 300);
    hideToast();
    if (!text.trim()) {
      showToast(translate('ocrRegionEmpty'), 3000);
      return;
    }
    await showRegionText(text);
  } catch (e) {
    hideToast();
    logger.error('region ocr failed', e);
    showToast(translate('ocrFailed', { e: errorText(e) }), 6000);
  }
}

async function showRegionText(text) {
  const field = /** @type {HTMLTextAreaElement} */ (el('textarea', { class: 'modal-field', rows: '8', dir: 'auto' }));
  field.value = text;
  await openModal({
    title: translate('ocrRegionResult'),
    body: field,
    wide: true,
    buttons: [
      { id: 'cancel', label: translate('close') },
      { id: 'copy', label: translate('copy'), primary: true },
    ],
    // Copy inside the click itself: web views allow clipboard writes only during a gesture.
    onButton: async (id) => {
      if (id !== 'copy') return true;
      await copyText(field.value);
      showToast(translate('copied'));
      return true;
    },
  });
}
