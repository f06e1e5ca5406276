// The main menu's items and their enabled rules, the Tab it captures, and the save button's
// warning about empty required form fields.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument } from 'pdf-lib';
import { makePdf } from '../support/documents_fixtures.mjs';
import { startDocBrowser, docPage, openPath, toastText } from '../support/documents_page.mjs';

let fx;
let browser;
const EN = { 'ozm.settings': JSON.stringify({ lang: 'en' }) };

async function formPdf() {
  const doc = await PDFDocument.create();
  const page = doc.addPage([300, 300]);
  const form = doc.getForm();
  for (const [name, y] of [['first', 200], ['second', 120]]) {
    const field = form.createTextField(name);
    field.enableRequired();
    field.addToPage(page, { x: 40, y, width: 200, height: 30 });
  }
  return doc.save();
}

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-menu-'));
  writeFileSync(join(fx, 'a.pdf'), await makePdf({ pages: 2 }));
  writeFileSync(join(fx, 'b.pdf'), await makePdf({ pages: 3 }));
  writeFileSync(join(fx, 'form.pdf'), await formPdf());
  browser = await startDocBrowser(fx);
});

after(async () => {
  await browser?.close();
  rmSync(fx, { recursive: true, force: true });
});

async function menuItems(page) {
  await page.click('#btnMore');
  await page.waitForSelector('body > .menu');
  const items = await page.$$eval('body > .menu .menu-item', (list) => list.map((b) => [b.textContent, !b.disabled]));
  await page.keyboard.press('Escape');
  return items;
}
const enabled = (items) => items.filter(([, on]) => on).map(([label]) => label);

const ALWAYS = ['Settings…', 'Keyboard shortcuts', 'About OZM Reader'];
const WITH_DOC = ['Save as…', 'Export text (.txt)…', 'Export page as image…', 'Copy page as image', 'Page tools…',
  'Merge / insert PDF files…', 'Extract pages to a file…', 'Page numbers / watermark…', 'OCR a selected area',
  'Digital signatures…', 'Delete all annotations', 'Go to page… (Ctrl+G)'];

test('enabled items with and without a document, per host', async () => {
  const plain = await docPage(browser, { store: EN });
  const browserItems = await menuItems(plain);
  assert.deepEqual(enabled(browserItems), ALWAYS, 'browser mode has no update check');
  assert.equal(browserItems.length, 16, 'eighteen items less sharing and the update check');
  await plain.close();

  const desk = await docPage(browser, { shell: true, store: EN });
  assert.deepEqual(enabled(await menuItems(desk)), ['Settings…', 'Keyboard shortcuts', 'Check for updates', 'About OZM Reader']);
  await openPath(desk, '/m/a.pdf');
  const items = await menuItems(desk);
  assert.deepEqual(enabled(items), [...WITH_DOC, 'Settings…', 'Keyboard shortcuts', 'Check for updates', 'About OZM Reader']);
  assert.deepEqual(items.find(([l]) => l.startsWith('Save searchable')), ['Save searchable copy (embed OCR text)…', false], 'no OCR text yet');
  assert.equal(items.some(([l]) => l === 'Share file…'), false, 'sharing only under the mobile host');
  await desk.close();
});

test('items act on the Tab active when the menu opened; signatures item on an unsigned file', async () => {
  const page = await docPage(browser, { shell: true, store: EN });
  await openPath(page, '/m/a.pdf');
  await openPath(page, '/m/b.pdf');
  await page.click('#btnMore');
  await page.waitForSelector('body > .menu');
  // Switching tabs while the menu is open does not move its target.
  await page.evaluate(() => window.ozm.callHook('activateTab', window.ozm.tabs[0]));
  await page.click('body > .menu .menu-item:has-text("Save as…")');
  await page.waitForFunction(() => window.__shell.calls.some((c) => c.cmd === 'dialog_save'));
  const call = await page.evaluate(() => window.__shell.calls.find((c) => c.cmd === 'dialog_save'));
  assert.equal(call.args.defaultPath, '/m/b.pdf');

  await page.click('#btnMore');
  await page.click('body > .menu .menu-item:has-text("Digital signatures…")');
  await page.waitForSelector('#modal[open] .sigs');
  assert.equal(await page.textContent('#modal .sigs .sig-none'), 'The document has no digital signatures');
  assert.equal(await page.$$eval('#modal .sig-card', (c) => c.length), 0);
  await page.click('#modalButtons button');
  await page.close();
});

test('save button: warns about empty required fields and saves in place all the same; Ctrl+S does not count', async () => {
  const page = await docPage(browser, { shell: true, store: EN });
  await openPath(page, '/m/form.pdf');
  const writes = () => page.evaluate(() => window.__shell.calls.filter((c) => c.cmd === 'write_pdf').map((c) => c.path));
  await page.click('#btnSave');
  await page.waitForFunction(() => window.__shell.calls.some((c) => c.cmd === 'write_pdf'));
  await page.waitForTimeout(100);
  assert.deepEqual(await writes(), ['/m/form.pdf']);
  assert.equal(await toastText(page), '2 required form field(s) are empty');
  await page.evaluate(() => window.ozm.core.showToast('-', 1));
  await page.focus('.viewerContainer:not([hidden])');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => window.__shell.calls.filter((c) => c.cmd === 'write_pdf').length === 2);
  await page.waitForTimeout(100);
  assert.notEqual(await toastText(page), '2 required form field(s) are empty');
  await page.close();
});
