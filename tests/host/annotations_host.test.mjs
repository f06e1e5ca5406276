// Annotations in the real host: draw with real input in the web view, save in place, and find
// the annotations in the file on disk with pdf.js in Node and with poppler.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startReader, stopDisplay, waitFor } from '../support/host.mjs';
import { openInNode } from '../support/arabic_pdf.mjs';
import { textPdf, renderWithPoppler, countPixels } from '../support/annotations_page.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-annot-host-'));
const file = join(work, 'ملاحظات.pdf');
const NOTE = 'ملاحظة';
let reader;

const inPage = (fn, ...args) => reader.execute(fn, ...args);

/** Viewport coordinates of an element's box. */
const boxOf = (css, index = 0) => inPage((sel, i) => {
  const r = document.querySelectorAll(sel)[i].getBoundingClientRect();
  return { x: r.left, y: r.top, width: r.width, height: r.height };
}, css, index);

async function click(css) {
  await reader.session.click(await reader.session.findElement(css));
}

/** A mouse path through viewport points: press at the first, release at the last (one point: a click). */
function drag(points) {
  const pointer = (p) => ({ type: 'pointerMove', duration: 30, origin: 'viewport', x: Math.round(p[0]), y: Math.round(p[1]) });
  return reader.session.performActions([{
    type: 'pointer',
    id: 'mouse',
    parameters: { pointerType: 'mouse' },
    actions: [pointer(points[0]), { type: 'pointerDown', button: 0 }, ...points.slice(1).map(pointer), { type: 'pointerUp', button: 0 }],
  }]);
}

/** Presses a tool button and waits until the engine has finished entering the editor mode. */
async function switchMode(css, mode) {
  await inPage((m) => {
    window.__modeReady = false;
    const tab = window.ozm.active;
    const done = (e) => {
      if (e.mode !== m) return;
      window.__modeReady = true;
      tab.eventBus.off('annotationeditormodechanged', done);
    };
    tab.eventBus.on('annotationeditormodechanged', done);
  }, mode);
  await click(css);
  await waitFor(() => inPage(() => window.__modeReady), { what: `editor mode ${mode}` });
}

before(async () => {
  writeFileSync(file, await textPdf());
  reader = await startReader({ args: [file], cwd: work });
  await inPage(() => {
    localStorage.setItem('ozm.debug', '1');
    setTimeout(() => location.reload(), 50);
  });
  await waitFor(() => inPage(() => document.body.dataset.ready === '1' && !!window.ozm), { timeout: 30000, what: 'the reloaded page' });
  // The command line is handed over once per process: after the reload, open the path again.
  await inPage((path) => { if (!window.ozm.active) window.ozm.callHook('openPaths', [path]); }, file);
  await waitFor(() => inPage(() => window.ozm.active?.firstPageMs > 0), { timeout: 30000, what: 'the reopened file' });
});

after(async () => {
  await reader?.quit();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

test('drawn ink, highlight, Arabic note, stamp and signature are saved in place into the file', async () => {
  const page = await boxOf('.page');
  await click('#btnToolDraw');
  await drag([0, 1, 2, 3, 4, 5, 6].map((i) => [page.x + 80 + i * 20, page.y + 640 + (i % 2) * 18]));

  // The note comes before the text highlight: under WebDriver in WebKitGTK, clicks in note mode
  // after a text highlight sometimes place no note at all (the engine's mode and layer look right).
  await switchMode('#btnToolText', 3);
  await drag([[page.x + 560, page.y + 690]]);
  await waitFor(() => inPage(() => document.activeElement?.classList.contains('internal')), { what: 'the note editor' });
  await reader.session.typeKeys(NOTE);
  await click('#btnToolSelect');

  await click('#btnToolHighlight');
  const line = await boxOf('.textLayer span', 1);
  await drag([[line.x + 2, line.y + line.height / 2], [line.x + line.width / 2, line.y + line.height / 2], [line.x + line.width - 2, line.y + line.height / 2]]);

  await click('#btnStamp');
  await waitFor(() => inPage(() => document.querySelectorAll('.menu .menu-item').length === 7), { what: 'the stamp menu' });
  await click('.menu .menu-item:nth-of-type(1)');
  await waitFor(() => inPage(() => document.querySelectorAll('.stampEditor canvas').length === 1), { what: 'the stamp' });

  await click('#btnStamp');
  await waitFor(() => inPage(() => document.querySelectorAll('.menu .menu-item').length === 7), { what: 'the stamp menu' });
  await inPage(() => [...document.querySelectorAll('.menu .menu-item')].pop().click());
  await waitFor(() => inPage(() => !!document.querySelector('canvas.sigpad')), { what: 'the signature pad' });
  const pad = await boxOf('canvas.sigpad');
  await drag([0, 1, 2, 3, 4, 5, 6, 7].map((i) => [pad.x + 40 + i * 40, pad.y + 120 - (i % 3) * 30]));
  await click('#modalButtons [data-id="save"]');
  await waitFor(() => inPage(() => document.querySelectorAll('.stampEditor canvas').length === 2), { what: 'the signature' });
  await click('#btnToolSelect');

  const before = readFileSync(file);
  const saved = await reader.executeAsync(() => window.ozm.callHook('saveTab', window.ozm.active));
  assert.equal(saved, true);
  assert.equal(await inPage(() => window.ozm.active.dirty), false);
  const bytes = readFileSync(file);
  assert.notDeepEqual(bytes, before);

  const doc = await openInNode(bytes);
  const annots = await (await doc.getPage(1)).getAnnotations();
  const of = (type) => annots.filter((a) => a.subtype === type);
  assert.deepEqual(['Ink', 'Highlight', 'FreeText', 'Stamp'].map((t) => of(t).length), [1, 1, 1, 2]);
  assert.equal(of('FreeText')[0].contentsObj.str, NOTE);
  await doc.loadingTask.destroy();

  const plainPath = join(work, 'plain.pdf');
  writeFileSync(plainPath, await textPdf());
  const plain = renderWithPoppler(plainPath, join(work, 'plain'));
  const drawn = renderWithPoppler(file, join(work, 'drawn'));
  if (process.env.OZM_KEEP_RENDER) copyFileSync(drawn.png, `${process.env.OZM_KEEP_RENDER}.png`);
  const changed = (rect, fn) => countPixels(drawn, rect, 842, fn) - countPixels(plain, rect, 842, fn);
  const dark = (r, g, b) => r < 100 && g < 100 && b < 140;
  assert.ok(changed(of('Ink')[0].rect, dark) > 20, 'ink drawn by poppler');
  assert.ok(changed(of('Highlight')[0].rect, (r, g, b) => r > 230 && g > 230 && b < 180) > 200, 'highlight drawn');
  const inner = ([x1, y1, x2, y2]) => [x1 + 2, y1 + 2, x2 - 2, y2 - 2];
  assert.ok(changed(inner(of('FreeText')[0].rect), dark) > 10, 'Arabic note drawn');
  for (const stamp of of('Stamp')) assert.ok(changed(stamp.rect, (r, g, b) => r + g + b < 500) > 50, 'stamp drawn');
});
