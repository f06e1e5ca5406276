// Tabs in chromium: opening, activation, closing order, the unsaved question, passwords,
// saving through the host commands, and the recent list.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makePdf, encrypt } from '../support/documents_fixtures.mjs';
import {
  startDocBrowser, docPage, openPath, openUrl, waitRendered, toastText, answerModal, tabNames, activeName,
} from '../support/documents_page.mjs';

let fx;
let browser;

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-docs-'));
  for (const n of ['a', 'b', 'c']) writeFileSync(join(fx, `${n}.pdf`), await makePdf({ pages: 3, label: n }));
  writeFileSync(join(fx, 'long.pdf'), await makePdf({ pages: 30 }));
  writeFileSync(join(fx, 'locked.pdf'), encrypt(await makePdf({ pages: 2 }), 'sesame'));
  writeFileSync(join(fx, 'fake.pdf'), 'this is a text file with a pdf name\n');
  writeFileSync(join(fx, 'damaged.pdf'), (await makePdf({ pages: 2 })).slice(0, 400));
  browser = await startDocBrowser(fx);
});

after(async () => {
  await browser?.close();
  rmSync(fx, { recursive: true, force: true });
});

/** Marks the active tab modified through the engine's annotation storage, as an edit would. */
const makeDirty = (page) => page.evaluate(() => window.ozm.active.doc.annotationStorage.setValue('test-edit', { value: Math.random() }));

test('opening: tab strip, title, an open path (any letter case) is activated and not read again', async () => {
  const page = await docPage(browser, { shell: true });
  await openPath(page, '/home/u/a.pdf');
  await openPath(page, '/home/u/b.pdf');
  assert.deepEqual(await tabNames(page), ['a.pdf', 'b.pdf']);
  assert.equal(await page.title(), 'b.pdf — OZM Reader');
  const reads = () => page.evaluate(() => window.__shell.calls.filter((c) => c.cmd === 'read_pdf').length);
  const before = await reads();
  await page.evaluate(() => window.__emit('open-files', ['/HOME/U/A.PDF']));
  await page.waitForFunction(() => window.ozm.active?.name === 'a.pdf');
  assert.equal(await reads(), before, 'nothing read for an open path');
  assert.equal(await page.evaluate(() => document.body.classList.contains('has-doc')), true);
  const strip = await page.evaluate(() => [...document.querySelectorAll('#tabs .tab')].map((t) => ({
    cls: t.className, sel: t.getAttribute('aria-selected'), role: t.getAttribute('role'), title: t.title,
  })));
  assert.deepEqual(strip.map((s) => s.sel), ['true', 'false']);
  assert.equal(strip[0].title, '/home/u/a.pdf');
  assert.equal(strip[0].role, 'tab');
  const titles = await page.evaluate(() => window.__shell.calls.filter((c) => c.cmd === 'window_set_title').map((c) => c.args.title));
  assert.equal(titles.at(-1), 'a.pdf — OZM Reader');
  // The recent list holds both, newest first.
  const recent = await page.evaluate(() => JSON.parse(localStorage.getItem('ozm.recent')).map((e) => e.path));
  assert.deepEqual(recent, ['/home/u/b.pdf', '/home/u/a.pdf']);
  await page.close();
});

test('closing: middle active gives the right neighbour, last gives the new last, the only one gives the welcome screen', async () => {
  const page = await docPage(browser, { shell: true });
  for (const n of ['a', 'b', 'c']) await openPath(page, `/d/${n}.pdf`);
  await page.click('#tabs .tab:nth-child(2)');
  assert.equal(await activeName(page), 'b.pdf');
  await page.click('#tabs .tab:nth-child(2) .tab-close');
  await page.waitForFunction(() => window.ozm.tabs.length === 2);
  assert.equal(await activeName(page), 'c.pdf');
  await page.click('#tabs .tab:nth-child(2) .tab-close');
  await page.waitForFunction(() => window.ozm.tabs.length === 1);
  assert.equal(await activeName(page), 'a.pdf');
  // Middle-button click closes too.
  await page.click('#tabs .tab', { button: 'middle' });
  await page.waitForFunction(() => window.ozm.tabs.length === 0);
  assert.equal(await page.title(), 'OZM Reader');
  assert.equal(await page.evaluate(() => document.body.classList.contains('has-doc')), false);
  assert.equal(await page.evaluate(() => document.querySelectorAll('.viewerContainer').length), 0, 'containers removed');
  await page.close();
});

test('tab menu: close others stops at the first cancelled question; close right; reopen the last closed', async () => {
  const page = await docPage(browser, { shell: true });
  for (const n of ['a', 'b', 'c']) await openPath(page, `/d/${n}.pdf`);
  await openPath(page, '/d/long.pdf');
  await makeDirty(page); // long.pdf
  await page.click('#tabs .tab:nth-child(2)', { button: 'right' });
  await page.click('.menu >> text=/Close other|إغلاق التبويبات/');
  await answerModal(page, 'cancel');
  await page.waitForFunction(() => window.ozm.tabs.length === 2);
  assert.deepEqual(await tabNames(page), ['b.pdf', 'long.pdf'], 'a and c closed before the cancelled one');
  await page.click('#tabs .tab:nth-child(1)', { button: 'right' });
  const disabled = () => page.evaluate(() => [...document.querySelectorAll('.menu .menu-item')].map((b) => b.disabled));
  assert.deepEqual(await disabled(), [false, false, false, false, false, false], 'a desktop tab with a path in the middle');
  await page.keyboard.press('Escape');
  await page.click('#tabs .tab:nth-child(2)', { button: 'right' });
  assert.deepEqual(await disabled(), [false, false, true, false, false, false], 'nothing to the right of the last tab');
  await page.keyboard.press('Escape');
  await page.click('#tabs .tab:nth-child(1)', { button: 'right' });
  await page.click('.menu >> text=/to the right|ما بعده/');
  await answerModal(page, 'discard');
  await page.waitForFunction(() => window.ozm.tabs.length === 1);
  assert.deepEqual(await tabNames(page), ['b.pdf']);
  // The closed stack: long.pdf (discarded) is the newest, then c.pdf, then a.pdf.
  await page.evaluate(() => window.ozm.callHook('reopenLastClosed'));
  await waitRendered(page, '/d/long.pdf');
  await page.evaluate(() => window.ozm.callHook('reopenLastClosed'));
  await waitRendered(page, '/d/c.pdf');
  assert.deepEqual(await tabNames(page), ['b.pdf', 'long.pdf', 'c.pdf']);
  await page.close();
});

test('unsaved question on close: cancel keeps, save writes the engine bytes, discard closes', async () => {
  const page = await docPage(browser, { shell: true });
  await openPath(page, '/w/a.pdf');
  await makeDirty(page);
  await page.waitForSelector('#tabs .tab.dirty');
  assert.equal(await page.title(), '• a.pdf — OZM Reader');
  await page.click('#tabs .tab .tab-close');
  await answerModal(page, 'cancel');
  await page.waitForFunction(() => !document.getElementById('modal').open);
  assert.equal(await page.evaluate(() => window.ozm.tabs.length), 1);

  await page.click('#tabs .tab .tab-close');
  await answerModal(page, 'save');
  await page.waitForFunction(() => window.ozm.tabs.length === 0);
  const written = await page.evaluate(() => {
    const bytes = window.__shell.written['/w/a.pdf'];
    return bytes ? String.fromCharCode(...bytes.slice(0, 5)) : null;
  });
  assert.equal(written, '%PDF-');

  await openPath(page, '/w/b.pdf');
  await makeDirty(page);
  await page.click('#tabs .tab .tab-close');
  await answerModal(page, 'discard');
  await page.waitForFunction(() => window.ozm.tabs.length === 0);
  assert.equal(await page.evaluate(() => '/w/b.pdf' in window.__shell.written), false);
  await page.close();
});

test('saving: in place, as new with .pdf added, a refused write keeps the tab dirty with saveError', async () => {
  const page = await docPage(browser, { shell: true });
  await openPath(page, '/s/a.pdf');
  await makeDirty(page);
  // Save as: the chosen name gets .pdf; the tab takes the new path.
  await page.evaluate(() => { window.__shell.queues.dialog_save = ['/s/copy']; });
  assert.equal(await page.evaluate(() => window.ozm.callHook('saveTab', window.ozm.active, true)), true);
  assert.equal(await page.evaluate(() => window.ozm.active.path), '/s/copy.pdf');
  assert.equal(await page.evaluate(() => window.ozm.active.dirty), false);
  assert.equal(await page.title(), 'copy.pdf — OZM Reader');
  const dialog = await page.evaluate(() => window.__shell.calls.find((c) => c.cmd === 'dialog_save').args);
  assert.deepEqual(dialog, { defaultPath: '/s/a.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] });
  // A name in capitals is kept; a cancelled dialog writes nothing.
  await page.evaluate(() => { window.__shell.queues.dialog_save = ['/s/UPPER.PDF', null]; });
  await page.evaluate(() => window.ozm.callHook('saveTab', window.ozm.active, true));
  assert.equal(await page.evaluate(() => window.ozm.active.path), '/s/UPPER.PDF');
  assert.equal(await page.evaluate(() => window.ozm.callHook('saveTab', window.ozm.active, true)), false);
  // In place: the engine's bytes go to the same path.
  await makeDirty(page);
  const writes = () => page.evaluate(() => window.__shell.calls.filter((c) => c.cmd === 'write_pdf').map((c) => c.path));
  assert.equal(await page.evaluate(() => window.ozm.callHook('saveTab', window.ozm.active)), true);
  assert.deepEqual(await writes(), ['/s/copy.pdf', '/s/UPPER.PDF', '/s/UPPER.PDF']);
  const reread = await page.evaluate(async () => {
    const bytes = new Uint8Array(window.__shell.written['/s/UPPER.PDF']);
    return String.fromCharCode(...bytes.slice(0, 5));
  });
  assert.equal(reread, '%PDF-');
  // A read-only target: the write fails, the tab stays dirty, saveError shows.
  await makeDirty(page);
  const target = await page.evaluate(() => window.ozm.active.path);
  await page.evaluate((p) => window.__shell.readOnly.add(p), target);
  await page.click('#tabs .tab .tab-close');
  await answerModal(page, 'save');
  await page.waitForFunction(() => /Permission denied/.test(document.getElementById('toastText').textContent));
  assert.equal(await page.evaluate(() => window.ozm.tabs.length), 1, 'the failed save cancels the close');
  assert.equal(await page.evaluate(() => window.ozm.active.dirty), true);
  assert.match(await toastText(page), /Permission denied/);
  await page.close();
});

test('window close request asks about dirty tabs and can be cancelled', async () => {
  const page = await docPage(browser, { shell: true });
  await openPath(page, '/x/a.pdf');
  await openPath(page, '/x/b.pdf');
  await makeDirty(page);
  await page.evaluate(() => window.__emit('close-requested'));
  await answerModal(page, 'cancel');
  await page.waitForTimeout(200);
  const closes = () => page.evaluate(() => window.__shell.calls.filter((c) => c.cmd === 'window_close').length);
  assert.equal(await closes(), 0);
  await page.evaluate(() => window.__emit('close-requested'));
  await answerModal(page, 'discard');
  await page.waitForFunction(() => window.__shell.calls.some((c) => c.cmd === 'window_close'));
  await page.close();
});

test('passwords: wrong password asks again, cancel removes the half-opened tab with openError', async () => {
  const page = await docPage(browser, { shell: true, store: { 'ozm.settings': JSON.stringify({ lang: 'en' }) } });
  await page.evaluate(() => window.__emit('open-files', ['/p/locked.pdf']));
  await answerModal(page, 'ok', { password: 'wrong', text: 'This file is password protected' });
  await answerModal(page, 'ok', { password: 'also wrong', text: 'Wrong password' });
  await answerModal(page, 'ok', { password: 'sesame', text: 'Wrong password' });
  await waitRendered(page, '/p/locked.pdf');
  assert.equal(await page.evaluate(() => window.ozm.active.doc.numPages), 2);

  await page.evaluate(() => window.__emit('open-files', ['/q/locked.pdf']));
  await answerModal(page, 'cancel', { text: 'This file is password protected' });
  await page.waitForFunction(() => /Could not open file/.test(document.getElementById('toastText').textContent));
  assert.deepEqual(await tabNames(page), ['locked.pdf']);
  assert.equal(await page.evaluate(() => window.ozm.active.path), '/p/locked.pdf');
  await page.close();
});

test('bad files: a missing file leaves the recent list; damaged and non-PDF files get openError', async () => {
  const recent = JSON.stringify([
    { path: '/r/gone.pdf', ts: Date.now() - 120000, name: 'gone.pdf' },
    { path: '/r/a.pdf', ts: Date.now() - 3 * 3600000, name: 'a.pdf' },
  ]);
  const page = await docPage(browser, { shell: true, store: { 'ozm.recent': recent, 'ozm.settings': JSON.stringify({ lang: 'en' }) } });
  const items = await page.evaluate(() => [...document.querySelectorAll('#recentList .recent-item')].map((li) => li.textContent));
  assert.equal(items.length, 2);
  assert.match(items[0], /gone\.pdf.*2 min ago/);
  assert.match(items[1], /3 h ago/);
  await page.evaluate(() => window.__shell.missing.add('/r/gone.pdf'));
  await page.click('#recentList .recent-item:first-child');
  await page.waitForFunction(() => /no longer exists/.test(document.getElementById('toastText').textContent));
  assert.match(await toastText(page), /gone\.pdf/);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#recentList .recent-item').length), 1);
  assert.equal(await page.evaluate(() => window.ozm.tabs.length), 0);

  for (const name of ['fake.pdf', 'damaged.pdf', 'nothere.pdf']) {
    await page.evaluate((p) => window.__emit('open-files', [p]), `/bad/${name}`);
    await page.waitForFunction(() => /Could not open file: \S/.test(document.getElementById('toastText').textContent));
    await page.evaluate(() => { document.getElementById('toastText').textContent = ''; });
    assert.equal(await page.evaluate(() => window.ozm.tabs.length), 0, name);
  }
  // Size limit: one byte over 1 GiB is refused before anything is created.
  const refused = await page.evaluate(() => window.ozm.callHook('openBytes', null, 'huge.pdf', { length: 1073741825 })
    .then(() => 'opened', (e) => e.message));
  assert.equal(refused, 'File is too large (1024 MB). Maximum is 1024 MB.');
  assert.equal(await page.evaluate(() => window.ozm.tabs.length), 0);
  // The remove button drops an entry without opening it.
  await page.click('#recentList .recent-item .recent-remove', { force: true });
  assert.match(await page.evaluate(() => document.getElementById('recentList').textContent), /No recent files/);
  await page.close();
});

test('browser mode without a host: ?file= opens a path-less tab; saving downloads', async () => {
  const page = await docPage(browser, { query: '?file=/fx/a.pdf' });
  await waitRendered(page);
  assert.equal(await activeName(page), 'a.pdf');
  assert.equal(await page.evaluate(() => window.ozm.active.path), undefined);
  assert.match(await page.evaluate(() => window.ozm.active.fileId), /^[0-9a-f]{64}:\d+$/);
  await makeDirty(page);
  const download = page.waitForEvent('download');
  await page.click('#tabs .tab .tab-close');
  await answerModal(page, 'save');
  const file = await download;
  assert.equal(file.suggestedFilename(), 'a.pdf');
  await page.waitForFunction(() => window.ozm.tabs.length === 0);
  await openUrl(page, 'b.pdf');
  assert.equal(await activeName(page), 'b.pdf');
  await page.close();
});
