// In chromium, on a 500-page Arabic document: time from the document's open to the first smart
// search answering, against the engine's own find on the same document and query; and the time
// of the results list for a query with 500 hits, against the engine counting the same query.
// Run: OZM_UI_ROOT=<built ui> node bench/find/timing.mjs [pages] [rounds]
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildArabicPdf, itemWidth } from '../../tests/support/arabic_pdf.mjs';
import { arabicDocument } from '../text/corpus.mjs';
import { startDocBrowser, docPage } from '../../tests/support/documents_page.mjs';

const pages = Number(process.argv[2]) || 500;
const dir = mkdtempSync(join(tmpdir(), 'ozm-find-bench-'));
const texts = arabicDocument(pages, 3);
const pdfPages = texts.map((t) => t.split('\n').slice(0, 24).map((line, l) => {
  const w = itemWidth({ text: line, size: 10 });
  return { text: line, x: 580 - w, y: 800 - l * 30, size: 10, run: true };
}));
writeFileSync(join(dir, 'big.pdf'), await buildArabicPdf(pdfPages));
const browser = await startDocBrowser(dir);

/** Opens the document in a fresh page and searches at once; ms until the status shows a count. */
async function openAndSearch(query, smart) {
  const page = await docPage(browser, { store: { 'ozm.settings': JSON.stringify({ smart }) } });
  const ms = await page.evaluate(async ({ q }) => {
    const t0 = performance.now();
    await window.ozm.open('/fx/big.pdf');
    const tab = window.ozm.active;
    const done = new Promise((resolve) => tab.eventBus.on('updatefindmatchescount', ({ matchesCount }) => {
      if (matchesCount.total > 0) resolve();
    }));
    window.ozm.callHook('openFindBar', q);
    await done;
    return performance.now() - t0;
  }, { q: query });
  await page.close();
  return ms;
}

/** The results list for a query, and the engine's own full count of it, on one open document. */
async function resultsList(query) {
  const page = await docPage(browser);
  const r = await page.evaluate(async ({ q }) => {
    await window.ozm.open('/fx/big.pdf');
    const tab = window.ozm.active;
    await tab.findController.prepare(tab.doc);
    // The first list on the document normalises the pages it walks; later lists reuse that.
    let t0 = performance.now();
    await window.ozm.callHook('collectFindResults', tab, 'المدرسة');
    const cold = performance.now() - t0;
    t0 = performance.now();
    const entries = await window.ozm.callHook('collectFindResults', tab, q);
    const collect = performance.now() - t0;
    // The engine's own find over the same pages: a first search extracts its texts, the
    // second one (timed) only matches, as the list does over the built page texts.
    const fc = tab.findController;
    fc.smartArabic = false;
    const engineSearch = async (text) => {
      tab.eventBus.dispatch('find', { source: window, type: '', query: text, caseSensitive: false, entireWord: false,
        highlightAll: false, findPrevious: false, matchDiacritics: true });
      await new Promise((r) => setTimeout(r, 300));
      await Promise.all(fc._extractTextPromises);
      while (fc._pendingFindMatches.size) await new Promise((r) => setTimeout(r, 5));
    };
    await engineSearch('في');
    const t1 = performance.now();
    await engineSearch(q);
    const engine = performance.now() - t1 - 300;
    return { entries: entries.length, cold, collect, engine, total: fc._matchesCountTotal };
  }, { q: query });
  await page.close();
  return r;
}

const rounds = Number(process.argv[3]) || 3;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const smartOpen = [];
const stockOpen = [];
for (let i = 0; i < rounds; i++) {
  stockOpen.push(await openAndSearch('المدرسة', false));
  smartOpen.push(await openAndSearch('المدرسة', true));
}
const list = await resultsList('الله');
console.log(`document: ${pages} pages of Arabic text, 24 lines each; median of ${rounds} runs`);
console.log(`open → first answer: smart ${median(smartOpen).toFixed(0)} ms, engine's own find ${median(stockOpen).toFixed(0)} ms, ratio ${(median(smartOpen) / median(stockOpen)).toFixed(2)}`);
console.log(`results list: first on the document ${list.cold.toFixed(0)} ms; of "الله" (${list.entries} entries) ${list.collect.toFixed(0)} ms; the engine's own search of it over all pages (${list.total} matches, texts extracted): ${list.engine.toFixed(0)} ms; ratio ${(list.collect / list.engine).toFixed(2)}`);
await browser.close();
rmSync(dir, { recursive: true, force: true });
