// Page tools in the real host: extracted pages and page images go through the shell's save
// dialog and the host's write_pdf / write_file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makePdf } from '../support/documents_fixtures.mjs';
import { startReader, stopDisplay, waitFor } from '../support/host.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-pagetools-host-'));
const source = join(work, 'تقرير.pdf');
let reader;

const inPage = (fn, ...args) => reader.execute(fn, ...args);

/** Starts a hook, fills the dialog's fields and presses a button, all inside the page. */
function runDialog(hook, fill, button) {
  return inPage((h, f, b) => {
    window.__tool = Promise.resolve(window.ozm.callHook(h)).then(() => 'done', (e) => `failed: ${e?.message ?? e}`);
    const started = Date.now();
    const step = () => {
      const dlg = document.getElementById('modal');
      const target = dlg?.open && document.querySelector(`#modalButtons [data-id="${b}"]`);
      if (!target) {
        if (Date.now() - started < 10000) setTimeout(step, 50);
        return;
      }
      for (const [selector, value] of Object.entries(f)) {
        const node = document.querySelector(selector);
        if (node.type === 'radio' || node.type === 'checkbox') node.checked = value;
        else node.value = value;
        node.dispatchEvent(new Event('input', { bubbles: true }));
      }
      target.click();
    };
    step();
  }, hook, fill, button);
}

const toolResult = () => reader.executeAsync(() => window.__tool);

before(async () => {
  writeFileSync(source, await makePdf({ pages: 8 }));
  reader = await startReader({ args: [source], cwd: work });
  await inPage(() => {
    localStorage.setItem('ozm.debug', '1');
    localStorage.setItem('ozm.settings', JSON.stringify({ lang: 'en' }));
    setTimeout(() => location.reload(), 50);
  });
  await waitFor(() => inPage(() => !!window.ozm && window.ozm.active?.firstPageMs > 0), { timeout: 90000, what: 'the reopened document' });
});

after(async () => {
  await reader?.quit();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

test('extract: the save dialog answer gets ".pdf" and write_pdf stores the pages in the typed order', async () => {
  reader.answerNextDialog([join(work, 'مقتطف')]);
  await runDialog('openExtractDialog', { '#splitRangeField': '6, 2-3' }, 'saveAs');
  assert.equal(await toolResult(), 'done');
  const out = join(work, 'مقتطف.pdf');
  await waitFor(() => existsSync(out), { what: 'the extracted file' });
  const text = execFileSync('pdftotext', [out, '-'], { encoding: 'utf8' });
  assert.deepEqual(text.split('\f').map((p) => p.trim()).filter(Boolean), ['Page 6', 'Page 2', 'Page 3']);
  assert.equal(await inPage(() => document.getElementById('toastText').textContent), 'Extracted 3 page(s)');
  assert.equal(await inPage(() => window.ozm.active.dirty), false);

  // A cancelled save dialog writes nothing and says nothing more.
  reader.answerNextDialog(null);
  await runDialog('openExtractDialog', { '#splitRangeField': '1' }, 'saveAs');
  assert.equal(await toolResult(), 'done');
  assert.equal(existsSync(join(work, 'تقرير-1.pdf')), false);
});

test('export page image: PNG through write_file; an answer ending in the extension is kept', async () => {
  await inPage(() => { window.ozm.active.viewer.currentPageNumber = 2; });
  reader.answerNextDialog([join(work, 'page')]);
  await runDialog('exportPageImage', { '#imgDpi': '96' }, 'saveAs');
  assert.equal(await toolResult(), 'done');
  const png = join(work, 'page.png');
  await waitFor(() => existsSync(png), { what: 'the image file' });
  const bytes = readFileSync(png);
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
  assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [400, 533]);

  reader.answerNextDialog([join(work, 'صورة.JPG')]);
  await runDialog('exportPageImage', { 'input[name="imgFormat"][value="jpg"]': true }, 'saveAs');
  assert.equal(await toolResult(), 'done');
  const jpg = join(work, 'صورة.JPG');
  await waitFor(() => existsSync(jpg), { what: 'the JPEG file' });
  assert.deepEqual([...readFileSync(jpg).subarray(0, 2)], [0xff, 0xd8]);
  assert.equal(existsSync(`${jpg}.jpg`), false);
});

test('watermark in the web view: page numbers drawn with the font served by the host', async () => {
  await runDialog('openWatermarkDialog', { '#wmText': 'سري — OZM' }, 'apply');
  assert.equal(await toolResult(), 'done');
  const text = await reader.executeAsync(async () => {
    const page = await window.ozm.active.doc.getPage(1);
    return (await page.getTextContent()).items.map((i) => i.str).join(' ');
  });
  assert.match(text, /1\s*\/\s*8/);
  assert.match(text, /OZM/);
  assert.equal(await inPage(() => window.ozm.active.dirty), true);
});
