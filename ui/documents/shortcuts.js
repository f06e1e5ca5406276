// The window-wide keyboard handler and the dialog listing the shortcuts. Each key calls an
// operation of the module that owns it, through its hook: an operation not present does nothing.
import { el } from '../core/platform.js';
import { provide, callHook } from '../core/hooks.js';
import { translate } from '../core/settings.js';
import { openModal, isModalOpen } from '../core/dialogs.js';
import { ScrollMode } from './engine.js';
import { showMainMenu } from './main_menu.js';
import './toolbar_buttons.js';

export { showMainMenu };

/** Shown in this order; the keys read left to right in both languages. */
export const SHORTCUT_LIST = [
  ['Ctrl+O / Ctrl+S / Ctrl+Shift+S', 'openTitle'],
  ['Ctrl+P', 'print'],
  ['Ctrl+F · Enter · Shift+Enter · F3', 'find'],
  ['Ctrl+G', 'menuGoTo'],
  ['Ctrl+W · Ctrl+Tab · Ctrl+Shift+T', 'closeTab'],
  ['Ctrl + / Ctrl − / Ctrl+0', 'zoomIn'],
  ['Ctrl+1 / Ctrl+2 / Ctrl+3', 'zoomActual'],
  ['Ctrl+R / Ctrl+Shift+R', 'rotate'],
  ['Ctrl+D', 'bookmarkToggle'],
  ['Ctrl+A', 'selectPage'],
  ['Ctrl+Z / Ctrl+Y', 'undo'],
  ['Alt+← / Alt+→', 'navBack'],
  ['F4 / F11 / Esc', 'sidebar'],
  ['N, J, PageDown / P, K, PageUp', 'next'],
  ['Home / End', 'page'],
  ['V / H / 1 / 2 / 3 / 4', 'toolSelect'],
  ['Ctrl+/', 'menuShortcuts'],
];

export async function showShortcuts() {
  const table = el('table', { class: 'shortcuts' },
    el('tbody', {}, SHORTCUT_LIST.map(([keys, key]) => el('tr', {},
      el('td', { class: 'shortcut-keys', dir: 'ltr' }, el('kbd', { text: keys })),
      el('td', { text: translate(key) })))));
  await openModal({
    title: translate('shortcutsTitle'),
    body: table,
    wide: true,
    buttons: [{ id: 'ok', label: translate('close'), primary: true }],
  });
}

// ---- the keyboard handler ----

const TOOL_DIGITS = { 1: 'highlight', 2: 'freetext', 3: 'ink', 4: 'stamp' };
const TEXT_INPUTS = new Set(['', 'text', 'search', 'number', 'password', 'email', 'url', 'tel', 'date',
  'datetime-local', 'month', 'time', 'week']);

/** Keys whose character depends on the layout, by physical key. */
const CODE_KEYS = { Slash: '/', Equal: '=', Minus: '-', Comma: ',', Period: '.' };

/**
 * The key's name in lower case. On a non-Latin layout (an Arabic keyboard gives "ى" for the
 * N key and "؟" for Shift with "/") the physical key's Latin letter, digit or sign stands in,
 * so the shortcuts work whatever the layout.
 * @param {{key?: string, code?: string, shiftKey?: boolean}} e
 */
export function keyName(e) {
  const key = String(e.key ?? '').toLowerCase();
  if (key.length !== 1 || key.charCodeAt(0) <= 0x7f) return key;
  const code = String(e.code ?? '');
  const m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(code);
  if (m) return (m[1] ?? m[2]).toLowerCase();
  if (code === 'Slash' && e.shiftKey) return '?';
  return CODE_KEYS[code] ?? key;
}

/** The key went to a text field, multi-line field, list box or editable element. */
export function isInField(target) {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLInputElement) return TEXT_INPUTS.has(target.type);
  return target instanceof HTMLElement && target.isContentEditable;
}

export function isOnAnnotations(target) {
  return target instanceof Element && !!target.closest('.annotationLayer, .annotationEditorLayer');
}

const findBarOpen = () => {
  const bar = document.getElementById('findbar');
  return !!bar && !bar.hidden;
};

function selectedQuery() {
  const text = String(window.getSelection?.() ?? '').trim().slice(0, 100);
  return text || undefined;
}

function cycleTabs(backwards) {
  const list = callHook('tabs') ?? [];
  const current = list.indexOf(callHook('activeTab'));
  const step = backwards ? -1 : 1;
  callHook('activateTab', list[(current + step + list.length) % list.length]);
}

function zoomStep(tab, up) {
  if (up) tab.viewer.increaseScale();
  else tab.viewer.decreaseScale();
}

/**
 * @typedef {object} KeyContext
 * @property {string} key lower-case key name
 * @property {boolean} ctrl Ctrl or the command key
 * @property {boolean} shift
 * @property {boolean} alt
 * @property {boolean} inField
 * @property {boolean} onAnnotations
 * @property {any} tab the active Tab with a document, or null
 * @property {EventTarget|null} target
 */
/**
 * @typedef {object} KeyRow
 * @property {(c: KeyContext) => boolean} when the keys and the condition
 * @property {(c: KeyContext) => any} run
 * @property {boolean} [keepDefault] the key's default action is not prevented
 * @property {boolean} [ownsKey] the engine's annotation editor, which listens on the window after
 *   this handler, must not act on the same press (it would undo twice, or select its editors)
 */

const ctrlKey = (c, key) => c.ctrl && !c.alt && c.key === key;

/** @type {KeyRow[]} first matching row wins */
export const KEY_ROWS = [
  { when: (c) => ctrlKey(c, 'o'), run: () => callHook('pickAndOpen') },
  { when: (c) => ctrlKey(c, 's') && c.tab, run: (c) => callHook('saveTab', c.tab, c.shift) },
  { when: (c) => ctrlKey(c, 'p') && c.tab, run: (c) => callHook('printTab', c.tab) },
  { when: (c) => ctrlKey(c, 'f') && c.tab, run: () => callHook('openFindBar', selectedQuery()) },
  { when: (c) => ctrlKey(c, 'g') && c.tab, run: () => callHook('promptGoToPage') },
  { when: (c) => ctrlKey(c, 'd') && c.tab, run: () => callHook('toggleBookmarkHere') },
  { when: (c) => ctrlKey(c, 't') && c.shift, run: () => callHook('reopenLastClosed') },
  { when: (c) => ctrlKey(c, 'w') && c.tab, run: (c) => callHook('closeDocument', c.tab) },
  { when: (c) => ctrlKey(c, 'r') && c.tab, run: (c) => callHook('rotateBy', c.shift ? -90 : 90) },
  { when: (c) => (ctrlKey(c, '=') || ctrlKey(c, '+')) && c.tab, run: (c) => zoomStep(c.tab, true) },
  { when: (c) => ctrlKey(c, '-') && c.tab, run: (c) => zoomStep(c.tab, false) },
  { when: (c) => ctrlKey(c, '0') && c.tab, run: () => callHook('setZoom', 'auto') },
  { when: (c) => ctrlKey(c, '1') && c.tab, run: () => callHook('setZoom', 'page-actual') },
  { when: (c) => ctrlKey(c, '2') && c.tab, run: () => callHook('setZoom', 'page-fit') },
  { when: (c) => ctrlKey(c, '3') && c.tab, run: () => callHook('setZoom', 'page-width') },
  { when: (c) => ctrlKey(c, '/'), run: () => showShortcuts() },
  { when: (c) => ctrlKey(c, 'a') && c.tab && !c.inField && !c.onAnnotations, run: () => callHook('selectPageText'), ownsKey: true },
  {
    when: (c) => (ctrlKey(c, 'z') || ctrlKey(c, 'y')) && c.tab && !c.inField
      && !['select', 'hand'].includes(callHook('currentTool') ?? 'select'),
    run: (c) => callHook('editingAction', c.key === 'y' || c.shift ? 'redo' : 'undo'),
    ownsKey: true,
  },
  { when: (c) => ctrlKey(c, 'tab') && (callHook('tabs') ?? []).length > 1, run: (c) => cycleTabs(c.shift) },
  { when: (c) => c.alt && !c.ctrl && c.key === 'arrowleft' && c.tab, run: () => callHook('historyBack') },
  { when: (c) => c.alt && !c.ctrl && c.key === 'arrowright' && c.tab, run: () => callHook('historyForward') },
  { when: (c) => c.key === 'f3' && c.tab, run: (c) => callHook('runFind', 'again', c.shift) },
  { when: (c) => c.key === 'f4', run: () => callHook('toggleSidebar') },
  { when: (c) => c.key === 'f11', run: () => callHook('toggleFullscreen') },
  { when: (c) => c.key === 'escape', run: escapeAction, keepDefault: true },
];

function escapeAction(c) {
  if (findBarOpen() && !c.inField) callHook('closeFindBar');
  else if (callHook('isFullscreen')) callHook('toggleFullscreen', false);
  else if (findBarOpen()) callHook('closeFindBar');
}

/** Arrow keys turn pages in reading direction: Left is forward in a right-to-left interface. */
function arrowPage(c, forwardInRtl) {
  if (c.target !== c.tab.container || c.tab.viewer.scrollMode === ScrollMode.HORIZONTAL) return;
  const rtl = document.documentElement.dir === 'rtl';
  if (rtl === forwardInRtl) c.tab.viewer.nextPage();
  else c.tab.viewer.previousPage();
}

function switchTool(name) {
  callHook('switchTool', name);
}

/** Plain keys, only outside fields and annotations, with a Tab, without Ctrl or Alt. @type {KeyRow[]} */
export const PLAIN_KEY_ROWS = [
  { when: (c) => c.key === 'n' || c.key === 'j', run: (c) => c.tab.viewer.nextPage() },
  { when: (c) => c.key === 'p' || c.key === 'k', run: (c) => c.tab.viewer.previousPage() },
  { when: (c) => c.key === 'home', run: () => callHook('goToPage', 1, true) },
  { when: (c) => c.key === 'end', run: (c) => callHook('goToPage', c.tab.viewer.pagesCount, true) },
  { when: (c) => c.key === 'arrowleft', run: (c) => arrowPage(c, true), keepDefault: true },
  { when: (c) => c.key === 'arrowright', run: (c) => arrowPage(c, false), keepDefault: true },
  {
    when: (c) => c.key === 'h',
    run: () => switchTool(callHook('currentTool') === 'hand' ? 'select' : 'hand'),
    keepDefault: true,
  },
  { when: (c) => c.key === 'v', run: () => switchTool('select'), keepDefault: true },
  { when: (c) => c.key in TOOL_DIGITS, run: (c) => switchTool(TOOL_DIGITS[c.key]), keepDefault: true },
  { when: (c) => c.key === '?' || (c.shift && c.key === '/'), run: () => showShortcuts(), keepDefault: true },
];

/** @param {KeyboardEvent} e @returns {KeyContext} */
function keyContext(e) {
  const tab = callHook('activeTab');
  return {
    key: keyName(e),
    ctrl: e.ctrlKey || e.metaKey,
    shift: e.shiftKey,
    alt: e.altKey,
    inField: isInField(e.target),
    onAnnotations: isOnAnnotations(e.target),
    tab: tab?.doc ? tab : null,
    target: e.target,
  };
}

/** Runs within the key press (some operations need the user's gesture); what fails reaches the window's failure handlers. */
function runRow(row, c, e) {
  if (!row.keepDefault) e.preventDefault();
  if (row.ownsKey) e.stopImmediatePropagation();
  row.run(c);
}

/** @param {KeyboardEvent} e */
export function onKeyDown(e) {
  if (e.isComposing || isModalOpen() || callHook('isRegionOcrActive')) return;
  const c = keyContext(e);
  const row = KEY_ROWS.find((r) => r.when(c));
  if (row) {
    runRow(row, c, e);
    return;
  }
  if (c.inField || c.onAnnotations || !c.tab || c.ctrl || c.alt) return;
  const plain = PLAIN_KEY_ROWS.find((r) => r.when(c));
  if (plain) runRow(plain, c, e);
}

/**
 * Escape in the find field while in full screen leaves full screen first; the field's own
 * handler would otherwise close the find bar on the same press. The next Escape closes it.
 * @param {KeyboardEvent} e
 */
function onFindFieldEscape(e) {
  if (e.key !== 'Escape' || isModalOpen() || callHook('isRegionOcrActive')) return;
  if (!(e.target instanceof Element) || !e.target.closest('#findbar') || !isInField(e.target)) return;
  if (!callHook('isFullscreen')) return;
  e.stopPropagation();
  callHook('toggleFullscreen', false);
}

let installed = false;

export function installShortcuts() {
  if (installed) return;
  installed = true;
  window.addEventListener('keydown', onFindFieldEscape, true);
  window.addEventListener('keydown', onKeyDown);
}

provide('installShortcuts', installShortcuts);
provide('showShortcuts', showShortcuts);
provide('showMainMenu', showMainMenu);
