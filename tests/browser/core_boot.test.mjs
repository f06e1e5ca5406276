// Boot, localisation and the update check in browser mode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startBrowser } from '../support/browser.mjs';
import { STRINGS } from '../../ui/core/strings.js';

let b;
let pdfBytes;
const update = { status: 200, body: '{}' };

before(async () => {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= 2; i++) doc.addPage([300, 400]).drawText(`Page ${i}`, { x: 30, y: 340, size: 24, font });
  pdfBytes = Buffer.from(await doc.save());
  b = await startBrowser({
    routes: {
      '/fixtures/two-pages.pdf': (req, res) => res.writeHead(200, { 'content-type': 'application/pdf' }).end(pdfBytes),
      '/fixtures/not-a.pdf': (req, res) => res.writeHead(200, { 'content-type': 'application/pdf' }).end('plain text, not a PDF'),
      '/update/latest.json': (req, res) => res.writeHead(update.status, { 'content-type': 'application/json' }).end(update.body),
    },
  });
  // Each page starts from the settings its address asks for; "dbg" switches the debug hook on.
  await b.context.addInitScript(() => {
    const q = new URLSearchParams(location.search);
    localStorage.clear();
    if (q.has('dbg')) localStorage.setItem('ozm.debug', q.get('dbg'));
    if (q.has('settings')) localStorage.setItem('ozm.settings', q.get('settings'));
  });
});
after(async () => { await b?.close(); });

/** Every marked element shows the text of its key in the given language. */
async function marksIn(page) {
  return page.evaluate(() => [...document.querySelectorAll('[data-i18n], [data-i18n-title], [data-i18n-placeholder]')]
    .map((n) => ({
      id: n.id || n.className,
      text: n.dataset.i18n ? [n.dataset.i18n, n.textContent] : null,
      title: n.dataset.i18nTitle ? [n.dataset.i18nTitle, n.title, n.getAttribute('aria-label')] : null,
      ph: n.dataset.i18nPlaceholder ? [n.dataset.i18nPlaceholder, n.placeholder] : null,
    })));
}
function assertMarks(marks, lang) {
  assert.ok(marks.length > 80, `marked elements: ${marks.length}`);
  for (const m of marks) {
    if (m.text) assert.equal(m.text[1], STRINGS[m.text[0]][lang], `${m.id} text`);
    if (m.title) {
      assert.equal(m.title[1], STRINGS[m.title[0]][lang], `${m.id} title`);
      assert.equal(m.title[2], STRINGS[m.title[0]][lang], `${m.id} aria-label`);
    }
    if (m.ph) assert.equal(m.ph[1], STRINGS[m.ph[0]][lang], `${m.id} placeholder`);
  }
}

test('defaults: Arabic, right to left, light, welcome screen, no error, no debug object', async () => {
  const page = await b.newPage();
  const state = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    theme: document.body.dataset.theme,
    welcome: getComputedStyle(document.getElementById('welcome')).display,
    modalOpen: document.getElementById('modal').open,
    hasDoc: document.body.classList.contains('has-doc'),
    saveInert: document.getElementById('btnSave').inert,
    openInert: document.getElementById('btnOpen').inert,
    saveOpacity: getComputedStyle(document.getElementById('btnSave')).opacity,
    tabsShown: getComputedStyle(document.getElementById('tabs')).display,
    bottombar: getComputedStyle(document.getElementById('bottombar')).display,
    dropOverlay: document.getElementById('dropOverlay').hidden,
    debug: 'ozm' in window,
  }));
  assert.deepEqual(state, {
    lang: 'ar', dir: 'rtl', theme: 'light', welcome: 'flex', modalOpen: false, hasDoc: false,
    saveInert: true, openInert: false, saveOpacity: '0.4', tabsShown: 'none', bottombar: 'none',
    dropOverlay: true, debug: false,
  });
  assertMarks(await marksIn(page), 'ar');
  assert.equal(await page.textContent('#btnLang'), 'English');
  await page.close();
});

test('the debug hook needs exactly the text "1"', async () => {
  for (const [value, present] of [['1', true], ['true', false], ['0', false]]) {
    const page = await b.newPage(`?dbg=${value}`);
    assert.equal(await page.evaluate(() => typeof window.ozm === 'object'), present, value);
    if (present) {
      const view = await page.evaluate(() => ({ tabs: Array.isArray(window.ozm.tabs), active: window.ozm.active, lang: window.ozm.settings.lang }));
      assert.deepEqual(view, { tabs: true, active: null, lang: 'ar' });
    }
    await page.close();
  }
});

test('switching the language flips the direction and relabels every mark', async () => {
  const page = await b.newPage('?dbg=1');
  await page.evaluate(() => window.ozm.core.applySettingsChanges(window.ozm.core.updateSettings({ lang: 'en' })));
  assert.deepEqual(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]), ['en', 'ltr']);
  assertMarks(await marksIn(page), 'en');
  assert.equal(await page.textContent('#btnLang'), 'العربية');
  // The toolbar starts at the left edge in English and at the right edge in Arabic.
  const leftFirst = await page.evaluate(() => document.getElementById('btnSidebar').getBoundingClientRect().left);
  assert.ok(leftFirst < 40, `sidebar button at ${leftFirst}`);
  await page.evaluate(() => window.ozm.core.applySettingsChanges(window.ozm.core.updateSettings({ lang: 'ar' })));
  const rightFirst = await page.evaluate(() => innerWidth - document.getElementById('btnSidebar').getBoundingClientRect().right);
  assert.ok(rightFirst < 40, `sidebar button ${rightFirst} from the right`);
  assertMarks(await marksIn(page), 'ar');
  await page.close();
});

test('stored settings: English starts left to right; touchPan is switched off and rewritten', async () => {
  const stored = encodeURIComponent(JSON.stringify({ lang: 'en', touchPan: true, future: 'kept' }));
  const page = await b.newPage(`?settings=${stored}`);
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'ltr');
  const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('ozm.settings')));
  assert.equal(saved.touchPan, false);
  assert.equal(saved.future, 'kept');
  assert.equal(await page.textContent('#welcomeSub'), 'Drop a PDF here or click Open');
  await page.close();
});

test('browser mode opens the file parameter; a missing or broken one ends in the "init" error dialog', async () => {
  const page = await b.newPage('?dbg=1&file=/fixtures/two-pages.pdf');
  await page.waitForFunction(() => window.ozm.tabs.length === 1 && window.ozm.active?.doc);
  assert.equal(await page.evaluate(() => window.ozm.active.name), 'two-pages.pdf');
  assert.equal(await page.evaluate(() => document.body.classList.contains('has-doc')), true);
  assert.equal(await page.evaluate(() => document.getElementById('btnSave').inert), false);
  await page.close();

  for (const [address, details] of [['/fixtures/missing.pdf', /HTTP 404/], ['/fixtures/not-a.pdf', /\S/]]) {
    const broken = await b.newPage(`?file=${address}`);
    const dialog = await broken.evaluate(() => ({
      open: document.getElementById('modal').open,
      title: document.getElementById('modalTitle').textContent,
      text: document.getElementById('modalText').textContent,
      details: document.querySelector('#modalBody pre')?.textContent ?? '',
      tabs: document.querySelectorAll('#tabs .tab').length,
    }));
    assert.equal(dialog.open, true, address);
    assert.equal(dialog.title, STRINGS.errorTitle.ar);
    assert.equal(dialog.text, 'init');
    assert.match(dialog.details, details);
    assert.equal(dialog.tabs, 0, 'no tab is left behind');
    await broken.close();
  }
});

test('update check: newer version, same version, HTTP 404 and no address', async () => {
  const page = await b.newPage('?dbg=1');
  const url = `${b.server.url}/update/latest.json`;
  const check = (interactive) => page.evaluate((i) => window.ozm.core.checkForUpdates(i), interactive);
  const toast = () => page.evaluate(() => (document.getElementById('toast').hidden ? null : document.getElementById('toastText').textContent));

  // No address: the silent check does nothing, the interactive one says so.
  await page.evaluate(() => window.ozm.core.updateSettings({ updateUrl: '   ' }));
  await check(false);
  assert.equal(await toast(), null);
  await check(true);
  assert.equal(await toast(), STRINGS.updateNoUrl.ar);

  await page.evaluate((u) => window.ozm.core.updateSettings({ updateUrl: u }), url);
  update.status = 200;
  update.body = JSON.stringify({ version: '0.3.1' });
  await page.evaluate(() => window.ozm.core.showToast('', 1));
  await check(false);
  assert.equal(await page.evaluate(() => document.getElementById('modal').open), false);
  await check(true);
  assert.equal(await toast(), 'أنت على أحدث إصدار (0.3.1)');

  update.status = 404;
  await check(true);
  assert.equal(await toast(), 'تعذّر التحقق من التحديثات: HTTP 404');
  assert.match(await page.evaluate(() => window.ozm.log.dump()), /WARN  update check failed Error: HTTP 404/);

  update.status = 200;
  update.body = JSON.stringify({ version: '0.4.0', notes: 'n'.repeat(900), url: 'https://example.invalid/dl' });
  const pending = page.evaluate(() => window.ozm.core.checkForUpdates(false).then(() => 'done'));
  await page.waitForFunction(() => document.getElementById('modal').open);
  const dialog = await page.evaluate(() => ({
    title: document.getElementById('modalTitle').textContent,
    body: document.getElementById('modalBody').innerText,
    buttons: [...document.querySelectorAll('#modalButtons button')].map((x) => [x.id, x.className.includes('primary')]),
  }));
  assert.equal(dialog.title, STRINGS.setUpdates.ar);
  assert.ok(dialog.body.includes('يتوفر إصدار جديد 0.4.0'));
  assert.equal((dialog.body.match(/n/g) || []).length, 600, 'notes cut to 600 characters');
  assert.deepEqual(dialog.buttons, [['later', false], ['download', true]]);
  await page.click('#later');
  assert.equal(await pending, 'done');
  await page.close();
});
