// Touch and pen input: the floating edit bar, the two-finger hint, pinch and double-tap zoom,
// pen detection with pen-only drawing (a finger scrolls: palm rejection), stroke ends that
// always reach the editor layer, and drag-to-highlight on the text layer. Installed only on
// touch devices.
import { appEvents, isTouch } from '../core/platform.js';
import { provide, callHook } from '../core/hooks.js';
import { settings, updateSettings, translate, store } from '../core/settings.js';
import { showToast, isModalOpen } from '../core/dialogs.js';
import { pdfjsLib } from '../documents/engine.js';
import {
  toolState, isDrawingTool, colorFieldOf, applyParamInput, pushEditorParams, editingAction, switchTool, uiManagerOf,
} from './annotations.js';
import { pinchStep, isDoubleTap, FIT_SCALE_VALUES } from './touch_gestures.js';

const $ = (id) => document.getElementById(id);
const activeTab = () => callHook('activeTab') ?? null;

/**
 * @typedef {object} FingerPan
 * @property {number} id pointer id
 * @property {number} x last client x
 * @property {number} y last client y
 * @property {HTMLElement} container the scrolled container
 */

/**
 * @typedef {object} TouchTabState
 * @property {{factor: number, applied: boolean}} pinch
 * @property {{time: number, x: number, y: number}} lastTap
 * @property {Map<number, Element>} strokes editor layer on which each pointer went down
 * @property {{anchor: {node: Node, offset: number}|null, pointerId: number, moved: boolean}} drag
 * @property {AbortController} abort
 */

export const touchState = {
  penSeen: store.get('penSeen', false) === true,
  hintShown: false,
  /** @type {FingerPan|null} */
  pan: null,
};

/** @type {Map<object, TouchTabState>} */
const tabStates = new Map();

export function penOnlyInForce() {
  return touchState.penSeen && settings.penOnly === true;
}

// ---- edit bar and body classes ----

function refreshBodyClasses() {
  const body = document.body;
  body.classList.toggle('pen', touchState.penSeen);
  body.classList.toggle('pen-only', penOnlyInForce());
  body.classList.toggle('touch-pan', settings.touchPan === true);
}

export function refreshEditBar() {
  const bar = $('touchEditBar');
  if (!bar) return;
  const tab = activeTab();
  const tool = toolState.current;
  const visible = isTouch && !!tab?.doc && isDrawingTool(tool);
  bar.hidden = !visible;
  if (!isTouch) return;
  refreshBodyClasses();
  if (!visible) return;
  const thick = /** @type {HTMLInputElement|null} */ ($('teThick'));
  if (thick) {
    thick.hidden = !(tool === 'ink' || tool === 'highlight');
    if (tool === 'highlight') {
      thick.min = '4';
      thick.max = '40';
      thick.value = String(settings.highlightThickness);
    } else {
      thick.min = '1';
      thick.max = '20';
      thick.value = String(settings.inkThickness);
    }
  }
  const color = /** @type {HTMLInputElement|null} */ ($('teColor'));
  if (color) color.value = String(settings[colorFieldOf(tool)]).toLowerCase();
  $('tePan')?.classList.toggle('active', settings.touchPan === true);
  const penOnly = $('tePenOnly');
  if (penOnly) {
    penOnly.hidden = !touchState.penSeen;
    penOnly.classList.toggle('active', penOnlyInForce());
  }
}

export function showTwoFingerHint() {
  if (!isTouch || touchState.hintShown || store.get('hint.twoFingers', false)) return;
  touchState.hintShown = true;
  store.set('hint.twoFingers', true);
  showToast(translate('hintTwoFingers'), 3500);
}

function wireEditBar() {
  $('teUndo')?.addEventListener('click', () => editingAction('undo'));
  $('teRedo')?.addEventListener('click', () => editingAction('redo'));
  $('teDelete')?.addEventListener('click', () => editingAction('delete'));
  $('teDone')?.addEventListener('click', () => switchTool('select'));
  $('teColor')?.addEventListener('input', (ev) => {
    const param = /** @type {HTMLInputElement|null} */ ($('paramColor'));
    if (!param) return;
    param.value = /** @type {HTMLInputElement} */ (ev.target).value;
    applyParamInput('paramColor');
  });
  $('teThick')?.addEventListener('input', (ev) => {
    const value = Number(/** @type {HTMLInputElement} */ (ev.target).value);
    if (!Number.isFinite(value)) return;
    if (toolState.current === 'highlight') {
      updateSettings({ highlightThickness: Math.min(40, Math.max(4, value)) });
      const tab = activeTab();
      if (tab) pushEditorParams(tab);
      return;
    }
    const param = /** @type {HTMLInputElement|null} */ ($('paramThick'));
    if (!param) return;
    param.value = String(value);
    applyParamInput('paramThick');
  });
  $('tePan')?.addEventListener('click', () => {
    updateSettings({ touchPan: !settings.touchPan });
    refreshEditBar();
    showToast(translate(settings.touchPan ? 'touchPanOn' : 'touchPanOff'), 1500);
  });
  $('tePenOnly')?.addEventListener('click', () => {
    updateSettings({ penOnly: !settings.penOnly });
    refreshEditBar();
    showToast(translate(penOnlyInForce() ? 'penOnlyOn' : 'penOnlyOff'), 1500);
  });
  // A long press while drawing must not open the browser's menu over the page.
  document.addEventListener('contextmenu', (ev) => {
    const target = /** @type {Element|null} */ (ev.target instanceof Element ? ev.target : null);
    if (isDrawingTool() && target?.closest('.viewerContainer')) ev.preventDefault();
  });
}

// ---- per-tab setup ----

/** @param {any} tab */
export function setupTouch(tab) {
  if (!isTouch || !tab?.container || tabStates.has(tab)) return;
  /** @type {TouchTabState} */
  const state = {
    pinch: { factor: 1, applied: false },
    lastTap: { time: 0, x: 0, y: 0 },
    strokes: new Map(),
    drag: { anchor: null, pointerId: -1, moved: false },
    abort: new AbortController(),
  };
  tabStates.set(tab, state);
  installPinch(tab, state);
  installPenHandling(tab, state);
  installStrokeEnds(tab, state);
  installDoubleTap(tab, state);
  installDragToHighlight(tab, state);
  refreshBodyClasses();
}

/** Forgets the state of tabs that were closed. */
function pruneClosedTabs() {
  const open = new Set(callHook('tabs') ?? []);
  for (const [tab, state] of tabStates) {
    if (!open.has(tab)) {
      state.abort.abort();
      tabStates.delete(tab);
    }
  }
}

function installPinch(tab, state) {
  const TouchManager = pdfjsLib.TouchManager;
  if (typeof TouchManager !== 'function') return;
  const container = tab.container;
  new TouchManager({
    container,
    isPinchingDisabled: () => false,
    isPinchingStopped: () => isModalOpen(),
    onPinchStart: () => {
      state.pinch.factor = 1;
      state.pinch.applied = false;
    },
    onPinching: (origin, previous, distance) => {
      if (!tab.doc) return;
      const viewer = tab.viewer;
      const current = viewer.currentScale;
      const step = pinchStep(current, state.pinch.factor, previous, distance);
      state.pinch.factor = step.accumulated;
      if (step.scale === null) return;
      state.pinch.applied = true;
      viewer.updateScale({ scaleFactor: step.scale / current, origin, drawingDelay: 400 });
    },
    onPinchEnd: () => {
      if (state.pinch.applied && tab.doc) tab.viewer.update();
      state.pinch.applied = false;
    },
    onPanning: (dx, dy) => {
      container.scrollLeft -= dx;
      container.scrollTop -= dy;
    },
    signal: state.abort.signal,
  });
}

function installDoubleTap(tab, state) {
  tab.container.addEventListener('pointerup', (ev) => {
    if (ev.pointerType !== 'touch' || !ev.isPrimary) return;
    if (isDrawingTool() || !tab.doc) return;
    const tap = { time: performance.now(), x: ev.clientX, y: ev.clientY };
    if (!isDoubleTap(state.lastTap, tap)) {
      state.lastTap = tap;
      return;
    }
    state.lastTap = { time: 0, x: 0, y: 0 };
    const viewer = tab.viewer;
    if (FIT_SCALE_VALUES.has(String(viewer.currentScaleValue))) {
      viewer.updateScale({ scaleFactor: 2, origin: [tap.x, tap.y], drawingDelay: 200 });
    } else {
      viewer.currentScaleValue = 'page-width';
    }
  }, { signal: state.abort.signal });
}

const DRAW_SURFACES = '.annotationEditorLayer, .textLayer, .page';

function installPenHandling(tab, state) {
  const container = tab.container;
  container.addEventListener('pointerdown', (ev) => {
    if (ev.pointerType === 'pen' && !touchState.penSeen) {
      touchState.penSeen = true;
      store.set('penSeen', true);
      refreshBodyClasses();
      showToast(translate('penDetected'), 4000);
      appEvents.emit('pen');
    }
    if (ev.pointerType !== 'touch') return;
    if (!ev.isPrimary) {
      // A second finger turns the gesture into a pinch.
      if (touchState.pan) touchState.pan = null;
      return;
    }
    if (!penOnlyInForce() || !isDrawingTool() || touchState.pan) return;
    const target = ev.target instanceof Element ? ev.target : null;
    if (!target?.closest(DRAW_SURFACES)) return;
    ev.stopPropagation();
    ev.preventDefault();
    touchState.pan = { id: ev.pointerId, x: ev.clientX, y: ev.clientY, container };
  }, { capture: true, signal: state.abort.signal });
}

function installStrokeEnds(tab, state) {
  tab.container.addEventListener('pointerdown', (ev) => {
    const target = ev.target instanceof Element ? ev.target : null;
    if (target?.classList.contains('annotationEditorLayer')) state.strokes.set(ev.pointerId, target);
  }, { capture: true, signal: state.abort.signal });
}

/** The caret position under a point, as a node and an offset. */
function caretAt(x, y) {
  if (typeof document.caretPositionFromPoint === 'function') {
    const pos = document.caretPositionFromPoint(x, y);
    return pos ? { node: pos.offsetNode, offset: pos.offset } : null;
  }
  if (typeof document.caretRangeFromPoint === 'function') {
    const range = document.caretRangeFromPoint(x, y);
    return range ? { node: range.startContainer, offset: range.startOffset } : null;
  }
  return null;
}

const textLayerOf = (node) => (node instanceof Element ? node : node?.parentElement)?.closest('.textLayer') ?? null;

function installDragToHighlight(tab, state) {
  const container = tab.container;
  const opts = { capture: true, signal: state.abort.signal };
  const drag = state.drag;
  const isOurs = (ev) => ev.pointerId === drag.pointerId && drag.anchor !== null;

  container.addEventListener('pointerdown', (ev) => {
    if (toolState.current !== 'highlight' || !ev.isPrimary) return;
    if (ev.pointerType !== 'touch' && ev.pointerType !== 'pen') return;
    if (touchState.pan?.id === ev.pointerId) return; // a finger scrolling in pen-only mode
    const target = ev.target instanceof Element ? ev.target : null;
    const layer = target?.closest('.textLayer');
    if (!layer || target === layer || target.classList.contains('endOfContent')) return;
    const caret = caretAt(ev.clientX, ev.clientY);
    if (!caret || !layer.contains(caret.node)) return;
    drag.anchor = caret;
    drag.pointerId = ev.pointerId;
    drag.moved = false;
    ev.stopPropagation();
    document.getSelection()?.removeAllRanges();
  }, opts);

  container.addEventListener('pointermove', (ev) => {
    if (!isOurs(ev)) return;
    const caret = caretAt(ev.clientX, ev.clientY);
    if (!caret || !textLayerOf(caret.node)) return;
    const selection = document.getSelection();
    if (!selection) return;
    const anchor = drag.anchor;
    const range = document.createRange();
    range.setStart(anchor.node, anchor.offset);
    const anchorFirst = range.comparePoint(caret.node, caret.offset) >= 0;
    if (anchorFirst) selection.setBaseAndExtent(anchor.node, anchor.offset, caret.node, caret.offset);
    else selection.setBaseAndExtent(caret.node, caret.offset, anchor.node, anchor.offset);
    drag.moved = true;
    ev.preventDefault();
  }, opts);

  const finish = (ev) => {
    if (!isOurs(ev)) return;
    const moved = drag.moved;
    drag.anchor = null;
    drag.pointerId = -1;
    drag.moved = false;
    const selection = document.getSelection();
    if (!moved || !selection || selection.isCollapsed) return;
    ev.stopPropagation();
    try {
      uiManagerOf(tab)?.highlightSelection('main_toolbar');
    } catch { /* the engine refused this selection: nothing to highlight */ }
    selection.removeAllRanges();
  };
  container.addEventListener('pointerup', finish, opts);
  container.addEventListener('pointercancel', finish, opts);
}

// ---- listeners for the whole window ----

function wireWindow() {
  const onPanPointer = (ev) => {
    const pan = touchState.pan;
    if (!pan || ev.pointerId !== pan.id) return;
    ev.stopPropagation();
    if (ev.type === 'pointermove') {
      pan.container.scrollLeft -= ev.clientX - pan.x;
      pan.container.scrollTop -= ev.clientY - pan.y;
      pan.x = ev.clientX;
      pan.y = ev.clientY;
    } else {
      touchState.pan = null;
    }
  };
  for (const type of ['pointermove', 'pointerup', 'pointercancel']) {
    window.addEventListener(type, onPanPointer, { capture: true });
  }
  // The editor layer always sees the end of a pointer that went down on it, even when the
  // finger was lifted over something else.
  const onStrokeEnd = (ev) => {
    for (const state of tabStates.values()) {
      const layer = state.strokes.get(ev.pointerId);
      if (!layer) continue;
      state.strokes.delete(ev.pointerId);
      if (ev.target === layer || !layer.isConnected) continue;
      layer.dispatchEvent(new PointerEvent(ev.type, {
        bubbles: false,
        pointerId: ev.pointerId,
        pointerType: ev.pointerType,
        isPrimary: ev.isPrimary,
        clientX: ev.clientX,
        clientY: ev.clientY,
        button: 0,
      }));
    }
  };
  window.addEventListener('pointerup', onStrokeEnd, { capture: true });
  window.addEventListener('pointercancel', onStrokeEnd, { capture: true });
}

if (isTouch && typeof document !== 'undefined') {
  wireEditBar();
  wireWindow();
  appEvents.on('pen', refreshEditBar);
  appEvents.on('tabschange', pruneClosedTabs);
}

provide('setupTouch', setupTouch);
provide('refreshEditBar', refreshEditBar);
provide('showTwoFingerHint', showTwoFingerHint);
