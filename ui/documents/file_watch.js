// Outside changes to the active tab's file: a check every 3 s under the desktop host,
// and the reload bar that offers to read the file again.
import { appEvents, underShell, isAndroid } from '../core/platform.js';
import { provide } from '../core/hooks.js';
import { askUnsaved } from '../core/dialogs.js';
import { activeTab, reloadTab, saveTab } from './tabs.js';
import { fileMtime } from './file_access.js';

const INTERVAL = 3000;
const $ = (id) => document.getElementById(id);

/** @type {import('./tab_record.js').Tab|null} the tab the bar speaks about */
let barTab = null;
let timer = 0;

function showBar(tab) {
  barTab = tab;
  const bar = $('reloadBanner');
  if (bar) bar.hidden = false;
}

export function hideReloadBar() {
  barTab = null;
  const bar = $('reloadBanner');
  if (bar) bar.hidden = true;
}

/** One look at the active tab; answers true when it reported a change. */
export async function checkOutsideChange() {
  const tab = activeTab();
  if (!tab || !tab.path || tab.ocrRunning || document.hidden) return false;
  const mtime = await fileMtime(tab.path);
  if (!mtime || !tab.mtime || mtime === tab.mtime) return false;
  // Record first: a slow answer must not report the same change twice.
  tab.mtime = mtime;
  appEvents.emit('docloaded', tab);
  if (tab === activeTab()) showBar(tab);
  return true;
}

export function startChangeWatcher() {
  if (!underShell || isAndroid || timer) return;
  let busy = false;
  timer = setInterval(async () => {
    if (busy) return;
    busy = true;
    try {
      await checkOutsideChange();
    } finally {
      busy = false;
    }
  }, INTERVAL);
}

async function onReload() {
  const tab = barTab;
  hideReloadBar();
  if (!tab) return;
  if (tab.dirty) {
    const answer = await askUnsaved(tab.name);
    if (answer === 'cancel') return;
    if (answer === 'save') {
      await saveTab(tab);
      return;
    }
  }
  await reloadTab(tab);
}

$('reloadBtn')?.addEventListener('click', onReload);
$('reloadClose')?.addEventListener('click', hideReloadBar);
appEvents.on('activate', hideReloadBar);

provide('startChangeWatcher', startChangeWatcher);
provide('startWatcher', startChangeWatcher);
