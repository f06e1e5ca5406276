import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  logger, formatValue, isNewerVersion, openTimingLine, diagnosticsText, appVersion,
  onUnhandledRejection, CREDITS,
} from '../../ui/core/logger.js';
import { provide } from '../../ui/core/hooks.js';
import { settings, setDigitMode } from '../../ui/core/settings.js';

// The logger echoes to the console; keep test output readable.
for (const level of ['info', 'warn', 'error']) console[level] = () => {};

test('the ring keeps the last 300 entries and hands out copies', () => {
  logger.clear();
  for (let i = 1; i <= 301; i++) logger.debug(`entry ${i}`);
  const entries = logger.entries();
  assert.equal(entries.length, 300);
  assert.equal(entries[0].msg, 'entry 2');
  assert.equal(entries[299].msg, 'entry 301');
  entries[0].msg = 'changed';
  logger.info('later');
  assert.equal(entries.length, 300, 'the copy does not grow');
  assert.equal(logger.entries()[0].msg, 'entry 3');
  logger.clear();
  assert.deepEqual(logger.entries(), []);
});

test('formatting of logged values', () => {
  const noStack = new TypeError('bad thing');
  noStack.stack = undefined;
  const circular = { name: 'loop' };
  circular.self = circular;
  const withStack = new Error('boom');
  withStack.stack = 'Error: boom\n    at a (x.js:1)\n    at b (x.js:2)\n    at c (x.js:3)\n    at d (x.js:4)';
  const cases = [
    ['plain text', 'plain text'],
    [{ a: 1 }, '{"a":1}'],
    [42, '42'],
    [undefined, ''],
    [() => 1, ''],
    [noStack, 'TypeError: bad thing'],
    [circular, '[object Object]'],
    [withStack, 'Error: boom\n    at a (x.js:1)\n    at b (x.js:2)\n    at c (x.js:3)'],
  ];
  for (const [value, expected] of cases) assert.equal(formatValue(value), expected);
  logger.clear();
  logger.warn('open failed', { path: 'a.pdf' }, 'x'.repeat(3000));
  const [entry] = logger.entries();
  assert.equal(entry.level, 'warn');
  assert.equal(entry.msg.length, 2000);
  assert.ok(entry.msg.startsWith('open failed {"path":"a.pdf"} xxx'));
});

test('dump: ISO time, padded upper-case level, message', () => {
  logger.clear();
  const realNow = Date.now;
  Date.now = () => Date.UTC(2026, 0, 2, 3, 4, 5, 6);
  try {
    logger.info('one');
    logger.error('two');
    logger.debug('three');
  } finally {
    Date.now = realNow;
  }
  assert.equal(logger.dump(), [
    '2026-01-02T03:04:05.006Z INFO  one',
    '2026-01-02T03:04:05.006Z ERROR two',
    '2026-01-02T03:04:05.006Z DEBUG three',
  ].join('\n'));
  logger.clear();
});

test('isNewerVersion', () => {
  const cases = [
    ['0.3.10', '0.3.9', true],
    ['0.4', '0.4.0', false],
    ['1.0.0', '0.9.9', true],
    ['0.3.1', '0.3.1', false],
    ['0.3.0', '0.3.1', false],
    ['1-beta', '0.9', true],
    ['beta', '0.0.1', false],
    ['0.3.1.1', '0.3.1', true],
  ];
  for (const [a, b, expected] of cases) assert.equal(isNewerVersion(a, b), expected, `${a} vs ${b}`);
});

test('timing record and diagnostics name the file only when diagnostics is on', () => {
  const tab = { name: 'تقرير.pdf', fileId: 'a1b2c3d4e5f6', doc: { numPages: 12 }, size: 34567, firstPageMs: 321.4, ocrPages: new Set([1, 2]) };
  provide('tabs', () => [tab]);
  provide('activeTab', () => tab);
  try {
    settings.diagnostics = true;
    assert.equal(openTimingLine(tab), 'open name="تقرير.pdf" pages=12 bytes=34567 firstPageMs=321');
    assert.match(diagnosticsText().split('\n')[3], /^tabs=1 active="تقرير.pdf" pages=12 ocr=2 firstPageMs=321$/);
    settings.diagnostics = false;
    assert.equal(openTimingLine(tab), 'open name="#a1b2c3d4" pages=12 bytes=34567 firstPageMs=321');
    assert.ok(!diagnosticsText().includes('تقرير'));
  } finally {
    settings.diagnostics = true;
    provide('tabs', () => []);
    provide('activeTab', () => null);
  }
});

test('diagnostics text layout with no document open', () => {
  logger.clear();
  logger.info('hello');
  setDigitMode(true);
  const lines = diagnosticsText().split('\n');
  setDigitMode(false);
  assert.equal(lines[0], `OZM Reader ${appVersion}`);
  assert.match(lines[1], /^UA: /);
  assert.match(lines[2], /^lang=(ar|en) theme=\w+ cores=\S+ mem=\S+$/);
  assert.equal(lines[3], 'tabs=٠');
  assert.equal(lines[4], '--- log ---');
  assert.match(lines[5], /INFO  hello$/);
  logger.clear();
});

test('cancelled rendering and aborted work are not reported', () => {
  logger.clear();
  for (const reason of [new Error('Rendering cancelled, page 3'), { message: 'AbortException: x' }, '', undefined]) {
    onUnhandledRejection({ reason });
  }
  assert.deepEqual(logger.entries(), []);
});

test('the credits name the GTK/WebKitGTK host and the bundled libraries', () => {
  for (const name of ['WebKitGTK', 'GTK', 'PDF.js', 'pdf-lib', 'Tesseract.js', 'PKI.js']) {
    assert.ok(CREDITS.includes(name), name);
  }
});
