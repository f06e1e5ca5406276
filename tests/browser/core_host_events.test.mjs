// Boot under a stand-in desktop host: initial files, later launches, drops, close requests and
// the open timing sent to the performance log.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startBrowser } from '../support/browser.mjs';

let b;
let page;

before(async () => {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= 2; i++) doc.addPage([300, 400]).drawText(`Page ${i}`, { x: 30, y: 340, size: 24, font });
  const bytes = Buffer.from(await doc.save());
  b = await startBrowser({
    routes: { '/fixtures/doc.pdf': (req, res) => res.writeHead(200, { 'content-type': 'application/pdf' }).end(bytes) },
  });
  // The bridge object the desktop host injects before any page script; every call is recorded.
  await b.context.addInitScript(() => {
    localStorage.clear();
    localStorage.setItem('ozm.debug', '1');
    const listeners = {};
    window.ozmShell = {
      calls: [],
      invoke(cmd, args) {
        this.calls.push([cmd, args ?? null]);
        switch (cmd) {
          case 'initial_files': return Promise.resolve(['/docs/first.pdf']);
          case 'file_exists': return Promise.resolve(true);
          case 'file_mtime': return Promise.resolve(1000);
          case 'read_pdf': return fetch('/fixtures/doc.pdf').then((r) => r.arrayBuffer()).then((x) => new Uint8Array(x));
          case 'window_is_fullscreen': return Promise.resolve(false);
          default: return Promise.resolve(null);
        }
      },
      invokeRaw(cmd) { this.calls.push([cmd, null]); return Promise.resolve(null); },
      listen(event, fn) {
        (listeners[event] ??= []).push(fn);
        return () => { listeners[event] = listeners[event].filter((f) => f !== fn); };
      },
      emit(event, payload) { for (const fn of listeners[event] ?? []) fn(payload); },
    };
  });
  page = await b.newPage();
});
after(async () => { await b?.close(); });

const calls = (name) => page.evaluate((n) => window.ozmShell.calls.filter((c) => c[0] === n).map((c) => c[1]), name);
const tabNames = () => page.evaluate(() => window.ozm.tabs.map((t) => t.name));
const overlayHidden = () => page.evaluate(() => document.getElementById('dropOverlay').hidden);

test('initial files open; the close request is intercepted; the open timing reaches perf_log', async () => {
  await page.waitForFunction(() => window.ozm.tabs.length === 1 && window.ozm.active?.doc);
  assert.deepEqual(await tabNames(), ['first.pdf']);
  assert.equal((await calls('initial_files')).length, 1);
  assert.deepEqual(await calls('window_intercept_close'), [{ on: true }]);
  await page.waitForFunction(() => window.ozmShell.calls.some((c) => c[0] === 'perf_log'));
  const [{ line }] = await calls('perf_log');
  assert.match(line, /^open name="first\.pdf" pages=2 bytes=\d+ firstPageMs=[1-9]\d*$/);
  assert.match(await page.evaluate(() => window.ozm.log.dump()), /INFO  \[perf\] open name="first\.pdf"/);
});

test('open-files: a path already open is activated, a new one opens', async () => {
  await page.evaluate(() => window.ozmShell.emit('open-files', ['/DOCS/FIRST.PDF']));
  await page.waitForTimeout(300);
  assert.deepEqual(await tabNames(), ['first.pdf']);
  await page.evaluate(() => window.ozmShell.emit('open-files', ['/docs/second.pdf']));
  await page.waitForFunction(() => window.ozm.tabs.length === 2);
  assert.deepEqual(await tabNames(), ['first.pdf', 'second.pdf']);
});

test('drops: the overlay follows the drag; only PDF files open', async () => {
  await page.evaluate(() => window.ozmShell.emit('drag', { kind: 'enter', paths: [], x: 10, y: 10 }));
  assert.equal(await overlayHidden(), false);
  await page.evaluate(() => window.ozmShell.emit('drag', { kind: 'over', paths: [], x: 20, y: 20 }));
  assert.equal(await overlayHidden(), false);
  await page.evaluate(() => window.ozmShell.emit('drag', { kind: 'leave', paths: [], x: 0, y: 0 }));
  assert.equal(await overlayHidden(), true);

  await page.evaluate(() => window.ozmShell.emit('drag', { kind: 'enter', paths: [], x: 10, y: 10 }));
  await page.evaluate(() => window.ozmShell.emit('drag', { kind: 'drop', paths: ['/docs/notes.txt'], x: 10, y: 10 }));
  assert.equal(await overlayHidden(), true);
  await page.waitForTimeout(300);
  assert.equal((await tabNames()).length, 2, 'non-PDF files are ignored');

  await page.evaluate(() => window.ozmShell.emit('drag', { kind: 'drop', paths: ['/docs/notes.txt', '/docs/Third.PDF'], x: 10, y: 10 }));
  await page.waitForFunction(() => window.ozm.tabs.length === 3);
  assert.deepEqual(await tabNames(), ['first.pdf', 'second.pdf', 'Third.PDF']);
  const read = (await calls('read_pdf')).map((a) => a.path);
  assert.ok(!read.includes('/docs/notes.txt'));
});

test('a close request with nothing unsaved closes the window for real', async () => {
  assert.equal((await calls('window_close')).length, 0);
  await page.evaluate(() => window.ozmShell.emit('close-requested'));
  await page.waitForFunction(() => window.ozmShell.calls.some((c) => c[0] === 'window_close'));
});

test('under the desktop host the about box offers the update check', async () => {
  await page.evaluate(() => { window.ozm.core.openAbout(); });
  await page.waitForFunction(() => document.getElementById('modal').open);
  const buttons = await page.evaluate(() => [...document.querySelectorAll('#modalButtons button')].map((x) => x.id));
  assert.deepEqual(buttons, ['diag', 'update', 'close']);
  await page.click('#update');
  await page.waitForFunction(() => !document.getElementById('toast').hidden);
  assert.equal(await page.evaluate(() => document.getElementById('modal').open), true, 'the about box stays open');
  await page.click('#close');
});
