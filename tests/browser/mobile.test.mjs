// The mobile bridge in chromium: the UI document under an Android user agent, with a stand-in
// `OzmAndroid` object and a shell whose file service serves the fixtures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makePdf } from '../support/documents_fixtures.mjs';
import { startBrowser } from '../support/browser.mjs';

const ANDROID_UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36';
let fx;
let b;

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-mobile-'));
  writeFileSync(join(fx, 'a.pdf'), await makePdf({ pages: 2 }));
  writeFileSync(join(fx, 'locked.pdf'), await makePdf({ pages: 1 }));
  b = await startBrowser({ mounts: { '/fx': fx } });
});

after(async () => {
  await b?.close();
  rmSync(fx, { recursive: true, force: true });
});

/** Installed before the page's scripts: the host's bridge object and its shell. */
function installMobileHost(pending) {
  localStorage.setItem('ozm.debug', '1');
  localStorage.setItem('ozm.settings', JSON.stringify({ lang: 'en', keepScreenOn: true, immersive: false }));
  const android = { calls: [], shareAnswer: true, shareThrows: false };
  window.__android = android;
  const base = (p) => String(p).split('/').pop();
  window.OzmAndroid = {
    displayName: (uri) => base(uri),
    setKeepScreenOn: (on) => android.calls.push(['setKeepScreenOn', on]),
    setBars: (colour, light) => android.calls.push(['setBars', colour, light]),
    share: (name, b64) => {
      android.calls.push(['share', name, b64.length]);
      android.shared = b64;
      if (android.shareThrows) throw new Error('sheet crashed');
      return android.shareAnswer;
    },
    canWrite: (path) => !String(path).includes('locked'),
  };
  const shell = { calls: [], saveAnswers: [] };
  window.__shell = shell;
  window.ozmShell = {
    async invoke(cmd, args = {}) {
      shell.calls.push({ cmd, args });
      if (cmd === 'fs_read_file') {
        const res = await fetch(`/fx/${base(args.path)}`);
        if (!res.ok) throw new Error(`cannot read ${args.path}`);
        return new Uint8Array(await res.arrayBuffer());
      }
      if (cmd === 'fs_exists') return true;
      if (cmd === 'dialog_save') return shell.saveAnswers.shift() ?? null;
      return null;
    },
    async invokeRaw(cmd, body, headers) {
      shell.calls.push({ cmd, path: decodeURIComponent(headers['x-path']), size: body.length });
      return null;
    },
    listen() { return () => {}; },
  };
  if (pending) window.__ozmPendingUris = pending;
}

async function mobilePage(pending) {
  const page = await b.context.newPage();
  page.on('pageerror', (e) => b.errors.push(e));
  const cdp = await b.context.newCDPSession(page);
  await cdp.send('Emulation.setUserAgentOverride', { userAgent: ANDROID_UA });
  await page.addInitScript(installMobileHost, pending);
  await page.goto(`${b.server.url}/index.html`);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 20000 });
  return page;
}

const androidCalls = (page, name) => page.evaluate((n) => window.__android.calls.filter((c) => c[0] === n), name);
const toast = (page) => page.evaluate(() => (document.getElementById('toast').hidden ? '' : document.getElementById('toastText').textContent));
const back = (page) => page.evaluate(() => window.__ozmBack());
const waitTabs = (page, n) => page.waitForFunction((k) => window.ozm.tabs.length === k && (k === 0 || window.ozm.active?.firstPageMs > 0), n, { timeout: 20000 });

test('start: body class, welcome line, keep-screen-on, bar colours per theme, queued URIs, empty drains', async () => {
  const page = await mobilePage(['content://docs/a.pdf']);
  await waitTabs(page, 1);
  assert.equal(await page.evaluate(() => document.body.classList.contains('android')), true);
  assert.equal(await page.$('#welcomeSub'), null);
  assert.deepEqual(await androidCalls(page, 'setKeepScreenOn'), [['setKeepScreenOn', true]]);
  assert.deepEqual((await androidCalls(page, 'setBars')).at(-1), ['setBars', '#ffffff', true]);
  assert.equal(await page.evaluate(() => window.ozm.active.path), 'content://docs/a.pdf');
  assert.deepEqual(await page.evaluate(() => window.__ozmPendingUris), []);

  for (const [theme, colour, light] of [['sepia', '#f8f1e3', true], ['dark', '#24272c', false], ['light', '#ffffff', true]]) {
    await page.evaluate((t) => window.ozm.core.applySettingsChanges(window.ozm.core.updateSettings({ theme: t })), theme);
    assert.deepEqual((await androidCalls(page, 'setBars')).at(-1), ['setBars', colour, light], theme);
  }

  for (const setup of [() => { delete window.__ozmPendingUris; }, () => { window.__ozmPendingUris = []; }]) {
    await page.evaluate(`(${setup})(); window.__ozmDrain();`);
    assert.deepEqual(await page.evaluate(() => window.__ozmPendingUris), []);
  }
  await page.evaluate(() => { window.__ozmPendingUris = ['content://docs/locked.pdf']; window.__ozmDrain(); });
  await waitTabs(page, 2);
  await page.waitForTimeout(500);
  assert.deepEqual(await page.evaluate(() => window.ozm.tabs.map((t) => [t.name, t.readOnly])), [['a.pdf', false], ['locked.pdf', true]],
    'canWrite false marks the document read-only');

  // The bottom bar under the mobile host (the reading mode that hides it while scrolling is off).
  await page.evaluate(() => window.ozm.callHook('activateTab', window.ozm.tabs[0]));
  assert.equal(await page.isVisible('#bottombar'), true);
  const view = () => page.evaluate(() => [window.ozm.active.viewer.currentPageNumber, String(window.ozm.active.viewer.currentScaleValue)]);
  await page.click('#mNext');
  await page.waitForTimeout(100);
  assert.equal((await view())[0], 2);
  await page.click('#mPrev');
  await page.waitForTimeout(100);
  assert.equal((await view())[0], 1);
  await page.evaluate(() => window.ozm.callHook('setZoom', 'page-width'));
  await page.click('#mFit');
  assert.equal((await view())[1], 'page-fit');
  await page.click('#mFit');
  assert.equal((await view())[1], 'page-width');
  const before = await page.evaluate(() => window.ozm.active.viewer.currentScale);
  await page.click('#mZoomIn');
  assert.ok(await page.evaluate(() => window.ozm.active.viewer.currentScale) > before);
  await page.click('#mZoomOut');
  await page.click('#mZoomOut');
  assert.ok(await page.evaluate(() => window.ozm.active.viewer.currentScale) < before);
  await page.close();
});

test('back button: modal, menu with the ink tool, find bar, sidebar, document, then the exit rule', async () => {
  const page = await mobilePage(['content://docs/a.pdf']);
  await waitTabs(page, 1);

  await page.evaluate(() => { window.ozm.callHook('showShortcuts'); });
  assert.equal(await back(page), true);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('modal').open, window.ozm.tabs.length]), [false, 1]);

  await page.evaluate(() => window.ozm.callHook('switchTool', 'ink'));
  await page.click('#btnMore');
  await page.waitForSelector('body > .menu');
  assert.ok(await page.$('body > .menu .menu-item:has-text("Share file…"):not([disabled])'), 'share item under the mobile host');
  assert.equal(await back(page), true);
  assert.deepEqual(await page.evaluate(() => [!!document.querySelector('body > .menu'), window.ozm.callHook('currentTool'), window.ozm.tabs.length]),
    [false, 'select', 1], 'menu closed and select tool in one press');

  await page.click('#btnMore');
  await page.waitForSelector('body > .menu');
  assert.equal(await back(page), true);
  assert.deepEqual(await page.evaluate(() => [!!document.querySelector('body > .menu'), window.ozm.tabs.length]), [false, 1],
    'a menu alone is one press');

  await page.evaluate(() => window.ozm.callHook('openFindBar'));
  assert.equal(await back(page), true);
  assert.equal(await page.evaluate(() => document.getElementById('findbar').hidden), true);

  await page.evaluate(() => window.ozm.callHook('toggleSidebar', true));
  assert.equal(await back(page), true);
  assert.equal(await page.evaluate(() => !!window.ozm.callHook('isSidebarOpen')), false);
  assert.equal(await page.evaluate(() => window.ozm.tabs.length), 1);

  assert.equal(await back(page), true);
  await waitTabs(page, 0);

  assert.equal(await back(page), true);
  assert.equal(await toast(page), 'Press back again to exit');
  assert.equal(await back(page), false, 'second press within 2,000 ms leaves');
  await page.waitForTimeout(2500);
  assert.equal(await back(page), true, 'a press 2,500 ms later asks again');
  assert.equal(await toast(page), 'Press back again to exit');
  await page.close();
});

test('sharing: Base64 of the document, a cancelled save, a false answer, a missing or failing share', async () => {
  const page = await mobilePage(['content://docs/a.pdf']);
  await waitTabs(page, 1);
  const share = () => page.evaluate(() => window.ozm.callHook('shareActiveDocument'));

  await share();
  const shared = await page.evaluate(() => window.__android.shared);
  assert.deepEqual(Buffer.from(shared, 'base64'), readFileSync(join(fx, 'a.pdf')));
  assert.deepEqual((await androidCalls(page, 'share'))[0].slice(0, 2), ['share', 'a.pdf']);
  assert.equal(await toast(page), '');

  // Unsaved changes on a document that cannot be written: the save asks for a place, the user cancels.
  await page.evaluate(() => { const t = window.ozm.active; t.readOnly = true; t.setDirty(true); });
  await share();
  assert.equal((await androidCalls(page, 'share')).length, 1, 'nothing shared');
  assert.equal(await toast(page), '');
  assert.equal(await page.evaluate(() => window.__shell.calls.filter((c) => c.cmd === 'dialog_save').length), 1);
  await page.evaluate(() => { const t = window.ozm.active; t.readOnly = false; t.setDirty(false); });

  const cases = [
    ['host declines', () => { window.__android.shareAnswer = false; }, 'Not available on this device'],
    ['share fails', () => { window.__android.shareAnswer = true; window.__android.shareThrows = true; }, 'Could not share: sheet crashed'],
    ['no share operation', () => { delete window.OzmAndroid.share; }, 'Not available on this device'],
  ];
  for (const [label, setup, text] of cases) {
    await page.evaluate(`(${setup})()`);
    await share();
    assert.equal(await toast(page), text, label);
  }
  await page.close();
  assert.deepEqual(b.errors, []);
});
