// Brings the interface up and feeds it the documents to open.
//
// Hooks called here (provided by later modules under these names; a missing one does nothing):
//   applyTheme, applyFormHighlight, syncFindOptions, renderRecent, renderTabs, updateTitle,
//   installShortcuts, toggleSidebar(open), openBytes(path, name, bytes, start),
//   startMobileBridge, openPaths(paths), confirmWindowClose() -> false keeps the window open,
//   startChangeWatcher, cleanupIdleTabs, tabs() -> live list, activeTab(), closeDocument(tab),
//   runOcr(tab, pages), selectionText(selection), closeFindBar, openSettingsDialog.
import { underShell, isAndroid, pageQuery, appEvents } from './platform.js';
import { callHook, hasHook } from './hooks.js';
import { invoke, listenHost } from './host.js';
import {
  settings, updateSettings, applySettingsChanges, resetSettings, setDigitMode, setLanguage, store,
} from './settings.js';
import {
  logger, showErrorDialog, appVersion, checkForUpdates, openAbout, diagnosticsText, reportOpenTiming,
} from './logger.js';
import { showToast, fileName, openModal, isModalOpen, openMenu, closeMenu } from './dialogs.js';
import { translate } from './settings.js';

/** The last segment of an address, decoded, for documents opened from a URL. */
function nameFromAddress(address) {
  try {
    const url = new URL(address, window.location.href);
    const last = url.pathname.split('/').filter(Boolean).pop() ?? '';
    return decodeURIComponent(last) || 'document.pdf';
  } catch {
    return fileName(address) || 'document.pdf';
  }
}

async function fetchBytes(address) {
  const res = await fetch(address);
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  return new Uint8Array(await res.arrayBuffer());
}

/** Paths of a drop that the reader can open. */
export function droppedPdfs(paths) {
  return (paths ?? []).filter((p) => typeof p === 'string' && /\.pdf$/i.test(p));
}

function watchDrops() {
  const overlay = document.getElementById('dropOverlay');
  listenHost('drag', (ev) => {
    const kind = ev?.kind;
    const show = kind === 'enter' || kind === 'over';
    if (overlay) overlay.hidden = !show;
    if (kind === 'drop') {
      const pdfs = droppedPdfs(ev.paths);
      if (pdfs.length) callHook('openPaths', pdfs);
    }
  });
}

function watchCloseRequests() {
  listenHost('close-requested', async () => {
    let close = true;
    try {
      close = (await callHook('confirmWindowClose')) !== false;
    } catch (err) {
      logger.error('close failed', err);
      close = false;
    }
    if (close) invoke('window_close').catch((err) => logger.warn('window_close failed', err));
  });
  invoke('window_intercept_close', { on: true }).catch((err) => logger.warn('close interception failed', err));
}

/**
 * Starts the UI: shared steps first, then the steps of the host it runs under.
 * Always marks the page ready, also when a step failed.
 */
export async function boot() {
  try {
    if (settings.touchPan) updateSettings({ touchPan: false });
    callHook('applyTheme');
    setDigitMode(settings.arabicDigits);
    setLanguage(settings.lang);
    callHook('applyFormHighlight');
    callHook('syncFindOptions');
    callHook('renderRecent');
    callHook('renderTabs');
    callHook('updateTitle');
    callHook('installShortcuts');
    if (settings.sidebar) callHook('toggleSidebar', true);
    logger.info(`OZM Reader ${appVersion} start`, navigator.userAgent);

    if (!underShell) {
      const address = pageQuery.get('file');
      if (address) {
        const start = performance.now();
        const bytes = await fetchBytes(address);
        await callHook('openBytes', null, nameFromAddress(address), bytes, start);
      }
      return;
    }
    if (isAndroid) {
      await callHook('startMobileBridge');
      return;
    }
    watchDrops();
    listenHost('open-files', (paths) => {
      if (Array.isArray(paths) && paths.length) callHook('openPaths', paths);
    });
    watchCloseRequests();
    callHook('startChangeWatcher');
    const initial = await invoke('initial_files');
    if (Array.isArray(initial) && initial.length) await callHook('openPaths', initial);
    if (settings.updateCheck && String(settings.updateUrl ?? '').trim()) {
      setTimeout(() => checkForUpdates(false), 4000);
    }
  } catch (err) {
    showErrorDialog('init', err?.stack || String(err?.message ?? err));
  } finally {
    document.body.dataset.ready = '1';
  }
}

/**
 * Controls marked needs-doc are inert (no focus, no clicks) while no document is open;
 * the style sheet dims them. Follows the body's has-doc class whoever sets it.
 */
export function installNeedsDocInert() {
  const sync = () => {
    const none = !document.body.classList.contains('has-doc');
    for (const node of document.querySelectorAll('.needs-doc')) node.inert = none;
  };
  new MutationObserver(sync).observe(document.body, { attributes: true, attributeFilter: ['class'] });
  sync();
}

/** The find bar's close button; the find module owns closing. */
export function wireFindClose() {
  document.getElementById('findClose')?.addEventListener('click', () => callHook('closeFindBar'));
}

/** window.ozm for debugging, only when "ozm.debug" holds the raw text "1". */
export function installDebugHook() {
  if (store.getRaw('debug') !== '1') return;
  const api = {
    get tabs() { return callHook('tabs') ?? []; },
    get active() { return callHook('activeTab') ?? null; },
    async open(address) {
      const start = performance.now();
      try {
        const bytes = await fetchBytes(address);
        return await callHook('openBytes', null, nameFromAddress(address), bytes, start);
      } catch (err) {
        showToast(translate('openError', { e: err?.message ?? String(err) }), 5000);
        return undefined;
      }
    },
    ocr(pages) {
      const tab = callHook('activeTab');
      if (!tab) return undefined;
      const list = pages && pages.length ? pages : [tab.viewer?.currentPageNumber ?? 1];
      return callHook('runOcr', tab, list);
    },
    copyPreview() {
      return callHook('selectionText', window.getSelection());
    },
    log: logger,
    settings,
    async closeAll() {
      for (const tab of [...(callHook('tabs') ?? [])]) {
        tab.setDirty?.(false);
        tab.dirty = false;
        await callHook('closeDocument', tab);
      }
    },
    hasHook,
    callHook,
    // Core operations, for driving the interface from the console and from tests.
    core: {
      updateSettings, applySettingsChanges, resetSettings, translate, openModal, isModalOpen,
      openMenu, closeMenu, showToast, checkForUpdates, openAbout, showErrorDialog, diagnosticsText,
      reportOpenTiming, openSettingsDialog: (...a) => callHook('openSettingsDialog', ...a),
      appEvents,
    },
  };
  Object.defineProperty(window, 'ozm', { value: api, configurable: true });
}
