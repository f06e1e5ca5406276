// The main menu behind the "more" button. Items act on the Tab that was active when the menu
// opened, through the hooks of the modules that own the operations.
import { underShell, isAndroid } from '../core/platform.js';
import { callHook } from '../core/hooks.js';
import { openMenu } from '../core/dialogs.js';
import { checkForUpdates, openAbout } from '../core/logger.js';

/**
 * @typedef {object} MainMenuEntry
 * @property {string} [key] label key; absent for a separator
 * @property {'doc'|'ocrText'|'always'} [needs]
 * @property {(tab: any) => any} [run]
 * @property {() => boolean} [shown] only under some hosts
 */

const separator = { separator: true };

/** @type {MainMenuEntry[]} */
export const MAIN_MENU = [
  { key: 'saveAs', needs: 'doc', run: (tab) => callHook('saveTab', tab, true) },
  { key: 'menuShare', needs: 'doc', run: () => callHook('shareActiveDocument'), shown: () => isAndroid },
  { key: 'menuExportText', needs: 'doc', run: (tab) => callHook('exportText', tab) },
  { key: 'menuExportImage', needs: 'doc', run: (tab) => callHook('exportPageImage', tab) },
  { key: 'copyImage', needs: 'doc', run: (tab) => callHook('copyPageImage', tab) },
  separator,
  { key: 'menuPageTools', needs: 'doc', run: (tab) => callHook('openPageTools', tab) },
  { key: 'menuMerge', needs: 'doc', run: (tab) => callHook('openMergeDialog', tab) },
  { key: 'menuSplit', needs: 'doc', run: (tab) => callHook('openExtractDialog', tab) },
  { key: 'menuWatermark', needs: 'doc', run: (tab) => callHook('openWatermarkDialog', tab) },
  { key: 'ocrSaveSearchable', needs: 'ocrText', run: (tab) => callHook('saveSearchableCopy', tab) },
  { key: 'ocrRegion', needs: 'doc', run: () => callHook('startRegionOcr') },
  { key: 'menuSignatures', needs: 'doc', run: (tab) => callHook('openSignaturesDialog', tab) },
  separator,
  { key: 'deleteAllAnnotations', needs: 'doc', run: () => callHook('removeAllAnnotations') },
  { key: 'menuGoTo', needs: 'doc', run: () => callHook('promptGoToPage') },
  separator,
  { key: 'menuSettings', needs: 'always', run: () => callHook('openSettingsDialog') },
  { key: 'menuShortcuts', needs: 'always', run: () => callHook('showShortcuts') },
  { key: 'menuCheckUpdate', needs: 'always', run: () => checkForUpdates(true), shown: () => underShell && !isAndroid },
  { key: 'menuAbout', needs: 'always', run: () => openAbout() },
];

/** Whether an entry can act on the captured Tab. */
export function entryEnabled(entry, tab) {
  if (entry.needs === 'always') return true;
  if (!tab?.doc) return false;
  return entry.needs === 'ocrText' ? (tab.ocrPages?.size ?? 0) > 0 : true;
}

/**
 * The menu's items for a Tab (or none).
 * @returns {import('../core/dialogs.js').MenuItem[]}
 */
export function mainMenuItems(tab) {
  return MAIN_MENU
    .filter((entry) => !entry.shown || entry.shown())
    .map((entry) => (entry.separator ? separator : {
      key: entry.key,
      disabled: !entryEnabled(entry, tab),
      action: () => entry.run(tab),
    }));
}

/** Opens the menu under `btnMore`, capturing the active Tab. */
export function showMainMenu() {
  const tab = callHook('activeTab') ?? null;
  const anchor = document.getElementById('btnMore');
  return openMenu(mainMenuItems(tab), anchor ?? { x: 8, y: 8 });
}
