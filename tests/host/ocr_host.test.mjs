// OCR in the real host (WebKitGTK, app:// scheme): a scanned Arabic+English page opened from
// the command line is recognised from the toolbar; find and copy work on the result, its
// error rate stays under the bound, and the searchable copy carries the text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, copyFileSync, existsSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startReader, stopDisplay, waitFor } from '../support/host.mjs';
import { scannedFixture } from '../support/ocr_fixture.mjs';
import { characterErrorRate, CER_BOUND } from '../support/ocr_metrics.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-ocr-host-'));
const scan = join(work, 'مسح ضوئي.pdf');
let reader;
let fixture;
const inPage = (fn, ...args) => reader.execute(fn, ...args);

before(async () => {
  fixture = await scannedFixture();
  copyFileSync(fixture.pdfPath, scan);
  reader = await startReader({ args: [scan], cwd: work });
  await inPage(() => {
    localStorage.setItem('ozm.debug', '1');
    setTimeout(() => location.reload(), 50);
  });
  await waitFor(() => inPage(() => !!window.ozm && window.ozm.active?.firstPageMs > 0), { timeout: 30000, what: 'the scan' });
});

after(async () => {
  await reader?.quit();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

test('recognition from the toolbar in the real host: find, copy, error rate, searchable copy', async () => {
  await reader.session.click(await reader.session.findElement('#btnOcr'));
  await waitFor(() => inPage(() => window.ozm.active.ocrPages.size === 1 && !window.ozm.active.ocrRunning),
    { timeout: 240000, interval: 500, what: 'the OCR run' });
  assert.equal(await inPage(() => document.getElementById('bannerText').textContent.includes('تعذّر')), false);

  const text = await reader.executeAsync(async () => {
    const { items } = await (await window.ozm.active.doc.getPage(1)).getTextContent();
    return items.map((i) => i.str + (i.hasEOL ? '\n' : '')).join('');
  });
  const cer = characterErrorRate(text, fixture.lines.join('\n'));
  console.log(`character error rate in the real host: ${cer.toFixed(4)}`);
  assert.ok(cer < CER_BOUND, text);

  // The text layer is rebuilt from the recognised text; find counts the word twice.
  await waitFor(() => inPage((w) => document.querySelector('.page[data-page-number="1"] .textLayer')?.textContent.includes(w), fixture.word),
    { timeout: 20000, what: 'the text layer' });
  await reader.session.click(await reader.session.findElement('#btnFind'));
  const field = await reader.session.findElement('#findInput');
  await reader.session.sendKeys(field, `${fixture.word}\uE007`);
  await waitFor(() => inPage(() => /[12٢]/.test(document.getElementById('findResult')?.textContent ?? '')), { timeout: 20000, what: 'find result' });
  const found = await inPage(() => ({
    text: document.getElementById('findResult').textContent,
    none: document.getElementById('findResult').classList.contains('notfound'),
  }));
  assert.equal(found.none, false, found.text);
  assert.match(found.text, /[2٢]/);

  // Copy of the second recognised line.
  const copied = await inPage(() => {
    const layer = document.querySelector('.page[data-page-number="1"] .textLayer');
    const lines = [[]];
    for (const node of layer.children) {
      if (node.tagName === 'BR') lines.push([]);
      else if (node.tagName === 'SPAN') lines[lines.length - 1].push(node);
    }
    const line = lines.filter((l) => l.length)[1];
    const range = document.createRange();
    range.setStartBefore(line[0]);
    range.setEndAfter(line[line.length - 1]);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    return window.ozm.copyPreview?.() ?? sel.toString();
  });
  assert.ok(characterErrorRate(copied, fixture.lines[1]) < 0.1, `copied: ${copied}`);

  // The searchable copy goes through the host's save dialog and write command.
  const target = join(work, 'نسخة-searchable.pdf');
  await reader.answerNextDialog([target]);
  await reader.executeAsync(() => window.ozm.callHook('saveSearchableCopy', window.ozm.active));
  await waitFor(() => existsSync(target), { what: 'the searchable copy' });
  const extracted = execFileSync('pdftotext', [target, '-'], { encoding: 'utf8' });
  assert.ok(extracted.includes('library') && extracted.includes(fixture.word), extracted);
  assert.equal(await inPage(() => window.ozm.active.dirty), false, 'saving a copy leaves the document as it was');
});
