import { test } from 'node:test';
import assert from 'node:assert/strict';
import { assembleSelectionLines, exportContent } from '../../ui/search/copy_export.js';

const box = (text, left, top, width = 40, height = 20) => ({ text, left, right: left + width, top, bottom: top + height });

test('assembleSelectionLines: lines by vertical centre, each in its reading direction', () => {
  const cases = [
    ['right-to-left pieces laid out left to right', [box('ثالث', 10, 100), box('ثاني ', 60, 100), box('أول ', 110, 100)], 'أول ثاني ثالث'],
    ['left-to-right pieces', [box('world', 60, 100), box('hello ', 10, 100)], 'hello world'],
    ['a centre inside the first box joins its line', [box('ب', 10, 100), box('أ', 60, 105)], 'أب'],
    ['a centre outside it starts a new line', [box('ب', 10, 100), box('أ', 60, 111)], 'ب\nأ'],
    ['lines in the order they started', [box('ثاني', 10, 140), box('أول', 10, 100)], 'أول\nثاني'],
    ['no boxes', [], ''],
  ];
  for (const [name, boxes, expected] of cases) assert.equal(assembleSelectionLines(boxes), expected, name);
});

test('exportContent: BOM, page headers, repaired text, empty pages left out', () => {
  const header = (p) => `Page ${p}`;
  assert.equal(exportContent([null, { page: 2, logical: '  \n ' }], header), null);
  assert.equal(exportContent([null, null, { page: 3, logical: 'بسم \u0000 الرحمن\n' }], header),
    '\ufeff--- Page 3 ---\nبسم الله الرحمن');
  assert.equal(exportContent([{ page: 1, logical: '\uFEDB\uFE98\uFE8E\uFE8F\n' }, { page: 2, logical: 'b' }], header),
    '\ufeff--- Page 1 ---\nكتاب\n\n--- Page 2 ---\nb');
});
