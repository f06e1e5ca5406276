// Open documents as tabs: opening, activation, the tab strip and window title, closing,
// saving, replacing and reloading, and the per-file lists that follow them.
//
// Operations of later modules are reached through hooks (a missing one does nothing):
//   createFindController({linkService, eventBus}) -> find controller (else the engine's own)
//   restoreOcrPages(doc, fileId) -> restored page numbers
//   classifyTextLayer(doc) -> {issue, emptyPages}
//   scanSignatures(bytes) -> list of signature records
//   setMetadata(bytes, metaPatch) -> bytes (the toolkit; loaded on first use otherwise)
//   refitActive / wireViewerInput are this module's neighbours (viewer.js).
import { appEvents, el, underShell, isAndroid } from '../core/platform.js';
import { callHook, hasHook, provide } from '../core/hooks.js';
import { invoke } from '../core/host.js';
import { settings, translate } from '../core/settings.js';
import { logger, reportOpenTiming } from '../core/logger.js';
import {
  showToast, hideToast, askPassword, askUnsaved, fileName, downloadBlob,
} from '../core/dialogs.js';
import { createTab, engineBytes, setDirty } from './tab_record.js';
import { renderTabs, updateTitle } from './tab_strip.js';
import {
  readPdf, writePdf, writeExport, fileMtime, fileExists, revealPath, saveExport, isContentUri,
  withExtension, exportBaseName,
} from './file_access.js';
import {
  recentList, addRecent, dropRecent, clearRecentList, getPosition, rememberPosition,
  bookmarksOf, toggleBookmark, searchHistory, addSearchHistory, pushClosed, popClosed, flushPositions,
} from './file_lists.js';
import { computeFileId } from './file_id.js';
import { LruCache } from './lru_cache.js';

export { renderTabs, updateTitle };
export {
  readPdf, writePdf, writeExport, fileMtime, fileExists, revealPath, saveExport, exportBaseName,
  recentList, addRecent, dropRecent, clearRecentList, getPosition, rememberPosition,
  bookmarksOf, toggleBookmark, searchHistory, addSearchHistory, computeFileId, LruCache,
};

/** @typedef {import('./tab_record.js').Tab} Tab */

export const MAX_BYTES = 1024 * 1024 * 1024;
const SIGNATURE_SCAN_LIMIT = 200 * 1024 * 1024;
const IDLE_MS = 120000;

const $ = (id) => document.getElementById(id);

/** @type {Tab[]} open tabs in strip order */
export const tabs = [];
/** @type {Tab|null} */
let active = null;

/** @returns {Tab|null} */
export function activeTab() {
  return active;
}

const samePath = (a, b) => !!a && !!b && String(a).toLowerCase() === String(b).toLowerCase();
const errorText = (e) => (e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e));

/** The password question of every load: first the prompt, then "wrong" after a refusal. */
const askTabPassword = (wrong) => askPassword(translate(wrong ? 'passwordWrong' : 'passwordPrompt'));

// ---- opening ----

/**
 * Opens each path in turn, or activates it when already open.
 * @param {string[]} paths
 */
export async function openPaths(paths) {
  for (const path of paths || []) {
    const open = tabs.find((t) => samePath(t.path, path));
    if (open) {
      activateTab(open);
      continue;
    }
    const start = performance.now();
    try {
      if (!(await fileExists(path))) {
        dropRecent(path);
        showToast(translate('recentMissing', { f: fileName(path) }), 5000);
        appEvents.emit('tabschange');
        continue;
      }
      const bytes = await readPdf(path);
      await openBytes(path, fileName(path), bytes, start);
    } catch (e) {
      logger.error('open failed', path, e);
      showToast(translate('openError', { e: errorText(e) }), 6000);
    }
  }
}

let loadingToastOf = null;

function showLoading(tab, loaded, total) {
  if (tab !== active || !total || loaded >= total) return;
  loadingToastOf = tab;
  showToast(translate('loading', { p: Math.round((loaded / total) * 100) }), 0);
}

/**
 * Opens a document from bytes; the bytes' buffer is handed over to the engine.
 * @param {string|null|undefined} path
 * @param {string} name
 * @param {Uint8Array} bytes
 * @param {number} [start] performance.now() when the open began
 * @returns {Promise<Tab>}
 */
export async function openBytes(path, name, bytes, start = performance.now()) {
  if (bytes.length > MAX_BYTES) {
    throw new Error(translate('fileTooLarge', { mb: Math.round(bytes.length / 1048576), max: 1024 }));
  }
  const host = $('viewerHost') ?? document.body;
  const tab = createTab({ path: path || undefined, name, openedAt: start, host });
  tab.onDirtyChange = () => renderTabs();
  tab.onProgress = (loaded, total) => showLoading(tab, loaded, total);
  subscribeEngineEvents(tab);
  tabs.push(tab);
  activateTab(tab);
  try {
    await tab.load(bytes, askTabPassword);
  } catch (e) {
    // Closed by the user while it loaded: nothing failed, nothing to report.
    if (tab.disposed && !tabs.includes(tab)) return tab;
    const i = tabs.indexOf(tab);
    if (i >= 0) tabs.splice(i, 1);
    tab.dispose();
    if (active === tab) activateTab(tabs[tabs.length - 1] ?? null);
    else renderTabs();
    throw e;
  } finally {
    if (loadingToastOf === tab) {
      loadingToastOf = null;
      hideToast();
    }
  }
  if (tab.path) {
    addRecent(tab.path, name);
    tab.mtime = await fileMtime(tab.path);
  }
  finishOpen(tab);
  return tab;
}

/** The open dialog, or the browser's file picker in browser mode. */
export async function pickAndOpen() {
  if (!underShell) {
    const files = await pickBrowserFiles();
    for (const file of files) {
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        await openBytes(null, file.name, bytes, performance.now());
      } catch (e) {
        showToast(translate('openError', { e: errorText(e) }), 5000);
      }
    }
    return;
  }
  let chosen;
  try {
    chosen = await invoke('dialog_open', { multiple: true, filters: [{ name: 'PDF', extensions: ['pdf'] }] });
  } catch (e) {
    logger.error('open dialog failed', e);
    showToast(translate('openError', { e: errorText(e) }), 6000);
    return;
  }
  if (!chosen) return;
  await openPaths(Array.isArray(chosen) ? chosen : [chosen]);
}

/** @returns {Promise<File[]>} */
function pickBrowserFiles() {
  return new Promise((resolve) => {
    const input = /** @type {HTMLInputElement} */ (el('input', {
      type: 'file', accept: 'application/pdf', multiple: true, style: 'display:none',
    }));
    input.addEventListener('change', () => {
      resolve([...(input.files ?? [])]);
      input.remove();
    });
    input.addEventListener('cancel', () => {
      resolve([]);
      input.remove();
    });
    document.body.append(input);
    input.click();
  });
}

/** After every open, reload and replacement. @param {Tab} tab */
export function finishOpen(tab) {
  try {
    reportOpenTiming(tab);
  } catch (e) {
    logger.warn('open timing failed', e);
  }
  if (tab.ocrPages.size) showToast(translate('ocrRestored', { n: tab.ocrPages.size }), 3000);
  // The background work (text-layer test, signatures, find's page texts) shares the engine's
  // worker with drawing: it starts 300 ms after the first page is on screen, not before.
  firstPageDrawn(tab).then(() => setTimeout(() => afterOpen(tab), 300));
}

/** Resolves once the tab's current document has drawn a page (at once when it has). */
function firstPageDrawn(tab) {
  if (tab.firstPageMs) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      tab.eventBus.off('pagerendered', done);
      clearTimeout(timer);
      resolve();
    };
    // A document that never draws (hidden, or failing pages) still gets its background work.
    const timer = setTimeout(done, 10000);
    tab.eventBus.on('pagerendered', done);
  });
}

async function afterOpen(tab) {
  const doc = tab.doc;
  if (!doc) return;
  try {
    const result = await callHook('classifyTextLayer', doc);
    if (result && tab.doc === doc) {
      tab.textIssue = result.issue ?? null;
      tab.emptyPages = result.emptyPages ?? [];
    }
  } catch { /* the quality test is advisory */ }
  if (tab.size < SIGNATURE_SCAN_LIMIT && hasHook('scanSignatures')) {
    try {
      const found = await callHook('scanSignatures', await doc.getData());
      if (tab.doc === doc) tab.signatures = Array.isArray(found) ? found.length : Number(found) || 0;
    } catch { /* a damaged signature dictionary is not an open failure */ }
  }
  if (tab.doc !== doc) return;
  appEvents.emit('docloaded', tab);
  try {
    const fc = tab.findController;
    if (typeof fc.prepare === 'function') {
      fc.focusPage = tab.viewer.currentPageNumber || 1;
      Promise.resolve(fc.prepare(doc)).catch(() => {});
    }
  } catch { /* find builds its texts on demand */ }
}

// ---- engine events ----

/** Remembers where a tab with a path stands. @param {Tab} tab */
function rememberTab(tab) {
  if (!tab.path || !tab.doc) return;
  const v = tab.viewer;
  const pos = { page: v.currentPageNumber, scale: String(v.currentScaleValue) };
  if (v.pagesRotation) pos.rotation = v.pagesRotation;
  rememberPosition(tab.path, pos);
}

/** @param {Tab} tab */
function subscribeEngineEvents(tab) {
  const bus = tab.eventBus;
  const v = tab.viewer;
  bus.on('pagesinit', () => {
    const place = tab.pendingPlace ?? getPosition(tab.path);
    tab.pendingPlace = null;
    try {
      v.currentScaleValue = place?.scale || settings.defaultZoom || 'auto';
    } catch {
      v.currentScaleValue = 'auto';
    }
    tab.applyLayout(settings.scrollMode, settings.spreadMode);
    if (place?.rotation) {
      try {
        v.pagesRotation = place.rotation;
      } catch { /* an odd stored rotation is ignored */ }
    }
    if (place?.page > 1 && place.page <= v.pagesCount) v.currentPageNumber = place.page;
    if (tab === active) {
      appEvents.emit('pagechange', tab);
      appEvents.emit('scalechange', tab);
    }
  });
  bus.on('pagechanging', () => {
    if (tab === active) appEvents.emit('pagechange', tab);
    rememberTab(tab);
  });
  bus.on('scalechanging', () => {
    if (tab === active) appEvents.emit('scalechange', tab);
    rememberTab(tab);
  });
  bus.on('rotationchanging', () => {
    tab.thumbs.clear();
    if (tab === active) appEvents.emit('rotationchange', tab);
    rememberTab(tab);
  });
  const editorsChanged = () => {
    if (tab === active) appEvents.emit('annotations', tab);
  };
  bus.on('annotationeditormodechanged', editorsChanged);
  bus.on('annotationeditorstateschanged', editorsChanged);
  bus.on('namedaction', () => tab.pushNav());
}

// ---- activation and the strip ----

/** @param {Tab|null} tab */
export function activateTab(tab) {
  active = tab && tabs.includes(tab) ? tab : null;
  for (const t of tabs) t.show(t === active);
  renderTabs();
  if (active) {
    active.refit();
    appEvents.emit('activate', active);
    active.container.focus({ preventScroll: true });
  } else {
    appEvents.emit('activate', null);
  }
}

// ---- closing ----

/** @param {Tab} tab @returns {Promise<boolean>} false when cancelled or the save failed */
export async function closeDocument(tab) {
  if (tab.dirty) {
    const answer = await askUnsaved(tab.name);
    if (answer === 'cancel') return false;
    if (answer === 'save' && !(await saveTab(tab))) return false;
  }
  const i = tabs.indexOf(tab);
  if (i < 0) return true;
  tab.ocrCancel = true;
  if (tab.path) pushClosed({ path: tab.path, page: tab.doc ? tab.viewer.currentPageNumber : 1 });
  tabs.splice(i, 1);
  tab.dispose();
  if (tab === active) activateTab(tabs[i] ?? tabs[tabs.length - 1] ?? null);
  else renderTabs();
  return true;
}

/** Closes in order; stops at the first tab whose closing answered false. */
export async function closeDocuments(list) {
  for (const tab of list) {
    if (!(await closeDocument(tab))) return false;
  }
  return true;
}

export async function reopenLastClosed() {
  const entry = popClosed();
  if (!entry) return;
  await openPaths([entry.path]);
  const tab = tabs.find((t) => samePath(t.path, entry.path));
  if (tab && entry.page > 1) {
    tab.eventBus.on('pagesinit', () => {
      if (entry.page <= tab.viewer.pagesCount) tab.viewer.currentPageNumber = entry.page;
    }, { once: true });
  }
}

/** The window's close request: asks about every dirty tab. @returns {Promise<boolean>} close or not */
let closing = null;
export function confirmWindowClose() {
  // A second request while the first is still asking answers the same way.
  closing ||= (async () => {
    try {
      for (const tab of tabs.slice()) {
        if (!tab.dirty) continue;
        const answer = await askUnsaved(tab.name);
        if (answer === 'cancel') return false;
        if (answer === 'save') {
          activateTab(tab);
          if (!(await saveTab(tab))) return false;
        }
      }
      return true;
    } finally {
      closing = null;
    }
  })();
  return closing;
}

// ---- saving ----

/** The bytes a save writes: the engine's, with metadata edits when there are any. @param {Tab} tab */
export async function buildSaveBytes(tab) {
  let bytes = await engineBytes(tab, false);
  if (tab.metaPatch) {
    let setMetadata = hasHook('setMetadata') ? (b, p) => callHook('setMetadata', b, p) : null;
    if (!setMetadata) ({ setMetadata } = await import('../pdftools/toolkit.js'));
    bytes = await setMetadata(bytes, tab.metaPatch);
  }
  return bytes;
}

/**
 * Saves in place, or as a new file. @param {Tab} tab @param {boolean} [asNew]
 * @returns {Promise<boolean>} true when written
 */
export async function saveTab(tab, asNew = false) {
  if (!tab?.doc) return false;
  if (!underShell) {
    try {
      const bytes = await tab.save();
      downloadBlob(tab.name, bytes, 'application/pdf');
      return true;
    } catch (e) {
      return saveFailed(tab, e);
    }
  }
  const inPlace = !!tab.path && !asNew && !tab.readOnly;
  let target = tab.path;
  if (!inPlace) {
    const defaultPath = isAndroid ? tab.name : (tab.path || tab.name);
    let chosen;
    try {
      chosen = await invoke('dialog_save', { defaultPath, filters: [{ name: 'PDF', extensions: ['pdf'] }] });
    } catch (e) {
      return saveFailed(tab, e);
    }
    if (!chosen) return false;
    target = withExtension(String(chosen), 'pdf');
  }
  // While our own write lands, the outside-change watcher must not take it for someone else's:
  // it skips a tab whose modification time is unknown.
  const knownMtime = tab.mtime;
  tab.mtime = 0;
  try {
    const bytes = await buildSaveBytes(tab);
    try {
      await writePdf(target, bytes);
    } catch (e) {
      tab.mtime = knownMtime;
      if (isAndroid && inPlace) {
        logger.warn('in-place save failed, falling back to save-as', e);
        tab.readOnly = true;
        showToast(translate('saveReadOnly'), 3000);
        return saveTab(tab, true);
      }
      throw e;
    }
  } catch (e) {
    tab.mtime = knownMtime;
    return saveFailed(tab, e);
  }
  tab.path = target;
  tab.name = fileName(target);
  tab.readOnly = false;
  tab.metaPatch = undefined;
  tab.doc?.annotationStorage.resetModified();
  setDirty(tab, false);
  addRecent(target, tab.name);
  tab.mtime = await fileMtime(target);
  renderTabs();
  showToast(translate('saved'));
  return true;
}

function saveFailed(tab, e) {
  setDirty(tab, true);
  logger.error('save failed', e);
  showToast(translate('saveError', { e: errorText(e) }), 6000);
  return false;
}

// ---- replacing and reloading ----

/**
 * Loads rewritten bytes into the tab; the file changes only when the user saves.
 * @param {Tab} tab @param {Uint8Array} bytes @param {boolean} [keepPage]
 */
export async function replaceTabBytes(tab, bytes, keepPage = true) {
  await tab.replaceDocument(bytes, askTabPassword, keepPage);
  setDirty(tab, true);
  if (tab === active) appEvents.emit('activate', tab);
  finishOpen(tab);
}

/** Reads the file again. @param {Tab} tab */
export async function reloadTab(tab) {
  if (!tab?.path) return;
  const knownMtime = tab.mtime;
  tab.mtime = 0; // the watcher stays quiet while the file is read again
  try {
    const bytes = await readPdf(tab.path);
    await tab.replaceDocument(bytes, askTabPassword, true);
    tab.mtime = await fileMtime(tab.path);
    setDirty(tab, false);
    if (tab === active) appEvents.emit('activate', tab);
    finishOpen(tab);
    showToast(translate('reloaded'));
  } catch (e) {
    if (!tab.mtime) tab.mtime = knownMtime;
    logger.error('reload failed', tab.path, e);
    showToast(translate('openError', { e: errorText(e) }), 5000);
  }
}

// ---- idle cleanup ----

/** Hidden tabs release their rendering caches after two minutes. */
export function cleanupIdleTabs() {
  for (const tab of tabs) if (tab !== active) tab.cleanupIfIdle(IDLE_MS);
}

/** Closes every tab without asking (the debug hook's closeAll). */
export async function discardAll() {
  for (const tab of tabs.slice()) {
    tab.doc?.annotationStorage.resetModified();
    setDirty(tab, false);
    await closeDocument(tab);
  }
}

export { isContentUri };

// A position changed in the last 800 ms must survive the window closing.
window.addEventListener('pagehide', () => flushPositions());

provide('tabs', () => tabs);
provide('activeTab', activeTab);
provide('openPaths', openPaths);
provide('openBytes', openBytes);
provide('pickAndOpen', pickAndOpen);
provide('activateTab', activateTab);
provide('renderTabs', renderTabs);
provide('updateTitle', updateTitle);
provide('closeDocument', closeDocument);
provide('closeDocuments', closeDocuments);
provide('reopenLastClosed', reopenLastClosed);
provide('confirmWindowClose', confirmWindowClose);
provide('saveTab', saveTab);
provide('buildSaveBytes', buildSaveBytes);
provide('replaceTabBytes', replaceTabBytes);
provide('reloadTab', reloadTab);
provide('saveExport', saveExport);
provide('cleanupIdleTabs', cleanupIdleTabs);
provide('releaseHiddenTabs', cleanupIdleTabs);
provide('discardAll', discardAll);
provide('addSearchHistory', addSearchHistory);
provide('searchHistory', searchHistory);
provide('toggleBookmark', toggleBookmark);
provide('bookmarksOf', bookmarksOf);
