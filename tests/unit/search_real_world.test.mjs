// The real damaged Arabic PDFs of the shared fixtures (made by real producers).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { openInNode } from '../support/arabic_pdf.mjs';
import { classifyTextLayer } from '../../ui/search/quality.js';
import { extractPageItems, buildPageText } from '../../ui/text/page_text.js';
import { repairArabicText } from '../../ui/text/normalize.js';
import { controllerClasses } from '../../bench/find/judge.mjs';
import { runFind } from '../../bench/text/stock_find.mjs';

const REAL = '/work/shared/fixtures/real-world/';
const open = (name) => openInNode(readFileSync(REAL + name));

test('presentation forms and a lam-khah ligature in visual word order: readable, findable', async () => {
  const doc = await open('ArabicCIDTrueType.pdf');
  assert.deepEqual(await classifyTextLayer(doc), { issue: null, emptyPages: [] });
  const page = buildPageText(await extractPageItems(doc, 1));
  assert.equal(repairArabicText(page.logical).split('\n')[0], 'انواع الخطوط العربية');
  const { Stock, Arabic } = await controllerClasses();
  const smart = await runFind(Arabic, doc, 'الخطوط', { setup: (fc) => fc.prepare(doc) });
  assert.equal(smart.count.total, 4);
  // The phrase in reading order, across the engine's visually ordered words: the engine alone
  // reads the words backwards.
  const phrase = 'انواع الخطوط العربية';
  assert.equal((await runFind(Arabic, doc, phrase, { setup: (fc) => fc.prepare(doc) })).count.total, 4);
  assert.equal((await runFind(Stock, doc, phrase, {})).count.total, 0);
  await doc.loadingTask.destroy();
});

test('fonts without a usable Unicode map: garbled; lost glyphs only: no text', async () => {
  const thuluth = await open('ThuluthFeatures.pdf');
  assert.equal((await classifyTextLayer(thuluth)).issue, 'garbled');
  await thuluth.loadingTask.destroy();
  const lost = await open('arial_unicode_ab_cidfont.pdf');
  assert.deepEqual(await classifyTextLayer(lost), { issue: 'scanned', emptyPages: [1] });
  await lost.loadingTask.destroy();
});
