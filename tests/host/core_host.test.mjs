// The UI document under the real host: boot reads initial_files, opens the command-line file,
// writes its open timing to perf.log, switches language, and honours the diagnostics setting.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makePdf } from '../support/documents_fixtures.mjs';
import { startReader, stopDisplay, waitFor } from '../support/host.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-core-host-'));
const first = join(work, 'first.pdf');
const second = join(work, 'تقرير سري.pdf');
let reader;

const inPage = (fn, ...args) => reader.execute(fn, ...args);

before(async () => {
  writeFileSync(first, await makePdf({ pages: 2 }));
  writeFileSync(second, await makePdf({ pages: 3 }));
  reader = await startReader({ args: ['--ignored-flag', first], cwd: work });
});

after(async () => {
  await reader?.quit();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

test('boot under the host: Arabic, right to left, the command-line file opened', async () => {
  const state = await inPage(() => ({
    shell: !!window.ozmShell,
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    welcomeTitle: document.getElementById('welcomeTitle').textContent,
    langButton: document.getElementById('btnLang').textContent,
    openTitle: document.getElementById('btnOpen').title,
    debug: 'ozm' in window,
  }));
  assert.deepEqual(state, {
    shell: true, lang: 'ar', dir: 'rtl', welcomeTitle: 'OZM Reader', langButton: 'English',
    openTitle: 'فتح ملف (Ctrl+O)', debug: false,
  });
  assert.deepEqual(await reader.invoke('initial_files', {}), [first], 'flags are not paths');
  await waitFor(() => inPage(() => document.body.classList.contains('has-doc')
    && document.querySelectorAll('#tabs .tab').length === 1), { timeout: 30000, what: 'the first document' });
  assert.equal(await inPage(() => document.querySelector('#tabs .tab').textContent.includes('first.pdf')), true);
});

test('the open timing reaches perf.log', async () => {
  const line = await waitFor(() => reader.perfLog().split('\n').find((l) => l.includes('open name="first.pdf"')),
    { timeout: 30000, what: 'the timing line' });
  assert.match(line, /open name="first\.pdf" pages=2 bytes=\d+ firstPageMs=[1-9]\d*/);
});

test('with diagnostics off the timing names the file by its digest; English runs left to right', async () => {
  await inPage(() => {
    localStorage.setItem('ozm.settings', JSON.stringify({ lang: 'en', diagnostics: false }));
    localStorage.setItem('ozm.debug', '1');
    setTimeout(() => location.reload(), 50);
  });
  await waitFor(() => inPage(() => !!window.ozm && document.body.dataset.ready === '1'), { timeout: 30000, what: 'the reloaded page' });
  const state = await inPage(() => ({
    dir: document.documentElement.dir,
    langButton: document.getElementById('btnLang').textContent,
    openTitle: document.getElementById('btnOpen').getAttribute('aria-label'),
  }));
  assert.deepEqual(state, { dir: 'ltr', langButton: 'العربية', openTitle: 'Open file (Ctrl+O)' });

  const before = reader.perfLog().split('\n').length;
  const result = await reader.secondStart([second], work);
  assert.equal(result.code, 0);
  await waitFor(() => inPage(() => window.ozm.tabs.some((t) => t.name === 'تقرير سري.pdf' && t.firstPageMs > 0)),
    { timeout: 30000, what: 'the handed-over document' });
  const added = await waitFor(() => {
    const lines = reader.perfLog().split('\n').slice(before - 1).filter((l) => l.includes('pages=3'));
    return lines.length && lines;
  }, { timeout: 30000, what: 'the second timing line' });
  assert.match(added[0], /open name="#[0-9a-f]{8}" pages=3 bytes=\d+ firstPageMs=\d+/);
  assert.ok(!reader.perfLog().includes('تقرير'), 'no file name with diagnostics off');
  const diag = await inPage(() => window.ozm.core.diagnosticsText());
  assert.match(diag.split('\n')[3], /^tabs=\d+ active="#[0-9a-f]{8}" pages=3 /);
});
