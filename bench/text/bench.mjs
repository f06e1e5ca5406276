// Throughput of the matching form and of the Arabic-aware matcher over a 1,000-page Arabic
// document, against the engine's own matcher (its `match` over its normalised content) on the
// same text, measured in the same run. Run: node bench/text/bench.mjs [pages] [rounds]
import { normalizeForMatch } from '../../ui/text/normalize.js';
import { findArabicMatches } from '../../ui/text/matcher.js';
import { arabicDocument } from './corpus.mjs';
import { stockViewer, fakeDocument, runFind } from './stock_find.mjs';

const pages = Number(process.argv[2]) || 1000;
const rounds = Number(process.argv[3]) || 7;
const texts = arabicDocument(pages);
const bytes = texts.reduce((n, t) => n + Buffer.byteLength(t), 0);
const queries = ['المدرسة', 'الله', 'رحماء', '2024'];

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
function time(fn) {
  const samples = [];
  for (let i = 0; i < rounds; i++) {
    const t0 = performance.now();
    fn();
    samples.push(performance.now() - t0);
  }
  return median(samples);
}

// The engine's normalised content per page, as its find controller builds it.
const { PDFFindController } = await stockViewer();
const items = texts.map((t) => t.split('\n').slice(0, -1).map((line) => ({ str: line, hasEOL: true })));
const { controller } = await runFind(PDFFindController, fakeDocument(items), queries[0]);
const contents = controller._pageContents;

let sink = 0;
const rows = [];
// A first search: the engine normalises every page as it extracts it, then matches; ours
// normalises every page on its first query (distinct strings each round, so nothing is cached).
const stockFirst = [];
const smartFirst = [];
for (let r = 0; r < 3; r++) {
  let t0 = performance.now();
  await runFind(PDFFindController, fakeDocument(items), queries[0]);
  stockFirst.push(performance.now() - t0);
  const fresh = texts.map((t) => `${t}${r}`);
  t0 = performance.now();
  for (const t of fresh) sink += findArabicMatches(queries[0], t, {}).length;
  smartFirst.push(performance.now() - t0);
}
const normalize = time(() => { for (const t of texts) sink += normalizeForMatch(t).text.length; });
for (const query of queries) {
  const stockQuery = query.normalize('NFD');
  const stock = time(() => {
    for (let i = 0; i < contents.length; i++) sink += controller.match(stockQuery, contents[i], i)?.length || 0;
  });
  let smartCount = 0;
  const smart = time(() => {
    smartCount = 0;
    for (const t of texts) smartCount += findArabicMatches(query, t, {}).length;
  });
  const ligatures = time(() => { for (const t of texts) sink += findArabicMatches(query, t, { wordLigatures: true }).length; });
  let stockCount = 0;
  for (let i = 0; i < contents.length; i++) stockCount += controller.match(stockQuery, contents[i], i)?.length || 0;
  rows.push({ query, stock, smart, ligatures, smartCount, stockCount });
}

const mb = bytes / 2 ** 20;
console.log(`document: ${pages} pages, ${mb.toFixed(2)} MiB UTF-8, ${texts.reduce((n, t) => n + t.length, 0)} code units; median of ${rounds}`);
console.log(`normalizeForMatch: ${normalize.toFixed(1)} ms (${(mb / normalize * 1000).toFixed(1)} MiB/s)`);
console.log(`first search for ${queries[0]} (normalising every page): smart ${median(smartFirst).toFixed(1)} ms, engine ${median(stockFirst).toFixed(1)} ms (its extraction of prepared items and match), ratio ${(median(smartFirst) / median(stockFirst)).toFixed(2)}`);
console.log('later searches (matching forms kept):');
console.log('| query | stock ms | smart ms | smart/stock | wordLigatures ms | wordLigatures/stock | hits smart / stock |');
console.log('|---|---|---|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.query} | ${r.stock.toFixed(1)} | ${r.smart.toFixed(1)} | ${(r.smart / r.stock).toFixed(2)} | ${r.ligatures.toFixed(1)} | ${(r.ligatures / r.stock).toFixed(2)} | ${r.smartCount} / ${r.stockCount} |`);
}
if (sink < 0) console.log(sink);
