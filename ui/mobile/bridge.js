// The UI document's side of the mobile host: the system back button, documents handed over
// by other apps, sharing, keeping the screen on and the system bar colours. Only under the
// mobile host; the host's bridge object and each of its operations are optional.
import { appEvents, isAndroid, underShell } from '../core/platform.js';
import { provide, callHook } from '../core/hooks.js';
import { settings, translate } from '../core/settings.js';
import { logger } from '../core/logger.js';
import { showToast, isModalOpen, closeMenu } from '../core/dialogs.js';

/** The host's bridge object, or null. */
const bridge = () => (typeof window !== 'undefined' && window.OzmAndroid) || null;
const mobileHost = () => isAndroid && underShell;

export const EXIT_WINDOW_MS = 2000;
const BASE64_SLICE = 32768;
const DRAWING_TOOLS = new Set(['ink', 'highlight', 'freetext']);

/** Bar colour and light flag per applied theme. */
export function systemBarColours(theme) {
  if (theme === 'dark') return { colour: '#24272c', light: false };
  if (theme === 'sepia') return { colour: '#f8f1e3', light: true };
  return { colour: '#ffffff', light: true };
}

export function applySystemBars() {
  const { colour, light } = systemBarColours(document.body.dataset.theme);
  try {
    bridge()?.setBars?.(colour, light);
  } catch (err) {
    logger.warn('setBars', err);
  }
}

/** Base64 of the bytes, converting at most 32,768 bytes to character codes at a time. */
export function bytesToBase64(bytes) {
  const parts = [];
  for (let i = 0; i < bytes.length; i += BASE64_SLICE) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + BASE64_SLICE)));
  }
  return btoa(parts.join(''));
}

/** Opens what the host queued in `__ozmPendingUris` and empties the list. */
export function drainPendingUris() {
  const taken = window.__ozmPendingUris;
  window.__ozmPendingUris = [];
  const list = Array.isArray(taken) ? taken.filter((u) => typeof u === 'string' && u) : [];
  if (list.length) callHook('openPaths', list);
}

const menuOpen = () => !!document.querySelector('body > .menu');
const findBarOpen = () => {
  const bar = document.getElementById('findbar');
  return !!bar && !bar.hidden;
};

/** Time of the last press that reached the final step. */
let lastExitPress = -Infinity;

/**
 * The system back button. Answers true when handled here, false when the host should leave.
 * Synchronous: the host reads the answer at once; closing a document goes on by itself.
 */
export function handleBack(now = Date.now()) {
  if (isModalOpen()) {
    /** @type {HTMLElement|null} */ (document.querySelector('#modalButtons button'))?.click();
    return true;
  }
  // A menu that was open is a step of its own: closing it must not also close the document.
  const hadMenu = menuOpen();
  closeMenu();
  if (DRAWING_TOOLS.has(callHook('currentTool'))) {
    callHook('switchTool', 'select');
    return true;
  }
  if (hadMenu) return true;
  if (findBarOpen()) {
    callHook('closeFindBar');
    return true;
  }
  if (callHook('isSidebarOpen')) {
    callHook('toggleSidebar', false);
    return true;
  }
  const tab = callHook('activeTab');
  if (tab) {
    Promise.resolve(callHook('closeDocument', tab)).catch((err) => logger.error('close failed', err));
    return true;
  }
  if (now - lastExitPress < EXIT_WINDOW_MS) return false;
  lastExitPress = now;
  showToast(translate('exitConfirm'), 1800);
  return true;
}

/** Shares the active document through the host's share sheet. */
export async function shareActiveDocument() {
  const tab = callHook('activeTab');
  if (!tab?.doc || !mobileHost()) return;
  try {
    const host = bridge();
    // Without the operation there is nothing to save for.
    if (typeof host?.share !== 'function') {
      showToast(translate('unsupportedAction'), 2500);
      return;
    }
    if (tab.dirty && (await callHook('saveTab', tab, false)) !== true) return;
    const bytes = (await callHook('buildSaveBytes', tab)) ?? (await tab.doc.saveDocument());
    const taken = host.share(tab.name, bytesToBase64(bytes));
    if (!taken) showToast(translate('unsupportedAction'), 2500);
  } catch (err) {
    logger.error('share failed', err);
    showToast(translate('shareError', { e: err?.message ?? String(err) }), 5000);
  }
}

/** A document the host cannot write to is saved with Save as. */
function checkWritable(tab) {
  if (!mobileHost() || !tab?.path) return;
  try {
    if (bridge()?.canWrite?.(tab.path) === false) tab.readOnly = true;
  } catch { /* unknown: leave the flag */ }
}

function refitActive() {
  callHook('activeTab')?.refit?.();
}

let started = false;

export function startMobileBridge() {
  if (!isAndroid || started) return;
  started = true;
  document.body.classList.add('android');
  document.getElementById('welcomeSub')?.remove();
  window.__ozmDrain = drainPendingUris;
  window.__ozmBack = () => handleBack();
  drainPendingUris();
  applySystemBars();
  try {
    bridge()?.setKeepScreenOn?.(!!settings.keepScreenOn);
  } catch { /* not available */ }
  window.addEventListener('resize', () => requestAnimationFrame(refitActive));
  const onTurn = () => setTimeout(refitActive, 150);
  if (screen.orientation?.addEventListener) screen.orientation.addEventListener('change', onTurn);
  else window.addEventListener('orientationchange', onTurn);
}

if (isAndroid) {
  appEvents.on('theme', applySystemBars);
  appEvents.on('docloaded', checkWritable);
}

provide('startMobileBridge', startMobileBridge);
provide('shareActiveDocument', shareActiveDocument);
provide('applySystemBars', applySystemBars);
