// Scan time of a large file: does scanning on the interface thread keep opening responsive?
// Runs in Node and in chromium (the interface thread of browser mode) over the same synthetic
// 150 MB files, beside two peers measured in the same run: a plain copy of the bytes and the
// straightforward scan that first turns the whole file into text.
//   node bench/signatures/scan.bench.mjs [sizeMB]
import { build } from 'esbuild';
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { scanSignatures, bytesToText } from '../../ui/editing/signature_scan.js';

const here = dirname(fileURLToPath(import.meta.url));
const SIZE = Number(process.argv[2] ?? 150) * 1e6;
const RUNS = Number(process.env.RUNS ?? 5);
// The whole-text peer is slow enough that one run tells its size.

/** Code shared by both sides: file making, the peers, timing. Stringified into the page. */
function benchCore(scan, toText, size, runs) {
  function makeFile(kind) {
    const bytes = new Uint8Array(size);
    const enc = (s, at) => { for (let i = 0; i < s.length; i++) bytes[at + i] = s.charCodeAt(i); return at + s.length; };
    const words = 'BT /F1 12 Tf 72 700 Td (the quick brown fox) Tj ET q 1 0 0 1 0 0 cm /Im1 Do Q re f S n ';
    let pos = 0;
    let obj = 1;
    let seed = 12345;
    while (pos < size - 200000) {
      pos = enc(`${obj++} 0 obj\n<< /Length 65536${kind === 'compressed' ? ' /Filter /FlateDecode' : ''} >>\nstream\n`, pos);
      const end = pos + 65536;
      if (kind === 'compressed') {
        for (; pos < end; pos++) { seed = (seed * 1103515245 + 12345) >>> 0; bytes[pos] = seed >>> 24; }
      } else {
        while (pos < end) pos = enc(words, pos);
      }
      pos = enc('\nendstream\nendobj\n', pos);
    }
    pos = enc(`${obj} 0 obj\n<< /Type /Sig /SubFilter /adbe.pkcs7.detached /Name (Signer) /M (D:20240101) /ByteRange [0 ${pos + 200} ${pos + 1000} ${size - pos - 1000}] /Contents <`, pos);
    while (pos < size - 2000) bytes[pos++] = 0x30;
    enc('> >>\nendobj\n', pos);
    return bytes;
  }
  function naiveScan(bytes) {
    const text = toText(bytes);
    const re = /\/ByteRange[\0\t\n\f\r ]*\[[\0\t\n\f\r ]*(\d+)[\0\t\n\f\r ]+(\d+)[\0\t\n\f\r ]+(\d+)[\0\t\n\f\r ]+(\d+)[\0\t\n\f\r ]*\]/g;
    const found = [];
    for (let m; (m = re.exec(text));) found.push(m.index, text.lastIndexOf(' obj', m.index));
    return found;
  }
  const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
  function time(fn, n = runs) {
    const xs = [];
    let out;
    for (let i = 0; i < n; i++) { const t = performance.now(); out = fn(); xs.push(performance.now() - t); }
    return { ms: median(xs), out };
  }
  const results = {};
  for (const kind of ['compressed', 'plain']) {
    const file = makeFile(kind);
    const copy = time(() => file.slice());
    const scanT = time(() => scan(file));
    const naive = time(() => naiveScan(file), 1);
    if (scanT.out.length !== 1) throw new Error(`${kind}: expected one signature, got ${scanT.out.length}`);
    results[kind] = { copyMs: copy.ms, scanMs: scanT.ms, wholeTextScanMs: naive.ms };
  }
  return results;
}

function report(where, results) {
  for (const [kind, r] of Object.entries(results)) {
    console.log(`${where.padEnd(8)} ${kind.padEnd(10)} scan ${r.scanMs.toFixed(0).padStart(5)} ms | copy ${r.copyMs.toFixed(0).padStart(4)} ms`
      + ` | whole-text scan ${r.wholeTextScanMs.toFixed(0).padStart(5)} ms | scan/copy ${(r.scanMs / r.copyMs).toFixed(2)}`
      + ` | scan/whole-text ${(r.scanMs / r.wholeTextScanMs).toFixed(3)}`);
  }
}

console.log(`file size ${(SIZE / 1e6).toFixed(0)} MB, median of ${RUNS} runs (whole-text scan: one run)`);
report('node', benchCore(scanSignatures, (b) => bytesToText(b), SIZE, RUNS));

const out = mkdtempSync(join(tmpdir(), 'ozm-sigbench-'));
try {
  await build({
    stdin: { contents: "export { scanSignatures, bytesToText } from './ui/editing/signature_scan.js'; export { scanSignaturesOffThread } from './ui/editing/signature_scan_worker.js';", resolveDir: join(here, '..', '..') },
    bundle: true, format: 'iife', globalName: 'SigScan', outfile: join(out, 'scan.js'), logLevel: 'warning',
  });
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  const page = await browser.newPage();
  await page.addScriptTag({ path: join(out, 'scan.js') });
  const results = await page.evaluate(`(${benchCore})(SigScan.scanSignatures, (b) => SigScan.bytesToText(b), ${SIZE}, ${RUNS})`);
  report('chromium', results);
  // The open sequence's path: large files go to a worker. What the interface thread spends
  // is the time until the call returns its promise; the answer arrives later.
  const offThread = await page.evaluate(`(async () => {
    const size = ${SIZE};
    const make = () => { const b = new Uint8Array(size); b.set(new TextEncoder().encode('1 0 obj << /Type /Sig /ByteRange [0 1 2 3] >> endobj'), size - 100); return b; };
    const rows = [];
    for (let i = 0; i < ${RUNS}; i++) {
      const a = make();
      let t = performance.now();
      SigScan.scanSignatures(a);
      const inThread = performance.now() - t;
      const b = make();
      t = performance.now();
      const p = SigScan.scanSignaturesOffThread(b);
      const blocked = performance.now() - t;
      const list = await p;
      rows.push({ inThread, blocked, total: performance.now() - t, found: list.length, detached: b.byteLength === 0 });
    }
    return rows;
  })()`);
  const med = (k) => offThread.map((r) => r[k]).sort((x, y) => x - y)[offThread.length >> 1];
  if (!offThread.every((r) => r.found === 1 && r.detached)) throw new Error('worker scan did not run: ' + JSON.stringify(offThread));
  console.log(`chromium worker     interface blocked ${med('blocked').toFixed(1)} ms | answer after ${med('total').toFixed(0)} ms`
    + ` | in-thread scan ${med('inThread').toFixed(0)} ms | blocked/in-thread ${(med('blocked') / med('inThread')).toFixed(4)}`);
  await browser.close();
} finally {
  rmSync(out, { recursive: true, force: true });
}
