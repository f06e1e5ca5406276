// The sidebar: four panels for the active tab (thumbnails, outline, annotations, bookmarks),
// opened and closed from the toolbar and resized by dragging its edge.
import { appEvents, el } from '../core/platform.js';
import { provide } from '../core/hooks.js';
import { settings, updateSettings, translate } from '../core/settings.js';
import { showToast } from '../core/dialogs.js';
import { activeTab, bookmarksOf, toggleBookmark } from './tabs.js';
import { goToPage } from './viewer.js';
import { renderThumbs, markCurrentThumb, stopThumbWatcher, renderThumb, thumbWidth } from './thumbnails.js';
import { renderOutline as drawOutline, markCurrentOutline as markOutline } from './outline.js';
import { renderAnnotationList as drawAnnotations } from './annotation_list.js';

export { renderThumb, thumbWidth };

/** @typedef {'thumbs'|'outline'|'annots'|'bookmarks'} PanelName */

const MIN_WIDTH = 140;
const MAX_WIDTH = 600;
const $ = (id) => document.getElementById(id);
const panelEl = (name) => $(`panel-${name}`);

/** @type {PanelName} */
let current = 'thumbs';

export const currentPanel = () => current;

export function isSidebarOpen() {
  const bar = $('sidebar');
  return !!bar && !bar.hidden;
}

/** @param {boolean} [open] flips when absent */
export function toggleSidebar(open) {
  const bar = $('sidebar');
  if (!bar) return;
  const want = open === undefined ? bar.hidden : !!open;
  bar.hidden = !want;
  $('btnSidebar')?.classList.toggle('active', want);
  if (settings.sidebar !== want) updateSettings({ sidebar: want });
  if (want) showPanel();
  else stopThumbWatcher();
  requestAnimationFrame(() => activeTab()?.refit());
}

/**
 * Shows only the current panel and draws it for the active tab.
 * @param {boolean} [keep] a load event: the outline keeps what the reader did in it
 */
export function showPanel(keep = false) {
  for (const button of document.querySelectorAll('.sidebar-tabs [data-panel]')) {
    const name = /** @type {HTMLElement} */ (button).dataset.panel;
    button.classList.toggle('active', name === current);
    button.setAttribute('aria-selected', name === current ? 'true' : 'false');
    const panel = panelEl(name);
    if (panel) panel.hidden = name !== current;
  }
  if (!isSidebarOpen()) return;
  if (current !== 'thumbs') stopThumbWatcher();
  const draw = { thumbs: renderThumbsPanel, outline: renderOutline, annots: renderAnnotationList, bookmarks: renderBookmarks };
  draw[current]?.(keep === true);
}

export const renderThumbsPanel = () => renderThumbs(panelEl('thumbs'));
export const renderOutline = (keep = false) => drawOutline(panelEl('outline'), keep);
export const renderAnnotationList = () => drawAnnotations(panelEl('annots'));

function markCurrent() {
  if (!isSidebarOpen()) return;
  if (current === 'thumbs') markCurrentThumb(panelEl('thumbs'));
  if (current === 'outline') markOutline(panelEl('outline'));
}

export function renderBookmarks() {
  const panel = panelEl('bookmarks');
  if (!panel) return;
  panel.replaceChildren();
  const tab = activeTab();
  if (!tab?.doc) return;
  const pages = bookmarksOf(tab);
  if (!pages.length) {
    panel.append(el('div', { class: 'muted panel-empty', text: translate('noBookmarks') }));
    return;
  }
  for (const page of pages) {
    panel.append(el('div', { class: 'bm-row' },
      el('button', { class: 'bm-go', type: 'button', text: translate('findPageN', { p: page }), onclick: () => goToPage(page) }),
      el('button', {
        class: 'bm-remove', type: 'button', title: translate('dismiss'), 'aria-label': translate('dismiss'),
        onclick: () => {
          toggleBookmark(tab, page);
          renderBookmarks();
        },
      }, '×')));
  }
}

/** Ctrl+D: bookmarks the current page, or removes its bookmark. */
export function toggleBookmarkHere() {
  const tab = activeTab();
  if (!tab?.doc) return;
  const page = tab.viewer.currentPageNumber;
  const added = toggleBookmark(tab, page);
  showToast(translate(added ? 'bookmarkAdded' : 'bookmarkRemoved', { p: page }), 1500);
  if (current === 'bookmarks' && isSidebarOpen()) renderBookmarks();
}

// ---- resizing ----

/** The new width for a drag: toward the viewer widens, in both directions. */
export function dragWidth(startWidth, dx, rtl) {
  return Math.max(MIN_WIDTH, Math.min(MAX_WIDTH, startWidth + (rtl ? -dx : dx)));
}

function wireResize() {
  const handle = $('sidebarHandle');
  const bar = $('sidebar');
  if (!handle || !bar) return;
  bar.style.width = `${settings.sidebarWidth}px`;
  let drag = null;
  handle.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    drag = { x: e.clientX, width: bar.getBoundingClientRect().width, id: e.pointerId };
    handle.setPointerCapture(e.pointerId);
    document.body.classList.add('resizing');
  });
  handle.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const rtl = getComputedStyle(document.documentElement).direction === 'rtl';
    bar.style.width = `${dragWidth(drag.width, e.clientX - drag.x, rtl)}px`;
  });
  const end = () => {
    if (!drag) return;
    drag = null;
    document.body.classList.remove('resizing');
    updateSettings({ sidebarWidth: Math.round(bar.getBoundingClientRect().width) });
    activeTab()?.refit();
    if (current === 'thumbs' && isSidebarOpen()) renderThumbsPanel();
  };
  handle.addEventListener('pointerup', end);
  handle.addEventListener('pointercancel', end);
  handle.addEventListener('lostpointercapture', end);
}

function wirePanels() {
  for (const button of document.querySelectorAll('.sidebar-tabs [data-panel]')) {
    button.addEventListener('click', () => {
      current = /** @type {PanelName} */ (/** @type {HTMLElement} */ (button).dataset.panel);
      showPanel();
    });
  }
}

wirePanels();
wireResize();

appEvents.on('activate', () => {
  if (isSidebarOpen()) showPanel();
});
appEvents.on('pagechange', markCurrent);
appEvents.on('rotationchange', () => {
  if (current === 'thumbs' && isSidebarOpen()) renderThumbsPanel();
});
appEvents.on('docloaded', (tab) => {
  if (tab === activeTab() && isSidebarOpen()) showPanel(true);
});
appEvents.on('lang', () => {
  if (isSidebarOpen()) showPanel();
});

provide('toggleSidebar', toggleSidebar);
provide('openSidebar', () => toggleSidebar(true));
provide('isSidebarOpen', isSidebarOpen);
provide('showPanel', showPanel);
provide('toggleBookmarkHere', toggleBookmarkHere);
provide('renderBookmarks', renderBookmarks);
