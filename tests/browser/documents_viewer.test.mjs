// The viewer controls in chromium: page field, zoom list and field, history, rotation,
// link policy, status bar, themes and full screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makePdf, makePdfWithOutline } from '../support/documents_fixtures.mjs';
import { startDocBrowser, docPage, openPath, toastText } from '../support/documents_page.mjs';

let fx;
let browser;
const EN = { 'ozm.settings': JSON.stringify({ lang: 'en' }) };
const REAL = '/work/shared/fixtures/real-world';

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-view-'));
  writeFileSync(join(fx, 'long.pdf'), await makePdf({ pages: 30 }));
  writeFileSync(join(fx, 'links.pdf'), await makePdfWithOutline({
    pages: 4,
    links: [{ uri: 'mailto:someone@example.com' }, { uri: 'https://example.com/x' }, { page: 3 }],
  }));
  browser = await startDocBrowser(fx, { '/real': REAL });
});

after(async () => {
  await browser?.close();
  rmSync(fx, { recursive: true, force: true });
});

const viewerState = (page) => page.evaluate(() => {
  const v = window.ozm.active.viewer;
  return { page: v.currentPageNumber, value: String(v.currentScaleValue), scale: v.currentScale, rotation: v.pagesRotation };
});

/** Types into a toolbar field and commits it the way a user does (Enter fires change). */
async function typeInto(page, id, text) {
  await page.click(`#${id}`);
  await page.fill(`#${id}`, text);
  await page.press(`#${id}`, 'Enter');
}

test('page field: Arabic-Indic and Persian digits, trailing letters, out-of-range and zero; history back and forward', async () => {
  const page = await docPage(browser, { shell: true, store: EN });
  await openPath(page, '/v/long.pdf');
  const cases = [['١٢', 12], ['۷', 7], ['20abc', 20], ['0', 20], ['31', 20], ['xyz', 20]];
  for (const [text, want] of cases) {
    await typeInto(page, 'pageInput', text);
    await page.waitForTimeout(50);
    assert.equal((await viewerState(page)).page, want, text);
    assert.equal(await page.inputValue('#pageInput'), String(want), 'the field shows the current page again');
  }
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('viewerContainer')), true, 'focus back to the document');
  // History: 1 -> 12 -> 7 -> 20 were recorded; back goes 7, then 12.
  assert.equal(await page.isDisabled('#btnForward'), true);
  await page.click('#btnBack');
  assert.equal((await viewerState(page)).page, 7);
  await page.click('#btnBack');
  assert.equal((await viewerState(page)).page, 12);
  assert.equal(await page.isDisabled('#btnForward'), false);
  await page.click('#btnForward');
  assert.equal((await viewerState(page)).page, 7);
  // Prev and next buttons follow the page; next is disabled on the last page.
  await typeInto(page, 'pageInput', '30');
  await page.waitForFunction(() => document.getElementById('btnNext').disabled);
  await page.click('#btnPrev');
  assert.equal((await viewerState(page)).page, 29);
  assert.match(await page.textContent('#statusPage'), /^29 \/ 30$/);
  // Selecting the page's text fills the selection and the status bar's count.
  await page.waitForFunction(() => window.ozm.active.viewer.getPageView(28)?.textLayer?.div?.textContent.includes('Page 29'));
  assert.equal(await page.evaluate(() => window.ozm.callHook('selectPageText')), true);
  const selected = await page.evaluate(() => String(document.getSelection()));
  assert.match(selected, /Page 29/);
  await page.waitForFunction(() => /characters selected/.test(document.getElementById('statusSel').textContent));
  assert.equal(await page.textContent('#statusSel'), `${selected.length} characters selected`);
  await page.close();
});

test('zoom: list, custom entry, typed percentages and digits mode', async () => {
  const page = await docPage(browser, { shell: true, store: EN });
  await openPath(page, '/z/long.pdf');
  await page.selectOption('#zoomSelect', '1');
  await page.waitForFunction(() => window.ozm.active.viewer.currentScale === 1);
  await page.click('#btnZoomIn');
  await page.waitForFunction(() => Math.round(window.ozm.active.viewer.currentScale * 100) === 110);
  const custom = () => page.evaluate(() => {
    const o = document.getElementById('zoomCustom');
    return { hidden: o.hidden, text: o.textContent, selected: document.getElementById('zoomSelect').value };
  });
  assert.deepEqual(await custom(), { hidden: false, text: '110%', selected: 'custom' });
  assert.equal(await page.inputValue('#zoomInput'), '110');
  await page.selectOption('#zoomSelect', 'page-width');
  await page.waitForFunction(() => window.ozm.active.viewer.currentScaleValue === 'page-width');
  assert.equal((await custom()).hidden, true);
  const widthPercent = await page.inputValue('#zoomInput');
  await typeInto(page, 'zoomInput', '5');
  assert.equal(await page.inputValue('#zoomInput'), widthPercent, 'below 10 % restores the controls');
  assert.equal((await viewerState(page)).value, 'page-width');
  await typeInto(page, 'zoomInput', '2500');
  await page.waitForFunction(() => window.ozm.active.viewer.currentScale === 25);
  await typeInto(page, 'zoomInput', '١٥٠');
  await page.waitForFunction(() => window.ozm.active.viewer.currentScale === 1.5);
  assert.equal((await custom()).selected, '1.5', 'a listed value selects its entry');
  // Arabic-Indic digits in the page field, the count, the custom entry and the status bar.
  await page.evaluate(() => {
    const c = window.ozm.core;
    c.applySettingsChanges(c.updateSettings({ arabicDigits: true }));
  });
  await page.click('#btnZoomOut');
  await page.waitForFunction(() => document.getElementById('zoomSelect').value === 'custom');
  const shown = await page.evaluate(() => ({
    page: document.getElementById('pageInput').value,
    count: document.getElementById('pageCount').textContent,
    custom: document.getElementById('zoomCustom').textContent,
    status: document.getElementById('statusPage').textContent,
  }));
  assert.deepEqual(shown, { page: '١', count: '٣٠', custom: '١٣٠%', status: '١ / ٣٠' });
  // Rotation: right click rotates left; from 0 that is 270.
  await page.click('#btnRotate', { button: 'right' });
  assert.equal((await viewerState(page)).rotation, 270);
  await page.click('#btnRotate');
  await page.click('#btnRotate');
  assert.equal((await viewerState(page)).rotation, 90);
  await page.close();
});

test('link policy: mail and web links go to the system, file and relative links are refused, inner links move', async () => {
  const page = await docPage(browser, { shell: true, store: EN });
  await openPath(page, '/l/links.pdf');
  await page.waitForSelector('.page[data-page-number="1"] .annotationLayer a[href^="mailto:"]');
  const opened = () => page.evaluate(() => window.__shell.calls.filter((c) => c.cmd === 'open_url').map((c) => c.args.url));
  await page.click('.annotationLayer a[href^="mailto:"]');
  await page.click('.annotationLayer a[href^="https:"]');
  await page.waitForFunction(() => window.__shell.calls.filter((c) => c.cmd === 'open_url').length === 2);
  assert.deepEqual(await opened(), ['mailto:someone@example.com', 'https://example.com/x']);
  // Links the engine would not draw are still stopped if they ever reach a page.
  for (const href of ['file:///etc/passwd', 'other.pdf', 'app://localhost/index.html']) {
    await page.evaluate((h) => {
      const layer = document.querySelector('.page[data-page-number="1"] .annotationLayer');
      const a = document.createElement('a');
      a.href = h;
      a.id = 'injected';
      a.textContent = 'x';
      a.style.cssText = 'position:absolute;left:0;top:0;width:40px;height:20px;z-index:9';
      document.getElementById('injected')?.remove();
      layer.append(a);
    }, href);
    await page.evaluate(() => document.getElementById('injected').click());
    await page.waitForFunction(() => /Link not allowed/.test(document.getElementById('toastText').textContent));
    assert.match(await toastText(page), new RegExp(`Link not allowed: ${href.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}`));
    assert.equal(page.url().includes('other.pdf'), false);
    await page.evaluate(() => { document.getElementById('toastText').textContent = ''; });
  }
  assert.equal((await opened()).length, 2, 'nothing refused reached the system');
  // An inner link moves to its page (and is not recorded in the history).
  await page.click('.annotationLayer a[href^="#"]');
  await page.waitForFunction(() => window.ozm.active.viewer.currentPageNumber === 3);
  // The hovered link shows in the status bar.
  await page.evaluate(() => window.ozm.active.viewer.currentPageNumber = 1);
  await page.hover('.annotationLayer a[href^="https:"]');
  await page.waitForFunction(() => /example\.com/.test(document.getElementById('statusLink').textContent));
  assert.equal(await page.textContent('#statusLink'), 'Link: https://example.com/x');
  await page.close();
});

test('themes: cycling, the page filter switch and following the system preference', async () => {
  const page = await docPage(browser, { store: EN });
  const theme = () => page.evaluate(() => ({
    attr: document.body.dataset.theme,
    meta: document.querySelector('meta[name="theme-color"]').content,
    noDark: document.body.classList.contains('no-dark-pages'),
  }));
  assert.deepEqual(await theme(), { attr: 'light', meta: '#ffffff', noDark: false });
  await page.evaluate(() => window.ozm.callHook('cycleTheme'));
  assert.deepEqual(await theme(), { attr: 'dark', meta: '#1b1d21', noDark: false });
  assert.equal(await toastText(page), 'Dark');
  await page.evaluate(() => window.ozm.callHook('cycleTheme'));
  assert.equal((await theme()).attr, 'sepia');
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.evaluate(() => window.ozm.callHook('cycleTheme'));
  assert.equal(await toastText(page), 'Follow system');
  assert.equal((await theme()).attr, 'dark');
  await page.emulateMedia({ colorScheme: 'light' });
  await page.waitForFunction(() => document.body.dataset.theme === 'light');
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('ozm.settings')).theme), 'system');
  await page.evaluate(() => {
    const c = window.ozm.core;
    c.applySettingsChanges(c.updateSettings({ darkPages: false }));
  });
  assert.equal((await theme()).noDark, true);
  await page.close();
});

test('full screen under the desktop host: window command, body class, reveal band', async () => {
  const page = await docPage(browser, { shell: true, store: EN });
  await openPath(page, '/f/long.pdf');
  await page.evaluate(() => window.ozm.callHook('toggleFullscreen'));
  const calls = await page.evaluate(() => window.__shell.calls.filter((c) => c.cmd === 'window_set_fullscreen').map((c) => c.args.on));
  assert.deepEqual(calls, [true]);
  assert.equal(await page.evaluate(() => document.body.classList.contains('fullscreen')), true);
  assert.equal(await page.evaluate(() => document.getElementById('btnFullscreen').classList.contains('active')), true);
  const revealed = () => page.evaluate(() => document.body.classList.contains('reveal-chrome'));
  await page.mouse.move(600, 300);
  assert.equal(await revealed(), false);
  await page.mouse.move(600, 2);
  assert.equal(await revealed(), true);
  await page.mouse.move(600, 100);
  assert.equal(await revealed(), true, 'stays within the 120-pixel band');
  await page.mouse.move(600, 125);
  assert.equal(await revealed(), false);
  await page.evaluate(() => window.ozm.callHook('toggleFullscreen', false));
  assert.equal(await page.evaluate(() => document.body.classList.contains('fullscreen')), false);
  await page.close();
});

test('real Arabic files with damaged text layers open and draw their first page', async () => {
  const page = await docPage(browser, { store: EN });
  for (const name of ['ArabicCIDTrueType.pdf', 'ThuluthFeatures.pdf', 'arial_unicode_ab_cidfont.pdf']) {
    await page.evaluate((n) => window.ozm.open(`/real/${n}`), name);
    await page.waitForFunction((n) => window.ozm.active?.name === n && window.ozm.active.firstPageMs > 0, name, { timeout: 30000 });
    const text = await page.evaluate(async () => {
      const content = await (await window.ozm.active.doc.getPage(1)).getTextContent();
      return content.items.map((i) => i.str).join('');
    });
    assert.ok(text.length > 0, `${name} has a text layer`);
  }
  assert.equal(await page.evaluate(() => window.ozm.tabs.length), 3);
  assert.equal(await toastText(page), '');
  await page.close();
});
