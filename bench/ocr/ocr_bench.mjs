// OCR speed and memory in the real host against Debian's native tesseract.
//
//   node bench/ocr/ocr_bench.mjs            (needs build/ozm-reader, or OZM_READER=<binary>)
//
// A dense A4 page of Arabic and English text, laid out by LibreOffice and scanned with pdftoppm,
// is repeated on 4 pages. The reader recognises them at 250 DPI through its own OCR run
// (the debug hook's `ocr`), first with 1 worker, then with 2; each setting runs twice, cold
// (workers started by the run) and warm (workers already up). The peer is the native
// `tesseract -l ara+eng` on the same page rendered at 250 DPI by pdftoppm, as many
// single-threaded processes at once as the reader has workers (OMP_THREAD_LIMIT=1, like one
// web worker), run right before and right after each reader run so that both see the same
// load on this shared machine; the ratio is reader seconds per page over native seconds per page.
// Memory: the web process's resident size before OCR and its peak (VmHWM) after each setting;
// the growth divided by the number of workers is the peak per worker. Native: peak RSS.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makeScannedFixture } from '../../tests/support/ocr_fixture.mjs';
import { startReader, stopDisplay, waitFor } from '../../tests/support/host.mjs';

const PAGES = 4;
const DPI = 250;
const LINES = [
  'تقرير المكتبة العامة عن القراءة في المدارس',
  'يقرأ الطلاب الكتب في المكتبة كل يوم بعد الدرس',
  'The library opens every morning at eight o’clock',
  'وتغلق أبوابها في المساء عند الساعة السادسة',
  'يضم الفهرس أكثر من عشرين ألف كتاب ومجلة',
  'Reading room, study hall and a small archive',
  'ويعمل في المكتبة عشرة موظفين من أهل المدينة',
  'تستقبل القاعة الكبرى الزوار من جميع الأعمار',
  'Books may be borrowed for two weeks at a time',
  'وتقام فيها ندوات أسبوعية عن الأدب والتاريخ',
  'يساعد أمين المكتبة الباحثين في العثور على المراجع',
  'The catalogue lists authors, titles and subjects',
  'وقد زاد عدد القراء في العام الماضي زيادة كبيرة',
  'تحتفظ المكتبة بنسخ قديمة من المخطوطات النادرة',
  'Rare manuscripts are kept in a separate room',
  'ويطلب من الزوار المحافظة على الهدوء داخل القاعات',
  'تفتح المكتبة أبوابها يوم الجمعة بعد الظهر فقط',
  'Children have their own corner with picture books',
  'ويشارك الأطفال في مسابقة القراءة الصيفية كل عام',
  'تنشر المكتبة تقريرها السنوي في بداية كل عام',
];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function statusKb(pid, field) {
  try {
    const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

/** The web process among the reader's descendants. */
function webProcessOf(rootPid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch { /* gone */ }
  }
  const queue = [rootPid];
  while (queue.length) {
    const pid = queue.shift();
    for (const child of children.get(pid) ?? []) {
      const comm = readFileSync(`/proc/${child}/comm`, 'utf8').trim();
      if (comm.startsWith('WebKitWebProces')) return child;
      queue.push(child);
    }
  }
  return 0;
}

/** Runs a command and samples its peak resident size. @returns {Promise<{seconds: number, peakKb: number}>} */
function timedNative(args, env) {
  return new Promise((resolve, reject) => {
    const start = performance.now();
    const child = spawn('tesseract', args, { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'ignore'] });
    let peakKb = 0;
    const timer = setInterval(() => { peakKb = Math.max(peakKb, statusKb(child.pid, 'VmHWM')); }, 20);
    child.on('error', reject);
    child.on('exit', (code) => {
      clearInterval(timer);
      if (code !== 0) reject(new Error(`tesseract exited with ${code}`));
      else resolve({ seconds: (performance.now() - start) / 1000, peakKb });
    });
  });
}

/** The page at 250 DPI as pdftoppm renders it: the native peer's input. */
function nativeImage(pdfPath, work) {
  const image = join(work, 'page');
  execFileSync('pdftoppm', ['-r', String(DPI), '-gray', '-png', '-singlefile', '-f', '1', '-l', '1', pdfPath, image]);
  return `${image}.png`;
}

/**
 * `count` single-threaded native runs at once (like as many workers), one page each.
 * @returns {Promise<{perPage: number, peakKb: number}>} wall seconds divided by the pages
 */
async function nativeBatch(image, count, env = { OMP_THREAD_LIMIT: '1' }) {
  const start = performance.now();
  const runs = await Promise.all(Array.from({ length: count }, () => timedNative([image, '-', '-l', 'ara+eng'], env)));
  return { perPage: (performance.now() - start) / 1000 / count, peakKb: Math.max(...runs.map((r) => r.peakKb)) };
}

async function readerRuns(pdfPath, work, image) {
  const reader = await startReader({ args: [pdfPath], cwd: work });
  const inPage = (fn, ...args) => reader.execute(fn, ...args);
  try {
    await inPage(() => {
      localStorage.setItem('ozm.debug', '1');
      localStorage.setItem('ozm.settings', JSON.stringify({ version: 2, lang: 'en', ocrDpi: 250, ocrParallel: 1 }));
      setTimeout(() => location.reload(), 50);
    });
    await waitFor(() => inPage(() => !!window.ozm && window.ozm.active?.firstPageMs > 0), { timeout: 60000, what: 'the document' });
    const web = webProcessOf(reader.pid);
    await sleep(1500);
    const baseKb = statusKb(web, 'VmRSS');
    const results = [];
    for (const workers of [1, 2]) {
      await reader.executeAsync(async (w) => {
        await window.ozm.callHook('terminateOcrWorkers');
        window.ozm.core.updateSettings({ ocrParallel: w });
      }, workers);
      for (const phase of ['cold', 'warm']) {
        // The peer runs right before and after, so that both see the same machine load.
        const before = await nativeBatch(image, workers);
        // A run outlasts the driver's script timeout: start it, then poll for its end.
        await inPage((n) => {
          window.__bench = null;
          const start = performance.now();
          window.ozm.ocr(Array.from({ length: n }, (_, i) => i + 1)).then(() => {
            window.__bench = window.ozm.active.ocrPages.size === n
              ? { seconds: (performance.now() - start) / 1000 } : { error: 'not every page was recognised' };
          }, (e) => { window.__bench = { error: String(e) }; });
        }, PAGES);
        const outcome = await waitFor(() => inPage(() => window.__bench), { timeout: 1800000, interval: 500, what: 'the OCR run' });
        if (outcome.error) throw new Error(outcome.error);
        const { seconds } = outcome;
        const afterPeer = await nativeBatch(image, workers);
        const peer = (before.perPage + afterPeer.perPage) / 2;
        const perPage = seconds / PAGES;
        console.log(`reader, ${workers} worker(s), ${phase}: ${perPage.toFixed(2)} s/page; native ${peer.toFixed(2)} s/page; ratio ${(perPage / peer).toFixed(2)}`);
        results.push({ workers, phase, perPage, peer, nativePeakKb: Math.max(before.peakKb, afterPeer.peakKb) });
      }
      results.at(-1).peakKb = statusKb(web, 'VmHWM');
    }
    return { baseKb, results };
  } finally {
    await reader.quit();
    stopDisplay();
  }
}

const work = mkdtempSync(join(tmpdir(), 'ozm-ocr-bench-'));
try {
  const { pdfPath } = await makeScannedFixture(work, { lines: LINES, name: 'dense-a4', pages: PAGES });
  const image = nativeImage(pdfPath, work);
  const threaded = await nativeBatch(image, 1, {});
  console.log(`native tesseract with its default threads: ${threaded.perPage.toFixed(2)} s/page`);
  const app = await readerRuns(pdfPath, work, image);
  const fmt = (x) => x.toFixed(2);
  console.log('\n| workers | run | reader s/page | native s/page (same count of 1-thread processes) | ratio |');
  console.log('|---|---|---|---|---|');
  for (const r of app.results) console.log(`| ${r.workers} | ${r.phase} | ${fmt(r.perPage)} | ${fmt(r.peer)} | ${fmt(r.perPage / r.peer)} |`);
  const nativePeak = Math.max(...app.results.map((r) => r.nativePeakKb));
  console.log(`\nnative tesseract peak resident size per process: ${Math.round(nativePeak / 1024)} MB`);
  for (const w of [1, 2]) {
    const peak = app.results.find((r) => r.workers === w && r.peakKb).peakKb;
    // The high-water mark never falls, so the 2-worker figure includes the 1-worker peak.
    console.log(`web process peak with ${w} worker(s): ${Math.round(peak / 1024)} MB; growth per worker ${Math.round((peak - app.baseKb) / 1024 / w)} MB (before OCR ${Math.round(app.baseKb / 1024)} MB)`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
