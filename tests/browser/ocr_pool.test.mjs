// Real recognition in Chromium with the shipped recogniser, fully offline: a scanned
// Arabic+English page becomes text items that every consumer of the page's text receives.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startOcrBrowser } from '../support/ocr_browser.mjs';
import { characterErrorRate, CER_BOUND } from '../support/ocr_metrics.mjs';


let env;
before(async () => { env = await startOcrBrowser(); });
after(async () => { await env?.close(); });

test('the network guard sees a worker trying to reach another origin', async () => {
  const page = await env.openProbe();
  await page.evaluate(() => new Promise((resolve) => {
    const src = 'fetch("https://cdn.jsdelivr.net/npm/x").then(() => postMessage(1), () => postMessage(0))';
    const w = new Worker(URL.createObjectURL(new Blob([src], { type: 'text/javascript' })));
    w.onmessage = () => { w.terminate(); resolve(); };
  }));
  assert.ok(env.offsite.some((u) => u.startsWith('https://cdn.jsdelivr.net/')), 'the guard must catch worker requests');
  env.offsite.length = 0;
  await page.close();
});

test('a scanned page is recognised offline into items in PDF space, injected into the page', async () => {
  const page = await env.openProbe();
  env.requests.length = 0;
  const result = await page.evaluate(async (url) => {
    const { pool, open, pageText, streamedItems } = window.ocrProbe;
    const doc = await open(url);
    const pdfPage = await doc.getPage(1);
    const before = await pageText(pdfPage);
    const statuses = new Set();
    const items = await pool.ocrPage(pdfPage, (m) => statuses.add(m.status), 250, 0);
    pool.injectOcrText(pdfPage, items);
    const again = await doc.getPage(1);
    const region = await pool.recognizeRegion(again, { x: 0, y: 0, w: 1, h: 0.12 }, 300);
    return {
      before, statuses: [...statuses], items, size: pool.ocrPoolSize(),
      marked: again.__ocr === true && again.__ocrItems === items,
      text: await pageText(again), streamed: await streamedItems(again),
      region,
    };
  }, env.fixtureUrl);

  assert.equal(result.before.trim(), '', 'the fixture has no text of its own');
  assert.ok(result.statuses.some((s) => s.startsWith('recognizing')), `progress: ${result.statuses}`);
  const cer = characterErrorRate(result.text, env.fixture.lines.join('\n'));
  console.log(`character error rate ${cer.toFixed(4)}`);
  assert.ok(cer < CER_BOUND, `CER ${cer} over ${CER_BOUND}:\n${result.text}`);
  assert.ok(result.text.includes(env.fixture.word));
  assert.equal(result.items.filter((i) => i.hasEOL).length, env.fixture.lines.length, 'one line end per line');
  assert.equal(result.streamed.length, result.items.length);
  assert.ok(result.marked);

  // Items sit inside the A4 page in PDF user space; Arabic words read right to left.
  for (const it of result.items) {
    const [h, , , , x, y] = it.transform;
    assert.ok(x >= 0 && x + it.width <= 596 && y >= 0 && y + h <= 842, JSON.stringify(it));
    assert.equal(it.fontName, 'ocr');
  }
  const first = result.items.find((i) => i.str === env.fixture.word);
  assert.equal(first.dir, 'rtl');
  assert.ok(first.transform[5] > 700, 'the first line is at the top of the page');
  assert.ok(result.region.includes('المكتبة'), `region text: ${result.region}`);
  assert.ok(!result.region.includes('library'), 'the region holds only the top line');
  assert.equal(result.size, 1);
  assert.deepEqual(env.offsite, [], 'nothing may be fetched from outside the app');
  // The program fetches each language once; the worker reads it from the seeded cache.
  for (const lang of ['ara', 'eng']) {
    assert.equal(env.requests.filter((u) => u.endsWith(`/tesseract/${lang}.traineddata.gz`)).length, 1, lang);
  }
  assert.equal(env.requests.filter((u) => /tesseract-core-(simd-)?lstm\.wasm\.js$/.test(u)).length, 1);
});

test('the same language string keeps the workers; another one ends them; 90 idle seconds end them', async () => {
  const page = await env.openProbe();
  const sizes = await page.evaluate(async (url) => {
    const { pool, open } = window.ocrProbe;
    // The pool's 90-second timer is captured here and fired by hand, with the clock moved on.
    const idleTimers = [];
    const realTimeout = window.setTimeout;
    window.setTimeout = (fn, ms, ...rest) => (ms === 90000 ? (idleTimers.push(fn), 0) : realTimeout(fn, ms, ...rest));
    const realNow = Date.now;
    let shift = 0;
    Date.now = () => realNow() + shift;

    const doc = await open(url);
    const p = await doc.getPage(1);
    await pool.setOcrLanguages('ara+eng');
    const text = await pool.recognizeRegion(p, { x: 0.5, y: 0.05, w: 0.5, h: 0.07 });
    const s0 = pool.ocrPoolSize();
    await pool.setOcrLanguages('ara+eng');
    const s1 = pool.ocrPoolSize();
    await pool.setOcrLanguages('eng');
    const s2 = pool.ocrPoolSize();
    const english = await pool.recognizeRegion(p, { x: 0.05, y: 0.185, w: 0.9, h: 0.05 });
    const s3 = pool.ocrPoolSize();
    shift = 60000;
    idleTimers.at(-1)();
    const s4 = pool.ocrPoolSize();
    const rearmed = idleTimers.length;
    shift = 91000;
    idleTimers.at(-1)();
    await new Promise((r) => realTimeout(r, 100));
    const s5 = pool.ocrPoolSize();
    window.setTimeout = realTimeout;
    Date.now = realNow;
    await pool.setOcrLanguages('ara+eng');
    return { text, english, sizes: [s0, s1, s2, s3, s4, s5], rearmed };
  }, env.fixtureUrl);
  assert.deepEqual(sizes.sizes, [1, 1, 0, 1, 1, 0]);
  assert.ok(sizes.rearmed >= 2, 'a pool with a recent use re-arms its timer');
  assert.ok(sizes.text.length > 0);
  assert.match(sizes.english, /morning/);
  assert.deepEqual(env.offsite, []);
});
