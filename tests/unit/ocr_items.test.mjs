// Device limits, render sizes and the mapping of recognition results to text items.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  defaultWorkerCountFor, capDpiFor, renderScaleFor, canvasSizeFor, itemsFromBlocks,
  regionTextFromResult, ocrTextContent,
} from '../../ui/ocr/ocr_items.js';

test('default worker count follows the processors, one on Android', () => {
  const cases = [
    [{ android: false, cores: 8 }, 3], [{ android: false, cores: 2 }, 1], [{ android: false, cores: 1 }, 1],
    [{ android: false, cores: 4 }, 2], [{ android: false, cores: 32 }, 3], [{ android: false }, 1],
    [{ android: true, cores: 8 }, 1],
  ];
  for (const [device, want] of cases) assert.equal(defaultWorkerCountFor(device), want, JSON.stringify(device));
});

test('resolution cap applies on Android and at 4 GB or less', () => {
  const cases = [
    [300, { android: false, deviceMemory: 8 }, 300], [300, { android: false, deviceMemory: 4 }, 200],
    [150, { android: false, deviceMemory: 2 }, 150], [400, { android: false }, 400],
    [250, { android: true }, 200], [200, { android: true, deviceMemory: 8 }, 200],
  ];
  for (const [dpi, device, want] of cases) assert.equal(capDpiFor(dpi, device), want, `${dpi} ${JSON.stringify(device)}`);
});

test('an A4 page renders at 2066 x 2923 at 250 DPI and at 2969 x 4200 at 400 DPI', () => {
  const sizeAt = (w, h, dpi) => {
    const scale = renderScaleFor(w, h, dpi);
    return canvasSizeFor({ width: w * scale, height: h * scale });
  };
  assert.deepEqual(sizeAt(595.28, 841.89, 250), { width: 2066, height: 2923 });
  assert.deepEqual(sizeAt(595.28, 841.89, 400), { width: 2969, height: 4200 });
  assert.deepEqual(sizeAt(841.89, 595.28, 400), { width: 4200, height: 2969 }, 'landscape: the width is capped');
  const region = canvasSizeFor({ width: 2066.9, height: 2923.2 }, { x: 0.1, y: 0.2, w: 0.5, h: 0.25 });
  assert.deepEqual(region, { width: 1033, height: 730 });
});

const word = (text, confidence, x0, y0, x1, y1) => ({ text, confidence, bbox: { x0, y0, x1, y1 } });
const blocksOf = (paragraphs) => [{ paragraphs }];
// 72 DPI with the y axis flipped: pixel (x, y) is PDF point (x, 800 - y).
const flip = (x, y) => [x, 800 - y];

test('a right-to-left line of three words gives word, gap, word, gap, word', () => {
  const para = {
    is_ltr: false, text: 'واحد اثنان ثلاثة',
    lines: [{ words: [word('واحد', 90, 400, 100, 480, 130), word('اثنان', 90, 300, 102, 380, 130), word('ثلاثة', 90, 200, 100, 280, 132)] }],
  };
  const items = itemsFromBlocks(blocksOf([para]), flip);
  assert.deepEqual(items.map((i) => i.str), ['واحد', ' ', 'اثنان', ' ', 'ثلاثة']);
  assert.deepEqual(items.map((i) => i.hasEOL), [false, false, false, false, true]);
  assert.ok(items.every((i) => i.dir === 'rtl' && i.fontName === 'ocr'));
  const [w1, g1, w2, g2, w3] = items;
  assert.deepEqual(w1.transform, [30, 0, 0, 30, 400, 670]);
  assert.equal(w1.width, 80);
  // Gaps lie between the boxes: from the next word's right edge to this word's left edge.
  assert.deepEqual([g1.transform[4], g1.width, g1.height, g1.transform[5]], [380, 20, 30, 670]);
  assert.deepEqual([g2.transform[4], g2.width], [280, 20]);
  assert.ok(g1.transform[4] >= w2.transform[4] + w2.width && g1.transform[4] + g1.width <= w1.transform[4]);
  assert.ok(g2.transform[4] >= w3.transform[4] + w3.width && g2.transform[4] + g2.width <= w2.transform[4]);
});

test('left-to-right lines, confidence filter, gap minimum and line ends', () => {
  const para = {
    is_ltr: true, text: 'Hello world',
    lines: [
      { words: [word('Hello', 21, 10, 10, 60, 30), word('noise', 20, 62, 10, 70, 30), word('  ', 90, 70, 10, 71, 30), word('world', 80, 60.2, 10, 110, 30)] },
      { words: [word('dropped', 5, 10, 40, 60, 60)] },
      { words: [word('Last', 95, 10, 70, 40, 71)] },
    ],
  };
  const items = itemsFromBlocks(blocksOf([para]), flip);
  assert.deepEqual(items.map((i) => i.str), ['Hello', ' ', 'world', 'Last']);
  assert.deepEqual(items.map((i) => i.hasEOL), [false, false, true, true]);
  assert.equal(items[1].dir, 'ltr');
  assert.equal(items[1].width, 0.5, 'overlapping boxes still give a gap of 0.5');
  assert.equal(items[1].transform[4], 60);
  assert.equal(items[3].height, 1, 'height is at least 1');
  assert.equal(items[0].dir, 'ltr');
});

test('paragraph direction: Arabic text makes a paragraph right-to-left; word direction follows its own text', () => {
  const para = { is_ltr: true, text: 'PDF ملف', lines: [{ words: [word('ملف', 90, 100, 0, 150, 20), word('PDF', 90, 40, 0, 90, 20)] }] };
  const items = itemsFromBlocks(blocksOf([para]), flip);
  assert.deepEqual(items.map((i) => [i.str, i.dir]), [['ملف', 'rtl'], [' ', 'rtl'], ['PDF', 'ltr']]);
  assert.deepEqual([items[1].transform[4], items[1].width], [90, 10]);
});

test('region text: kept words per line, else the plain text trimmed', () => {
  const result = {
    text: 'ignored',
    blocks: blocksOf([{ is_ltr: false, text: '', lines: [
      { words: [word('نص', 60, 0, 0, 1, 1), word('قصير', 70, 0, 0, 1, 1)] },
      { words: [word('x', 10, 0, 0, 1, 1)] },
      { words: [word('line', 50, 0, 0, 1, 1)] },
    ] }]),
  };
  assert.equal(regionTextFromResult(result), 'نص قصير\nline');
  assert.equal(regionTextFromResult({ text: '  raw text \n', blocks: blocksOf([{ lines: [{ words: [word('x', 3, 0, 0, 1, 1)] }] }]) }), 'raw text');
  assert.equal(regionTextFromResult({ text: '', blocks: [] }), '');
});

test('OCR text content carries the items, the "ocr" style and Arabic as language', () => {
  const items = itemsFromBlocks(blocksOf([{ is_ltr: true, text: 'a', lines: [{ words: [word('abc', 90, 0, 0, 10, 10)] }] }]), flip);
  const content = ocrTextContent(items);
  assert.deepEqual(content.styles, { ocr: { fontFamily: 'sans-serif', ascent: 0.8, descent: -0.2, vertical: false } });
  assert.equal(content.lang, 'ar');
  assert.deepEqual(content.items, items);
  content.items[0].transform[4] = 99;
  assert.notEqual(items[0].transform[4], 99, 'consumers get copies');
});
