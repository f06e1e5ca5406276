// Real-host harness: the built reader (build/ozm-reader) under a virtual display with a
// window manager and its own session bus, driven through WebKitWebDriver.
//
// Helpers (every real-host test file imports these):
//   startReader({args, cwd, env, waitFor, binary}) -> Promise<Reader>
//       Starts WebKitWebDriver inside its own dbus-run-session with a fresh profile (own
//       XDG_CONFIG/DATA/CACHE/RUNTIME folders) and the test seams switched on, then a session
//       that launches the reader with `args` (paths etc.) in `cwd`. Waits until the page has
//       `window.ozmShell` and, by default, `document.body.dataset.ready === '1'`
//       (waitFor: 'shell' to wait for the bridge only, a function returning a boolean in the
//       page to wait for something else). The first call starts Xvfb + openbox for the
//       test file; they end with the process (or call stopDisplay()).
//   reader.execute(fnOrScript, ...args)      synchronous script in the page; answers its value
//   reader.executeAsync(fn, ...args)         awaits the promise `fn(...args)` returns in the page;
//                                            a rejection becomes a thrown Error with its message
//   reader.invoke(command, args)             window.ozmShell.invoke in the page (Uint8Array
//                                            answers come back as {bytes: length, sha256: hex})
//   reader.answerNextDialog(paths | null)    the next open/save dialog answers these paths
//                                            (null = cancelled); queue several in order
//   reader.windowTitle()                     the X window title of the reader's window
//   reader.perfLog()                         text of perf.log in the profile ('' when absent)
//   reader.dropFiles(paths, {x, y})          a real drag from a GTK drag source onto the window
//                                            at (x, y) in window coordinates (default: centre)
//   reader.screenshot(path)                  PNG of the web view written to `path`
//   reader.secondStart(args, cwd)            runs another copy on the same bus and display, as a
//                                            file manager would; answers {code, stdout, stderr}
//   reader.events(name)                      starts recording an event in the page; returns
//                                            () => Promise<payload[]> reading what arrived so far
//                                            (await it once before triggering the event from a
//                                            synchronous call, so the listener is surely in place)
//   reader.session                           the WebDriver session (find/click/keys/actions)
//   reader.profile / reader.pid / reader.env  the profile folder, the reader's process, its env
//   reader.quit()                            ends the session, the reader, its bus; removes the profile
//   startPlain({args, cwd, env, bus, binary})        the reader without WebDriver (bus: false = no session
//                                            bus at all); answers {child, profile, env, stop()}
//   secondStart(env, args, cwd)              the same hand-over outside a Reader
//   waitFor(fn, {timeout, interval, what})   polls an async predicate
//   printTarget(reader)                      where window.print() writes its PDF in the profile
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, readFileSync, writeFileSync, appendFileSync, existsSync, chmodSync, readdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Session, waitForDriver } from './webdriver.mjs';

export const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const readerBinary = process.env.OZM_READER ?? join(repoRoot, 'build', 'ozm-reader');
export const dragSourceBinary = process.env.OZM_DRAG_SOURCE ?? join(repoRoot, 'build', 'cmake', 'ozm-drag-source');
export const APP_NAME = 'OZM Reader';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const live = new Set();  // child processes to end with this process

function track(child) {
  live.add(child);
  child.on('exit', () => live.delete(child));
  return child;
}

function killGroup(child, signal = 'SIGTERM') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try { process.kill(-child.pid, signal); } catch { try { child.kill(signal); } catch { /* gone */ } }
}

process.on('exit', () => { for (const c of live) killGroup(c, 'SIGKILL'); });

export async function waitFor(fn, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) { last = e; }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
    await sleep(interval);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => { const { port } = srv.address(); srv.close(() => resolve(port)); });
    srv.on('error', reject);
  });
}

// ---- display: one Xvfb + openbox per test file ----------------------------------------

let display = null;

export async function ensureDisplay() {
  if (display) return display;
  const xvfb = track(spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'pipe', 'pipe'], detached: true }));
  const number = await new Promise((resolve, reject) => {
    let out = '';
    xvfb.stdout.on('data', (d) => { out += d; if (out.includes('\n')) resolve(out.trim()); });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
    setTimeout(() => reject(new Error('Xvfb did not report a display')), 10000);
  });
  const name = `:${number}`;
  const wm = track(spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: name }, stdio: 'ignore', detached: true }));
  // openbox is ready once it owns the window-manager selection.
  await waitFor(() => spawnSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env: { ...process.env, DISPLAY: name } })
    .stdout?.toString().includes('window id'), { what: 'openbox', timeout: 10000 });
  display = { name, xvfb, wm };
  return display;
}

export function stopDisplay() {
  if (!display) return;
  killGroup(display.wm);
  killGroup(display.xvfb);
  display = null;
}

// ---- profiles --------------------------------------------------------------------------

function makeProfile() {
  const root = mkdtempSync(join(tmpdir(), 'ozm-host-'));
  for (const d of ['config', 'data', 'cache', 'runtime']) mkdirSync(join(root, d));
  chmodSync(join(root, 'runtime'), 0o700);
  writeFileSync(join(root, 'dialogs.jsonl'), '');
  return root;
}

function profileEnv(profile, displayName, extra = {}) {
  return {
    PATH: process.env.PATH,
    HOME: process.env.HOME ?? profile,
    LANG: 'C.UTF-8',
    DISPLAY: displayName,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    XDG_CONFIG_HOME: join(profile, 'config'),
    XDG_DATA_HOME: join(profile, 'data'),
    XDG_CACHE_HOME: join(profile, 'cache'),
    XDG_RUNTIME_DIR: join(profile, 'runtime'),
    OZM_TEST_SEAMS: '1',
    OZM_TEST_DIALOG_QUEUE: join(profile, 'dialogs.jsonl'),
    OZM_TEST_PRINT_TO: join(profile, 'print.pdf'),
    ...extra,
  };
}

export function printTarget(reader) { return join(reader.profile, 'print.pdf'); }

function descendants(pid) {
  const out = [];
  const walk = (p) => {
    let kids = '';
    try { kids = readFileSync(`/proc/${p}/task/${p}/children`, 'utf8'); } catch { return; }
    for (const k of kids.trim().split(/\s+/).filter(Boolean)) { out.push(Number(k)); walk(k); }
  };
  walk(pid);
  return out;
}

function commOf(pid) {
  try { return readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return ''; }
}

function xdotool(env, args) {
  return execFileSync('xdotool', args, { env, encoding: 'utf8', timeout: 15000 }).trim();
}

/** The visible top-level windows of a process. */
function windowsOf(env, pid) {
  try { return xdotool(env, ['search', '--onlyvisible', '--pid', String(pid)]).split('\n').filter(Boolean); }
  catch { return []; }
}

// ---- a second copy -----------------------------------------------------------------------

export function secondStart(env, args = [], cwd = process.cwd(), timeoutMs = 15000) {
  return new Promise((resolve, reject) => {
    const child = track(spawn(readerBinary, args, { cwd, env, stdio: ['ignore', 'pipe', 'pipe'] }));
    let stdout = '', stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`second copy did not end: ${stderr}`)); }, timeoutMs);
    child.on('exit', (code) => { clearTimeout(timer); resolve({ code, stdout, stderr }); });
  });
}

// ---- the reader under WebDriver ---------------------------------------------------------

const READY = {
  shell: 'return !!window.ozmShell && document.readyState !== "loading";',
  ui: 'return !!window.ozmShell && document.body && document.body.dataset.ready === "1";',
};

export async function startReader({ args = [], cwd = process.cwd(), env = {}, waitFor: ready = 'ui', binary = readerBinary } = {}) {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: run make build`);
  const { name } = await ensureDisplay();
  const profile = makeProfile();
  const port = await freePort();
  const busFile = join(profile, 'bus-address');
  const fullEnv = profileEnv(profile, name, env);
  const driver = track(spawn('dbus-run-session', ['--', 'sh', '-c',
    `printf '%s' "$DBUS_SESSION_BUS_ADDRESS" > "$0"; exec WebKitWebDriver --port="$1" --host=127.0.0.1`, busFile, String(port)],
  { cwd, env: fullEnv, stdio: ['ignore', 'ignore', 'pipe'], detached: true }));
  let driverLog = '';
  driver.stderr.on('data', (d) => { driverLog = (driverLog + d).slice(-20000); });
  const base = `http://127.0.0.1:${port}`;
  let session;
  try {
    await waitForDriver(base);
    session = await Session.create(base, {
      browserName: APP_NAME,
      'webkitgtk:browserOptions': { binary, args },
    });
    await session.setTimeouts({ script: 120000 });
  } catch (e) {
    killGroup(driver);
    throw new Error(`could not start the reader: ${e.message}\n${driverLog}`);
  }
  const busAddress = readFileSync(busFile, 'utf8');
  const readerEnv = { ...fullEnv, DBUS_SESSION_BUS_ADDRESS: busAddress };
  const pid = await waitFor(() => descendants(driver.pid).find((p) => commOf(p) === 'ozm-reader'), { what: 'the reader process' });
  const reader = makeReader({ session, driver, profile, env: readerEnv, pid, driverLog: () => driverLog });
  const check = typeof ready === 'function' ? `return !!((${ready})());` : READY[ready];
  await waitFor(() => session.execute(check), { timeout: 30000, what: 'the page to be ready' });
  return reader;
}

function wrapFunction(fn) {
  return typeof fn === 'function' ? `return (${fn}).apply(null, arguments);` : fn;
}

function makeReader({ session, driver, profile, env, pid, driverLog }) {
  const reader = {
    session, profile, env, pid,
    execute: (fn, ...args) => session.execute(wrapFunction(fn), args),
    async executeAsync(fn, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        const args = Array.prototype.slice.call(arguments, 0, -1);
        Promise.resolve().then(() => (${fn}).apply(null, args))
          .then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ err: String(e && e.message !== undefined ? e.message : e) }));`;
      const r = await session.executeAsync(script, args);
      if (r && 'err' in r) throw new Error(r.err);
      return r?.ok;
    },
    invoke(command, args) {
      return reader.executeAsync(async (c, a) => {
        const v = await window.ozmShell.invoke(c, a);
        if (!(v instanceof Uint8Array)) return v;
        const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', v));
        return { bytes: v.length, sha256: Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('') };
      }, command, args);
    },
    answerNextDialog(paths) {
      appendFileSync(join(profile, 'dialogs.jsonl'), JSON.stringify(paths ?? null) + '\n');
    },
    async windowTitle() {
      const ids = await waitFor(() => windowsOf(env, pid).length && windowsOf(env, pid), { what: 'the reader window' });
      return xdotool(env, ['getwindowname', ids[0]]);
    },
    perfLog() {
      const p = join(profile, 'data', 'com.ozm.reader', 'perf.log');
      return existsSync(p) ? readFileSync(p, 'utf8') : '';
    },
    async windowGeometry() {
      const ids = await waitFor(() => windowsOf(env, pid).length && windowsOf(env, pid), { what: 'the reader window' });
      const out = xdotool(env, ['getwindowgeometry', '--shell', ids[0]]);
      const g = Object.fromEntries(out.split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
      return { id: ids[0], x: g.X, y: g.Y, width: g.WIDTH, height: g.HEIGHT };
    },
    async dropFiles(paths, at = {}) {
      if (!existsSync(dragSourceBinary)) throw new Error(`${dragSourceBinary} is missing: build with OZM_TEST_SEAMS=ON`);
      const win = await reader.windowGeometry();
      const sx = 20, sy = 20;
      const source = track(spawn(dragSourceBinary, [String(sx), String(sy), ...paths], { env, stdio: ['ignore', 'pipe', 'pipe'] }));
      let out = '';
      source.stdout.on('data', (d) => { out += d; });
      await waitFor(() => out.includes('ready'), { what: 'the drag source' });
      await sleep(300);
      const srcIds = await waitFor(() => windowsOf(env, source.pid).length && windowsOf(env, source.pid), { what: 'the drag source window' });
      const sg = xdotool(env, ['getwindowgeometry', '--shell', srcIds[0]]);
      const s = Object.fromEntries(sg.split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
      const fromX = s.X + 40, fromY = s.Y + 40;
      const toX = win.x + (at.x ?? Math.round(win.width / 2)), toY = win.y + (at.y ?? Math.round(win.height / 2));
      xdotool(env, ['mousemove', '--sync', String(fromX), String(fromY)]);
      await sleep(150);
      xdotool(env, ['mousedown', '1']);
      for (let i = 1; i <= 4; i++) {
        xdotool(env, ['mousemove', String(fromX + i * 8), String(fromY + i * 8)]);
        await sleep(60);
      }
      for (let i = 1; i <= 8; i++) {
        xdotool(env, ['mousemove', String(Math.round(fromX + (toX - fromX) * i / 8)), String(Math.round(fromY + (toY - fromY) * i / 8))]);
        await sleep(80);
      }
      await sleep(300);
      xdotool(env, ['mousemove', String(toX + 3), String(toY + 3)]);
      await sleep(300);
      xdotool(env, ['mouseup', '1']);
      await new Promise((r) => { if (source.exitCode !== null) r(); else { source.on('exit', r); setTimeout(r, 5000); } });
      killGroup(source);
    },
    async screenshot(path) {
      writeFileSync(path, await session.screenshot());
      return path;
    },
    secondStart: (args = [], cwd = process.cwd()) => secondStart(env, args, cwd),
    events(name) {
      const key = `__ozmTestEvents_${name}`;
      const ready = reader.execute((k, n) => {
        if (!window[k]) { window[k] = []; window.ozmShell.listen(n, (p) => window[k].push(p === undefined ? null : p)); }
        return true;
      }, key, name);
      return async () => { await ready; return reader.execute((k) => window[k] || [], key); };
    },
    driverLog,
    async quit() {
      try { await session.delete(); } catch { /* the reader may be gone already */ }
      await waitFor(() => commOf(pid) !== 'ozm-reader', { timeout: 5000, what: 'the reader to end' }).catch(() => {});
      killGroup(driver);
      if (process.env.OZM_KEEP_PROFILE !== '1') rmSync(profile, { recursive: true, force: true });
    },
  };
  return reader;
}

// ---- the reader without WebDriver ---------------------------------------------------------

export async function startPlain({ args = [], cwd = process.cwd(), env = {}, bus = true, binary = readerBinary } = {}) {
  const { name } = await ensureDisplay();
  const profile = makeProfile();
  const fullEnv = profileEnv(profile, name, env);
  let child;
  let busAddress = null;
  if (bus) {
    const busFile = join(profile, 'bus-address');
    child = track(spawn('dbus-run-session', ['--', 'sh', '-c', 'printf "%s" "$DBUS_SESSION_BUS_ADDRESS" > "$0"; exec "$@"',
      busFile, binary, ...args], { cwd, env: fullEnv, stdio: ['ignore', 'pipe', 'pipe'], detached: true }));
    busAddress = await waitFor(() => existsSync(busFile) && readFileSync(busFile, 'utf8'), { what: 'the session bus' });
  } else {
    // No session bus at all: nothing to find the first copy with.
    fullEnv.DBUS_SESSION_BUS_ADDRESS = `unix:path=${join(profile, 'no-bus')}`;
    child = track(spawn(binary, args, { cwd, env: fullEnv, stdio: ['ignore', 'pipe', 'pipe'], detached: true }));
  }
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const env2 = busAddress ? { ...fullEnv, DBUS_SESSION_BUS_ADDRESS: busAddress } : fullEnv;
  const findPid = () => (commOf(child.pid) === 'ozm-reader' ? child.pid : descendants(child.pid).find((p) => commOf(p) === 'ozm-reader'));
  return {
    child, profile, env: env2,
    stderr: () => stderr,
    pid: findPid,
    windows: () => { const p = findPid(); return p ? windowsOf(env2, p) : []; },
    title: () => { const w = (() => { const p = findPid(); return p ? windowsOf(env2, p) : []; })(); return w.length ? xdotool(env2, ['getwindowname', w[0]]) : null; },
    async stop() {
      killGroup(child);
      await new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : (child.on('exit', r), setTimeout(r, 5000))));
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function listProfileFiles(profile, sub = '') {
  try { return readdirSync(join(profile, sub), { recursive: true }); } catch { return []; }
}
