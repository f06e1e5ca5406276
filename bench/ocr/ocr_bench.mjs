// OCR speed and memory in the real host against Debian's native tesseract.
//
//   node bench/ocr/ocr_bench.mjs            (needs build/ozm-reader, or OZM_READER=<binary>)
//
// A dense A4 page of Arabic and English text, laid out by LibreOffice and scanned with pdftoppm,
// is repeated on 4 pages. The reader recognises them at 250 DPI through its own OCR run
// (the debug hook's `ocr`), first with 1 worker, then with 2; each setting runs twice, cold
// (workers started by the run) and warm (workers already up). The peer is the native
// `tesseract -l ara+eng` on the same page rendered at 250 DPI by pdftoppm, single-threaded
// (OMP_THREAD_LIMIT=1, like one web worker) and with its default threads, in the same run.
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

async function nativePeer(pdfPath, work) {
  const image = join(work, 'page');
  execFileSync('pdftoppm', ['-r', String(DPI), '-gray', '-png', '-singlefile', '-f', '1', '-l', '1', pdfPath, image]);
  const run = async (env) => {
    const runs = [];
    for (let i = 0; i < PAGES; i += 1) runs.push(await timedNative([`${image}.png`, '-', '-l', 'ara+eng'], env));
    return { perPage: runs.reduce((s, r) => s + r.seconds, 0) / runs.length, peakKb: Math.max(...runs.map((r) => r.peakKb)) };
  };
  return { single: await run({ OMP_THREAD_LIMIT: '1' }), threaded: await run({}) };
}

async function readerRuns(pdfPath, work) {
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
        const seconds = await reader.executeAsync(async (n) => {
          const start = performance.now();
          await window.ozm.ocr(Array.from({ length: n }, (_, i) => i + 1));
          if (window.ozm.active.ocrPages.size !== n) throw new Error('not every page was recognised');
          return (performance.now() - start) / 1000;
        }, PAGES);
        results.push({ workers, phase, perPage: seconds / PAGES });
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
  const native = await nativePeer(pdfPath, work);
  const app = await readerRuns(pdfPath, work);
  const fmt = (x) => x.toFixed(2);
  console.log(`native tesseract, 1 thread:   ${fmt(native.single.perPage)} s/page, peak ${Math.round(native.single.peakKb / 1024)} MB`);
  console.log(`native tesseract, default:    ${fmt(native.threaded.perPage)} s/page`);
  for (const r of app.results) {
    console.log(`reader, ${r.workers} worker(s), ${r.phase}: ${fmt(r.perPage)} s/page = ${fmt(r.perPage / native.single.perPage)} x native 1 thread`);
  }
  for (const w of [1, 2]) {
    const peak = app.results.find((r) => r.workers === w && r.peakKb).peakKb;
    // The high-water mark never falls, so the 2-worker figure includes the 1-worker peak.
    console.log(`web process peak with ${w} worker(s): ${Math.round(peak / 1024)} MB; growth per worker ${Math.round((peak - app.baseKb) / 1024 / w)} MB (before OCR ${Math.round(app.baseKb / 1024)} MB)`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
