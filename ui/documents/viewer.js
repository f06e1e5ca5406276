// Drives the active tab's view from the toolbar: pages, zoom, rotation, layout, history,
// the status bar, full screen, the mobile reading mode and the viewer's pointer input.
import { appEvents, underShell, isAndroid, isTouch } from '../core/platform.js';
import { callHook, provide } from '../core/hooks.js';
import { invoke } from '../core/host.js';
import { settings, translate, formatDigits } from '../core/settings.js';
import { promptText } from '../core/dialogs.js';
import { activeTab, tabs } from './tabs.js';
import { parseLocalNumber } from './numbers.js';
import { onDocumentClick } from './links.js';
import './theme.js';

export { parseLocalNumber };
export { openLink } from './links.js';
export { applyTheme, cycleTheme } from './theme.js';

const $ = (id) => document.getElementById(id);

export const ZOOM_PRESETS = [
  ['auto', 'zoomAuto'], ['page-fit', 'zoomFit'], ['page-width', 'zoomWidth'], ['page-actual', 'zoomActual'],
];
export const ZOOM_STEPS = ['0.5', '0.75', '1', '1.25', '1.5', '2', '3', '4'];

/** The hovered link shown in the status bar; empty when none. */
let hoveredLink = '';
let fullscreen = false;
let lastImmersiveTop = 0;

const hasDoc = (tab) => !!tab?.doc;

// ---- pages ----

export function syncPageControls() {
  const tab = activeTab();
  const v = hasDoc(tab) ? tab.viewer : null;
  const page = v?.currentPageNumber || 1;
  const count = v?.pagesCount || 0;
  const input = /** @type {HTMLInputElement|null} */ ($('pageInput'));
  if (input) input.value = formatDigits(page);
  const countEl = $('pageCount');
  if (countEl) countEl.textContent = formatDigits(count);
  const prev = /** @type {HTMLButtonElement|null} */ ($('btnPrev'));
  const next = /** @type {HTMLButtonElement|null} */ ($('btnNext'));
  if (prev) prev.disabled = page <= 1;
  if (next) next.disabled = page >= count;
  syncNavButtons();
  updateStatusBar();
}

/**
 * Goes to a page of the active tab, recording the history first unless told not to.
 * @param {number} page @param {boolean} [record]
 */
export function goToPage(page, record = true) {
  const tab = activeTab();
  if (!hasDoc(tab) || !Number.isInteger(page) || page < 1 || page > tab.viewer.pagesCount) return false;
  if (record) tab.pushNav();
  tab.viewer.currentPageNumber = page;
  return true;
}

export async function promptGoToPage() {
  const tab = activeTab();
  if (!hasDoc(tab)) return;
  const answer = await promptText(translate('goToPage', { n: tab.viewer.pagesCount }),
    String(tab.viewer.currentPageNumber), { numeric: true });
  if (answer) goToPage(parseLocalNumber(answer));
}

function focusActiveContainer() {
  activeTab()?.container.focus({ preventScroll: true });
}

// ---- zoom ----

function ensureZoomOptions() {
  const select = /** @type {HTMLSelectElement|null} */ ($('zoomSelect'));
  if (!select || select.options.length) return select;
  const opt = (value, text, key) => {
    const o = document.createElement('option');
    o.value = value;
    o.textContent = text;
    if (key) o.dataset.i18n = key;
    return o;
  };
  for (const [value, key] of ZOOM_PRESETS) select.append(opt(value, translate(key), key));
  for (const value of ZOOM_STEPS) select.append(opt(value, `${Math.round(Number(value) * 100)} %`));
  const custom = opt('custom', '', null);
  custom.id = 'zoomCustom';
  custom.hidden = true;
  select.append(custom);
  return select;
}

export function syncZoomControls() {
  const tab = activeTab();
  if (!hasDoc(tab)) return;
  const value = String(tab.viewer.currentScaleValue);
  const percent = Math.round(tab.viewer.currentScale * 100);
  const select = ensureZoomOptions();
  if (select) {
    const custom = [...select.options].find((o) => o.value === 'custom');
    const match = [...select.options].find((o) => o.value !== 'custom' && o.value === value);
    if (match) {
      if (custom) custom.hidden = true;
      select.value = match.value;
    } else if (custom) {
      custom.hidden = false;
      custom.textContent = `${formatDigits(percent)}%`;
      select.value = 'custom';
    }
  }
  const field = /** @type {HTMLInputElement|null} */ ($('zoomInput'));
  if (field && document.activeElement !== field) field.value = formatDigits(percent);
  updateStatusBar();
}

/** Sets the active tab's scale value ("auto", "page-width", "1.5", ...). */
export function setZoom(value) {
  const tab = activeTab();
  if (!hasDoc(tab)) return;
  tab.viewer.currentScaleValue = String(value);
}

/** Applies a typed percentage; anything outside 10-2500 restores the controls. */
export function applyZoomField(text) {
  const n = parseLocalNumber(text);
  if (n !== undefined && n >= 10 && n <= 2500) setZoom(String(n / 100));
  else syncZoomControls();
}

// ---- rotation and layout ----

export function rotateBy(degrees) {
  const tab = activeTab();
  if (!hasDoc(tab)) return;
  const v = tab.viewer;
  v.pagesRotation = (((v.pagesRotation + degrees) % 360) + 360) % 360;
}

export function applyLayoutAll() {
  for (const tab of tabs) tab.applyLayout(settings.scrollMode, settings.spreadMode);
  activeTab()?.refit();
}

// ---- history ----

export function syncNavButtons() {
  const tab = activeTab();
  const back = /** @type {HTMLButtonElement|null} */ ($('btnBack'));
  const fwd = /** @type {HTMLButtonElement|null} */ ($('btnForward'));
  if (back) back.disabled = !tab || !tab.navBack.length;
  if (fwd) fwd.disabled = !tab || !tab.navForward.length;
}

export function historyBack() {
  const tab = activeTab();
  if (tab?.back()) syncNavButtons();
}

export function historyForward() {
  const tab = activeTab();
  if (tab?.forward()) syncNavButtons();
}

// ---- status bar ----

export function updateStatusBar() {
  const bar = $('statusbar');
  if (!bar) return;
  const tab = activeTab();
  if (!settings.statusBar || !tab) {
    bar.hidden = true;
    return;
  }
  bar.hidden = false;
  const v = hasDoc(tab) ? tab.viewer : null;
  const set = (id, text) => {
    const node = $(id);
    if (node) node.textContent = text;
  };
  set('statusPage', translate('pageOfTotal', { p: v?.currentPageNumber || 1, t: v?.pagesCount || 0 }));
  set('statusZoom', translate('zoomLabel', { z: Math.round((v?.currentScale || 1) * 100) }));
  const selected = String(document.getSelection?.() ?? '').length;
  set('statusSel', selected ? translate('statusSelected', { n: selected }) : '');
  set('statusLink', hoveredLink ? translate('statusLink', { u: hoveredLink }) : '');
}

/** The address of the link under the pointer, when it lies in an annotation or text layer. */
function linkUnder(target) {
  const link = target?.closest?.('a[href]');
  if (!link || !link.closest('.annotationLayer, .textLayer')) return '';
  const href = /** @type {HTMLAnchorElement} */ (link).href || '';
  return /^javascript/i.test(href) ? '' : href;
}

// ---- full screen ----

export const isFullscreen = () => fullscreen;

/** @param {boolean} [on] the wanted state; the opposite of the window's by default */
export async function toggleFullscreen(on) {
  if (!underShell || isAndroid) return;
  let want = on;
  if (want === undefined) {
    try {
      want = !(await invoke('window_is_fullscreen', {}));
    } catch {
      want = !fullscreen;
    }
  }
  try {
    await invoke('window_set_fullscreen', { on: !!want });
  } catch { /* the window keeps its state; the flag follows what we asked */ }
  fullscreen = !!want;
  document.body.classList.toggle('fullscreen', fullscreen);
  if (!fullscreen) document.body.classList.remove('reveal-chrome');
  $('btnFullscreen')?.classList.toggle('active', fullscreen);
  requestAnimationFrame(() => activeTab()?.refit());
}

const REVEAL_EDGE = 4;
const REVEAL_BAND = 120;

function onRevealMove(e) {
  if (!fullscreen) return;
  const body = document.body;
  if (e.clientY <= REVEAL_EDGE) body.classList.add('reveal-chrome');
  else if (e.clientY > REVEAL_BAND) body.classList.remove('reveal-chrome');
}

// ---- mobile reading mode ----

export function onImmersiveScroll(tab) {
  if (!isAndroid || !settings.immersive || tab !== activeTab()) return;
  const top = tab.container.scrollTop;
  const delta = top - lastImmersiveTop;
  lastImmersiveTop = top;
  const body = document.body;
  if (top < 40) body.classList.remove('immersive');
  else if (delta > 12) body.classList.add('immersive');
  else if (delta < -12) body.classList.remove('immersive');
}

// ---- viewer input ----

const DRAWING_TOOLS = new Set(['ink', 'highlight', 'freetext']);

function currentTool() {
  return callHook('currentTool') ?? 'select';
}

/** @param {import('./tab_record.js').Tab} tab */
export function wireViewerInput(tab) {
  if (tab.inputWired) return;
  tab.inputWired = true;
  const c = tab.container;
  c.addEventListener('pointerdown', (e) => {
    const t = /** @type {Element} */ (e.target);
    if (DRAWING_TOOLS.has(currentTool())) return;
    if (t?.closest?.('.annotationLayer, .annotationEditorLayer')) return;
    const focused = document.activeElement;
    if (focused?.closest?.('.annotationEditorLayer, .annotationLayer')) return;
    c.focus({ preventScroll: true });
  });
  c.addEventListener('wheel', (e) => {
    if (!e.ctrlKey || !tab.doc) return;
    e.preventDefault();
    const opts = { drawingDelay: 300, origin: [e.clientX, e.clientY] };
    if (e.deltaY < 0) tab.viewer.increaseScale(opts);
    else if (e.deltaY > 0) tab.viewer.decreaseScale(opts);
  }, { passive: false });
  c.addEventListener('mousedown', (e) => startHandDrag(tab, e));
  c.addEventListener('scroll', () => onImmersiveScroll(tab), { passive: true });
  if (isTouch) callHook('setupTouch', tab);
}

/** The hand tool: drag anywhere in the window scrolls the container against the movement. */
function startHandDrag(tab, e) {
  if (currentTool() !== 'hand' || e.button !== 0) return;
  e.preventDefault();
  const c = tab.container;
  const start = { x: e.clientX, y: e.clientY, left: c.scrollLeft, top: c.scrollTop };
  c.classList.add('grabbing');
  const move = (ev) => {
    c.scrollLeft = start.left - (ev.clientX - start.x);
    c.scrollTop = start.top - (ev.clientY - start.y);
  };
  const up = () => {
    c.classList.remove('grabbing');
    window.removeEventListener('mousemove', move, true);
    window.removeEventListener('mouseup', up, true);
  };
  window.addEventListener('mousemove', move, true);
  window.addEventListener('mouseup', up, true);
}

/** Selects the whole text layer of the current page. */
export function selectPageText() {
  const tab = activeTab();
  if (!hasDoc(tab)) return false;
  const view = tab.viewer.getPageView(tab.viewer.currentPageNumber - 1);
  const layer = view?.textLayer?.div ?? view?.div?.querySelector('.textLayer');
  if (!layer) return false;
  const range = document.createRange();
  range.selectNodeContents(layer);
  const sel = document.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
  return true;
}

// ---- wiring the fixed controls ----

function wireControls() {
  ensureZoomOptions();
  $('btnBack')?.addEventListener('click', historyBack);
  $('btnForward')?.addEventListener('click', historyForward);
  $('btnPrev')?.addEventListener('click', () => activeTab()?.doc && activeTab().viewer.previousPage());
  $('btnNext')?.addEventListener('click', () => activeTab()?.doc && activeTab().viewer.nextPage());
  const page = /** @type {HTMLInputElement|null} */ ($('pageInput'));
  page?.addEventListener('change', () => {
    const n = parseLocalNumber(page.value);
    if (n !== undefined) goToPage(n);
    syncPageControls();
    focusActiveContainer();
  });
  page?.addEventListener('focus', () => page.select());
  const zoom = /** @type {HTMLInputElement|null} */ ($('zoomInput'));
  zoom?.addEventListener('change', () => {
    applyZoomField(zoom.value);
    focusActiveContainer();
    syncZoomControls();
  });
  zoom?.addEventListener('focus', () => zoom.select());
  const select = /** @type {HTMLSelectElement|null} */ ($('zoomSelect'));
  select?.addEventListener('change', () => {
    if (select.value !== 'custom') setZoom(select.value);
    focusActiveContainer();
  });
  $('btnZoomIn')?.addEventListener('click', () => activeTab()?.doc && activeTab().viewer.increaseScale());
  $('btnZoomOut')?.addEventListener('click', () => activeTab()?.doc && activeTab().viewer.decreaseScale());
  const rotate = $('btnRotate');
  rotate?.addEventListener('click', () => rotateBy(90));
  rotate?.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    rotateBy(-90);
  });
  $('btnFullscreen')?.addEventListener('click', () => toggleFullscreen());

  document.addEventListener('click', onDocumentClick, true);
  document.addEventListener('selectionchange', () => {
    if (settings.statusBar) updateStatusBar();
  });
  document.addEventListener('pointerover', (e) => {
    const link = linkUnder(e.target);
    if (link === hoveredLink) return;
    hoveredLink = link;
    if (settings.statusBar) updateStatusBar();
  });
  window.addEventListener('mousemove', onRevealMove, { passive: true });
}

wireControls();

appEvents.on('activate', (tab) => {
  if (tab) {
    syncPageControls();
    syncZoomControls();
  } else {
    syncNavButtons();
    updateStatusBar();
  }
});
appEvents.on('pagechange', syncPageControls);
appEvents.on('scalechange', syncZoomControls);
appEvents.on('lang', () => {
  syncPageControls();
  syncZoomControls();
});
appEvents.on('tabschange', () => {
  for (const tab of tabs) wireViewerInput(tab);
});

provide('goToPage', goToPage);
provide('promptGoToPage', promptGoToPage);
provide('setZoom', setZoom);
provide('rotateBy', rotateBy);
provide('applyLayoutAll', applyLayoutAll);
provide('historyBack', historyBack);
provide('historyForward', historyForward);
provide('toggleFullscreen', toggleFullscreen);
provide('isFullscreen', isFullscreen);
provide('selectPageText', selectPageText);
provide('wireViewerInput', wireViewerInput);
provide('updateStatusBar', updateStatusBar);
provide('syncPageControls', syncPageControls);
provide('parseLocalNumber', parseLocalNumber);
