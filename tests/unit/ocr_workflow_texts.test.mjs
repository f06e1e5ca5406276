// Texts and geometry of the OCR workflows: estimates, the phone question, the banner's
// counts, and the region rectangle with its rotation mapping.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setLanguage, setDigitMode } from '../../ui/core/settings.js';
import { formatEta, phoneMinutes, estimateSeconds, runningText, bannerMessage } from '../../ui/ocr/ocr_texts.js';
import { boxBetween, clipBox, isTooSmall, regionFractions, unrotateRegion } from '../../ui/ocr/region_geometry.js';

setLanguage('en');

test('remaining time: seconds below 90, minutes from 90 on, halves up', () => {
  const cases = [[89.6, '90 s'], [90, '2 min'], [0.3, '1 s'], [0, '1 s'], [1.5, '2 s'], [149, '2 min'], [150, '3 min'], [3600, '60 min']];
  for (const [s, want] of cases) assert.equal(formatEta(s), want, String(s));
});

test('phone question: about 10 seconds a page, at least a minute', () => {
  for (const [pages, m] of [[6, 1], [30, 5], [9, 2], [3, 1], [100, 17]]) assert.equal(phoneMinutes(pages), m, String(pages));
});

test('estimate and progress line', () => {
  assert.equal(estimateSeconds(10, 0, 5), undefined);
  assert.equal(estimateSeconds(10, 2, 5), 15);
  assert.equal(runningText({ done: 0, total: 3, value: 0.2 }), 'Recognizing text… page 1 of 3 (20%)');
  assert.equal(runningText({ done: 3, total: 3, value: 1, eta: 0 }), 'Recognizing text… page 3 of 3 (100%) — about 1 s left');
  assert.equal(runningText({ done: 2, total: 10, value: 0.25, eta: 200 }), 'Recognizing text… page 3 of 10 (25%) — about 3 min left');
});

test('banner message with the recognised-page counts in ASCII digits', () => {
  const tab = (textIssue, ocr, emptyPages = []) => ({ textIssue, emptyPages, ocrPages: new Set(ocr) });
  assert.equal(bannerMessage(tab('scanned', [1, 2, 3, 4]), 10),
    'This file is scanned and has no text, so it cannot be searched or copied. Run OCR to make it searchable. (4/10 ✓, 6 …)');
  assert.match(bannerMessage(tab('garbled', []), 3), /^The text stored in this file is broken.*clean text\.$/);
  assert.equal(bannerMessage(tab('partial-scanned', [2], [2, 5]), 8), '2 page(s) have no text (scanned). Run OCR to make them searchable.');
  setLanguage('ar');
  setDigitMode(true);
  try {
    const text = bannerMessage(tab('partial-scanned', [], [1, 2, 3]), 8);
    assert.ok(text.startsWith('٣ '), text);
    assert.ok(bannerMessage(tab('scanned', [1]), 12).endsWith(' (1/12 ✓, 11 …)'), 'counts stay in ASCII digits');
  } finally {
    setDigitMode(false);
    setLanguage('en');
  }
});

test('region rectangle: drawn either way, clipped to its page, slips under 8 px ignored', () => {
  assert.deepEqual(boxBetween(50, 40, 10, 100), { left: 10, top: 40, width: 40, height: 60 });
  const page = { left: 100, top: 50, width: 400, height: 600 };
  assert.deepEqual(clipBox({ left: 80, top: 600, width: 100, height: 100 }, page), { left: 100, top: 600, width: 80, height: 50 });
  assert.deepEqual(clipBox({ left: 0, top: 0, width: 50, height: 50 }, page), { left: 100, top: 50, width: 0, height: 0 });
  for (const [w, h, small] of [[7, 200, true], [200, 7, true], [8, 8, false], [7.9, 100, true]]) {
    assert.equal(isTooSmall({ left: 0, top: 0, width: w, height: h }), small, `${w}x${h}`);
  }
  assert.deepEqual(regionFractions({ left: 200, top: 200, width: 100, height: 150 }, page), { x: 0.25, y: 0.25, w: 0.25, h: 0.25 });
});

test('rotation mapping back to the page as rendered', () => {
  const r = { x: 0.1, y: 0.2, w: 0.3, h: 0.4 };
  const near = (a, b) => Object.keys(b).every((k) => Math.abs(a[k] - b[k]) < 1e-9);
  const cases = [
    [0, { x: 0.1, y: 0.2, w: 0.3, h: 0.4 }],
    [90, { x: 0.2, y: 0.6, w: 0.4, h: 0.3 }],
    [180, { x: 0.6, y: 0.4, w: 0.3, h: 0.4 }],
    [270, { x: 0.4, y: 0.1, w: 0.4, h: 0.3 }],
    [-90, { x: 0.4, y: 0.1, w: 0.4, h: 0.3 }],
    [450, { x: 0.2, y: 0.6, w: 0.4, h: 0.3 }],
    [45, { x: 0.1, y: 0.2, w: 0.3, h: 0.4 }],
  ];
  for (const [rot, want] of cases) assert.ok(near(unrotateRegion(r, rot), want), `${rot}: ${JSON.stringify(unrotateRegion(r, rot))}`);
  // A point seen at the top right of a page turned 90° clockwise is the page's top left.
  const seen = { x: 0.9, y: 0, w: 0.1, h: 0.1 };
  assert.ok(near(unrotateRegion(seen, 90), { x: 0, y: 0, w: 0.1, h: 0.1 }));
});
