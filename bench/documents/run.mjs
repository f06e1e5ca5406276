// Documents benchmarks in the real host (WebKitGTK), each figure beside a peer measured in the
// same run: time to first page against pdf.js's stock viewer components in the same web view
// and against pdftoppm; memory with ten 100-page tabs against one; tab switching against a
// page jump inside one tab.
//
// Needs a reader built from the benchmark asset tree (the UI plus the stock page):
//   node bench/documents/build_bench_ui.mjs /tmp/ozm-bench-ui
//   cmake -S . -B /tmp/ozm-bench-cmake -DOZM_TEST_SEAMS=ON -DOZM_UI_DIR=/tmp/ozm-bench-ui && cmake --build /tmp/ozm-bench-cmake
//   OZM_READER=/tmp/ozm-bench-cmake/ozm-reader node bench/documents/run.mjs [runs]
import { spawnSync } from 'node:child_process';
import { readFileSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startReader, stopDisplay, waitFor } from '../../tests/support/host.mjs';
import { makeFixtures } from './make_fixtures.mjs';

const RUNS = Number(process.argv[2] ?? 5);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function descendants(pid) {
  const out = [];
  const walk = (p) => {
    let kids = '';
    try { kids = readFileSync(`/proc/${p}/task/${p}/children`, 'utf8'); } catch { return; }
    for (const k of kids.trim().split(/\s+/).filter(Boolean)) { out.push(Number(k)); walk(k); }
  };
  walk(pid);
  return out;
}

/** Resident and peak memory (MiB) of the reader's web process. */
function webProcessMemory(readerPid) {
  const pid = descendants(readerPid).find((p) => {
    try { return readFileSync(`/proc/${p}/comm`, 'utf8').startsWith('WebKitWebProces'); } catch { return false; }
  });
  if (!pid) return null;
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (key) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)?.[1] ?? 0);
  return { rss: kb('VmRSS') / 1024, peak: kb('VmHWM') / 1024 };
}

async function readerWithHooks() {
  const reader = await startReader({});
  await reader.execute(() => {
    localStorage.setItem('ozm.debug', '1');
    localStorage.setItem('ozm.settings', JSON.stringify({ lang: 'en', updateCheck: false }));
    setTimeout(() => location.reload(), 50);
  });
  await waitFor(() => reader.execute(() => !!window.ozm && document.body.dataset.ready === '1'), { timeout: 30000, what: 'the reader' });
  return reader;
}

/** Opens a path in the reader and answers its firstPageMs, then closes it. */
async function readerFirstPage(reader, path) {
  return reader.executeAsync(async (p) => {
    await window.ozm.callHook('openPaths', [p]);
    const tab = window.ozm.tabs.find((t) => t.path === p);
    if (!tab) throw new Error('not opened');
    for (let i = 0; i < 600 && !tab.firstPageMs; i++) await new Promise((r) => setTimeout(r, 50));
    const ms = tab.firstPageMs;
    await window.ozm.closeAll();
    return ms;
  }, path);
}

async function stockFirstPage(reader, path) {
  return reader.executeAsync((p) => window.openStock(p), path);
}

function pdftoppmFirstPage(path) {
  const out = mkdtempSync(join(tmpdir(), 'ozm-ppm-'));
  const t0 = process.hrtime.bigint();
  const r = spawnSync('pdftoppm', ['-f', '1', '-l', '1', '-r', '96', '-png', path, join(out, 'p')]);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  rmSync(out, { recursive: true, force: true });
  if (r.status !== 0) throw new Error(`pdftoppm failed: ${r.stderr}`);
  return ms;
}

async function firstPageFigures(files) {
  const rows = [];
  const reader = await readerWithHooks();
  try {
    for (const [label, path] of [['1,000-page text PDF', files.text1000], ['200 MB PDF', files.big200]]) {
      const runs = label.startsWith('200') ? Math.max(2, Math.ceil(RUNS / 2)) : RUNS;
      const ours = [];
      for (let i = 0; i < runs; i++) ours.push(await readerFirstPage(reader, path));
      console.log(`  reader, ${label}: ${ours.join(' ')} ms`);
      rows.push({ label, path, ours, runs });
    }
    // The peer page in the same web view and process, loaded afresh for every open.
    const freshStock = async () => {
      await reader.execute(() => {
        window.stockReady = false;
        location.href = `stock.html?${Math.random()}`;
      });
      await waitFor(() => reader.execute(() => window.stockReady === true), { timeout: 30000, what: 'the stock page' });
    };
    for (const row of rows) {
      row.stock = [];
      for (let i = 0; i < row.runs; i++) {
        await freshStock();
        row.stock.push(await stockFirstPage(reader, row.path));
      }
      console.log(`  stock, ${row.label}: ${row.stock.join(' ')} ms`);
      row.ppm = [];
      for (let i = 0; i < row.runs; i++) row.ppm.push(pdftoppmFirstPage(row.path));
    }
  } finally {
    await reader.quit();
  }
  return rows;
}

async function memoryAndSwitching(files) {
  const reader = await readerWithHooks();
  try {
    const open = (p) => reader.executeAsync(async (path) => {
      await window.ozm.callHook('openPaths', [path]);
      const tab = window.ozm.active;
      for (let i = 0; i < 400 && !tab.firstPageMs; i++) await new Promise((r) => setTimeout(r, 50));
    }, p);
    await open(files.hundred[0]);
    await sleep(1500);
    const one = webProcessMemory(reader.pid);
    for (const f of files.hundred.slice(1)) await open(f);
    await sleep(1500);
    const ten = webProcessMemory(reader.pid);
    // Tab switch: activation until the shown tab's visible page is drawn (or already is).
    const switching = await reader.executeAsync(async (rounds) => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      const drawn = (tab) => {
        const n = tab.viewer.currentPageNumber;
        const view = tab.viewer.getPageView(n - 1);
        return view && view.renderingState === 3;
      };
      const waitDrawn = async (tab) => {
        for (let i = 0; i < 400 && !drawn(tab); i++) await new Promise((r) => setTimeout(r, 5));
        await frame();
      };
      const tabs = window.ozm.tabs;
      const sw = [];
      const jump = [];
      for (let r = 0; r < rounds; r++) {
        for (const tab of tabs) {
          const t0 = performance.now();
          window.ozm.callHook('activateTab', tab);
          await waitDrawn(tab);
          sw.push(performance.now() - t0);
        }
        // The peer: a jump to a far page inside the active tab.
        const tab = window.ozm.active;
        const target = tab.viewer.currentPageNumber > 50 ? 10 : 90;
        const t0 = performance.now();
        tab.viewer.currentPageNumber = target;
        await waitDrawn(tab);
        jump.push(performance.now() - t0);
      }
      return { sw, jump };
    }, 3);
    return { one, ten, switching };
  } finally {
    await reader.quit();
  }
}

const dir = process.env.OZM_BENCH_DIR ?? '/tmp/ozm-bench-docs';
const files = await makeFixtures(dir);
console.log(`inputs: ${(statSync(files.text1000).size / 1e6).toFixed(1)} MB (1,000 pages), ${(statSync(files.big200).size / 1e6).toFixed(1)} MB (big)`);
try {
  for (const row of await firstPageFigures(files)) {
    const o = median(row.ours), s = median(row.stock), p = median(row.ppm);
    console.log(`first page, ${row.label} (median of ${row.runs}): reader ${o} ms, stock viewer ${s} ms, pdftoppm ${p.toFixed(0)} ms;`
      + ` reader/stock ${(o / s).toFixed(2)}, reader/pdftoppm ${(o / p).toFixed(2)}`);
    console.log(`  runs: reader ${row.ours.join(' ')} | stock ${row.stock.join(' ')} | pdftoppm ${row.ppm.map((x) => x.toFixed(0)).join(' ')}`);
  }
  const { one, ten, switching } = await memoryAndSwitching(files);
  console.log(`memory of the web process: 1 tab ${one.rss.toFixed(0)} MiB, 10 tabs ${ten.rss.toFixed(0)} MiB (peak ${ten.peak.toFixed(0)} MiB); 10 tabs / 1 tab ${(ten.rss / one.rss).toFixed(2)}`);
  const sw = median(switching.sw), jump = median(switching.jump);
  console.log(`tab switch (median of ${switching.sw.length}): ${sw.toFixed(1)} ms; page jump in one tab ${jump.toFixed(1)} ms; switch/jump ${(sw / jump).toFixed(2)}`);
} finally {
  stopDisplay();
}
