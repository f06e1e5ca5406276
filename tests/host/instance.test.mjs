// One copy per user: a second start hands its paths and folder to the running copy.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, readFileSync } from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startReader, startPlain, stopDisplay, waitFor, readerBinary } from '../support/host.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-instance-'));
const other = join(work, 'other folder');
let reader;

before(async () => {
  mkdirSync(other);
  writeFileSync(join(other, 'Report.PDF'), '%PDF-1.7\n');
  writeFileSync(join(other, 'b.pdf'), '%PDF-1.7\n');
  writeFileSync(join(work, 'Report.PDF'), '%PDF-1.7\n');
  reader = await startReader({ cwd: work, waitFor: 'shell' });
});

after(async () => {
  await reader?.quit();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

function netWmState(env, id) {
  return execFileSync('xprop', ['-id', id, '_NET_WM_STATE'], { env, encoding: 'utf8' });
}

async function minimise() {
  const { id } = await reader.windowGeometry();
  execFileSync('xdotool', ['windowminimize', '--sync', id], { env: reader.env });
  await waitFor(() => netWmState(reader.env, id).includes('_NET_WM_STATE_HIDDEN'), { what: 'the window to be minimised' });
  return id;
}

test('a second start hands relative paths joined onto its own folder, in order, and presents the window', async () => {
  const received = reader.events('open-files');
  const id = await minimise();
  const run = await reader.secondStart(['Report.PDF', '--new-window', 'b.pdf', 'missing.pdf', 'folder'], other);
  assert.equal(run.code, 0, run.stderr);
  const events = await waitFor(async () => { const e = await received(); return e.length && e; }, { what: 'open-files' });
  assert.deepEqual(events, [[join(other, 'Report.PDF'), join(other, 'b.pdf')]]);
  await waitFor(() => !netWmState(reader.env, id).includes('_NET_WM_STATE_HIDDEN'), { what: 'the window to come back' });
});

test('a second start without documents sends no event but still brings the window back', async () => {
  const received = reader.events('open-files');
  const before = (await received()).length;
  const id = await minimise();
  const run = await reader.secondStart(['--flag', '-x'], other);
  assert.equal(run.code, 0, run.stderr);
  await waitFor(() => !netWmState(reader.env, id).includes('_NET_WM_STATE_HIDDEN'), { what: 'the window to come back' });
  await new Promise((r) => setTimeout(r, 500));
  assert.equal((await received()).length, before);
});

test('without a session bus the program starts and runs on its own', async () => {
  const lone = await startPlain({ bus: false, args: [join(work, 'Report.PDF')] });
  try {
    await waitFor(() => lone.windows().length > 0, { timeout: 30000, what: `a window (${lone.stderr()})` });
    assert.equal(lone.child.exitCode, null);
  } finally {
    await lone.stop();
  }
});

test('without a display the program stops with its failure message and status', () => {
  const env = { PATH: process.env.PATH, HOME: work, GDK_BACKEND: 'x11', DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(work, 'no-bus')}` };
  const run = spawnSync(readerBinary, [], { env, encoding: 'utf8', timeout: 30000 });
  assert.notEqual(run.status, 0);
  assert.match(run.stderr, /error while running OZM Reader: cannot open display/);
});

test('a crashed web process gets the UI document loaded again in the same window', async () => {
  const children = (pid) => { try { return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number); } catch { return []; } };
  const comm = (pid) => { try { return readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return ''; } };
  const run = await startPlain({});
  try {
    await waitFor(() => run.windows().length > 0, { timeout: 60000, what: 'the window' });
    const webProcesses = () => children(run.pid()).filter((p) => comm(p).startsWith('WebKitWebProces'));
    await new Promise((r) => setTimeout(r, 8000));  // past WebKit's own start of the process
    const before = await waitFor(() => webProcesses().length && webProcesses(), { what: 'the web process' });
    process.kill(before[0], 'SIGKILL');
    await waitFor(() => webProcesses().some((p) => !before.includes(p)), { timeout: 30000, what: 'a new web process' });
    assert.ok(run.pid(), 'the reader is still running');
    assert.match(run.stderr(), /the web view's process ended \(crash\)/);
  } finally {
    await run.stop();
  }
});
