// Toolbar buttons whose operations belong to other modules, and the mobile bottom bar.
// (OCR, delete and the bottom bar's find button are wired by the modules they call.)
import { callHook } from '../core/hooks.js';
import { settings, updateSettings, applySettingsChanges, translate } from '../core/settings.js';
import { showToast } from '../core/dialogs.js';
import { showMainMenu } from './main_menu.js';

const $ = (id) => document.getElementById(id);

const activeDocTab = () => {
  const tab = callHook('activeTab');
  return tab?.doc ? tab : null;
};

/**
 * Saves in place and warns about empty required form fields. The warning is shown after the
 * save, or the save's own confirmation would replace it at once.
 */
export async function saveFromToolbar() {
  const tab = callHook('activeTab');
  if (!tab) return;
  let empty = 0;
  try {
    empty = Number(await callHook('countEmptyRequiredFields', tab)) || 0;
  } catch { /* the count is advisory */ }
  const saved = await callHook('saveTab', tab, false);
  if (empty > 0) showToast(translate('formRequiredEmpty', { n: empty }), 3000);
  return saved;
}

export function switchLanguage() {
  const keys = updateSettings({ lang: settings.lang === 'ar' ? 'en' : 'ar' });
  applySettingsChanges(keys);
}

/** Between "page-width" and "page-fit". */
export function toggleFit() {
  const tab = activeDocTab();
  if (!tab) return;
  callHook('setZoom', tab.viewer.currentScaleValue === 'page-width' ? 'page-fit' : 'page-width');
}

const BUTTONS = {
  btnOpen: () => callHook('pickAndOpen'),
  btnSave: saveFromToolbar,
  btnSaveAs: () => {
    const tab = callHook('activeTab');
    if (tab) callHook('saveTab', tab, true);
  },
  btnPrint: () => {
    const tab = callHook('activeTab');
    if (tab) callHook('printTab', tab);
  },
  btnSidebar: () => callHook('toggleSidebar'),
  btnTheme: () => callHook('cycleTheme'),
  btnLang: switchLanguage,
  btnMore: () => showMainMenu(),
  mPrev: () => activeDocTab()?.viewer.previousPage(),
  mNext: () => activeDocTab()?.viewer.nextPage(),
  mZoomOut: () => activeDocTab()?.viewer.decreaseScale(),
  mZoomIn: () => activeDocTab()?.viewer.increaseScale(),
  mFit: toggleFit,
};

function wireButtons() {
  for (const [id, action] of Object.entries(BUTTONS)) $(id)?.addEventListener('click', action);
}

if (typeof document !== 'undefined') wireButtons();
