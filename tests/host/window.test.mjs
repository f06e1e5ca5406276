// Window services in the real host: title, full screen, dropped files, printing, the close
// request and the saved window state.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startReader, stopDisplay, waitFor, printTarget } from '../support/host.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-window-'));
let reader;

before(async () => {
  writeFileSync(join(work, 'a.pdf'), '%PDF-1.7\n');
  writeFileSync(join(work, 'ب.pdf'), '%PDF-1.7\n');
  reader = await startReader({ cwd: work, waitFor: 'shell' });
});

after(async () => {
  await reader?.quit();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

test('the window opens at 1280×860 and takes the title the page sets', async () => {
  const g = await reader.windowGeometry();
  assert.equal(g.width, 1280);
  assert.equal(g.height, 860);
  assert.equal(await reader.windowTitle(), 'OZM Reader');
  await reader.invoke('window_set_title', { title: 'تقرير.pdf — OZM Reader' });
  await waitFor(async () => (await reader.windowTitle()) === 'تقرير.pdf — OZM Reader', { what: 'the new title' });
});

test('full screen can be set and queried', async () => {
  await reader.invoke('window_set_fullscreen', { on: true });
  assert.equal(await reader.invoke('window_is_fullscreen', {}), true);
  await waitFor(async () => (await reader.windowGeometry()).width === 1920, { what: 'a full-screen window' });
  await reader.invoke('window_set_fullscreen', { on: false });
  assert.equal(await reader.invoke('window_is_fullscreen', {}), false);
  await waitFor(async () => (await reader.windowGeometry()).width === 1280, { what: 'the normal window' });
});

test('files dragged onto the window arrive as drag events with their paths', async () => {
  const drags = reader.events('drag');
  await reader.dropFiles([join(work, 'a.pdf'), join(work, 'ب.pdf')], { x: 400, y: 300 });
  const events = await waitFor(async () => { const e = await drags(); return e.some((d) => d.kind === 'drop') && e; }, { what: 'a drop' });
  const kinds = events.map((e) => e.kind);
  assert.equal(kinds[0], 'enter');
  assert.equal(kinds.at(-1), 'drop');
  const drop = events.at(-1);
  assert.deepEqual(drop.paths, [join(work, 'a.pdf'), join(work, 'ب.pdf')]);
  // xdotool places by the frame, so the title bar may shift y a little.
  assert.ok(Math.abs(drop.x - 403) <= 8 && drop.y >= 295 && drop.y <= 340, `drop at ${drop.x},${drop.y}`);
  assert.deepEqual(events[0].paths, drop.paths);
});

test('window.print() writes a PDF through the print seam', async () => {
  // The UI prints what it puts in #printContainer; an empty one prints no pages.
  await reader.execute(() => {
    let c = document.getElementById('printContainer');
    if (!c) { c = document.createElement('div'); c.id = 'printContainer'; document.body.append(c); }
    c.innerHTML = '<p style="font-size:40px">طباعة الصفحة</p>';
    setTimeout(() => window.print(), 0);
  });
  const target = printTarget(reader);
  await waitFor(() => existsSync(target) && readFileSync(target).subarray(0, 5).toString() === '%PDF-', { timeout: 20000, what: 'the printed PDF' });
});

test('a close request can be refused, window_close closes and the state is saved', async () => {
  const requests = reader.events('close-requested');
  // The UI document answers close requests itself (closing when nothing is unsaved); hold
  // its window_close back so the host's side can be seen alone.
  await reader.execute(() => {
    const real = window.fetch;
    window.__heldCloses = 0;
    window.fetch = (url, init) => {
      if (String(url).endsWith('/__ipc/window_close')) { window.__heldCloses++; return new Promise(() => {}); }
      return real(url, init);
    };
    window.__realFetch = real;
  });
  await reader.invoke('window_intercept_close', { on: true });
  const { id } = await reader.windowGeometry();
  execFileSync('xdotool', ['windowactivate', '--sync', id, 'key', '--clearmodifiers', 'alt+F4'], { env: reader.env });
  await waitFor(async () => (await requests()).length === 1, { what: 'close-requested' });
  assert.equal(await reader.execute(() => 1 + 1), 2, 'the window is still open');
  const stateFile = join(reader.profile, 'config', 'com.ozm.reader', '.window-state.json');
  // Closed a moment later, so that the script's own answer reaches WebDriver before the window goes.
  await reader.execute(() => {
    window.fetch = window.__realFetch;
    setTimeout(() => window.ozmShell.invoke('window_close', {}), 300);
  });
  await waitFor(() => existsSync(stateFile), { what: 'the saved window state' });
  const state = JSON.parse(readFileSync(stateFile, 'utf8'));
  assert.equal(state.main.width, 1280);
  assert.equal(state.main.fullscreen, false);
});
