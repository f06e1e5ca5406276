// Document properties in chromium: every row, the XMP title preference, permissions and
// encryption, localised dates, the patch, and its write at the next save.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { PDFDocument, PDFName } from 'pdf-lib';
import { startBrowser } from '../support/browser.mjs';

let fx;
let browser;
const CREATED = new Date(Date.UTC(2024, 2, 5, 9, 30, 0));

async function makeDoc() {
  const doc = await PDFDocument.create({ updateMetadata: false });
  doc.addPage([595, 842]);
  doc.addPage([300, 300]);
  doc.setTitle('Info title');
  doc.setAuthor('مؤلف');
  doc.setKeywords(['alpha', 'beta']);
  doc.setCreator('Test maker');
  doc.setProducer('Test producer');
  doc.setCreationDate(CREATED);
  const xml = '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
    + '<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt>'
    + '<rdf:li xml:lang="x-default">عنوان XMP</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>';
  doc.catalog.set(PDFName.of('Metadata'), doc.context.register(doc.context.stream(new TextEncoder().encode(xml), { Type: 'Metadata', Subtype: 'XML' })));
  return doc.save();
}

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-props-'));
  writeFileSync(join(fx, 'doc.pdf'), await makeDoc());
  // Opens without a password; the owner forbids copying.
  execFileSync('qpdf', ['--encrypt', '', 'owner', '256', '--extract=n', '--', join(fx, 'doc.pdf'), join(fx, 'locked.pdf')]);
  browser = await startBrowser({ mounts: { '/fx': fx } });
});

after(async () => {
  await browser?.close();
  rmSync(fx, { recursive: true, force: true });
});

/** A stand-in desktop bridge: the save dialog answers a queued path, writes are recorded. */
function installShell() {
  const state = { saveAnswers: [], written: {} };
  window.__shell = state;
  window.ozmShell = {
    async invoke(cmd) {
      if (cmd === 'dialog_save') return state.saveAnswers.shift() ?? null;
      if (cmd === 'file_mtime') return 1000;
      if (cmd === 'file_exists') return true;
      return null;
    },
    async invokeRaw(cmd, body, headers) {
      state.written[decodeURIComponent(headers['x-path'])] = { cmd, bytes: Array.from(body) };
      return null;
    },
    listen() {
      return () => {};
    },
  };
}

async function openDoc(name, { lang = 'en', shell = false } = {}) {
  const page = await browser.context.newPage();
  page.on('pageerror', (e) => browser.errors.push(e));
  await page.addInitScript(({ l, withShell, source }) => {
    localStorage.clear();
    localStorage.setItem('ozm.debug', '1');
    localStorage.setItem('ozm.settings', JSON.stringify({ version: 2, lang: l }));
    // eslint-disable-next-line no-new-func
    if (withShell) new Function(`(${source})()`)();
  }, { l: lang, withShell: shell, source: installShell.toString() });
  await page.goto(`${browser.server.url}/index.html`);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 20000 });
  await page.evaluate((n) => window.ozm.open(`/fx/${n}`), name);
  await page.waitForFunction(() => window.ozm.active?.firstPageMs > 0, null, { timeout: 20000 });
  return page;
}

/** Opens the dialog with the toolbar button and reads its rows (fields by their value). */
async function openProps(page) {
  await page.click('#btnProps');
  await page.waitForSelector('.props-table');
  return page.evaluate(() => Object.fromEntries([...document.querySelectorAll('.props-table tr')].map((tr) => {
    const input = tr.querySelector('input');
    return [tr.dataset.row, input ? input.value : tr.querySelector('td').textContent];
  })));
}

const close = (page, id) => page.click(`#modalButtons [data-id="${id}"]`);

test('rows: file, size, XMP title first, dates in the interface locale, size in mm, unencrypted', async () => {
  const page = await openDoc('doc.pdf');
  const rows = await openProps(page);
  const expectedDate = await page.evaluate((ms) => new Date(ms).toLocaleString('en-GB'), CREATED.getTime());
  const size = readFileSync(join(fx, 'doc.pdf')).length;
  assert.deepEqual(rows, {
    propFile: 'doc.pdf',
    propSize: size < 1024 ? `${size} B` : `${Math.round(size / 1024)} KB`,
    propTitle: 'عنوان XMP',
    propAuthor: 'مؤلف',
    propSubject: '',
    propKeywords: 'alpha beta',
    propCreator: 'Test maker',
    propProducer: 'Test producer',
    propCreated: expectedDate,
    propModified: '—',
    propVersion: '1.7',
    propPages: '2',
    propPageSize: '210 × 297 mm',
    propEncrypted: 'No',
    propPermissions: 'All allowed',
    openTime: rows.openTime,
    propOcr: '—',
    propSignatures: '—',
  });
  assert.match(rows.openTime, /^\d+ ms$/);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#modalButtons button')].map((b) => [b.dataset.id, b.textContent])),
    [['cancel', 'Close'], ['ok', 'Apply']]);
  // Applying the values as shown records nothing.
  await close(page, 'ok');
  assert.equal(await page.evaluate(() => window.ozm.active.metaPatch), undefined);
  assert.equal(await page.evaluate(() => window.ozm.active.dirty), false);
  await page.close();
});

test('encrypted document forbidding copy; Arabic interface formats dates for ar-JO', async () => {
  const page = await openDoc('locked.pdf', { lang: 'ar' });
  const rows = await openProps(page);
  assert.equal(rows.propEncrypted, 'نعم');
  assert.equal(rows.propPermissions, 'طباعة: ✓ · نسخ: ✗ · تعديل: ✓ · تعليق: ✓ · تعبئة النماذج: ✓');
  const expected = await page.evaluate((ms) => new Date(ms).toLocaleString('ar-JO'), CREATED.getTime());
  assert.equal(rows.propCreated, expected);
  assert.notEqual(expected, new Date(CREATED).toLocaleString('en-GB'));
  await close(page, 'cancel');
  await page.close();
});

test('apply: patch laid over the last one, compared with the patch; saved with title and split keywords', async () => {
  const page = await openDoc('doc.pdf', { shell: true });
  await openProps(page);
  await page.fill('#propTitle', 'First');
  await page.fill('#propKeywords', 'one, two، three; ;');
  await close(page, 'ok');
  assert.deepEqual(await page.evaluate(() => window.ozm.active.metaPatch), { Title: 'First', Keywords: 'one, two، three; ;' });
  assert.equal(await page.evaluate(() => window.ozm.active.dirty), true);
  assert.match(await page.evaluate(() => document.querySelector('#tabs .tab.active').className), /\bdirty\b/, 'the strip shows it');

  // Reopened, the dialog shows the patch; going back to the document's title is still a change.
  const rows = await openProps(page);
  assert.equal(rows.propTitle, 'First');
  await page.fill('#propTitle', 'عنوان XMP');
  await page.fill('#propSubject', '');
  await close(page, 'ok');
  assert.deepEqual(await page.evaluate(() => window.ozm.active.metaPatch), { Title: 'عنوان XMP', Keywords: 'one, two، three; ;' });

  await openProps(page);
  await page.fill('#propTitle', 'Final title');
  await close(page, 'ok');

  await page.evaluate(() => {
    window.__shell.saveAnswers.push('/out/saved');
    return window.ozm.callHook('saveTab', window.ozm.active);
  });
  const written = await page.evaluate(() => window.__shell.written['/out/saved.pdf']);
  assert.equal(written.cmd, 'write_pdf');
  const saved = await PDFDocument.load(Uint8Array.from(written.bytes), { updateMetadata: false });
  assert.equal(saved.getTitle(), 'Final title');
  assert.equal(saved.getKeywords(), 'one two three');
  assert.equal(saved.getAuthor(), 'مؤلف');
  assert.ok(Date.now() - saved.getModificationDate().getTime() < 60000, 'modification date set at saving');
  assert.equal(await page.evaluate(() => window.ozm.active.metaPatch), undefined, 'cleared by the save');
  // Reopening the saved file shows the new title even though the file had an XMP title.
  writeFileSync(join(fx, 'saved.pdf'), Uint8Array.from(written.bytes));
  await page.evaluate(() => window.ozm.open('/fx/saved.pdf'));
  await page.waitForFunction(() => window.ozm.active?.name === 'saved.pdf' && window.ozm.active.firstPageMs > 0);
  assert.equal((await openProps(page)).propTitle, 'Final title');
  await page.close();
});

test('no page errors', () => {
  assert.deepEqual(browser.errors.map(String), []);
});
