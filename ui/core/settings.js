// The persistent store, the settings record and localisation.
//
// applySettingsChanges reaches later modules only through these hooks (a missing one does nothing):
//   applyTheme, renderTabs, renderRecent, updateOcrBanner, activeTab (its Tab's refit),
//   applyLayoutAll, applyFormHighlight.
import { appEvents, hasTouchPoints, isAndroid } from './platform.js';
import { callHook } from './hooks.js';
import { STRINGS } from './strings.js';

const PREFIX = 'ozm.';

function storage() {
  try {
    return typeof localStorage !== 'undefined' ? localStorage : null;
  } catch {
    return null; // a web view refusing storage throws on access
  }
}

/** Key-value store over local storage: keys "ozm." + name, JSON values, failures swallowed. */
export const store = {
  get(key, fallback) {
    try {
      const raw = storage()?.getItem(PREFIX + key);
      if (raw === null || raw === undefined || raw === '') return fallback;
      return JSON.parse(raw);
    } catch {
      return fallback;
    }
  },
  set(key, value) {
    try {
      storage()?.setItem(PREFIX + key, JSON.stringify(value));
    } catch { /* full or disabled storage: the in-memory value stays the truth */ }
  },
  remove(key) {
    try {
      storage()?.removeItem(PREFIX + key);
    } catch { /* ignored */ }
  },
  /** The raw text under a key (the debug switch is not JSON). */
  getRaw(key) {
    try {
      return storage()?.getItem(PREFIX + key) ?? null;
    } catch {
      return null;
    }
  },
};

/**
 * @typedef {object} Settings
 * @property {number} version
 * @property {'light'|'dark'|'sepia'|'system'} theme
 * @property {'ar'|'en'} lang
 * @property {boolean} sidebar
 * @property {number} sidebarWidth
 * @property {boolean} smart
 * @property {string} defaultZoom
 * @property {'vertical'|'horizontal'|'wrapped'} scrollMode
 * @property {'none'|'odd'|'even'} spreadMode
 * @property {boolean} darkPages
 * @property {boolean} arabicDigits
 * @property {boolean} findHighlightAll
 * @property {boolean} findCase
 * @property {boolean} findWord
 * @property {'ara+eng'|'ara'|'eng'} ocrLangs
 * @property {number} ocrDpi
 * @property {number} ocrParallel
 * @property {boolean} ocrAuto
 * @property {number} freetextSize
 * @property {string} freetextColor
 * @property {string} highlightColor
 * @property {string} inkColor
 * @property {number} inkThickness
 * @property {number} inkOpacity
 * @property {number} highlightThickness
 * @property {boolean} touchPan
 * @property {boolean} penOnly
 * @property {boolean} diagnostics
 * @property {string} updateUrl
 * @property {boolean} updateCheck
 * @property {boolean} keepScreenOn
 * @property {boolean} immersive
 * @property {number} printDpi
 * @property {boolean} formHighlight
 * @property {boolean} statusBar
 */

/** @type {Readonly<Settings>} */
export const defaultSettings = Object.freeze({
  version: 2,
  theme: 'light',
  lang: 'ar',
  sidebar: false,
  sidebarWidth: 210,
  smart: true,
  defaultZoom: 'auto',
  scrollMode: 'vertical',
  spreadMode: 'none',
  darkPages: true,
  arabicDigits: false,
  findHighlightAll: true,
  findCase: false,
  findWord: false,
  ocrLangs: 'ara+eng',
  ocrDpi: 250,
  ocrParallel: 0,
  ocrAuto: false,
  freetextSize: 12,
  freetextColor: '#000000',
  highlightColor: '#FFFF98',
  inkColor: '#000000',
  inkThickness: hasTouchPoints ? 3 : 2,
  inkOpacity: 1,
  highlightThickness: hasTouchPoints ? 16 : 12,
  touchPan: false,
  penOnly: false,
  diagnostics: true,
  updateUrl: '',
  updateCheck: true,
  keepScreenOn: false,
  immersive: true,
  printDpi: 150,
  formHighlight: true,
  statusBar: true,
});

const ALLOWED = [
  ['theme', ['light', 'dark', 'sepia', 'system']],
  ['lang', ['ar', 'en']],
  ['scrollMode', ['vertical', 'horizontal', 'wrapped']],
  ['spreadMode', ['none', 'odd', 'even']],
  ['ocrLangs', ['ara+eng', 'ara', 'eng']],
];

const RANGES = [
  ['ocrDpi', 100, 400],
  ['ocrParallel', 0, 8],
  ['sidebarWidth', 140, 600],
  ['printDpi', 72, 600],
  ['freetextSize', 6, 72],
  ['inkThickness', 1, 20],
  ['inkOpacity', 0.05, 1],
  ['highlightThickness', 4, 40],
];

function isRecord(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

/**
 * A complete, valid record from whatever was stored; unknown fields survive.
 * @param {any} raw @returns {Settings}
 */
export function normalizeSettings(raw) {
  const stored = isRecord(raw) ? raw : {};
  const out = { ...defaultSettings, ...stored };
  if (!('version' in stored) || !(Number(stored.version) >= 2)) out.version = 2;
  for (const [field, allowed] of ALLOWED) {
    if (!allowed.includes(out[field])) out[field] = defaultSettings[field];
  }
  for (const [field, min, max] of RANGES) {
    let n = Number(out[field]);
    // Zero counts as missing: an opacity or size of 0 is never a real choice.
    if (!Number.isFinite(n) || n === 0) n = defaultSettings[field];
    out[field] = Math.min(max, Math.max(min, n));
  }
  return out;
}

/** @type {Settings} the live record; replaced field by field, never reassigned */
export const settings = { ...defaultSettings };

function replaceSettings(next) {
  for (const key of Object.keys(settings)) delete settings[key];
  Object.assign(settings, next);
}

/** Reads "ozm.settings" once; unreadable or unparsable storage gives the defaults. */
export function loadSettings() {
  let next;
  try {
    const s = storage();
    const raw = s ? s.getItem(PREFIX + 'settings') : null;
    next = raw === null || raw === undefined ? normalizeSettings({}) : normalizeSettings(JSON.parse(raw));
  } catch {
    next = { ...defaultSettings };
  }
  replaceSettings(next);
  return settings;
}

export function saveSettings() {
  store.set('settings', settings);
}

/**
 * Stores the fields that differ and answers their names in patch order; always writes the record.
 * @param {Partial<Settings>} patch @returns {string[]}
 */
export function updateSettings(patch) {
  const changed = [];
  for (const [key, value] of Object.entries(patch || {})) {
    if (settings[key] !== value) {
      settings[key] = value;
      changed.push(key);
    }
  }
  saveSettings();
  return changed;
}

/** Defaults for every known field but the language; unknown fields stay. */
export function resetSettings() {
  const lang = settings.lang;
  Object.assign(settings, defaultSettings, { lang });
  saveSettings();
}

/**
 * Brings the interface in line with the changed fields, in a fixed order.
 * @param {string[]} keys
 */
export function applySettingsChanges(keys) {
  const has = (k) => keys.includes(k);
  if (has('theme') || has('darkPages')) callHook('applyTheme');
  if (has('lang')) {
    setLanguage(settings.lang);
    appEvents.emit('lang');
    callHook('renderTabs');
    callHook('renderRecent');
    callHook('updateOcrBanner');
    const refit = () => callHook('activeTab')?.refit?.();
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(refit);
    else refit();
  }
  if (has('arabicDigits')) {
    setDigitMode(settings.arabicDigits);
    appEvents.emit('lang');
  }
  if (has('scrollMode') || has('spreadMode')) callHook('applyLayoutAll');
  if (has('statusBar')) appEvents.emit('pagechange', callHook('activeTab'));
  if (has('formHighlight')) callHook('applyFormHighlight');
  if (has('keepScreenOn') && isAndroid) {
    try {
      window.OzmAndroid?.setKeepScreenOn?.(!!settings.keepScreenOn);
    } catch { /* a missing bridge operation is not an error */ }
  }
  if (has('immersive') && !settings.immersive && typeof document !== 'undefined') {
    document.body.classList.remove('immersive');
  }
}

// ---- localisation ----

/** @type {'ar'|'en'} */
export let currentLanguage = 'ar';
export let digitMode = false;

const ARABIC_INDIC = '٠١٢٣٤٥٦٧٨٩';

/** The number as text, with Arabic-Indic digits when the digit mode is on. */
export function formatDigits(value) {
  const text = String(value);
  return digitMode ? text.replace(/[0-9]/g, (d) => ARABIC_INDIC[d.charCodeAt(0) - 48]) : text;
}

export function setDigitMode(flag) {
  digitMode = !!flag;
}

/**
 * The key's text in the current language (else Arabic, else the key), placeholders filled.
 * @param {string} key @param {Record<string, any>} [params]
 */
export function translate(key, params) {
  const row = STRINGS[key];
  let text = row ? (row[currentLanguage] ?? row.ar ?? key) : key;
  if (!params) return text;
  // One pass over the template: a value that itself contains "{x}" (a file name, an error
  // text) is never rescanned and filled again by a later parameter.
  return text.replace(/\{(\w+)\}/g, (whole, name) => {
    if (!Object.prototype.hasOwnProperty.call(params, name)) return whole;
    const value = params[name];
    return typeof value === 'number' ? formatDigits(value) : String(value);
  });
}
export { translate as t };

/** Makes the language current, flips the document direction and relabels everything. */
export function setLanguage(code) {
  currentLanguage = code === 'en' ? 'en' : 'ar';
  if (typeof document === 'undefined') return;
  document.documentElement.lang = currentLanguage;
  document.documentElement.dir = currentLanguage === 'ar' ? 'rtl' : 'ltr';
  relabel(document);
}

/** Fills the texts of data-i18n, data-i18n-title and data-i18n-placeholder marks under root. */
export function relabel(root) {
  if (!root) return;
  const pick = (sel) => {
    const list = [...root.querySelectorAll(sel)];
    if (root.matches?.(sel)) list.unshift(root);
    return list;
  };
  for (const node of pick('[data-i18n]')) node.textContent = translate(node.dataset.i18n);
  for (const node of pick('[data-i18n-title]')) {
    const text = translate(node.dataset.i18nTitle);
    node.title = text;
    node.setAttribute('aria-label', text);
  }
  for (const node of pick('[data-i18n-placeholder]')) node.placeholder = translate(node.dataset.i18nPlaceholder);
}

loadSettings();
