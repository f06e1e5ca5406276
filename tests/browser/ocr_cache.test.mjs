// The OCR result cache in the browser's indexed database: fingerprints, concurrent saves,
// restore, trimming to 60 documents, statistics and clearing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { startOcrBrowser } from '../support/ocr_browser.mjs';

let env;
let page;
before(async () => {
  env = await startOcrBrowser();
  page = await env.openProbe();
  // Raw access to the database, to lay out states the app would take long to reach.
  await page.evaluate(() => {
    window.rawOcrDb = (fn) => new Promise((resolve, reject) => {
      const open = indexedDB.open('ozm-ocr', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('pages');
      open.onsuccess = () => {
        const db = open.result;
        const tx = db.transaction('pages', 'readwrite');
        let out;
        fn(tx.objectStore('pages'), (v) => { out = v; });
        tx.oncomplete = () => { db.close(); resolve(out); };
        tx.onerror = () => reject(tx.error);
      };
      open.onerror = () => reject(open.error);
    });
    window.allKeys = () => window.rawOcrDb((s, done) => { s.getAllKeys().onsuccess = (e) => done(e.target.result); });
  });
});
after(async () => { await env?.close(); });

const item = (str) => ({ str, dir: 'rtl', width: 10, height: 12, transform: [12, 0, 0, 12, 5, 6], fontName: 'ocr', hasEOL: false });

test('fingerprint: SHA-256 of the first 8 MiB and the size', async () => {
  const ids = await page.evaluate(async () => {
    const { computeFileId } = window.ocrProbe.cache;
    const a = new Uint8Array(12 * 1024 * 1024);
    for (let i = 0; i < a.length; i += 997) a[i] = i % 251;
    const late = a.slice(); late[9 * 1024 * 1024] ^= 1;
    const early = a.slice(); early[100] ^= 1;
    const longer = new Uint8Array(a.length + 1); longer.set(a);
    const small = new TextEncoder().encode('%PDF-1.4 tiny');
    return Promise.all([a, late, early, longer, small].map((b) => computeFileId(b)));
  });
  const [a, late, early, longer, small] = ids;
  assert.match(a, /^[0-9a-f]{64}:12582912$/);
  assert.equal(late, a, 'a change after the first 8 MiB shares the fingerprint');
  assert.notEqual(early, a);
  assert.notEqual(longer, a);
  assert.equal(small, createHash('sha256').update('%PDF-1.4 tiny').digest('hex') + ':13');
});

test('concurrent saves of one document keep every page; statistics and clearing', async () => {
  const out = await page.evaluate(async (items) => {
    const { cache } = window.ocrProbe;
    await cache.clearOcrCache();
    const empty = await cache.ocrCacheStats();
    const pages = Array.from({ length: 24 }, (_, i) => i + 1);
    await Promise.all(pages.map((p) => cache.saveOcrPage('doc-a', p, items)));
    await cache.saveOcrPage('doc-b', 3, [items[0]]);
    const index = await window.rawOcrDb((s, done) => { s.get('doc-a#index').onsuccess = (e) => done(e.target.result); });
    const stats = await cache.ocrCacheStats();
    await cache.clearOcrCache();
    return { empty, index, stats, after: await cache.ocrCacheStats(), keys: await window.allKeys() };
  }, [item('نص'), item(' '), item('word')]);
  assert.deepEqual(out.empty, { pages: 0, files: 0, bytes: 0 });
  assert.deepEqual([...out.index.pages].sort((x, y) => x - y), Array.from({ length: 24 }, (_, i) => i + 1));
  assert.ok(out.index.ts > 0);
  // Per item: twice the length of its text plus 64.
  assert.deepEqual(out.stats, { pages: 25, files: 2, bytes: 24 * (4 + 64 + 2 + 64 + 8 + 64) + (4 + 64) });
  assert.deepEqual(out.after, { pages: 0, files: 0, bytes: 0 });
  assert.deepEqual(out.keys, []);
});

test('restore gives back exactly the cached pages within the page count, in index order', async () => {
  const out = await page.evaluate(async (items) => {
    const { cache } = window.ocrProbe;
    await cache.clearOcrCache();
    await cache.saveOcrPage('doc-r', 5, items);
    await cache.saveOcrPage('doc-r', 2, items);
    await cache.saveOcrPage('doc-r', 9, items);
    // A listed page whose record is gone is skipped too.
    await window.rawOcrDb((s) => { s.put({ pages: [5, 2, 9, 4], ts: 1 }, 'doc-r#index'); });
    const pageObjects = new Map();
    const doc = { numPages: 6, async getPage(n) { if (!pageObjects.has(n)) pageObjects.set(n, { n }); return pageObjects.get(n); } };
    const restored = await cache.restoreOcrPages(doc, 'doc-r');
    const p5 = pageObjects.get(5);
    const text = (await p5.getTextContent()).items.map((i) => i.str).join('');
    await new Promise((r) => setTimeout(r, 200));
    const index = await window.rawOcrDb((s, done) => { s.get('doc-r#index').onsuccess = (e) => done(e.target.result); });
    const none = await cache.restoreOcrPages(doc, 'unknown');
    const noId = await cache.restoreOcrPages(doc, '');
    return { restored, marked: [...pageObjects.keys()], flag: p5.__ocr, text, index, none, noId };
  }, [item('مكتبة'), item(' '), item('x')]);
  assert.deepEqual(out.restored, [5, 2]);
  assert.deepEqual(out.marked, [5, 2]);
  assert.equal(out.flag, true);
  assert.equal(out.text, 'مكتبة x');
  assert.deepEqual(out.index.pages, [5, 2, 9, 4], 'restore keeps the index as it was');
  assert.ok(out.index.ts > 1, 'restore moves the document forward');
  assert.deepEqual(out.none, []);
  assert.deepEqual(out.noId, []);
});

test('with 61 documents, saving a 62nd removes the two oldest and only theirs; a bare list counts as oldest', async () => {
  const keys = await page.evaluate(async (items) => {
    const { cache } = window.ocrProbe;
    await cache.clearOcrCache();
    await window.rawOcrDb((s) => {
      for (let d = 1; d <= 60; d += 1) {
        const id = `f${String(d).padStart(2, '0')}`;
        s.put({ pages: [1, 2], ts: 1000 + d }, `${id}#index`);
        s.put(items, `${id}#1`);
        s.put(items, `${id}#2`);
      }
      // An index in the old shape: a bare list, read with ts 0.
      s.put([7], 'legacy#index');
      s.put(items, 'legacy#7');
      // A document whose fingerprint is a prefix of another's must survive the other's trim.
      s.put(items, 'f011#1');
    });
    await cache.saveOcrPage('newest', 1, items);
    for (let i = 0; i < 50; i += 1) {
      const now = await window.allKeys();
      if (now.filter((k) => k.endsWith('#index')).length === 60) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    const legacy = await cache.restoreOcrPages({ numPages: 9, async getPage() { return {}; } }, 'legacy');
    return { keys: await window.allKeys(), legacy };
  }, [item('a')]);
  const k = keys.keys;
  assert.equal(k.filter((x) => x.endsWith('#index')).length, 60);
  assert.ok(!k.some((x) => x.startsWith('legacy#')), 'the bare-list document went first');
  assert.ok(!k.some((x) => x.startsWith('f01#')), 'then the oldest dated one');
  assert.ok(k.includes('f011#1'), 'a longer fingerprint sharing the prefix stays');
  assert.ok(k.includes('f02#index') && k.includes('f02#1') && k.includes('f60#2') && k.includes('newest#1'));
  assert.equal(k.length, 59 * 3 + 2 + 1);
  assert.deepEqual(keys.legacy, []);
});

test('a bare-list index is honoured at restore', async () => {
  const restored = await page.evaluate(async (items) => {
    const { cache } = window.ocrProbe;
    await cache.clearOcrCache();
    await window.rawOcrDb((s) => { s.put([3, 1], 'old#index'); s.put(items, 'old#3'); s.put(items, 'old#1'); });
    return cache.restoreOcrPages({ numPages: 3, async getPage() { return {}; } }, 'old');
  }, [item('a')]);
  assert.deepEqual(restored, [3, 1]);
});
