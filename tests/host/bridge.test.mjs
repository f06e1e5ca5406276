// The bridge and the seven file commands in the real host: one reader started with two PDF
// paths, driven through WebDriver.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, existsSync, chmodSync, mkdirSync, rmSync, openSync, writeSync, closeSync } from 'node:fs';
import { createHash, randomBytes } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startReader, stopDisplay, waitFor } from '../support/host.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-bridge-'));
const first = join(work, 'first.pdf');
const second = join(work, 'ثاني.PDF');
const big = join(work, 'big.pdf');
let reader;

function pdfBytes(size) {
  const b = randomBytes(size);
  b.write('%PDF-1.7\n', 0, 'latin1');
  return b;
}

before(async () => {
  writeFileSync(first, pdfBytes(1000));
  writeFileSync(second, pdfBytes(2000));
  writeFileSync(join(work, 'notes.txt'), 'x');
  reader = await startReader({ args: ['--verbose', second, 'notes.txt', 'first.pdf', 'missing.pdf'], cwd: work, waitFor: 'shell' });
});

after(async () => {
  await reader?.quit();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

// invokeRaw from the page with a body made there (size, fill) or given as text.
function writeRaw(command, path, body) {
  return reader.executeAsync(async (c, p, b) => {
    const bytes = typeof b === 'string' ? new TextEncoder().encode(b) : new Uint8Array(b);
    return window.ozmShell.invokeRaw(c, bytes, { 'x-path': encodeURIComponent(p) });
  }, command, path, body);
}

test('initial_files answers the PDF arguments in order, relative ones joined onto the folder, each time anew', async () => {
  assert.deepEqual(await reader.invoke('initial_files'), [second, first]);
  rmSync(first);
  assert.deepEqual(await reader.invoke('initial_files'), [second]);
  writeFileSync(first, pdfBytes(1000));
});

test('the bridge exists before page scripts and refuses bad calls before running them', async () => {
  assert.equal(await reader.execute(() => typeof window.ozmShell.invoke), 'function');
  const refusals = [
    ['no_such_command', {}, /unknown command: no_such_command/],
    ['read_pdf', {}, /missing argument path of read_pdf/],
    ['read_pdf', { path: 3 }, /argument path of read_pdf must be a string/],
    ['window_set_fullscreen', { on: 'yes' }, /must be a boolean/],
  ];
  for (const [command, args, message] of refusals) {
    await assert.rejects(reader.invoke(command, args), message, command);
  }
  await assert.rejects(reader.invoke('write_pdf', { path: join(work, 'x.pdf') }), /^Error: expected raw body$/);
  assert.equal(existsSync(join(work, 'x.pdf')), false);
});

test('read_pdf round-trips a 50 MB file exactly and refuses what is not a PDF file', async () => {
  const data = pdfBytes(50 * 1024 * 1024);
  writeFileSync(big, data);
  const got = await reader.invoke('read_pdf', { path: big });
  assert.deepEqual(got, { bytes: data.length, sha256: createHash('sha256').update(data).digest('hex') });
  mkdirSync(join(work, 'folder.pdf'));
  await assert.rejects(reader.invoke('read_pdf', { path: join(work, 'folder.pdf') }), /^Error: not a file$/);
  await assert.rejects(reader.invoke('read_pdf', { path: join(work, 'notes.txt') }), /^Error: not a PDF file$/);
  await assert.rejects(reader.invoke('read_pdf', { path: join(work, 'gone.pdf') }), /No such file or directory \(os error 2\)/);
  rmSync(big);
});

test('write_pdf and write_file replace atomically and refuse what they must', async () => {
  const target = join(work, 'تقرير محفوظ.pdf');
  writeFileSync(target, '%PDF-old');
  assert.equal(await writeRaw('write_pdf', target, '%PDF-1.7 new'), null);
  assert.equal(readFileSync(target, 'utf8'), '%PDF-1.7 new');
  assert.equal(existsSync(target + '.ozmtmp'), false);

  await assert.rejects(writeRaw('write_pdf', target, '%PDF'), /^Error: refusing to write: data is not a PDF$/);
  await assert.rejects(writeRaw('write_pdf', join(work, 'a.txt'), '%PDF-1.7'), /^Error: target must be a \.pdf file$/);
  await assert.rejects(writeRaw('write_pdf', join(work, 'missing', 'a.pdf'), '%PDF-1.7'),
    new RegExp(`^Error: folder does not exist: ${join(work, 'missing')}$`));
  await assert.rejects(reader.executeAsync(() => window.ozmShell.invokeRaw('write_pdf', new TextEncoder().encode('%PDF-1'), {})),
    /^Error: missing x-path header$/);
  await assert.rejects(reader.executeAsync(() => window.ozmShell.invokeRaw('write_pdf', new TextEncoder().encode('%PDF-1'), { 'x-path': '%FF.pdf' })),
    /^Error: invalid utf-8 sequence of 1 bytes from index 0$/);
  assert.equal(readFileSync(target, 'utf8'), '%PDF-1.7 new');

  const ro = join(work, 'readonly.pdf');
  writeFileSync(ro, '%PDF-keep');
  chmodSync(ro, 0o444);
  await assert.rejects(writeRaw('write_pdf', ro, '%PDF-1.7'), /Permission denied/);
  assert.equal(readFileSync(ro, 'utf8'), '%PDF-keep');
  assert.equal(existsSync(ro + '.ozmtmp'), false);

  assert.equal(await writeRaw('write_file', join(work, 'page.JPEG'), 'jpeg bytes'), null);
  assert.equal(readFileSync(join(work, 'page.JPEG'), 'utf8'), 'jpeg bytes');
  await assert.rejects(writeRaw('write_file', join(work, 'page.gif'), 'gif'), /^Error: unsupported export type$/);
  assert.equal(existsSync(join(work, 'page.gif')), false);
});

test('file_mtime, file_exists and perf_log', async () => {
  assert.equal(await reader.invoke('file_mtime', { path: join(work, 'gone.pdf') }), 0);
  const mtime = await reader.invoke('file_mtime', { path: second });
  assert.ok(Math.abs(mtime - Date.now()) < 120000, `mtime ${mtime}`);
  assert.equal(await reader.invoke('file_exists', { path: work }), false);
  assert.equal(await reader.invoke('file_exists', { path: second }), true);
  assert.equal(await reader.invoke('perf_log', { line: 'open\tdone\n' + 'x'.repeat(600) }), null);
  const log = reader.perfLog().trim().split('\n').at(-1);
  assert.match(log, /^\d+ opendonex+$/);
  assert.equal(log.slice(log.indexOf(' ') + 1).length, 500);
});

test('the main document carries the content security policy, and it is enforced', async () => {
  const csp = await reader.executeAsync(async () => (await fetch('/', { cache: 'no-store' })).headers.get('content-security-policy'));
  assert.match(csp, /default-src 'self'/);
  assert.match(csp, /script-src 'self' 'wasm-unsafe-eval' blob:/);
  assert.match(csp, /object-src 'none'/);
  const inlineRan = await reader.executeAsync(async () => {
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true;';
    document.head.append(s);
    await new Promise((r) => setTimeout(r, 100));
    return !!window.__inlineRan;
  });
  assert.equal(inlineRan, false);
});

test('shell services: dialogs through the test queue, fs service', async () => {
  reader.answerNextDialog([first, second]);
  assert.deepEqual(await reader.invoke('dialog_open', { multiple: true, filters: [{ name: 'PDF', extensions: ['pdf'] }] }), [first, second]);
  reader.answerNextDialog(null);
  assert.equal(await reader.invoke('dialog_open', { multiple: false, filters: [] }), null);
  reader.answerNextDialog([join(work, 'saved.pdf')]);
  assert.equal(await reader.invoke('dialog_save', { defaultPath: join(work, 'x.pdf'), filters: [] }), join(work, 'saved.pdf'));
  assert.equal(await reader.invoke('fs_exists', { path: work }), true);
  assert.deepEqual(await reader.invoke('fs_read_file', { path: join(work, 'notes.txt') }),
    { bytes: 1, sha256: createHash('sha256').update('x').digest('hex') });
  await assert.rejects(reader.invoke('open_url', { url: 'file:///etc/passwd' }), /refusing to open address/);
});

test('navigating the web view off the app origin is refused', async () => {
  await reader.execute(() => { window.location.href = 'https://example.com/'; });
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal(await reader.execute(() => location.href), 'app://localhost/');
  assert.equal(await reader.execute(() => window.open('https://example.com/')), null);
});
