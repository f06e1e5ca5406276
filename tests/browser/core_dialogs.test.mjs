// The modal, the popup menu, the toast and the settings dialog in browser mode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from '../support/browser.mjs';
import { STRINGS } from '../../ui/core/strings.js';

let b;
let page;

before(async () => {
  b = await startBrowser();
  await b.context.addInitScript(() => {
    localStorage.clear();
    localStorage.setItem('ozm.debug', '1');
  });
  page = await b.newPage();
});
after(async () => { await b?.close(); });

/** Opens a modal in the page; its result lands in window.__result. */
async function open(options) {
  await page.evaluate((o) => {
    window.__result = 'pending';
    const opts = { ...o };
    if (o.rejectId) opts.onButton = (id) => id !== o.rejectId;
    if (o.textarea) {
      opts.body = document.createElement('textarea');
      opts.body.id = 'area';
      opts.focus = opts.body;
    }
    window.ozm.core.openModal(opts).then((r) => { window.__result = r === undefined ? 'dismissed' : r; });
  }, options);
  await page.waitForFunction(() => document.getElementById('modal').open);
}
const result = () => page.evaluate(() => window.__result);
const isOpen = () => page.evaluate(() => [document.getElementById('modal').open, window.ozm.core.isModalOpen()]);

test('modal: Enter, Escape, focused buttons and multi-line fields', async () => {
  await open({ text: 'password?', password: true });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'modalInput');
  await page.keyboard.type('secret');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__result !== 'pending');
  assert.equal(await result(), 'ok');
  assert.deepEqual(await isOpen(), [false, false]);

  await open({ text: 'again', password: true });
  assert.equal(await page.inputValue('#modalInput'), '', 'the password field is emptied on opening');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.__result !== 'pending');
  assert.equal(await result(), 'dismissed');

  await open({ text: 'focus cancel' });
  await page.focus('#cancel');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__result !== 'pending');
  assert.equal(await result(), 'cancel');

  await open({ textarea: true });
  await page.keyboard.type('a');
  await page.keyboard.press('Enter');
  await page.keyboard.type('b');
  assert.equal(await page.inputValue('#area'), 'a\nb');
  assert.equal(await result(), 'pending');
  await page.click('#ok');
  await page.waitForFunction(() => window.__result !== 'pending');
  assert.equal(await result(), 'ok');
});

test('modal: default buttons, onButton false, and a second modal dismissing the first', async () => {
  await open({ title: 'T', text: 'x' });
  const buttons = await page.evaluate(() => [...document.querySelectorAll('#modalButtons button')].map((x) => [x.id, x.textContent, x.classList.contains('primary')]));
  assert.deepEqual(buttons, [['cancel', STRINGS.cancel.ar, false], ['ok', STRINGS.ok.ar, true]]);
  assert.equal(await page.evaluate(() => document.getElementById('modalBody').hidden), true);
  await page.click('#ok');
  await page.waitForFunction(() => window.__result !== 'pending');

  await open({ buttons: [{ id: 'copy', label: 'Copy' }, { id: 'done', label: 'Done', primary: true }], rejectId: 'copy' });
  await page.click('#copy');
  await page.waitForTimeout(50);
  assert.equal(await result(), 'pending');
  assert.deepEqual(await isOpen(), [true, true]);
  await page.click('#done');
  await page.waitForFunction(() => window.__result !== 'pending');
  assert.equal(await result(), 'done');

  await open({ text: 'first' });
  const second = page.evaluate(() => window.ozm.core.openModal({ text: 'second' }).then((r) => r ?? 'dismissed'));
  await page.waitForFunction(() => window.__result !== 'pending');
  assert.equal(await result(), 'dismissed', 'the earlier modal finished as dismissed');
  await page.waitForTimeout(50);
  assert.deepEqual(await isOpen(), [true, true], 'the later one keeps the dialog');
  assert.equal(await page.textContent('#modalText'), 'second');
  await page.keyboard.press('Escape');
  assert.equal(await second, 'dismissed');
  assert.deepEqual(await isOpen(), [false, false]);
});

test('toast: default time, zero keeps it, a new toast replaces the old', async () => {
  const shown = () => page.evaluate(() => (document.getElementById('toast').hidden ? null : document.getElementById('toastText').textContent));
  await page.evaluate(() => window.ozm.core.showToast('sticky', 0));
  await page.waitForTimeout(2500);
  assert.equal(await shown(), 'sticky');
  await page.evaluate(() => window.ozm.core.showToast('short', 150));
  assert.equal(await shown(), 'short');
  await page.waitForTimeout(400);
  assert.equal(await shown(), null);
});

/** Opens a menu from a click on a fixed button placed by the test; answers the menu's box. */
async function menuFrom(buttonStyle, { dir = 'rtl', items } = {}) {
  return page.evaluate(([style, dir, items]) => {
    document.documentElement.dir = dir;
    document.getElementById('probe')?.remove();
    const btn = document.createElement('button');
    btn.id = 'probe';
    btn.textContent = 'menu';
    btn.style.cssText = `position:fixed;width:40px;height:30px;z-index:300;${style}`;
    btn.onclick = () => window.ozm.core.openMenu(items ?? [{ label: 'one' }, { separator: true }, { label: 'two', checked: true }, { label: 'off', disabled: true }], btn);
    document.body.append(btn);
    return btn.getBoundingClientRect().toJSON();
  }, [buttonStyle, dir, items]);
}
const menuBox = () => page.evaluate(() => document.querySelector('.menu')?.getBoundingClientRect().toJSON() ?? null);
// The menu arms its outside-press and Escape listeners on the next turn, so that the opening
// click does not close it; a timer queued after the click runs after that arming.
async function openProbeMenu() {
  await page.click('#probe');
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

test('menu: placement, clamping, opening click, outside press and Escape', async () => {
  const width = await page.evaluate(() => innerWidth);

  const anchor = await menuFrom('top:100px;left:500px', { dir: 'rtl' });
  await page.click('#probe');
  let box = await menuBox();
  assert.ok(box, 'the opening click does not close the menu');
  assert.equal(Math.round(box.right), Math.round(anchor.right), 'right to left: aligned with the right edge');
  assert.equal(Math.round(box.top), Math.round(anchor.bottom + 4));
  assert.ok(box.width >= 200);
  const labels = await page.evaluate(() => [...document.querySelectorAll('.menu .menu-item')].map((x) => [x.textContent, x.disabled]));
  assert.deepEqual(labels, [['one', false], ['✓ two', false], ['off', true]]);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'one');

  const ltrAnchor = await menuFrom('top:100px;left:500px', { dir: 'ltr' });
  await page.click('#probe');
  box = await menuBox();
  assert.equal(Math.round(box.left), Math.round(ltrAnchor.left), 'left to right: aligned with the left edge');

  await menuFrom('top:100px;right:0', { dir: 'ltr' });
  await page.click('#probe');
  box = await menuBox();
  assert.equal(Math.round(box.right), width - 4, 'shifted to end 4 pixels from the edge');

  const many = Array.from({ length: 80 }, (_, i) => ({ label: `item ${i} ${'x'.repeat(30)}` }));
  await menuFrom('top:400px;left:600px', { dir: 'ltr', items: many });
  await page.click('#probe');
  box = await menuBox();
  assert.equal(Math.round(box.top), 4);

  // Escape closes the menu only: shortcut handlers on the window never see it.
  await menuFrom('top:100px;left:500px', { dir: 'rtl' });
  await openProbeMenu();
  await page.evaluate(() => {
    window.__keys = 0;
    window.addEventListener('keydown', () => { window.__keys += 1; });
  });
  await page.keyboard.press('Escape');
  assert.equal(await menuBox(), null);
  assert.equal(await page.evaluate(() => window.__keys), 0);

  await openProbeMenu();
  await page.mouse.click(5, 500);
  assert.equal(await menuBox(), null, 'a press outside closes it');

  await openProbeMenu();
  await page.click('.menu .menu-item');
  assert.equal(await menuBox(), null, 'choosing an item closes it');
  await page.evaluate(() => { document.getElementById('probe').remove(); document.documentElement.dir = 'rtl'; });
});

test('settings dialog: Apply writes the form, Cancel changes nothing, Restore defaults keeps the language', async () => {
  const openDialog = async () => {
    await page.evaluate(() => { window.__dlg = window.ozm.core.openSettingsDialog(); });
    await page.waitForFunction(() => document.getElementById('modal').open && document.getElementById('setTheme'));
  };
  const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem('ozm.settings') ?? '{}'));

  await openDialog();
  const groups = await page.evaluate(() => [...document.querySelectorAll('#modalBody legend')].map((l) => l.textContent));
  assert.deepEqual(groups, ['setGeneral', 'setOcr', 'setAnnot', 'setUpdates', 'setPrivacy'].map((k) => STRINGS[k].ar));
  assert.equal(await page.evaluate(() => document.getElementById('modal').classList.contains('wide')), true);
  await page.selectOption('#setScrollMode', 'wrapped');
  await page.fill('#setOcrParallel', '12');
  await page.fill('#setFreetextSize', '100');
  await page.fill('#setUpdateUrl', '  https://example.invalid/latest.json  ');
  await page.check('#setArabicDigits');
  await page.click('#ok');
  await page.evaluate(() => window.__dlg);
  let s = await page.evaluate(() => ({ ...window.ozm.settings }));
  assert.equal(s.scrollMode, 'wrapped');
  assert.equal(s.ocrParallel, 8);
  assert.equal(s.freetextSize, 100, 'stored as typed until the next load');
  assert.equal(s.updateUrl, 'https://example.invalid/latest.json');
  assert.equal(s.arabicDigits, true);
  assert.equal((await stored()).ocrParallel, 8);

  await openDialog();
  await page.fill('#setOcrParallel', '');
  await page.selectOption('#setTheme', 'sepia');
  await page.click('#cancel');
  await page.evaluate(() => window.__dlg);
  s = await page.evaluate(() => ({ ...window.ozm.settings }));
  assert.equal(s.theme, 'light');
  assert.equal(s.ocrParallel, 8);

  await openDialog();
  await page.fill('#setOcrParallel', '');
  await page.click('#ok');
  await page.evaluate(() => window.__dlg);
  assert.equal(await page.evaluate(() => window.ozm.settings.ocrParallel), 0, 'empty means automatic');

  await page.evaluate(() => window.ozm.core.applySettingsChanges(window.ozm.core.updateSettings({ lang: 'en' })));
  await openDialog();
  await page.selectOption('#setTheme', 'dark');
  await page.click('#setReset');
  await page.evaluate(() => window.__dlg);
  assert.deepEqual(await isOpen(), [false, false]);
  s = await page.evaluate(() => ({ ...window.ozm.settings }));
  assert.equal(s.lang, 'en');
  assert.equal(s.theme, 'light');
  assert.equal(s.scrollMode, 'vertical');
  assert.equal(s.arabicDigits, false);
  assert.equal(s.updateUrl, '');
  assert.equal(await page.evaluate(() => document.getElementById('toastText').textContent), 'Defaults restored');
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'ltr');
});

test('failures nobody handled: error dialog, warning toast, and the ones left alone', async () => {
  const toast = () => page.evaluate(() => (document.getElementById('toast').hidden ? null : document.getElementById('toastText').textContent));
  await page.evaluate(() => window.ozm.core.showToast('', 1));
  await page.evaluate(() => { Promise.reject(new Error('Rendering cancelled, page 2')); });
  await page.evaluate(() => { setTimeout(() => { throw new Error('ResizeObserver loop completed with undelivered notifications.'); }); });
  await page.waitForTimeout(300);
  assert.equal(await toast(), null);
  assert.deepEqual(await isOpen(), [false, false]);

  await page.evaluate(() => { Promise.reject(new Error('worker lost')); });
  await page.waitForFunction(() => !document.getElementById('toast').hidden);
  assert.equal(await toast(), '⚠ worker lost');
  assert.match(await page.evaluate(() => window.ozm.log.dump()), /ERROR unhandled Error: worker lost/);

  await page.evaluate(() => { setTimeout(() => { throw new Error('kaboom'); }); });
  await page.waitForFunction(() => document.getElementById('modal').open);
  const shown = await page.evaluate(() => ({
    title: document.getElementById('modalTitle').textContent,
    text: document.getElementById('modalText').textContent,
    details: document.querySelector('#modalBody pre').textContent,
    dir: getComputedStyle(document.querySelector('#modalBody pre')).direction,
  }));
  const lang = await page.evaluate(() => document.documentElement.lang);
  assert.equal(shown.title, STRINGS.errorTitle[lang]);
  assert.match(shown.text, /kaboom/);
  assert.match(shown.details, /kaboom/);
  assert.equal(shown.dir, 'ltr');
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('toastText').textContent !== '⚠ worker lost');
  assert.equal(await toast(), STRINGS.errorCopied[lang]);
  assert.deepEqual(await isOpen(), [true, true], 'copying keeps the dialog open');
  await page.click('#close');
  assert.deepEqual(await isOpen(), [false, false]);
});

test('about box: credits, diagnostics copy keeps it open, no update button without the host', async () => {
  await page.evaluate(() => { window.__about = window.ozm.core.openAbout(); });
  await page.waitForFunction(() => document.getElementById('modal').open);
  const about = await page.evaluate(() => ({
    buttons: [...document.querySelectorAll('#modalButtons button')].map((x) => x.id),
    credits: document.querySelector('.about-credits').textContent,
    version: document.querySelector('.about-version').textContent,
  }));
  assert.deepEqual(about.buttons, ['diag', 'close']);
  assert.match(about.credits, /WebKitGTK/);
  assert.match(about.version, /0\.3\.1/);
  await page.evaluate(() => window.ozm.core.showToast('', 1));
  await page.waitForFunction(() => document.getElementById('toast').hidden);
  await page.click('#diag');
  await page.waitForFunction(() => !document.getElementById('toast').hidden);
  const lang = await page.evaluate(() => document.documentElement.lang);
  assert.equal(await page.textContent('#toastText'), STRINGS.aboutDiagCopied[lang]);
  assert.deepEqual(await isOpen(), [true, true]);
  await page.click('#close');
  assert.equal(await page.evaluate(() => window.__about), 'close');
});

test('settings dialog: stored values its lists do not offer survive an Apply', async () => {
  await page.evaluate(() => window.ozm.core.updateSettings({ ocrDpi: 400, defaultZoom: '2' }));
  await page.evaluate(() => { window.__dlg = window.ozm.core.openSettingsDialog(); });
  await page.waitForFunction(() => document.getElementById('modal').open && document.getElementById('setOcrDpi'));
  assert.equal(await page.inputValue('#setOcrDpi'), '400');
  await page.click('#ok');
  await page.evaluate(() => window.__dlg);
  const s = await page.evaluate(() => ({ dpi: window.ozm.settings.ocrDpi, zoom: window.ozm.settings.defaultZoom }));
  assert.deepEqual(s, { dpi: 400, zoom: '2' });
});
