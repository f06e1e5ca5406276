import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatSize, relativeTime, fileName } from '../../ui/core/dialogs.js';
import { setLanguage, setDigitMode } from '../../ui/core/settings.js';
import { rewriteRoundCalls } from '../../ui/core/shims.js';

test('formatSize', () => {
  const cases = [[0, '0 B'], [1023, '1023 B'], [1024, '1 KB'], [1048575, '1024 KB'], [1048576, '1.00 MB'], [5.5 * 1048576, '5.50 MB']];
  for (const [bytes, text] of cases) assert.equal(formatSize(bytes), text);
  setDigitMode(true);
  assert.equal(formatSize(2048), '2 KB', 'sizes keep Western digits');
  setDigitMode(false);
});

test('relativeTime rounds to the nearest unit', () => {
  setLanguage('en');
  const now = 1_000_000_000_000;
  const cases = [
    [29 * 1000, 'just now'],
    [30 * 1000, '1 min ago'],
    [-5 * 60000, 'just now'],
    [59 * 60000, '59 min ago'],
    [90 * 60000, '2 h ago'],
    [23 * 3600000, '23 h ago'],
    [36 * 3600000, '2 d ago'],
  ];
  for (const [age, text] of cases) assert.equal(relativeTime(now - age, now), text, `age ${age}`);
  setLanguage('ar');
  setDigitMode(true);
  assert.equal(relativeTime(now - 5 * 60000, now), 'منذ ٥ دقيقة');
  setDigitMode(false);
});

test('fileName', () => {
  const cases = [
    ['C:\\Users\\sara\\تقرير.pdf', 'تقرير.pdf'],
    ['/home/ali/docs/a b.pdf', 'a b.pdf'],
    ['C:', 'C:'],
    ['name.pdf', 'name.pdf'],
    ['content://com.android.providers/document/primary%3ADownload%2Fbook.pdf', 'book.pdf'],
    ['content://x/%E0%A4%A', '%E0%A4%A'],
  ];
  for (const [path, name] of cases) assert.equal(fileName(path), name, path);
});

test('round() calls become calc() of their value argument', () => {
  const cases = [
    ['width: round(down, 10px, 3px)', 'width: calc(10px)'],
    ['width: round(var(--w), 1px)', 'width: calc(var(--w))'],
    ['top: round(to-zero, calc(1px + 2px), 1px); left: round(nearest, 5px, 2px)', 'top: calc(calc(1px + 2px)); left: calc(5px)'],
    ['width: 10px', 'width: 10px'],
    ['--x: around(1px)', '--x: around(1px)'],
  ];
  for (const [input, output] of cases) assert.equal(rewriteRoundCalls(input), output, input);
  const nine = Array.from({ length: 9 }, (_, i) => `--v${i}: round(${i}px, 1px)`).join('; ');
  const out = rewriteRoundCalls(nine);
  assert.equal((out.match(/round\(/g) || []).length, 1, 'at most eight per style');
  assert.deepEqual([1, 2, 3].subarray(1), [2, 3]);
});
