// The annotation tools over the engine's editor: which editor mode is current, the parameter
// controls, undo/redo/delete, stamps and the signature, removing everything drawn, form-field
// tinting and the count of empty required fields. The engine draws, stores and saves the
// annotations itself; this module only steers it.
import { appEvents } from '../core/platform.js';
import { provide, callHook } from '../core/hooks.js';
import { settings, updateSettings, translate, store } from '../core/settings.js';
import { showToast, confirmAction, openMenu } from '../core/dialogs.js';
import { logger } from '../core/logger.js';
import { pdfjsLib } from '../documents/engine.js';
import { STAMPS, renderStampImage, dataUrlToFile } from './stamps.js';
import { openSignaturePad } from './signature_pad.js';
import { countEmptyRequiredFields } from './form_fields.js';
import { completeFreeTextAppearances } from './freetext_appearance.js';

const { AnnotationEditorType: Mode, AnnotationEditorParamsType: Param } = pdfjsLib;

/** @typedef {'select'|'hand'|'highlight'|'freetext'|'ink'|'stamp'} ToolName */

/**
 * @typedef {object} ToolState
 * @property {ToolName} current
 */

/** Engine editor mode of each tool, in table order (the order decides which tool follows a mode). */
export const TOOL_MODES = Object.freeze({
  select: Mode.NONE,
  hand: Mode.NONE,
  highlight: Mode.HIGHLIGHT,
  freetext: Mode.FREETEXT,
  ink: Mode.INK,
  stamp: Mode.STAMP,
});

export const DRAWING_TOOLS = new Set(['ink', 'highlight', 'freetext']);
const NAVIGATION_TOOLS = new Set(['select', 'hand']);

/** @type {ToolState} shared by every tab */
export const toolState = { current: 'select' };

const $ = (id) => document.getElementById(id);
const activeTab = () => callHook('activeTab') ?? null;
const allTabs = () => callHook('tabs') ?? [];

export function isDrawingTool(name = toolState.current) {
  return DRAWING_TOOLS.has(name);
}

/** The engine's editor manager of a tab, once its document has one. */
export function uiManagerOf(tab) {
  const viewer = tab?.viewer;
  return viewer?.annotationEditorUIManager ?? viewer?._layerProperties?.annotationEditorUIManager ?? null;
}

/** The viewer's editor mode; the engine answers the bare mode, a record is accepted too. */
export function engineMode(tab) {
  const mode = tab?.viewer?.annotationEditorMode;
  return typeof mode === 'object' && mode !== null ? mode.mode : mode;
}

// ---- switching tools ----

/** @param {ToolName} name */
export function switchTool(name) {
  const tab = activeTab();
  if (!tab?.doc || !(name in TOOL_MODES)) return;
  if (name === toolState.current && !NAVIGATION_TOOLS.has(name)) name = 'select';
  toolState.current = name;
  try {
    const ui = uiManagerOf(tab);
    const pages = tab.viewer.pagesCount ?? tab.doc.numPages ?? 0;
    for (let i = 0; i < pages && ui; i++) {
      for (const editor of [...ui.getEditors(i)]) {
        if (editor.isInEditMode()) editor.commitOrRemove();
      }
    }
    tab.viewer.annotationEditorMode = { mode: TOOL_MODES[name] };
    if (ui) {
      ui.unselectAll();
      // An active editor whose element is gone would keep the engine from starting another.
      const active = ui.getActive();
      if (active && !active.div?.isConnected) ui.setActiveEditor(null);
    }
  } catch (err) {
    console.error('tool switch', err);
  }
  if (isDrawingTool(name)) pushEditorParams(tab);
  syncToolUi();
}

/** Brings the tool record and every tool control in line with the active tab's engine. */
export function syncToolUi() {
  const tab = activeTab();
  if (!tab) {
    callHook('refreshEditBar');
    return;
  }
  const mode = engineMode(tab);
  if (mode === Mode.NONE) {
    if (toolState.current !== 'hand') toolState.current = 'select';
  } else {
    const follower = Object.keys(TOOL_MODES).find((t) => !NAVIGATION_TOOLS.has(t) && TOOL_MODES[t] === mode);
    if (follower) toolState.current = /** @type {ToolName} */ (follower);
  }
  const tool = toolState.current;
  for (const t of allTabs()) t.container?.classList.toggle('hand', tool === 'hand');
  const body = document.body;
  for (const cls of [...body.classList]) if (cls.startsWith('tool-')) body.classList.remove(cls);
  body.classList.add(`tool-${tool}`);
  if (isDrawingTool(tool)) callHook('showTwoFingerHint');
  for (const button of document.querySelectorAll('.tool')) {
    button.classList.toggle('active', /** @type {HTMLElement} */ (button).dataset.tool === tool);
  }
  const params = $('annotParams');
  if (params) params.hidden = !isDrawingTool(tool);
  refreshParamControls();
  callHook('refreshEditBar');
}

// ---- parameters ----

/** The colour setting the current tool draws with. */
export function colorFieldOf(tool = toolState.current) {
  if (tool === 'highlight') return 'highlightColor';
  if (tool === 'ink') return 'inkColor';
  return 'freetextColor';
}

function refreshParamControls() {
  const tool = toolState.current;
  const show = (id, on) => {
    const node = $(id);
    if (node) node.hidden = !on;
  };
  show('paramColorWrap', true);
  show('paramThickWrap', tool === 'ink');
  show('paramOpacityWrap', tool === 'ink');
  show('paramSizeWrap', tool === 'freetext');
  const setValue = (id, value) => {
    const node = /** @type {HTMLInputElement|null} */ ($(id));
    if (node) node.value = String(value);
  };
  setValue('paramColor', String(settings[colorFieldOf(tool)]).toLowerCase());
  setValue('paramThick', settings.inkThickness);
  setValue('paramOpacity', Math.round(settings.inkOpacity * 100));
  setValue('paramSize', settings.freetextSize);
}

const clamp = (n, lo, hi) => Math.min(hi, Math.max(lo, n));

/**
 * Stores what a toolbar parameter control holds and sends the parameters to the engine.
 * @param {'paramColor'|'paramThick'|'paramOpacity'|'paramSize'} id
 */
export function applyParamInput(id) {
  const input = /** @type {HTMLInputElement|null} */ ($(id));
  if (!input) return;
  const n = Number(input.value);
  if (id === 'paramColor') {
    updateSettings({ [colorFieldOf()]: input.value });
  } else if (id === 'paramThick') {
    if (!Number.isFinite(n)) return;
    updateSettings({ inkThickness: clamp(n, 1, 20) });
  } else if (id === 'paramOpacity') {
    if (!Number.isFinite(n)) return;
    updateSettings({ inkOpacity: clamp(n, 5, 100) / 100 });
  } else if (id === 'paramSize') {
    // A number field can hold anything while typing; only a size in bounds is kept.
    if (!Number.isFinite(n) || n < 6 || n > 72) return;
    updateSettings({ freetextSize: n });
  }
  const tab = activeTab();
  if (tab) pushEditorParams(tab);
}

/**
 * The seven parameters in the order the engine receives them.
 * The engine takes ink opacity as a fraction from 0 to 1.
 * @returns {Array<[number, any]>}
 */
export function editorParams() {
  return [
    [Param.HIGHLIGHT_COLOR, settings.highlightColor],
    [Param.HIGHLIGHT_THICKNESS, settings.highlightThickness],
    [Param.INK_COLOR, settings.inkColor],
    [Param.INK_THICKNESS, settings.inkThickness],
    [Param.INK_OPACITY, Math.round(settings.inkOpacity * 100) / 100],
    [Param.FREETEXT_SIZE, settings.freetextSize],
    [Param.FREETEXT_COLOR, settings.freetextColor],
  ];
}

/** Sends all tool parameters to the tab's engine. */
export function pushEditorParams(tab) {
  if (!tab?.eventBus) return;
  for (const [type, value] of editorParams()) {
    tab.eventBus.dispatch('switchannotationeditorparams', { source: window, type, value });
  }
}

/** @param {'undo'|'redo'|'delete'|'selectAll'} name */
export function editingAction(name) {
  const tab = activeTab();
  if (!tab?.eventBus) return;
  tab.eventBus.dispatch('editingaction', { source: window, name });
}

// ---- removing everything ----

export async function removeAllAnnotations() {
  if (!activeTab()?.doc) return;
  const ok = await confirmAction(translate('deleteAllConfirm'), 'deleteAllAnnotations', true);
  if (!ok || !activeTab()?.doc) return;
  // The engine only selects editors while an editing mode is on.
  if (NAVIGATION_TOOLS.has(toolState.current)) switchTool('highlight');
  editingAction('selectAll');
  editingAction('delete');
  switchTool('select');
}

// ---- stamps and the signature ----

/** Places an image on the current page as a stamp annotation. @param {File} file */
export async function insertImageStamp(file) {
  const tab = activeTab();
  if (!tab?.doc) return;
  if (toolState.current !== 'stamp') switchTool('stamp');
  const layer = uiManagerOf(tab)?.currentLayer;
  if (!layer) {
    showToast(translate('unsupportedAction'), 2500);
    return;
  }
  await layer.pasteEditor({ mode: Mode.STAMP }, { bitmapFile: file });
}

/** Runs an insertion started from the menu; failures are reported, never thrown. */
async function insertFromMenu(what, makeFile) {
  try {
    await insertImageStamp(await makeFile());
  } catch (err) {
    logger.error(`${what} failed`, err);
    showToast(translate('unsupportedAction'), 2500);
  }
}

/** The popup of the stamp button. @param {Element} anchor */
export function showStampMenu(anchor) {
  const saved = store.get('signature', '');
  const hasSignature = typeof saved === 'string' && saved !== '';
  openMenu([
    ...STAMPS.map((stamp) => ({
      label: translate(stamp.key),
      action: () => insertFromMenu('stamp insert', () => renderStampImage(translate(stamp.key), stamp.color)),
    })),
    { separator: true },
    {
      key: 'signatureInsert',
      disabled: !hasSignature,
      action: () => insertFromMenu('signature insert', () => dataUrlToFile(saved, 'signature.png')),
    },
    { key: 'signatureDraw', action: () => drawSignature() },
  ], anchor);
}

/** The signature pad; a saved signature replaces the stored one and is inserted at once. */
export async function drawSignature() {
  let url;
  try {
    url = await openSignaturePad();
  } catch (err) {
    logger.error('signature pad failed', err);
    return;
  }
  if (!url) return;
  store.set('signature', url);
  showToast(translate('signatureSaved'));
  await insertFromMenu('signature insert', () => dataUrlToFile(url, 'signature.png'));
}

// ---- forms ----

export function applyFormHighlight() {
  document.body.classList.toggle('form-highlight', settings.formHighlight !== false);
}

export { countEmptyRequiredFields };

// ---- saving ----

/**
 * The engine's saved bytes with an appearance for every free-text note that lacks one; on any
 * failure the engine's bytes as they are (the note keeps its text, only other readers miss it).
 * @param {Uint8Array} bytes @returns {Promise<Uint8Array>}
 */
export async function completeAnnotationAppearances(bytes) {
  try {
    return await completeFreeTextAppearances(bytes);
  } catch (err) {
    logger.warn('free-text appearance failed', err);
    return bytes;
  }
}

// ---- wiring ----

/** Once per tab: the engine asks for mode changes of its own (editing an existing annotation). */
const wiredBuses = new WeakSet();
function wireTab(tab) {
  const bus = tab?.eventBus;
  if (!bus || wiredBuses.has(bus)) return;
  wiredBuses.add(bus);
  bus.on('switchannotationeditormode', (evt) => {
    if (evt?.source === window) return;
    try {
      tab.viewer.annotationEditorMode = evt;
    } catch (err) {
      console.error('engine mode switch', err);
    }
  });
}

function wireControls() {
  for (const button of document.querySelectorAll('.tool')) {
    button.addEventListener('click', () => switchTool(/** @type {ToolName} */ (/** @type {HTMLElement} */ (button).dataset.tool)));
  }
  $('btnStamp')?.addEventListener('click', (ev) => showStampMenu(/** @type {Element} */ (ev.currentTarget)));
  for (const id of /** @type {const} */ (['paramColor', 'paramThick', 'paramOpacity', 'paramSize'])) {
    $(id)?.addEventListener('input', () => applyParamInput(id));
  }
  $('btnUndo')?.addEventListener('click', () => editingAction('undo'));
  $('btnRedo')?.addEventListener('click', () => editingAction('redo'));
  $('btnDelete')?.addEventListener('click', () => editingAction('delete'));
}

if (typeof document !== 'undefined') {
  document.body.classList.add(`tool-${toolState.current}`);
  wireControls();
  appEvents.on('activate', (tab) => {
    if (tab) wireTab(tab);
    syncToolUi();
  });
  appEvents.on('docloaded', wireTab);
  appEvents.on('annotations', syncToolUi);
}

provide('toolState', () => toolState);
provide('currentTool', () => toolState.current);
provide('switchTool', switchTool);
provide('syncToolUi', syncToolUi);
provide('pushEditorParams', pushEditorParams);
provide('editingAction', editingAction);
provide('removeAllAnnotations', removeAllAnnotations);
provide('showStampMenu', showStampMenu);
provide('renderStampImage', renderStampImage);
provide('insertImageStamp', insertImageStamp);
provide('drawSignature', drawSignature);
provide('applyFormHighlight', applyFormHighlight);
provide('countEmptyRequiredFields', countEmptyRequiredFields);
provide('completeAnnotationAppearances', completeAnnotationAppearances);
