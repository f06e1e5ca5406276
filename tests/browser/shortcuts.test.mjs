// The keyboard handler in chromium: a table of key presses with what they do and what they
// leave alone, run against a real document under a stand-in desktop bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makePdf } from '../support/documents_fixtures.mjs';
import { startDocBrowser, docPage, openPath } from '../support/documents_page.mjs';

let fx;
let browser;

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-keys-'));
  writeFileSync(join(fx, 'five.pdf'), await makePdf({ pages: 5, size: [300, 400] }));
  writeFileSync(join(fx, 'two.pdf'), await makePdf({ pages: 2 }));
  browser = await startDocBrowser(fx);
});

after(async () => {
  await browser?.close();
  rmSync(fx, { recursive: true, force: true });
});

/** What the page shows after a key: enough to tell which row ran. */
const state = (page) => page.evaluate(() => {
  const t = window.ozm.active;
  const field = document.activeElement;
  return {
    page: t?.viewer.currentPageNumber ?? 0,
    scale: t?.viewer.currentScale ?? 0,
    tool: window.ozm.callHook('currentTool') ?? 'select',
    find: !document.getElementById('findbar').hidden,
    fullscreen: document.body.classList.contains('fullscreen'),
    modal: document.getElementById('modal').open,
    modalTitle: document.getElementById('modal').open ? document.getElementById('modalTitle').textContent : '',
    sidebar: !!window.ozm.callHook('isSidebarOpen'),
    selection: String(window.getSelection()),
    fieldSelection: field instanceof HTMLInputElement ? [field.id, field.selectionStart, field.selectionEnd] : null,
    dialogs: window.__shell.calls.filter((c) => c.cmd === 'dialog_open' || c.cmd === 'dialog_save').map((c) => c.cmd),
    tabs: window.ozm.tabs.length,
    active: t?.name ?? null,
  };
});

/** Presses keys on an element and reports whether the last press's default was prevented. */
async function press(page, selector, ...keys) {
  // The events are kept and read after dispatch: some rows stop the event on the window.
  await page.evaluate(() => {
    window.__pressed = [];
    if (!window.__spy) {
      window.__spy = true;
      window.addEventListener('keydown', (e) => window.__pressed.push(e), true);
    }
  });
  if (selector) await page.focus(selector);
  for (const key of keys) await page.keyboard.press(key);
  await page.waitForTimeout(120);
  return page.evaluate(() => window.__pressed.at(-1)?.defaultPrevented);
}

const container = '.viewerContainer:not([hidden])';
const closeModal = (page) => page.evaluate(() => document.querySelector('#modalButtons button')?.click());

async function freshDoc(store = {}) {
  const page = await docPage(browser, { shell: true, store });
  await openPath(page, '/k/five.pdf');
  await page.focus(container);
  return page;
}

test('key table: actions and non-actions in an Arabic interface', async () => {
  const page = await freshDoc();
  const cases = [
    // [label, focus, keys, expected state subset, default prevented]
    ['N goes to the next page', container, ['n'], { page: 2 }, true],
    ['J too', container, ['j'], { page: 3 }, true],
    ['K goes back', container, ['k'], { page: 2 }, true],
    ['End goes to the last page', container, ['End'], { page: 5 }, true],
    ['Home goes to the first', container, ['Home'], { page: 1 }, true],
    ['Left arrow on the document: next page in Arabic', container, ['ArrowLeft'], { page: 2 }, false],
    ['Right arrow: previous page', container, ['ArrowRight'], { page: 1 }, false],
    ['3 picks the ink tool', container, ['3'], { tool: 'ink' }, false],
    ['V back to select', container, ['v'], { tool: 'select' }, false],
    ['H picks the hand tool', container, ['h'], { tool: 'hand' }, false],
    ['H again goes back to select', container, ['h'], { tool: 'select' }, false],
    ['1 typed in the page field is a digit, not a tool', '#pageInput', ['Control+a', '1'], { tool: 'select' }, false],
    ['Ctrl+A in the find field selects the field', null, ['Control+f', 'x', 'y', 'z', 'Control+a'], { find: true, fieldSelection: ['findInput', 0, 3] }, false],
    ['Escape in the find field closes it', '#findInput', ['Escape'], { find: false }, true],
    ['Ctrl+A on the document selects the page text', container, ['Control+a'], { find: false }, true],
    ['Ctrl+Z with the select tool is left to the web view', container, ['Control+z'], { tool: 'select' }, false],
    ['Ctrl+Z with the ink tool undoes', container, ['3', 'Control+z'], { tool: 'ink' }, true],
    ['Ctrl+Y with the ink tool redoes', container, ['Control+y'], { tool: 'ink' }, true],
    ['V leaves the ink tool', container, ['v'], { tool: 'select' }, false],
    ['Ctrl+= zooms in', container, ['Control+0', 'Control+1', 'Control+='], { scale: 1.1 }, true],
    ['Ctrl+- zooms out', container, ['Control+-'], { scale: 1 }, true],
    ['F4 opens the sidebar', container, ['F4'], { sidebar: true }, true],
    ['F4 again closes it', container, ['F4'], { sidebar: false }, true],
    ['Alt+Left goes back in history', container, ['End', 'Alt+ArrowLeft'], { page: 1 }, true],
    ['Ctrl+G asks for a page', container, ['Control+g'], { modal: true }, true],
    ['Ctrl+O under a modal does nothing', null, ['Control+o'], { modal: true, dialogs: [] }, false],
    ['Ctrl+O opens the open dialog', container, ['Control+o'], { modal: false, dialogs: ['dialog_open'] }, true],
    ['Ctrl+Shift+S saves as new', container, ['Control+Shift+s'], { dialogs: ['dialog_open', 'dialog_save'] }, true],
    ['Ctrl+/ lists the shortcuts', container, ['Control+/'], { modal: true, modalTitle: 'اختصارات لوحة المفاتيح' }, true],
    ['? lists them too', container, ['?'], { modal: true, modalTitle: 'اختصارات لوحة المفاتيح' }, false],
  ];
  for (const [label, focus, keys, want, prevented] of cases) {
    if (label.startsWith('Ctrl+O opens') || label.startsWith('? lists')) await closeModal(page);
    const got = await press(page, focus, ...keys);
    const s = await state(page);
    for (const [k, v] of Object.entries(want)) {
      if (k === 'scale') assert.ok(Math.abs(s.scale - v) < 0.05, `${label}: scale ${s.scale}`);
      else assert.deepEqual(s[k], v, `${label}: ${k}`);
    }
    if (label.startsWith('Ctrl+A on the document')) assert.match(s.selection, /Page 1/, label);
    if (label.startsWith('Ctrl+A in the find')) assert.doesNotMatch(s.selection, /Page/, label);
    if (label.startsWith('1 typed')) assert.equal(await page.inputValue('#pageInput'), '1', label);
    assert.equal(got, prevented, `${label}: default prevented`);
  }
  const rows = await page.$$eval('#modal table.shortcuts tr', (trs) => trs.map((tr) => tr.cells[0].textContent));
  assert.equal(rows.length, 17);
  assert.equal(rows[0], 'Ctrl+O / Ctrl+S / Ctrl+Shift+S');
  assert.equal(await page.getAttribute('#modal td.shortcut-keys', 'dir'), 'ltr');
  assert.equal(await page.$eval('#modalButtons button', (b) => [b.dataset.id, b.textContent].join()), 'ok,إغلاق');
  await closeModal(page);
  await page.close();
});

test('Escape order in full screen with the find bar; arrows in horizontal mode and in English', async () => {
  const page = await freshDoc();
  await press(page, container, 'F11');
  assert.equal((await state(page)).fullscreen, true);
  // In the find field: full screen goes first, the bar on the next press.
  await press(page, container, 'Control+f');
  await press(page, '#findInput', 'Escape');
  assert.deepEqual(await state(page).then((s) => [s.fullscreen, s.find]), [false, true]);
  await press(page, '#findInput', 'Escape');
  assert.deepEqual(await state(page).then((s) => [s.fullscreen, s.find]), [false, false]);
  // Outside a field: the find bar closes first, then full screen.
  await press(page, container, 'F11', 'Control+f');
  const prevented = await press(page, container, 'Escape');
  assert.deepEqual(await state(page).then((s) => [s.fullscreen, s.find]), [true, false]);
  assert.equal(prevented, false, 'Escape never prevents the default');
  await press(page, container, 'Escape');
  assert.equal((await state(page)).fullscreen, false);

  // Horizontal scroll mode: arrows only scroll.
  await page.evaluate(() => window.ozm.core.applySettingsChanges(window.ozm.core.updateSettings({ scrollMode: 'horizontal' })));
  await page.waitForTimeout(200);
  await press(page, container, 'Home', 'ArrowLeft');
  assert.equal((await state(page)).page, 1);
  // English: Right is forward.
  await page.evaluate(() => window.ozm.core.applySettingsChanges(window.ozm.core.updateSettings({ scrollMode: 'vertical', lang: 'en' })));
  await page.waitForTimeout(200);
  await press(page, container, 'ArrowRight');
  assert.equal((await state(page)).page, 2);
  await press(page, container, 'ArrowLeft');
  assert.equal((await state(page)).page, 1);

  // An Arabic keyboard layout: the physical keys count.
  const arabicKey = (key, code, extra = {}) => page.evaluate(([k, c, x]) => {
    const target = document.querySelector('.viewerContainer:not([hidden])');
    target.dispatchEvent(new KeyboardEvent('keydown', { key: k, code: c, bubbles: true, cancelable: true, ...x }));
  }, [key, code, extra]);
  await arabicKey('ى', 'KeyN');
  assert.equal((await state(page)).page, 2, 'the N key on an Arabic layout');
  await arabicKey('ؤ', 'KeyC', { ctrlKey: true });
  assert.equal((await state(page)).page, 2, 'an unbound key does nothing');
  await arabicKey('؟', 'Slash', { shiftKey: true });
  assert.equal((await state(page)).modal, true, 'Shift with the slash key on an Arabic layout');
  await closeModal(page);
  await page.close();
});

test('Ctrl+Tab cycles the tabs with wrap-around; Ctrl+W closes; Ctrl+Shift+T reopens', async () => {
  const page = await freshDoc();
  await openPath(page, '/k/two.pdf');
  await press(page, container, 'Control+Tab');
  assert.equal((await state(page)).active, 'five.pdf');
  await press(page, container, 'Control+Tab');
  assert.equal((await state(page)).active, 'two.pdf');
  await press(page, container, 'Control+Shift+Tab');
  assert.equal((await state(page)).active, 'five.pdf');
  await press(page, container, 'Control+w');
  assert.deepEqual(await state(page).then((s) => [s.tabs, s.active]), [1, 'two.pdf']);
  await press(page, container, 'Control+Shift+t');
  await page.waitForFunction(() => window.ozm.tabs.length === 2, null, { timeout: 10000 });
  await page.close();
});

test('Ctrl+Z and Ctrl+Y with the ink tool step once, not once more through the engine', async () => {
  const page = await freshDoc();
  const inkCount = () => page.evaluate(() => document.querySelectorAll('.annotationEditorLayer .inkEditor').length);
  const box = await page.locator('.page').first().boundingBox();
  for (const y of [60, 200]) {
    await press(page, container, '3');
    await page.mouse.move(box.x + 40, box.y + y);
    await page.mouse.down();
    for (let i = 1; i <= 8; i++) await page.mouse.move(box.x + 40 + i * 20, box.y + y + (i % 2) * 20);
    await page.mouse.up();
    await press(page, container, 'v');
  }
  await press(page, container, '3');
  assert.equal(await inkCount(), 2);
  await press(page, container, 'Control+z');
  assert.equal(await inkCount(), 1, 'one undo step');
  await press(page, container, 'Control+y');
  assert.equal(await inkCount(), 2, 'one redo step');
  await page.close();
});
