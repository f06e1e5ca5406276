// Page thumbnails: boxes for every page, images rendered only when they come near the view.
import { el } from '../core/platform.js';
import { settings, formatDigits } from '../core/settings.js';
import { activeTab } from './tabs.js';
import { goToPage } from './viewer.js';

const MARGIN = 300;
const QUALITY = 0.75;

/** @type {IntersectionObserver|null} */
let watcher = null;

/** Thumbnail width for a sidebar width: 90 to 220 pixels. */
export const thumbWidth = (sidebarWidth) => Math.max(90, Math.min(220, sidebarWidth - 50));

export function stopThumbWatcher() {
  watcher?.disconnect();
  watcher = null;
}

/** @param {HTMLElement} panel @param {() => boolean} isShown */
export async function renderThumbs(panel) {
  stopThumbWatcher();
  panel.replaceChildren();
  const tab = activeTab();
  if (!tab?.doc) return;
  const doc = tab.doc;
  const width = thumbWidth(settings.sidebarWidth);
  let ratio = 1.414;
  try {
    const first = await doc.getPage(1);
    const vp = first.getViewport({ scale: 1, rotation: (first.rotate + tab.viewer.pagesRotation) % 360 });
    ratio = vp.height / vp.width;
  } catch { /* keep the portrait shape */ }
  if (activeTab() !== tab || tab.doc !== doc) return;
  const height = Math.round(width * ratio);
  // Another render may have started while page 1 was read: only the latest fills the panel.
  stopThumbWatcher();
  panel.replaceChildren();
  watcher = new IntersectionObserver((entries, obs) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      const button = /** @type {HTMLElement} */ (entry.target);
      obs.unobserve(button);
      renderThumb(tab, Number(button.dataset.page), /** @type {HTMLElement} */ (button.firstElementChild), width);
    }
  }, { root: panel, rootMargin: `${MARGIN}px` });
  const frag = document.createDocumentFragment();
  const buttons = [];
  for (let p = 1; p <= doc.numPages; p++) {
    const button = el('button', { class: 'thumb', type: 'button', 'data-page': p, onclick: () => goToPage(p) },
      el('div', { class: 'img', style: `width:${width}px;height:${height}px` }),
      el('span', { class: 'thumb-num', text: formatDigits(p) }));
    buttons.push(button);
    frag.append(button);
  }
  panel.append(frag);
  for (const b of buttons) watcher.observe(b);
  markCurrentThumb(panel);
}

/**
 * Draws one thumbnail into its box, from the tab's cache when it can.
 * @param {import('./tab_record.js').Tab} tab @param {number} page @param {HTMLElement} box @param {number} width
 */
export async function renderThumb(tab, page, box, width) {
  let src = tab.thumbs.get(page);
  if (!src && tab.doc) {
    const doc = tab.doc;
    const rotation = tab.viewer.pagesRotation;
    try {
      const pdfPage = await doc.getPage(page);
      const base = pdfPage.getViewport({ scale: 1, rotation: (pdfPage.rotate + rotation) % 360 });
      const viewport = pdfPage.getViewport({ scale: (2 * width) / base.width, rotation: (pdfPage.rotate + rotation) % 360 });
      const canvas = document.createElement('canvas');
      canvas.width = Math.ceil(viewport.width);
      canvas.height = Math.ceil(viewport.height);
      await pdfPage.render({ canvasContext: canvas.getContext('2d'), canvas, viewport }).promise;
      src = canvas.toDataURL('image/jpeg', QUALITY);
      canvas.width = canvas.height = 0;
      // A rotation or replacement while rendering makes this image stale.
      if (tab.doc !== doc || tab.viewer.pagesRotation !== rotation) return;
      tab.thumbs.set(page, src);
    } catch {
      return;
    }
  }
  if (!src) return;
  const img = el('img', { src, alt: '', draggable: 'false' });
  img.style.width = '100%';
  box.style.height = 'auto';
  box.replaceChildren(img);
}

/** Marks the current page's thumbnail and keeps it in view. */
export function markCurrentThumb(panel) {
  const tab = activeTab();
  const page = tab?.doc ? tab.viewer.currentPageNumber : 0;
  let current = null;
  for (const b of panel.querySelectorAll('.thumb')) {
    const on = Number(/** @type {HTMLElement} */ (b).dataset.page) === page;
    b.classList.toggle('current', on);
    if (on) current = b;
  }
  if (!current) return;
  const pr = panel.getBoundingClientRect();
  const r = current.getBoundingClientRect();
  if (r.top < pr.top || r.bottom > pr.bottom) current.scrollIntoView({ block: 'nearest' });
}
