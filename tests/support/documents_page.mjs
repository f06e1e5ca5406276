// Browser-mode helpers for the documents tests: a stand-in desktop bridge injected before the
// page's scripts (so host-only paths run in chromium), and small page actions.
import { startBrowser } from './browser.mjs';

/**
 * The stand-in bridge. Paths map to fixture files served under /fx/ by their last segment;
 * every call is recorded in window.__shell.calls; answers can be queued per command.
 */
function installShell() {
  const state = {
    calls: [],
    queues: {},
    missing: new Set(),
    readOnly: new Set(),
    written: {},
    mtimes: {},
    listeners: {},
  };
  const take = (cmd, fallback) => {
    const q = state.queues[cmd];
    return q && q.length ? q.shift() : fallback;
  };
  const base = (path) => String(path).split(/[\\/]/).pop();
  window.__shell = state;
  window.__emit = (event, payload) => (state.listeners[event] ?? []).forEach((fn) => fn(payload));
  window.ozmShell = {
    async invoke(cmd, args = {}) {
      state.calls.push({ cmd, args });
      switch (cmd) {
        case 'file_exists':
          return !state.missing.has(args.path);
        case 'file_mtime':
          return state.mtimes[args.path] ?? 1000;
        case 'read_pdf': {
          if (state.written[args.path]) return new Uint8Array(state.written[args.path]);
          const res = await fetch(`/fx/${encodeURIComponent(base(args.path))}`);
          if (!res.ok) throw new Error(`No such file or directory: ${args.path}`);
          return new Uint8Array(await res.arrayBuffer());
        }
        case 'dialog_open':
        case 'dialog_save':
          return take(cmd, null);
        case 'window_is_fullscreen':
          return false;
        default:
          return null;
      }
    },
    async invokeRaw(cmd, body, headers) {
      const path = decodeURIComponent(headers['x-path']);
      state.calls.push({ cmd, path, size: body.length });
      if (state.readOnly.has(path)) throw new Error(`Permission denied: ${path}`);
      state.written[path] = Array.from(body);
      state.mtimes[path] = (state.mtimes[path] ?? 1000) + 1;
      return null;
    },
    listen(event, fn) {
      (state.listeners[event] ||= []).push(fn);
      return () => {};
    },
  };
}

/**
 * Starts chromium with the fixtures folder mounted at /fx.
 * @param {string} fixtures folder @param {Record<string,string>} [extraMounts] more prefixes
 */
export async function startDocBrowser(fixtures, extraMounts = {}) {
  return startBrowser({ mounts: { '/fx': fixtures, ...extraMounts } });
}

/**
 * A fresh page. `shell` injects the stand-in bridge; `store` presets local storage entries.
 * @param {any} browser @param {{shell?: boolean, store?: Record<string,string>, query?: string}} [o]
 */
export async function docPage(browser, { shell = false, store = {}, query = '' } = {}) {
  const context = browser.context;
  const page = await context.newPage();
  page.on('pageerror', (e) => browser.errors.push(e));
  await page.addInitScript(({ presets, withShell, shellSource }) => {
    if (!sessionStorage.getItem('__preset')) {
      localStorage.clear();
      localStorage.setItem('ozm.debug', '1');
      for (const [k, v] of Object.entries(presets)) localStorage.setItem(k, v);
      sessionStorage.setItem('__preset', '1');
    }
    // eslint-disable-next-line no-new-func
    if (withShell) new Function(`(${shellSource})()`)();
  }, { presets: store, withShell: shell, shellSource: installShell.toString() });
  await page.goto(`${browser.server.url}/index.html${query}`);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 20000 });
  return page;
}

/** Opens a fixture through the host event (needs the stand-in bridge) and waits for its tab. */
export async function openPath(page, path) {
  await page.evaluate((p) => window.__emit('open-files', [p]), path);
  await waitRendered(page, path);
}

/** Waits until the active tab is the path's, with its first page drawn. */
export async function waitRendered(page, path) {
  await page.waitForFunction((p) => {
    const t = window.ozm?.active;
    return t && (!p || t.path === p) && t.firstPageMs > 0;
  }, path, { timeout: 20000 });
}

/** Opens fixture bytes from /fx without a path, through the debug hook. */
export async function openUrl(page, name) {
  await page.evaluate((n) => window.ozm.open(`/fx/${n}`), name);
  await page.waitForFunction((n) => window.ozm.active?.name === n && window.ozm.active.firstPageMs > 0, name, { timeout: 20000 });
}

export const toastText = (page) => page.evaluate(() => (document.getElementById('toast').hidden ? '' : document.getElementById('toastText').textContent));

/** Waits for the modal (optionally with a text), fills the password field when given, clicks a button. */
export async function answerModal(page, id, { password, text } = {}) {
  await page.waitForFunction(({ bid, want }) => {
    const dlg = document.getElementById('modal');
    if (!dlg.open || !dlg.querySelector(`#modalButtons [data-id="${bid}"]`)) return false;
    return !want || document.getElementById('modalText').textContent.includes(want);
  }, { bid: id, want: text }, { timeout: 10000 });
  if (password !== undefined) await page.fill('#modalInput', password);
  await page.click(`#modalButtons [data-id="${id}"]`);
}

export const tabNames = (page) => page.evaluate(() => [...document.querySelectorAll('#tabs .tab')].map((t) => t.textContent.replace('×', '')));
export const activeName = (page) => page.evaluate(() => window.ozm.active?.name ?? null);
