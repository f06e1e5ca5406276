// The settings dialog: a form over the live settings, written only on Apply or Restore defaults.
//
// Hooks called here: ocrCacheStats() -> {pages, files, bytes}, clearOcrCache().
import { el, isAndroid } from './platform.js';
import { callHook, provide } from './hooks.js';
import {
  settings, translate, updateSettings, applySettingsChanges, resetSettings,
} from './settings.js';
import { openModal, showToast } from './dialogs.js';

/** @typedef {[value: string, label: {key?: string, text?: string}]} Choice */

function select(id, choices, current) {
  // A stored value the list does not offer is shown as itself, so Apply never loses it.
  if (!choices.some(([value]) => value === String(current))) choices = [...choices, [String(current), { text: String(current) }]];
  const node = el('select', { id },
    ...choices.map(([value, label]) => el('option', {
      value,
      'data-i18n': label.key,
      text: label.key ? translate(label.key) : label.text,
    })));
  node.value = String(current);
  return node;
}

function row(labelKey, control, extra = '') {
  return el('label', { class: `row ${extra}`.trim() }, el('span', { 'data-i18n': labelKey, text: translate(labelKey) }), control);
}

function checkRow(labelKey, id, checked) {
  const box = el('input', { type: 'checkbox', id });
  box.checked = !!checked;
  return el('label', { class: 'row check-row' }, box, el('span', { 'data-i18n': labelKey, text: translate(labelKey) }));
}

function group(legendKey, ...rows) {
  return el('fieldset', { class: `group-${legendKey}` },
    el('legend', { 'data-i18n': legendKey, text: translate(legendKey) }), ...rows);
}

function numberField(id, min, max, value) {
  const node = el('input', { type: 'number', id, min, max, step: 1, inputmode: 'numeric' });
  node.value = String(value);
  return node;
}

/** 0 when empty or not a number, then brought into 0..8. */
export function readParallel(text) {
  const n = Math.round(Number(String(text).trim()));
  if (String(text).trim() === '' || !Number.isFinite(n)) return 0;
  return Math.min(8, Math.max(0, n));
}

/** 12 when empty, zero or not a number; the range is enforced at the next load. */
export function readFreetextSize(text) {
  const n = Number(String(text).trim());
  if (String(text).trim() === '' || !Number.isFinite(n) || n === 0) return 12;
  return n;
}

function cacheLine(stats) {
  return translate('ocrCacheSize', { n: stats.pages, mb: (stats.bytes / 1048576).toFixed(1) });
}

/** Builds the form, shows it, and applies what the user chose. */
export async function openSettingsDialog() {
  const s = settings;
  const ocrDpi = [150, 200, 250, 300];

  const cacheText = el('span', { class: 'muted small', id: 'setCacheLine', text: '…' });
  const clearButton = el('button', {
    type: 'button', class: 'btn small', id: 'setCacheClear', 'data-i18n': 'ocrCacheClear', text: translate('ocrCacheClear'),
  });
  const resetButton = el('button', {
    type: 'button', class: 'btn danger-text', id: 'setReset', 'data-i18n': 'setReset', text: translate('setReset'),
  });
  const updateUrl = el('input', {
    type: 'url', id: 'setUpdateUrl', dir: 'ltr', placeholder: 'https://example.com/ozm/latest.json', spellcheck: 'false',
  });
  updateUrl.value = s.updateUrl ?? '';

  const general = group('setGeneral',
    row('setTheme', select('setTheme', [
      ['light', { key: 'themeLight' }], ['dark', { key: 'themeDark' }],
      ['sepia', { key: 'themeSepia' }], ['system', { key: 'themeSystem' }],
    ], s.theme)),
    row('setLang', select('setLangSel', [['ar', { text: 'العربية' }], ['en', { text: 'English' }]], s.lang)),
    row('setDefaultZoom', select('setDefaultZoom', [
      ['auto', { key: 'zoomAuto' }], ['page-fit', { key: 'zoomFit' }], ['page-width', { key: 'zoomWidth' }],
      ['page-actual', { key: 'zoomActual' }], ['1', { text: '100%' }], ['1.5', { text: '150%' }],
    ], s.defaultZoom)),
    row('setScrollMode', select('setScrollMode', [
      ['vertical', { key: 'scrollVertical' }], ['horizontal', { key: 'scrollHorizontal' }], ['wrapped', { key: 'scrollWrapped' }],
    ], s.scrollMode)),
    row('setSpreadMode', select('setSpreadMode', [
      ['none', { key: 'spreadNone' }], ['odd', { key: 'spreadOdd' }], ['even', { key: 'spreadEven' }],
    ], s.spreadMode)),
    checkRow('setDarkPages', 'setDarkPages', s.darkPages),
    checkRow('setArabicDigits', 'setArabicDigits', s.arabicDigits),
    checkRow('setStatusBar', 'setStatusBar', s.statusBar));

  const ocr = group('setOcr',
    row('setOcrLangs', select('setOcrLangs', [
      ['ara+eng', { key: 'ocrLangBoth' }], ['ara', { key: 'ocrLangAra' }], ['eng', { key: 'ocrLangEng' }],
    ], s.ocrLangs)),
    row('setOcrDpi', select('setOcrDpi', ocrDpi.map((d) => [String(d), { text: String(d) }]), s.ocrDpi)),
    row('setOcrParallel', numberField('setOcrParallel', 0, 8, s.ocrParallel)),
    checkRow('setOcrAuto', 'setOcrAuto', s.ocrAuto),
    el('div', { class: 'row cache-row' }, cacheText, clearButton));

  const annot = group('setAnnot',
    checkRow('formHighlight', 'setFormHighlight', s.formHighlight),
    row('freetextSize', numberField('setFreetextSize', 6, 72, s.freetextSize)));

  const hostGroup = isAndroid
    ? group('setPhone',
      checkRow('setKeepScreenOn', 'setKeepScreenOn', s.keepScreenOn),
      checkRow('setImmersive', 'setImmersive', s.immersive))
    : group('setUpdates',
      row('setUpdateUrl', updateUrl, 'url-row'),
      checkRow('setUpdateCheck', 'setUpdateCheck', s.updateCheck));

  const privacy = group('setPrivacy',
    checkRow('setDiagnostics', 'setDiagnostics', s.diagnostics),
    el('p', { class: 'muted hint', 'data-i18n': 'diagnosticsHint', text: translate('diagnosticsHint') }));

  const form = el('form', { class: 'settings-form', onsubmit: (e) => e.preventDefault() },
    el('div', { class: 'groups' }, general, el('div', { class: 'groups-col' }, ocr, annot, hostGroup, privacy)),
    el('div', { class: 'reset-row' }, resetButton));
  const $ = (id) => /** @type {HTMLInputElement} */ (form.querySelector('#' + id));

  // The size arrives when the cache answers; until then, and on failure, "…" stays.
  Promise.resolve()
    .then(() => callHook('ocrCacheStats'))
    .then((stats) => { if (stats) cacheText.textContent = cacheLine(stats); })
    .catch(() => {});

  clearButton.addEventListener('click', async () => {
    try {
      await callHook('clearOcrCache');
    } catch { /* the cache swallows its own failures */ }
    showToast(translate('ocrCacheCleared'));
    cacheText.textContent = translate('ocrCacheSize', { n: 0, mb: '0' });
  });

  let reset = false;
  resetButton.addEventListener('click', () => {
    reset = true;
    // Closing as dismissed; the reset is applied below once the dialog is gone.
    /** @type {HTMLDialogElement} */ (document.getElementById('modal')).close();
  });

  const result = await openModal({
    title: translate('settingsTitle'),
    body: form,
    wide: true,
    buttons: [
      { id: 'cancel', label: translate('cancel') },
      { id: 'ok', label: translate('apply'), primary: true },
    ],
  });

  if (reset) {
    resetSettings();
    showToast(translate('setResetDone'));
    applySettingsChanges(['theme', 'lang', 'scrollMode', 'arabicDigits', 'statusBar', 'formHighlight', 'darkPages']);
    return 'reset';
  }
  if (result !== 'ok') return result;

  const patch = {
    theme: $('setTheme').value,
    lang: $('setLangSel').value,
    defaultZoom: $('setDefaultZoom').value,
    scrollMode: $('setScrollMode').value,
    spreadMode: $('setSpreadMode').value,
    darkPages: $('setDarkPages').checked,
    arabicDigits: $('setArabicDigits').checked,
    statusBar: $('setStatusBar').checked,
    ocrLangs: $('setOcrLangs').value,
    ocrDpi: Number($('setOcrDpi').value),
    ocrParallel: readParallel($('setOcrParallel').value),
    ocrAuto: $('setOcrAuto').checked,
    formHighlight: $('setFormHighlight').checked,
    freetextSize: readFreetextSize($('setFreetextSize').value),
    diagnostics: $('setDiagnostics').checked,
    updateUrl: isAndroid ? settings.updateUrl : updateUrl.value.trim(),
    updateCheck: isAndroid ? settings.updateCheck : $('setUpdateCheck').checked,
    keepScreenOn: isAndroid ? $('setKeepScreenOn').checked : settings.keepScreenOn,
    immersive: isAndroid ? $('setImmersive').checked : settings.immersive,
  };
  applySettingsChanges(updateSettings(patch));
  return result;
}

provide('openSettingsDialog', openSettingsDialog);
