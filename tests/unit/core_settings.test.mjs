import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  store, settings, defaultSettings, normalizeSettings, loadSettings, saveSettings, updateSettings,
  resetSettings, translate, formatDigits, setDigitMode, setLanguage, currentLanguage,
} from '../../ui/core/settings.js';
import { STRINGS } from '../../ui/core/strings.js';

/** A local storage stand-in; `fail` makes every call throw like a refusing web view. */
function fakeStorage(initial = {}, { fail = false, failWrites = false } = {}) {
  const data = new Map(Object.entries(initial));
  const guard = () => { if (fail) throw new Error('SecurityError'); };
  return {
    data,
    getItem(k) { guard(); return data.has(k) ? data.get(k) : null; },
    setItem(k, v) { guard(); if (failWrites) throw new Error('QuotaExceededError'); data.set(k, String(v)); },
    removeItem(k) { guard(); data.delete(k); },
  };
}

function withStorage(storage, fn) {
  const before = globalThis.localStorage;
  globalThis.localStorage = storage;
  try {
    return fn();
  } finally {
    if (before === undefined) delete globalThis.localStorage;
    else globalThis.localStorage = before;
  }
}

test('normalizeSettings repairs each field as its rule says', () => {
  const cases = [
    // [stored, field, expected]
    [{}, 'theme', 'light'],
    [{ theme: 'purple' }, 'theme', 'light'],
    [{ theme: 'system' }, 'theme', 'system'],
    [{ lang: 'fr' }, 'lang', 'ar'],
    [{ lang: 'en' }, 'lang', 'en'],
    [{ scrollMode: 'diagonal' }, 'scrollMode', 'vertical'],
    [{ spreadMode: 'even' }, 'spreadMode', 'even'],
    [{ spreadMode: 3 }, 'spreadMode', 'none'],
    [{ ocrLangs: 'fra' }, 'ocrLangs', 'ara+eng'],
    [{ ocrDpi: 1000 }, 'ocrDpi', 400],
    [{ ocrDpi: 50 }, 'ocrDpi', 100],
    [{ ocrDpi: '300' }, 'ocrDpi', 300],
    [{ sidebarWidth: 'abc' }, 'sidebarWidth', 210],
    [{ sidebarWidth: 9999 }, 'sidebarWidth', 600],
    [{ inkOpacity: 0 }, 'inkOpacity', 1],
    [{ inkOpacity: 0.01 }, 'inkOpacity', 0.05],
    [{ ocrParallel: 0 }, 'ocrParallel', 0],
    [{ ocrParallel: 12 }, 'ocrParallel', 8],
    [{ printDpi: 10 }, 'printDpi', 72],
    [{ freetextSize: 100 }, 'freetextSize', 72],
    [{ highlightThickness: 1 }, 'highlightThickness', 4],
    [{ inkThickness: null }, 'inkThickness', defaultSettings.inkThickness],
    [{ version: 1 }, 'version', 2],
    [{}, 'version', 2],
    [{ version: 5 }, 'version', 5],
    [{ darkPages: 'yes' }, 'darkPages', 'yes'], // kept fields get no type test
    [{ updateUrl: 42 }, 'updateUrl', 42],
  ];
  for (const [stored, field, expected] of cases) {
    assert.deepEqual(normalizeSettings(stored)[field], expected, `${JSON.stringify(stored)} -> ${field}`);
  }
});

test('normalizeSettings: a version-1 record with a bad theme keeps its other valid fields', () => {
  const out = normalizeSettings({ version: 1, theme: 'neon', lang: 'en', sidebar: true, ocrDpi: 300, future: { a: 1 } });
  assert.equal(out.version, 2);
  assert.equal(out.theme, 'light');
  assert.equal(out.lang, 'en');
  assert.equal(out.sidebar, true);
  assert.equal(out.ocrDpi, 300);
  assert.deepEqual(out.future, { a: 1 });
  for (const raw of [null, 'text', 7, [1, 2]]) {
    assert.deepEqual(normalizeSettings(raw), normalizeSettings({}), `raw ${JSON.stringify(raw)}`);
  }
});

test('defaults: Arabic, light, vertical, no spreads, status bar, all 35 fields', () => {
  assert.equal(Object.keys(defaultSettings).length, 35);
  const d = normalizeSettings({});
  assert.equal(d.lang, 'ar');
  assert.equal(d.theme, 'light');
  assert.equal(d.scrollMode, 'vertical');
  assert.equal(d.spreadMode, 'none');
  assert.equal(d.statusBar, true);
  assert.equal(d.updateUrl, '');
});

test('loadSettings: absent, unparsable and unreadable storage all give defaults', () => {
  for (const storage of [
    fakeStorage(),
    fakeStorage({ 'ozm.settings': '{not json' }),
    fakeStorage({ 'ozm.settings': '{}' }, { fail: true }),
  ]) {
    withStorage(storage, () => loadSettings());
    assert.deepEqual({ ...settings }, { ...defaultSettings });
  }
});

test('a field from a later release survives a load and a save', () => {
  const storage = fakeStorage({ 'ozm.settings': JSON.stringify({ lang: 'en', laterField: [1, 2] }) });
  withStorage(storage, () => {
    loadSettings();
    assert.deepEqual(settings.laterField, [1, 2]);
    saveSettings();
  });
  assert.deepEqual(JSON.parse(storage.data.get('ozm.settings')).laterField, [1, 2]);
});

test('updateSettings answers the changed fields in patch order and always writes', () => {
  const storage = fakeStorage();
  withStorage(storage, () => {
    loadSettings();
    assert.deepEqual(updateSettings({ theme: settings.theme, lang: settings.lang }), []);
    assert.ok(storage.data.has('ozm.settings'), 'written even without a change');
    storage.data.clear();
    assert.deepEqual(updateSettings({ statusBar: false, theme: 'dark', lang: 'ar', ocrDpi: 300 }),
      ['statusBar', 'theme', 'ocrDpi']);
    assert.equal(JSON.parse(storage.data.get('ozm.settings')).theme, 'dark');
  });
});

test('a failing write keeps the in-memory value', () => {
  withStorage(fakeStorage({}, { failWrites: true }), () => {
    loadSettings();
    assert.deepEqual(updateSettings({ theme: 'sepia' }), ['theme']);
    assert.equal(settings.theme, 'sepia');
  });
});

test('resetSettings keeps the language and unknown fields', () => {
  const storage = fakeStorage({ 'ozm.settings': JSON.stringify({ lang: 'en', theme: 'dark', ocrDpi: 300, extra: 1 }) });
  withStorage(storage, () => {
    loadSettings();
    resetSettings();
  });
  assert.equal(settings.lang, 'en');
  assert.equal(settings.theme, 'light');
  assert.equal(settings.ocrDpi, 250);
  assert.equal(settings.extra, 1);
  assert.equal(JSON.parse(storage.data.get('ozm.settings')).theme, 'light');
});

test('store: parsed values, fallbacks for absent, empty and broken texts', () => {
  const storage = fakeStorage({ 'ozm.recent': '[{"path":"a"}]', 'ozm.pos': '', 'ozm.bookmarks': '{oops' });
  withStorage(storage, () => {
    assert.deepEqual(store.get('recent', []), [{ path: 'a' }]);
    assert.equal(store.get('pos', 'fb'), 'fb');
    assert.equal(store.get('bookmarks', 'fb'), 'fb');
    assert.equal(store.get('missing', 7), 7);
    store.set('penSeen', true);
    assert.equal(storage.data.get('ozm.penSeen'), 'true');
    store.remove('penSeen');
    assert.equal(storage.data.has('ozm.penSeen'), false);
  });
  withStorage(fakeStorage({}, { fail: true }), () => {
    assert.equal(store.get('recent', 'fb'), 'fb');
    store.set('recent', []); // must not throw
    store.remove('recent');
  });
});

test('translate: fallbacks, placeholders and digits', () => {
  setDigitMode(false);
  setLanguage('en');
  assert.equal(currentLanguage, 'en');
  assert.equal(translate('noSuchKeyAnywhere'), 'noSuchKeyAnywhere');
  STRINGS.__arOnly = { ar: 'عربي فقط' };
  try {
    assert.equal(translate('__arOnly'), 'عربي فقط');
  } finally {
    delete STRINGS.__arOnly;
  }
  assert.equal(translate('matches', { c: 3, t: 10 }), '3 of 10');
  assert.equal(translate('matches', { c: 3 }), '3 of {t}', 'a placeholder without a parameter stays');
  assert.equal(translate('findAllTabsResult', { f: 'draft {n}.pdf', n: 3 }), 'draft {n}.pdf: 3', 'values are not filled again');
  assert.equal(translate('openError', { e: 'bad {e} $& $1' }), 'Could not open file: bad {e} $& $1');
  setDigitMode(true);
  assert.equal(translate('findPageN', { p: 12 }), 'Page ١٢');
  assert.equal(translate('findPageN', { p: '12' }), 'Page 12', 'text keeps Western digits');
  assert.equal(formatDigits('-3.5'), '-٣.٥');
  setLanguage('ar');
  assert.equal(translate('matches', { c: 1, t: 2 }), '١ من ٢');
  setDigitMode(false);
  assert.equal(formatDigits(1234567890), '1234567890');
});
