// Touch and pen input in browser mode with the `touch` flag: real touches and pen contacts
// through the browser's input pipeline (CDP), synthetic pointer events where timing matters.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startAnnotationBrowser, pageBox, currentTool } from '../support/annotations_page.mjs';

let browser;
before(async () => {
  browser = await startAnnotationBrowser();
});
after(async () => {
  await browser?.close();
});

/** A page in touch mode with real touch input switched on; the store starts empty but for debug. */
async function openTouch() {
  const page = await browser.open('&touch');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  const pen = (type, x, y) => cdp.send('Input.dispatchMouseEvent', {
    type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1, pointerType: 'pen',
  });
  return { page, touch, pen };
}

async function resetStore(page) {
  await page.evaluate(() => {
    for (const key of Object.keys(localStorage)) if (key !== 'ozm.debug') localStorage.removeItem(key);
  });
}

const scaleOf = (page) => page.evaluate(() => window.ozm.active.viewer.currentScale);
const editBar = (page) => page.evaluate(() => {
  const bar = document.getElementById('touchEditBar');
  const thick = document.getElementById('teThick');
  return {
    visible: !bar.hidden,
    thick: thick.hidden ? null : [thick.min, thick.max, thick.value],
    color: document.getElementById('teColor').value,
    penOnly: !document.getElementById('tePenOnly').hidden,
  };
});
const toast = (page) => page.evaluate(() => (document.getElementById('toast').hidden ? '' : document.getElementById('toastText').textContent));

test('edit bar follows the drawing tool with its thickness range; Done returns to select', async () => {
  const { page } = await openTouch();
  await resetStore(page);
  assert.equal((await editBar(page)).visible, false, 'hidden with select');
  await page.click('#btnToolDraw');
  assert.deepEqual(await editBar(page), { visible: true, thick: ['1', '20', '2'], color: '#000000', penOnly: false });
  await page.click('#btnToolHighlight');
  assert.deepEqual(await editBar(page), { visible: true, thick: ['4', '40', '12'], color: '#ffff98', penOnly: false });
  await page.click('#btnToolText');
  assert.equal((await editBar(page)).thick, null, 'no thickness for free text');

  // The bar's thickness sets the highlight width, which only the bar controls.
  await page.click('#btnToolHighlight');
  await page.evaluate(() => {
    window.__params = [];
    window.ozm.active.eventBus.on('switchannotationeditorparams', (e) => window.__params.push([e.type, e.value]));
  });
  await page.locator('#teThick').fill('30');
  assert.equal(await page.evaluate(() => window.ozm.settings.highlightThickness), 30);
  assert.deepEqual(await page.evaluate(() => window.__params.find((p) => p[0] === 32)), [32, 30]);
  // With ink it goes through the toolbar's pen thickness.
  await page.click('#btnToolDraw');
  await page.locator('#teThick').fill('9');
  assert.deepEqual(await page.evaluate(() => [window.ozm.settings.inkThickness, document.getElementById('paramThick').value]), [9, '9']);

  await page.click('#tePan');
  assert.equal(await page.evaluate(() => document.body.classList.contains('touch-pan') && window.ozm.settings.touchPan), true);
  await page.click('#tePan');
  assert.equal(await page.evaluate(() => document.body.classList.contains('touch-pan')), false);

  await page.click('#teDone');
  assert.equal(await currentTool(page), 'select');
  assert.equal((await editBar(page)).visible, false);
  await page.close();
});

test('the two-finger hint shows once per installation', async () => {
  let { page } = await openTouch();
  await resetStore(page);
  await page.reload();
  await page.waitForFunction(() => window.ozm?.active?.doc);
  await page.click('#btnToolDraw');
  assert.match(await toast(page), /بإصبعين/);
  assert.equal(await page.evaluate(() => localStorage.getItem('ozm.hint.twoFingers')), 'true');
  await page.close();
  ({ page } = await openTouch());
  await page.click('#btnToolDraw');
  assert.doesNotMatch(await toast(page), /بإصبعين/);
  await page.close();
});

test('pinch zooms about the fingers and stays within 0.1-10', async () => {
  const { page, touch } = await openTouch();
  const box = await pageBox(page);
  const cx = box.x + 300;
  const cy = box.y + 300;
  const pinch = async (from, to, steps = 12) => {
    await touch('touchStart', [{ x: cx - from, y: cy, id: 1 }, { x: cx + from, y: cy, id: 2 }]);
    for (let i = 1; i <= steps; i++) {
      const d = from + ((to - from) * i) / steps;
      await touch('touchMove', [{ x: cx - d, y: cy, id: 1 }, { x: cx + d, y: cy, id: 2 }]);
    }
    await touch('touchEnd', []);
    await page.waitForTimeout(100);
  };
  const start = await scaleOf(page);
  await pinch(40, 120);
  const bigger = await scaleOf(page);
  assert.ok(bigger > start * 1.5, `${start} -> ${bigger}`);
  for (let i = 0; i < 4; i++) await pinch(20, 240);
  assert.ok((await scaleOf(page)) <= 10, 'never above 10');
  for (let i = 0; i < 8; i++) await pinch(240, 10);
  const smallest = await scaleOf(page);
  assert.ok(smallest >= 0.1 && smallest < start, `never below 0.1 (${smallest})`);
  await page.close();
});

test('double tap: 2x from a fit scale, back to page width otherwise; not while drawing', async () => {
  const { page } = await openTouch();
  // Taps as the container sees them, with the gap between them under the test's control.
  const taps = (gapMs, dx = 0) => page.evaluate(async ([gap, shift]) => {
    const c = window.ozm.active.container;
    const r = c.getBoundingClientRect();
    const tapAt = (x) => c.dispatchEvent(new PointerEvent('pointerup', {
      bubbles: true, pointerType: 'touch', isPrimary: true, pointerId: 7, clientX: x, clientY: r.top + 200,
    }));
    tapAt(r.left + 300);
    await new Promise((ok) => setTimeout(ok, gap));
    tapAt(r.left + 300 + shift);
    await new Promise((ok) => setTimeout(ok, 350));
    return [window.ozm.active.viewer.currentScaleValue, window.ozm.active.viewer.currentScale];
  }, [gapMs, dx]);
  await page.evaluate(() => { window.ozm.active.viewer.currentScaleValue = 'page-width'; });
  const width = await scaleOf(page);
  assert.deepEqual(await taps(0, 50), ['page-width', width], '50 px apart');
  assert.deepEqual(await taps(400), ['page-width', width], '400 ms apart');
  const [, zoomed] = await taps(0, 10);
  assert.ok(Math.abs(zoomed - width * 2) < 0.02, `${width} -> ${zoomed}`);
  assert.deepEqual(await taps(0), ['page-width', width], 'from another scale back to page width');
  await page.click('#btnToolDraw');
  assert.deepEqual(await taps(0), ['page-width', width], 'no zoom with a drawing tool');
  await page.click('#btnToolDraw');
  await page.close();
});

test('pen: first contact is announced once; in pen-only mode a finger scrolls and the pen draws', async () => {
  let { page, touch, pen } = await openTouch();
  await resetStore(page);
  await page.reload();
  await page.waitForFunction(() => window.ozm?.active?.doc && document.querySelector('.page canvas'));
  await page.evaluate(() => localStorage.setItem('ozm.hint.twoFingers', 'true'));
  await page.click('#btnToolDraw');
  assert.equal((await editBar(page)).penOnly, false, 'pen-only button hidden before any pen');
  const box = await pageBox(page);

  await pen('mousePressed', box.x + 100, box.y + 300);
  await pen('mouseMoved', box.x + 160, box.y + 330);
  await pen('mouseMoved', box.x + 220, box.y + 300);
  await pen('mouseReleased', box.x + 220, box.y + 300);
  assert.match(await toast(page), /قلم/);
  assert.equal(await page.evaluate(() => localStorage.getItem('ozm.penSeen')), 'true');
  assert.equal(await page.evaluate(() => document.body.classList.contains('pen')), true);
  assert.equal((await editBar(page)).penOnly, true);

  await page.click('#tePenOnly');
  assert.equal(await page.evaluate(() => document.body.classList.contains('pen-only') && window.ozm.settings.penOnly), true);
  const strokes = () => page.evaluate(() => document.querySelectorAll('.canvasWrapper svg.draw').length);
  const drawnBefore = await strokes();

  // A finger on the page scrolls the view and draws nothing.
  const top0 = await page.evaluate(() => window.ozm.active.container.scrollTop);
  await touch('touchStart', [{ x: box.x + 300, y: box.y + 500, id: 1 }]);
  for (let i = 1; i <= 5; i++) await touch('touchMove', [{ x: box.x + 300, y: box.y + 500 - i * 30, id: 1 }]);
  await touch('touchEnd', []);
  const top1 = await page.evaluate(() => window.ozm.active.container.scrollTop);
  assert.ok(top1 - top0 >= 140, `scrolled by ${top1 - top0}`);
  assert.equal(await strokes(), drawnBefore, 'the finger drew nothing');

  // The pen still draws.
  await pen('mousePressed', box.x + 100, box.y + 200 - (top1 - top0));
  await pen('mouseMoved', box.x + 200, box.y + 260 - (top1 - top0));
  await pen('mouseReleased', box.x + 200, box.y + 260 - (top1 - top0));
  assert.ok((await strokes()) > drawnBefore, 'the pen drew');

  // A second finger ends the pan: its moves no longer scroll.
  await page.evaluate(() => {
    const c = window.ozm.active.container;
    const target = c.querySelector('.page');
    const fire = (type, id, primary, y) => target.dispatchEvent(new PointerEvent(type, {
      bubbles: true, cancelable: true, pointerType: 'touch', pointerId: id, isPrimary: primary, clientX: 300, clientY: y,
    }));
    fire('pointerdown', 21, true, 500);
    fire('pointermove', 21, true, 450);
    window.__afterFirst = c.scrollTop;
    fire('pointerdown', 22, false, 500);
    fire('pointermove', 21, true, 300);
    window.__afterSecond = c.scrollTop;
    fire('pointerup', 21, true, 300);
  });
  const [afterFirst, afterSecond] = await page.evaluate(() => [window.__afterFirst, window.__afterSecond]);
  assert.equal(afterSecond, afterFirst, 'pan ended by the second finger');

  // A restart keeps the pen known: no announcement, the pen-only button at once.
  await page.close();
  ({ page, pen } = await openTouch());
  await page.click('#btnToolDraw');
  assert.equal((await editBar(page)).penOnly, true);
  const b2 = await pageBox(page);
  await pen('mousePressed', b2.x + 100, b2.y + 300);
  await pen('mouseReleased', b2.x + 100, b2.y + 300);
  assert.doesNotMatch(await toast(page), /قلم/);
  await resetStore(page);
  await page.close();
});

test('dragging a finger over text with the highlight tool highlights it', async () => {
  const { page, touch } = await openTouch();
  await page.evaluate(() => localStorage.setItem('ozm.hint.twoFingers', 'true'));
  await page.click('#btnToolHighlight');
  const span = await page.locator('.textLayer span').nth(2).boundingBox();
  const y = span.y + span.height / 2;
  await touch('touchStart', [{ x: span.x + 3, y, id: 1 }]);
  for (let i = 1; i <= 6; i++) await touch('touchMove', [{ x: span.x + 3 + (i * (span.width - 6)) / 6, y, id: 1 }]);
  await touch('touchEnd', []);
  await page.waitForFunction(() => document.querySelector('.highlightEditor'));
  assert.equal(await page.evaluate(() => document.getSelection().isCollapsed), true, 'selection cleared');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.highlightEditor').length), 1);
  await page.click('#btnToolHighlight');
  await page.close();
});

test('a stroke that ends outside its editor layer still ends on the layer', async () => {
  const { page } = await openTouch();
  await page.click('#btnToolDraw');
  const ended = await page.evaluate(() => {
    const layer = document.querySelector('.annotationEditorLayer:not(.disabled)') ?? document.querySelector('.annotationEditorLayer');
    const seen = [];
    layer.addEventListener('pointerup', (e) => seen.push([e.pointerId, e.pointerType, e.target === layer]));
    const opts = { bubbles: true, pointerType: 'touch', pointerId: 31, isPrimary: true, clientX: 10, clientY: 10 };
    layer.dispatchEvent(new PointerEvent('pointerdown', opts));
    document.getElementById('toolbar').dispatchEvent(new PointerEvent('pointerup', opts));
    return seen;
  });
  assert.deepEqual(ended, [[31, 'touch', true]]);
  await page.click('#btnToolDraw');
  await page.close();
});
