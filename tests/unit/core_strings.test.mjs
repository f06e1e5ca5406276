import { test } from 'node:test';
import assert from 'node:assert/strict';
import { STRINGS, UNSHOWN_KEYS } from '../../ui/core/strings.js';

const ALLOWED_PLACEHOLDERS = new Set(['c', 't', 'e', 'f', 'm', 'max', 'mb', 'n', 'p', 's', 'u', 'v', 'z']);
const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

test('both languages hold the same 344 keys with the same placeholders', () => {
  const keys = Object.keys(STRINGS);
  assert.equal(keys.length, 344);
  for (const key of keys) {
    const { ar, en } = STRINGS[key];
    assert.ok(typeof ar === 'string' && ar.length, `${key}: Arabic text`);
    assert.ok(typeof en === 'string' && en.length, `${key}: English text`);
    assert.deepEqual(placeholders(ar), placeholders(en), `${key}: placeholders differ`);
    for (const name of placeholders(en)) assert.ok(ALLOWED_PLACEHOLDERS.has(name), `${key}: {${name}}`);
    assert.ok(!/[<>]/.test(ar + en), `${key}: plain text, no markup`);
  }
});

test('only externalLinkConfirm carries a line break', () => {
  const withBreak = Object.keys(STRINGS).filter((k) => /\n/.test(STRINGS[k].ar + STRINGS[k].en));
  assert.deepEqual(withBreak, ['externalLinkConfirm']);
});

test('quoted rows are used exactly', () => {
  const rows = [
    ['lang', 'العربية', 'English'],
    ['welcomeTitle', 'OZM Reader', 'OZM Reader'],
    ['matches', '{c} of {t}', '{c} من {t}'],
    ['zoomLabel', '{z}%', '{z}%'],
    ['setArabicDigits', 'Arabic-Indic digits in the UI (١٢٣)', 'أرقام عربية-هندية في الواجهة (١٢٣)'],
    ['unsavedMsgSave', '"{f}" has unsaved changes.', 'يحتوي "{f}" على تغييرات غير محفوظة.'],
    ['updateError', 'Update check failed: {e}', 'تعذّر التحقق من التحديثات: {e}'],
    ['ocrCacheSize', 'OCR cache: {n} pages ({mb} MB)', 'ذاكرة OCR: {n} صفحة ({mb} MB)'],
  ];
  for (const [key, en, ar] of rows) assert.deepEqual(STRINGS[key], { ar, en }, key);
});

test('the keys no screen shows stay in the table', () => {
  assert.equal(UNSHOWN_KEYS.length, 17);
  for (const key of UNSHOWN_KEYS) assert.ok(STRINGS[key], key);
});

test('the markup starts with the Arabic texts of its marks, so nothing shows unlabelled before boot', async () => {
  const { readFileSync } = await import('node:fs');
  const html = readFileSync(new URL('../../ui/index.html', import.meta.url), 'utf8');
  const unescape = (s) => s.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&amp;/g, '&');
  let checked = 0;
  for (const m of html.matchAll(/<(\w+)[^>]*\sdata-i18n="(\w+)"[^>]*>([^<]*)<\/\1>/g)) {
    assert.equal(unescape(m[3]), STRINGS[m[2]].ar, `text of ${m[2]}`);
    checked++;
  }
  for (const m of html.matchAll(/data-i18n-title="(\w+)" title="([^"]*)" aria-label="([^"]*)"/g)) {
    assert.equal(unescape(m[2]), STRINGS[m[1]].ar, `title of ${m[1]}`);
    assert.equal(unescape(m[3]), STRINGS[m[1]].ar, `label of ${m[1]}`);
    checked++;
  }
  assert.equal((html.match(/data-i18n-title=/g) || []).length, (html.match(/data-i18n-title="\w+" title=/g) || []).length,
    'every title mark carries its text');
  assert.ok(checked > 80);
});
