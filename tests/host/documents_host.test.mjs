// Documents in the real host: opening from the command line and from a second start, saving
// in place and as new, outside changes, read-only targets and the window's close request.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, existsSync, chmodSync, utimesSync, rmSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument } from 'pdf-lib';
import { startReader, stopDisplay, waitFor } from '../support/host.mjs';
import { makePdf } from '../support/documents_fixtures.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-docs-host-'));
const form = join(work, 'form.pdf');
const other = join(work, 'نموذج آخر.pdf');
let reader;
let fromCommandLine;

/** A one-page form with a text field named "name". */
async function makeForm() {
  const doc = await PDFDocument.create();
  const page = doc.addPage([400, 300]);
  const field = doc.getForm().createTextField('name');
  field.addToPage(page, { x: 40, y: 200, width: 300, height: 30 });
  return doc.save();
}

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');
const inPage = (fn, ...args) => reader.execute(fn, ...args);

/** Sets the form field in the engine's storage, as typing into it would. */
function typeIntoField(text) {
  return reader.executeAsync(async (t) => {
    const doc = window.ozm.active.doc;
    const annots = await (await doc.getPage(1)).getAnnotations();
    const field = annots.find((a) => a.fieldName === 'name');
    doc.annotationStorage.setValue(field.id, { value: t });
    return window.ozm.active.dirty;
  }, text);
}

const bannerShown = () => inPage(() => !document.getElementById('reloadBanner').hidden);

before(async () => {
  writeFileSync(form, await makeForm());
  writeFileSync(other, await makePdf({ pages: 2 }));
  reader = await startReader({ args: [form], cwd: work });
  await waitFor(() => inPage(() => document.querySelectorAll('.page canvas').length > 0), { timeout: 30000, what: 'the first page' });
  fromCommandLine = {
    tabs: await inPage(() => [...document.querySelectorAll('#tabs .tab')].map((t) => t.title)),
    title: await reader.windowTitle(),
  };
  // The debug hook is read when the page is evaluated: switch it on, load the page again and
  // open the file once more through the documents' own operation.
  await inPage(() => {
    localStorage.setItem('ozm.debug', '1');
    localStorage.setItem('ozm.settings', JSON.stringify({ lang: 'en' }));
    setTimeout(() => location.reload(), 50);
  });
  await waitFor(() => inPage(() => !!window.ozm && document.body.dataset.ready === '1'), { timeout: 30000, what: 'the reloaded page' });
  await reader.executeAsync((p) => window.ozm.callHook('openPaths', [p]), form);
  await waitFor(() => inPage(() => window.ozm.active?.firstPageMs > 0), { timeout: 30000, what: 'the reopened form' });
});

after(async () => {
  await reader?.quit();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

test('the command line opens the file; a second start activates it and opens the new one', async () => {
  assert.deepEqual(fromCommandLine, { tabs: [form], title: 'form.pdf — OZM Reader' });
  assert.equal(await inPage(() => window.ozm.active.path), form);
  const second = await reader.secondStart([form, 'نموذج آخر.pdf'], work);
  assert.equal(second.code, 0);
  await waitFor(() => inPage(() => window.ozm.tabs.length === 2 && window.ozm.active?.firstPageMs > 0), { what: 'the second file' });
  assert.deepEqual(await inPage(() => window.ozm.tabs.map((t) => t.name)), ['form.pdf', 'نموذج آخر.pdf']);
  assert.equal(await inPage(() => window.ozm.active.path), other);
  await reader.secondStart([form], work);
  await waitFor(() => inPage(() => window.ozm.active.path === window.ozm.tabs[0].path), { what: 'form activated' });
  assert.equal(await inPage(() => window.ozm.tabs.length), 2, 'not opened twice');
});

test('save in place writes the engine bytes atomically; our own save does not raise the reload bar', async () => {
  await inPage(() => window.ozm.callHook('activateTab', window.ozm.tabs[0]));
  assert.equal(await typeIntoField('سلام hello'), true);
  const engineBefore = await inPage(() => window.ozm.active.size);
  assert.equal(await reader.executeAsync(() => window.ozm.callHook('saveTab', window.ozm.active)), true);
  const disk = readFileSync(form);
  assert.notEqual(disk.length, engineBefore, 'the engine wrote its own bytes with the field value');
  assert.equal(existsSync(`${form}.ozmtmp`), false);
  const saved = await PDFDocument.load(disk);
  assert.equal(saved.getForm().getTextField('name').getText(), 'سلام hello');
  assert.equal(await inPage(() => window.ozm.active.dirty), false);
  // A fresh read of the file through the host equals the disk.
  const fresh = await reader.invoke('read_pdf', { path: form });
  assert.equal(fresh.sha256, sha(disk));
  await new Promise((r) => setTimeout(r, 4000));
  assert.equal(await bannerShown(), false, 'the watcher knows our own save');
});

test('an outside change shows the reload bar once; reloading reads the new file', async () => {
  writeFileSync(form, await makePdf({ pages: 5 }));
  const later = new Date(Date.now() + 10000);
  utimesSync(form, later, later);
  await waitFor(bannerShown, { timeout: 10000, what: 'the reload bar' });
  await inPage(() => document.getElementById('reloadClose').click());
  assert.equal(await bannerShown(), false);
  await new Promise((r) => setTimeout(r, 4000));
  assert.equal(await bannerShown(), false, 'the same change is reported once');
  writeFileSync(form, await makePdf({ pages: 7 }));
  const evenLater = new Date(Date.now() + 20000);
  utimesSync(form, evenLater, evenLater);
  await waitFor(bannerShown, { timeout: 10000, what: 'the reload bar again' });
  await inPage(() => document.getElementById('reloadBtn').click());
  await waitFor(() => inPage(() => window.ozm.active.doc?.numPages === 7), { what: 'the reloaded document' });
  assert.equal(await inPage(() => window.ozm.active.dirty), false);
});

test('save as appends .pdf; a read-only target gives saveError and keeps the tab dirty', async () => {
  await waitFor(() => inPage(() => window.ozm.active.firstPageMs > 0), { what: 'pages drawn' });
  reader.answerNextDialog([join(work, 'copy')]);
  await inPage(() => window.ozm.active.doc.annotationStorage.setValue('edit-mark', { value: Date.now() }));
  assert.equal(await reader.executeAsync(() => window.ozm.callHook('saveTab', window.ozm.active, true)), true);
  const copy = join(work, 'copy.pdf');
  assert.equal(existsSync(copy), true);
  assert.equal(await inPage(() => window.ozm.active.path), copy);
  assert.equal(await reader.windowTitle(), 'copy.pdf — OZM Reader');

  chmodSync(copy, 0o444);
  const before = sha(readFileSync(copy));
  await inPage(() => window.ozm.active.doc.annotationStorage.setValue('edit-mark', { value: Date.now() + 1 }));
  assert.equal(await reader.executeAsync(() => window.ozm.callHook('saveTab', window.ozm.active)), false);
  assert.equal(await inPage(() => window.ozm.active.dirty), true);
  assert.match(await inPage(() => document.getElementById('toastText').textContent), /^Could not save: .*Permission denied/);
  assert.equal(sha(readFileSync(copy)), before, 'the file is untouched');
  assert.equal(existsSync(`${copy}.ozmtmp`), false);
});

test('closing the window with a dirty tab asks; cancel keeps it open, discard closes', async () => {
  assert.equal(await inPage(() => window.ozm.active.dirty), true);
  const { id } = await reader.windowGeometry();
  const close = () => execFileSync('xdotool', ['windowactivate', '--sync', id, 'key', '--clearmodifiers', 'alt+F4'], { env: reader.env });
  close();
  await waitFor(() => inPage(() => document.getElementById('modal').open), { what: 'the unsaved question' });
  assert.match(await inPage(() => document.getElementById('modalText').textContent), /copy\.pdf/);
  await inPage(() => document.querySelector('#modalButtons [data-id="cancel"]').click());
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await inPage(() => window.ozm.tabs.length), 2, 'still open');
  close();
  await waitFor(() => inPage(() => document.getElementById('modal').open), { what: 'the question again' });
  // Deferred: the window goes away with this click, and the script must answer first.
  await inPage(() => { setTimeout(() => document.querySelector('#modalButtons [data-id="discard"]').click(), 100); });
  await waitFor(() => {
    try {
      return !existsSync(`/proc/${reader.pid}`) || readFileSync(`/proc/${reader.pid}/comm`, 'utf8').trim() !== 'ozm-reader';
    } catch {
      return true;
    }
  }, { timeout: 10000, what: 'the reader to end' });
});
