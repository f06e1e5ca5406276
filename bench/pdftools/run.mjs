// Time and peak memory of addWatermark and applyPageOps on a 500-page Arabic document, against
// qpdf on the same file in the same run: a page selection (every page in reverse order, each
// turned a quarter) is the reference for both; overlaying a one-page stamp on every page is a
// second reference for the watermark.
//   node bench/pdftools/run.mjs [rounds=5] [pages=500]
import { spawnSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchDocument, stampDocument, outDir } from './fixture.mjs';
import * as tk from '../../ui/pdftools/toolkit.js';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.argv[2] ?? 5);
const pages = Number(process.argv[3] ?? 500);

/** Runs a command under GNU time: wall seconds, peak resident KiB, and its standard output. */
function measure(cmd, args) {
  const r = spawnSync('/usr/bin/time', ['-f', '%e %M', cmd, ...args], { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (r.status !== 0) throw new Error(`${cmd} failed: ${r.stderr}`);
  const [wall, rss] = r.stderr.trim().split('\n').pop().split(' ').map(Number);
  return { wall, rss, out: r.stdout.trim() };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

tk.setFontLoader(() => readFileSync('/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf'));
const doc = await benchDocument(pages);
const stamp = await stampDocument((blank) => tk.addWatermark(blank, { text: 'سري — نسخة للمراجعة', size: 64, opacity: 0.25 }));
const out = (name) => join(outDir, `pdftools-${name}.pdf`);
const op = join(here, 'op.mjs');

const runs = {
  'toolkit addWatermark': () => measure(process.execPath, [op, 'watermark', doc, out('wm')]),
  'toolkit applyPageOps': () => measure(process.execPath, [op, 'pageops', doc, out('ops')]),
  'qpdf page selection': () => measure('qpdf', [doc, '--pages', doc, 'z-1', '--', '--rotate=+90', out('ops-qpdf')]),
  'qpdf overlay': () => measure('qpdf', [doc, '--overlay', stamp, '--repeat=1', '--', out('wm-qpdf')]),
};

console.log(`document: ${pages} pages, ${(statSync(doc).size / 1048576).toFixed(1)} MiB; ${rounds} rounds, each round runs all four in turn`);
/** @type {Record<string, {wall: number, rss: number, out: string}[]>} */
const results = Object.fromEntries(Object.keys(runs).map((k) => [k, []]));
for (let i = 0; i < rounds; i++) for (const [name, run] of Object.entries(runs)) results[name].push(run());

const summary = Object.fromEntries(Object.entries(results).map(([name, list]) => [name, {
  wall: median(list.map((m) => m.wall)),
  inner: name.startsWith('toolkit') ? median(list.map((m) => Number(m.out) / 1000)) : null,
  rss: median(list.map((m) => m.rss)) / 1024,
}]));
for (const [name, m] of Object.entries(summary)) {
  console.log(`${name}: ${m.wall.toFixed(2)} s${m.inner !== null ? ` (operation alone ${m.inner.toFixed(2)} s)` : ''}, ${m.rss.toFixed(0)} MiB peak`);
}
const ratio = (a, b) => `time ${(summary[a].wall / summary[b].wall).toFixed(2)} (operation alone ${(summary[a].inner / summary[b].wall).toFixed(2)}), memory ${(summary[a].rss / summary[b].rss).toFixed(1)}`;
console.log(`addWatermark / qpdf page selection: ${ratio('toolkit addWatermark', 'qpdf page selection')}`);
console.log(`addWatermark / qpdf overlay: ${ratio('toolkit addWatermark', 'qpdf overlay')}`);
console.log(`applyPageOps / qpdf page selection: ${ratio('toolkit applyPageOps', 'qpdf page selection')}`);
