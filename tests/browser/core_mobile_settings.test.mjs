// The settings dialog on a phone: the phone group replaces the update group, and its changes
// reach the mobile host's bridge object.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../support/browser.mjs';
import { STRINGS } from '../../ui/core/strings.js';

let b;
let page;

before(async () => {
  b = await startBrowser();
  await b.context.addInitScript(() => {
    Object.defineProperty(Navigator.prototype, 'userAgent', {
      get: () => 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36',
    });
    window.OzmAndroid = { calls: [], setKeepScreenOn(on) { this.calls.push(['setKeepScreenOn', on]); } };
    localStorage.clear();
    localStorage.setItem('ozm.debug', '1');
    localStorage.setItem('ozm.settings', JSON.stringify({ updateUrl: 'https://example.invalid/latest.json', updateCheck: false }));
  });
  page = await b.newPage();
});
after(async () => { await b?.close(); });

test('phone: the phone group instead of updates; Apply keeps the update fields and tells the host', async () => {
  await page.evaluate(() => document.body.classList.add('immersive'));
  await page.evaluate(() => { window.__dlg = window.ozm.core.openSettingsDialog(); });
  await page.waitForFunction(() => document.getElementById('modal').open && document.getElementById('setKeepScreenOn'));
  const groups = await page.evaluate(() => [...document.querySelectorAll('#modalBody legend')].map((l) => l.textContent));
  assert.deepEqual(groups, ['setGeneral', 'setOcr', 'setAnnot', 'setPhone', 'setPrivacy'].map((k) => STRINGS[k].ar));
  assert.equal(await page.evaluate(() => !!document.getElementById('setUpdateUrl')), false);
  await page.check('#setKeepScreenOn');
  await page.uncheck('#setImmersive');
  await page.click('#ok');
  await page.evaluate(() => window.__dlg);
  const after = await page.evaluate(() => ({
    s: { ...window.ozm.settings },
    calls: window.OzmAndroid.calls,
    immersive: document.body.classList.contains('immersive'),
  }));
  assert.equal(after.s.keepScreenOn, true);
  assert.equal(after.s.immersive, false);
  assert.equal(after.s.updateUrl, 'https://example.invalid/latest.json');
  assert.equal(after.s.updateCheck, false);
  assert.deepEqual(after.calls, [['setKeepScreenOn', true]]);
  assert.equal(after.immersive, false, 'reading mode ends at once');
});
