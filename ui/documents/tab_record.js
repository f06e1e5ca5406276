// The Tab record: one open document with its engine objects, file identity and state,
// and the operations that belong to it (load, replace, save, show, clean up, dispose,
// and the layout and history operations of the viewer).
import { el } from '../core/platform.js';
import { callHook } from '../core/hooks.js';
import {
  loadDocument, viewerL10n, EventBus, PDFLinkService, PDFViewer, PDFFindController, LinkTarget,
  AnnotationEditorType, PasswordResponses, ScrollMode, SpreadMode,
} from './engine.js';
import { LruCache } from './lru_cache.js';
import { computeFileId } from './file_id.js';
import { pushNav, goToEntry, navBack, navForward } from './nav_history.js';

/**
 * @typedef {object} NavEntry
 * @property {number} page
 * @property {number} [top]
 */

/**
 * @typedef {object} Tab
 * @property {string|undefined} path
 * @property {string} name
 * @property {number} id
 * @property {HTMLDivElement} container
 * @property {any} eventBus
 * @property {any} linkService
 * @property {any} findController
 * @property {any} viewer
 * @property {any} doc
 * @property {any} task
 * @property {boolean} dirty
 * @property {number} size
 * @property {number} mtime
 * @property {LruCache} thumbs
 * @property {(dirty:boolean)=>void} onDirtyChange
 * @property {(loaded:number, total:number)=>void} onProgress
 * @property {string} fileId
 * @property {any} textIssue
 * @property {number[]} emptyPages
 * @property {boolean} bannerDismissed
 * @property {boolean} ocrRunning
 * @property {boolean} ocrCancel
 * @property {Set<number>} ocrPages
 * @property {number} openedAt
 * @property {number} firstPageMs
 * @property {boolean} readOnly
 * @property {object|undefined} metaPatch
 * @property {number} signatures
 * @property {NavEntry[]} navBack
 * @property {NavEntry[]} navForward
 * @property {boolean} navSuspended
 * @property {number} lastHiddenAt
 * @property {boolean} cleaned
 * @property {boolean} inputWired  viewer input handling attached (once)
 * @property {boolean} findWired   find events attached (once)
 * @property {boolean} disposed
 * @property {{page?:number, scale?:string, rotation?:number}|null} pendingPlace  applied at the next layout instead of the remembered position
 */

export const HIGHLIGHT_COLORS = 'yellow=#FFFF98,green=#53FFBC,blue=#80EBFF,pink=#FFCBE6,red=#FF4F5F';

const SCROLL_MODES = { vertical: ScrollMode.VERTICAL, horizontal: ScrollMode.HORIZONTAL, wrapped: ScrollMode.WRAPPED };
const SPREAD_MODES = { none: SpreadMode.NONE, odd: SpreadMode.ODD, even: SpreadMode.EVEN };

let nextId = 1;

/**
 * Builds a Tab with its engine objects inside the host element. Nothing is loaded yet.
 * @param {{path?: string, name: string, openedAt?: number, host: HTMLElement}} init
 * @returns {Tab}
 */
export function createTab({ path, name, openedAt = performance.now(), host }) {
  const viewerEl = el('div', { class: 'pdfViewer' });
  const container = /** @type {HTMLDivElement} */ (el('div', { class: 'viewerContainer', tabindex: '0' }, viewerEl));
  host.append(container);

  const eventBus = new EventBus();
  const linkService = new PDFLinkService({ eventBus, externalLinkTarget: LinkTarget.BLANK });
  // The find module provides its Arabic-aware controller; until then, the engine's own.
  const findController = callHook('createFindController', { linkService, eventBus })
    ?? new PDFFindController({ linkService, eventBus });
  const viewer = new PDFViewer({
    container,
    viewer: viewerEl,
    eventBus,
    linkService,
    findController,
    l10n: viewerL10n(),
    annotationEditorMode: AnnotationEditorType.NONE,
    annotationEditorHighlightColors: HIGHLIGHT_COLORS,
    enableAutoLinking: true,
    removePageBorders: false,
    supportsPinchToZoom: true,
  });
  linkService.setViewer(viewer);

  /** @type {Tab} */
  const tab = {
    path: path || undefined,
    name,
    id: nextId++,
    container,
    eventBus,
    linkService,
    findController,
    viewer,
    doc: null,
    task: null,
    dirty: false,
    size: 0,
    mtime: 0,
    thumbs: new LruCache(300),
    onDirtyChange: () => {},
    onProgress: () => {},
    fileId: '',
    textIssue: null,
    emptyPages: [],
    bannerDismissed: false,
    ocrRunning: false,
    ocrCancel: false,
    ocrPages: new Set(),
    openedAt,
    firstPageMs: 0,
    readOnly: false,
    metaPatch: undefined,
    signatures: 0,
    navBack: [],
    navForward: [],
    navSuspended: false,
    lastHiddenAt: 0,
    cleaned: false,
    inputWired: false,
    findWired: false,
    disposed: false,
    pendingPlace: null,
  };

  eventBus.on('pagechanging', ({ pageNumber }) => {
    if ('focusPage' in findController || findController.prepare) findController.focusPage = pageNumber;
  });
  eventBus.on('pagerendered', () => {
    if (!tab.firstPageMs) tab.firstPageMs = Math.max(1, Math.round(performance.now() - tab.openedAt));
  });

  Object.assign(tab, {
    load: (bytes, askPassword) => loadTab(tab, bytes, askPassword),
    replaceDocument: (bytes, askPassword, keepPage = true) => replaceDocument(tab, bytes, askPassword, keepPage),
    setDirty: (flag) => setDirty(tab, flag),
    save: () => engineBytes(tab, true),
    show: (visible) => showTab(tab, visible),
    cleanupIfIdle: (ms) => cleanupIfIdle(tab, ms),
    dispose: () => disposeTab(tab),
    applyLayout: (scroll, spread) => applyLayout(tab, scroll, spread),
    refit: () => refit(tab),
    pushNav: () => pushNav(tab),
    goTo: (entry) => goToEntry(tab, entry),
    back: () => navBack(tab),
    forward: () => navForward(tab),
  });
  return tab;
}

export function setDirty(tab, flag) {
  const next = !!flag;
  if (tab.dirty === next) return;
  tab.dirty = next;
  try {
    tab.onDirtyChange(next);
  } catch { /* a redraw failure must not undo the state change */ }
}

/**
 * Loads bytes into the Tab. The bytes' buffer is handed over to the engine's worker.
 * @param {Tab} tab
 * @param {Uint8Array} bytes
 * @param {(wrong: boolean) => Promise<string|undefined|null>} askPassword
 */
export async function loadTab(tab, bytes, askPassword) {
  tab.size = bytes.length;
  try {
    tab.fileId = await computeFileId(bytes);
  } catch {
    tab.fileId = '';
  }
  const task = loadDocument(bytes);
  tab.task = task;
  task.onProgress = ({ loaded, total }) => {
    try {
      tab.onProgress(loaded, total || tab.size);
    } catch { /* progress display only */ }
  };
  task.onPassword = (update, reason) => {
    Promise.resolve(askPassword(reason === PasswordResponses.INCORRECT_PASSWORD)).then((answer) => {
      if (answer === undefined || answer === null) task.destroy().catch(() => {});
      else update(answer);
    }, () => task.destroy().catch(() => {}));
  };
  const doc = await task.promise.catch((e) => {
    throw task.destroyed && !(e instanceof Error && e.message) ? new Error('Loading aborted') : e;
  });
  if (tab.disposed || tab.task !== task) {
    // Closed or replaced while loading: this document has no place to go.
    doc.destroy().catch(() => {});
    throw new Error('Loading aborted');
  }
  tab.doc = doc;
  if (tab.fileId) {
    try {
      const restored = await callHook('restoreOcrPages', doc, tab.fileId);
      for (const p of restored || []) tab.ocrPages.add(p);
    } catch { /* the OCR cache never fails an open */ }
  }
  const storage = doc.annotationStorage;
  storage.onSetModified = () => setDirty(tab, true);
  storage.onResetModified = () => setDirty(tab, false);
  tab.viewer.setDocument(doc);
  tab.linkService.setDocument(doc, null);
  return doc;
}

/**
 * The document's bytes as the engine would save them: with annotation changes and form
 * values when there are any, else the loaded bytes. With `reset`, the modified state clears.
 * @param {Tab} tab @param {boolean} reset
 * @returns {Promise<Uint8Array>}
 */
export async function engineBytes(tab, reset) {
  const doc = tab.doc;
  if (!doc) throw new Error('no document');
  const storage = doc.annotationStorage;
  // saveDocument also resets the engine's modified state; getData leaves it alone.
  let bytes = storage.size > 0 ? await doc.saveDocument() : await doc.getData();
  // Notes the engine saved without an appearance (Arabic free text) get one other readers draw.
  if (storage.size > 0) bytes = (await callHook('completeAnnotationAppearances', bytes)) ?? bytes;
  if (reset) {
    storage.resetModified();
    setDirty(tab, false);
  }
  return bytes;
}

/** Detaches and destroys the current document (viewer, link service, loading task). */
function dropDocument(tab) {
  const task = tab.task;
  tab.task = null;
  if (tab.doc) {
    try {
      tab.viewer.setDocument(null);
      tab.linkService.setDocument(null);
    } catch { /* a half-built viewer still gets its document dropped */ }
  }
  tab.doc = null;
  task?.destroy().catch(() => {});
}

/**
 * Loads new bytes into the same Tab, keeping its place where it can.
 * @param {Tab} tab @param {Uint8Array} bytes
 * @param {(wrong:boolean)=>Promise<string|undefined|null>} askPassword @param {boolean} keepPage
 */
export async function replaceDocument(tab, bytes, askPassword, keepPage = true) {
  const viewer = tab.viewer;
  const place = {
    page: keepPage && tab.doc ? viewer.currentPageNumber : undefined,
    scale: tab.doc ? viewer.currentScaleValue : undefined,
    rotation: tab.doc ? viewer.pagesRotation : 0,
  };
  dropDocument(tab);
  tab.ocrPages.clear();
  tab.thumbs.clear();
  tab.textIssue = null;
  tab.emptyPages = [];
  tab.firstPageMs = 0;
  tab.openedAt = performance.now();
  tab.pendingPlace = { page: place.page, scale: place.scale || 'auto', rotation: place.rotation || 0 };
  try {
    const doc = await loadTab(tab, bytes, askPassword);
    try {
      tab.findController.invalidate?.(doc);
    } catch { /* find state rebuilds on the next search */ }
    return doc;
  } catch (e) {
    tab.pendingPlace = null;
    throw e;
  }
}

export function showTab(tab, visible) {
  tab.container.classList.toggle('hidden', !visible);
  if (visible) {
    tab.lastHiddenAt = 0;
    if (tab.cleaned) {
      tab.cleaned = false;
      try {
        tab.viewer.update();
      } catch { /* nothing to redraw */ }
    }
  } else if (!tab.lastHiddenAt) {
    tab.lastHiddenAt = Date.now();
  }
}

/** Releases the rendering caches of a tab hidden for longer than `ms`. */
export function cleanupIfIdle(tab, ms) {
  if (!tab.lastHiddenAt || tab.cleaned || Date.now() - tab.lastHiddenAt <= ms) return false;
  try {
    tab.viewer.cleanup();
  } catch { /* ignored */ }
  try {
    tab.doc?.cleanup();
  } catch { /* ignored */ }
  tab.cleaned = true;
  return true;
}

export function disposeTab(tab) {
  tab.disposed = true;
  tab.container.remove();
  dropDocument(tab);
  tab.thumbs.clear();
}

/** Sets the scroll and spread modes by their setting names, each only when it differs. */
export function applyLayout(tab, scroll, spread) {
  const v = tab.viewer;
  const s = SCROLL_MODES[scroll];
  const p = SPREAD_MODES[spread];
  try {
    if (s !== undefined && v.scrollMode !== s) v.scrollMode = s;
  } catch { /* a mode the engine refuses keeps the old one */ }
  try {
    if (p !== undefined && v.spreadMode !== p) v.spreadMode = p;
  } catch { /* likewise */ }
}

/** Recomputes a preset zoom for the current size, or just redraws. */
export function refit(tab) {
  const v = tab.viewer;
  if (!tab.doc) return;
  try {
    const value = v.currentScaleValue;
    if (value && Number.isNaN(Number(value))) v.currentScaleValue = value;
    else v.update();
  } catch { /* not laid out yet */ }
}
