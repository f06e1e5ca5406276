import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parsePageRange } from '../../ui/pdftools/page_range.js';
import * as toolkit from '../../ui/pdftools/toolkit.js';

test('parsePageRange against 5 pages', () => {
  const cases = [
    ['', []],
    ['   ', []],
    ['-3', [1, 2, 3]],
    ['4-', [4, 5]],
    ['2 - 4', [2, 3, 4]],
    ['١-٣', [1, 2, 3]],
    ['2, 2, 1', [2, 1]],
    ['1;3', [1, 3]],
    ['1،3', [1, 3]],
    ['7-7', []],
    [' 3 ,, 5 ', [3, 5]],
    ['1-5, 3', [1, 2, 3, 4, 5]],
    ['0', []],
    ['6', []],
    ['3-1', []],
    ['1\u20133', []],
    ['\u06f1', []],
    ['-', []],
    ['1-2, x', []],
    ['1.5', []],
  ];
  for (const [text, expected] of cases) assert.deepEqual(parsePageRange(text, 5), expected, JSON.stringify(text));
});

test('the toolkit re-exports the always-loaded range parser', () => {
  assert.equal(toolkit.parsePageRange, parsePageRange);
});
