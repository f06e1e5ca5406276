// The annotation tools in browser mode, driven through the real toolbar over the engine.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { repoRoot } from '../support/browser.mjs';
import {
  startAnnotationBrowser, pageBox, drawStroke, dragAcrossText, engineMode, currentTool, bodyToolClasses,
} from '../support/annotations_page.mjs';

const MODE = { NONE: 0, FREETEXT: 3, HIGHLIGHT: 9, STAMP: 13, INK: 15 };
const BUTTON = { select: '#btnToolSelect', hand: '#btnToolHand', highlight: '#btnToolHighlight', freetext: '#btnToolText', ink: '#btnToolDraw', stamp: '#btnToolImage' };

let browser;
before(async () => {
  browser = await startAnnotationBrowser();
});
after(async () => {
  await browser?.close();
});

const editorCount = (page) => page.evaluate(() => document.querySelectorAll('.annotationEditorLayer > :is(.inkEditor, .highlightEditor, .freeTextEditor, .stampEditor)').length);
const toolbarState = (page) => page.evaluate(() => ({
  params: !document.getElementById('annotParams').hidden,
  thick: !document.getElementById('paramThickWrap').hidden,
  opacity: !document.getElementById('paramOpacityWrap').hidden,
  size: !document.getElementById('paramSizeWrap').hidden,
  hand: window.ozm.active.container.classList.contains('hand'),
}));

test('tool buttons switch the engine mode; pressing an active drawing tool again returns to select', async () => {
  const page = await browser.open();
  const cases = [
    // [presses, tool after, engine mode after]
    [['select'], 'select', MODE.NONE],
    [['hand', 'hand'], 'hand', MODE.NONE],
    [['highlight'], 'highlight', MODE.HIGHLIGHT],
    [['highlight', 'highlight'], 'select', MODE.NONE],
    [['freetext', 'freetext'], 'select', MODE.NONE],
    [['ink'], 'ink', MODE.INK],
    [['ink', 'ink'], 'select', MODE.NONE],
    [['stamp', 'stamp'], 'select', MODE.NONE],
    [['ink', 'freetext'], 'freetext', MODE.FREETEXT],
  ];
  for (const [presses, tool, mode] of cases) {
    await page.click(BUTTON.select);
    await page.click(BUTTON.select);
    for (const p of presses) await page.click(BUTTON[p]);
    await page.waitForFunction((m) => window.ozm.active.viewer.annotationEditorMode === m, mode);
    assert.equal(await currentTool(page), tool, presses.join(' '));
    assert.deepEqual(await bodyToolClasses(page), [`tool-${tool}`], presses.join(' '));
    const ui = await toolbarState(page);
    assert.equal(ui.params, ['ink', 'highlight', 'freetext'].includes(tool), `params shown for ${tool}`);
    assert.equal(ui.thick && ui.opacity, tool === 'ink');
    assert.equal(ui.size, tool === 'freetext');
    assert.equal(ui.hand, tool === 'hand');
  }

  // A mode change the engine asks for by itself moves the tool with it.
  await page.click(BUTTON.select);
  await page.evaluate(() => window.ozm.active.eventBus.dispatch('switchannotationeditormode', { source: null, mode: 15 }));
  await page.waitForFunction(() => document.querySelector('.tool.active')?.dataset.tool === 'ink');
  assert.equal(await engineMode(page), MODE.INK);
  await page.click(BUTTON.select);
  await page.close();
});

test('parameter controls store the settings and the engine draws with all seven parameters', async () => {
  const page = await browser.open();
  await page.evaluate(() => {
    window.__params = [];
    window.ozm.active.eventBus.on('switchannotationeditorparams', (e) => window.__params.push([e.type, e.value]));
  });
  await page.click(BUTTON.ink);
  await page.locator('#paramThick').fill('7');
  await page.locator('#paramOpacity').fill('40');
  await page.locator('#paramColor').fill('#c4314b');
  const sent = await page.evaluate(() => window.__params.slice(-7));
  // highlight colour, highlight thickness, ink colour, ink thickness, ink opacity, text size, text colour
  assert.deepEqual(sent, [[31, '#FFFF98'], [32, 12], [21, '#c4314b'], [22, 7], [23, 0.4], [11, 12], [12, '#000000']]);
  const stored = await page.evaluate(() => {
    const s = window.ozm.settings;
    return [s.inkThickness, s.inkOpacity, s.inkColor, JSON.parse(localStorage.getItem('ozm.settings')).inkOpacity];
  });
  assert.deepEqual(stored, [7, 0.4, '#c4314b', 0.4]);

  const box = await pageBox(page);
  await drawStroke(page, box, 100, 500);
  const drawn = await page.evaluate(() => {
    const svg = [...document.querySelectorAll('.canvasWrapper svg.draw')].pop();
    return svg && { stroke: svg.getAttribute('stroke'), opacity: svg.getAttribute('stroke-opacity'), width: Number(svg.getAttribute('stroke-width')) };
  });
  assert.equal(drawn.stroke, '#c4314b');
  assert.equal(drawn.opacity, '0.4');
  // Thickness is in PDF points; on screen it grows with the zoom and the 96/72 CSS pixel ratio.
  const scale = await page.evaluate(() => window.ozm.active.viewer.currentScale);
  assert.ok(Math.abs(drawn.width - (7 * scale * 4) / 3) < 0.05, `stroke width ${drawn.width} for 7 at ${scale}`);

  // The free-text size field shows only with the text tool and takes sizes within 6-72.
  await page.click(BUTTON.freetext);
  assert.equal(await page.locator('#paramColor').inputValue(), '#000000');
  await page.locator('#paramSize').fill('99');
  assert.equal(await page.evaluate(() => window.ozm.settings.freetextSize), 12);
  await page.locator('#paramSize').fill('20');
  assert.equal(await page.evaluate(() => window.ozm.settings.freetextSize), 20);
  await page.click(BUTTON.select);
  await page.evaluate(() => localStorage.removeItem('ozm.settings'));
  await page.close();
});

test('undo, redo and delete reach the engine', async () => {
  const page = await browser.open();
  const box = await pageBox(page);
  await page.click(BUTTON.ink);
  await drawStroke(page, box, 100, 450);
  await page.click(BUTTON.select); // commits the stroke
  await page.click(BUTTON.ink);
  assert.equal(await editorCount(page), 1);
  await page.click('#btnUndo');
  await page.waitForFunction(() => !document.querySelector('.inkEditor'));
  await page.click('#btnRedo');
  await page.waitForFunction(() => document.querySelector('.inkEditor'));
  await page.locator('.inkEditor').click();
  await page.click('#btnDelete');
  await page.waitForFunction(() => !document.querySelector('.inkEditor'));
  await page.click(BUTTON.select);
  await page.close();
});

test('delete-all passes through highlight from select, stays in ink from ink, and ends in select', async () => {
  for (const from of ['select', 'ink']) {
    const page = await browser.open();
    const box = await pageBox(page);
    await page.click(BUTTON.ink);
    await drawStroke(page, box, 100, 450);
    await page.click(BUTTON.highlight);
    await dragAcrossText(page, 0);
    await page.click(BUTTON[from]);
    if (from === 'ink') await page.waitForFunction(() => window.ozm.active.viewer.annotationEditorMode === 15);
    // The editor mode in force when each editing command reaches the engine.
    await page.evaluate(() => {
      window.__actions = [];
      const tab = window.ozm.active;
      tab.eventBus.on('editingaction', (e) => window.__actions.push([e.name, tab.viewer.annotationEditorMode]));
    });
    // The main menu's entry runs this operation; it asks first.
    await page.evaluate(() => { window.__removal = window.ozm.callHook('removeAllAnnotations'); });
    assert.match(await page.locator('#modalText').textContent(), /حذف كل التعليقات التي أُضيفت في هذه الجلسة/);
    assert.equal(await page.locator('#modalButtons [data-id="ok"]').getAttribute('class'), 'btn primary danger');
    await page.click('#modalButtons [data-id="ok"]');
    await page.evaluate(() => window.__removal);
    await page.waitForFunction(() => window.ozm.active.viewer.annotationEditorMode === 0);
    assert.equal(await currentTool(page), 'select');
    await page.click(BUTTON.ink);
    assert.equal(await editorCount(page), 0, `nothing left after delete-all from ${from}`);
    const mode = from === 'select' ? MODE.HIGHLIGHT : MODE.INK;
    assert.deepEqual(await page.evaluate(() => window.__actions), [['selectAll', mode], ['delete', mode]]);
    await page.close();
  }
});

test('stamp menu: five localised stamps, signature entry disabled until one is saved', async () => {
  const page = await browser.open();
  await page.evaluate(() => localStorage.removeItem('ozm.signature'));
  await page.click('#btnStamp');
  const items = await page.$$eval('.menu .menu-item', (list) => list.map((b) => [b.textContent, b.disabled]));
  assert.deepEqual(items, [
    ['معتمد', false], ['مرفوض', false], ['مسودة', false], ['مراجَع', false], ['سري', false],
    ['إدراج التوقيع المحفوظ', true], ['رسم توقيع جديد…', false],
  ]);
  await page.keyboard.press('Escape');
  await page.close();
});

test('stamp images are 84 px high and as wide as their label plus 60', async () => {
  const page = await browser.open();
  // The stamp module has no imports: the page loads it straight from the sources.
  await page.route('**/src/stamps.js', (route) => route.fulfill({ path: join(repoRoot, 'ui/editing/stamps.js'), contentType: 'text/javascript' }));
  const sizes = await page.evaluate(async () => {
    const { renderStampImage, STAMP_FONT } = await import('/src/stamps.js');
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = STAMP_FONT;
    const out = [];
    for (const label of ['APPROVED', 'معتمد', 'CONFIDENTIAL', 'سري']) {
      const file = await renderStampImage(label, '#1a7f37');
      const bitmap = await createImageBitmap(file);
      const corner = new OffscreenCanvas(1, 1).getContext('2d');
      corner.drawImage(bitmap, 0, 0);
      out.push({
        label, name: file.name, type: file.type, width: bitmap.width, height: bitmap.height,
        expected: Math.ceil(ctx.measureText(label).width) + 60, cornerAlpha: corner.getImageData(0, 0, 1, 1).data[3],
      });
    }
    return out;
  });
  for (const s of sizes) {
    assert.equal(s.height, 84, s.label);
    assert.equal(s.width, s.expected, s.label);
    assert.equal(s.name, 'stamp.png');
    assert.equal(s.type, 'image/png');
    assert.equal(s.cornerAlpha, 0, 'transparent outside the frame');
  }
  assert.notEqual(sizes[0].width, sizes[1].width, 'Arabic and English labels differ in width');
  assert.ok(sizes[2].width > sizes[3].width);
  await page.close();
});

test('signature pad: a press without movement saves a 1x1 transparent image; Clear then Save saves nothing', async () => {
  const page = await browser.open();
  await page.evaluate(() => localStorage.removeItem('ozm.signature'));
  const openPad = async () => {
    await page.click('#btnStamp');
    await page.locator('.menu .menu-item', { hasText: 'رسم توقيع جديد' }).click();
    return page.locator('canvas.sigpad').boundingBox();
  };
  let pad = await openPad();
  await page.mouse.move(pad.x + 100, pad.y + 90);
  await page.mouse.down();
  await page.mouse.up();
  await page.click('#modalButtons [data-id="save"]');
  await page.waitForFunction(() => document.querySelectorAll('.stampEditor').length === 1);
  const saved = await page.evaluate(async () => {
    const url = JSON.parse(localStorage.getItem('ozm.signature'));
    const bitmap = await createImageBitmap(await (await fetch(url)).blob());
    const c = new OffscreenCanvas(1, 1).getContext('2d');
    c.drawImage(bitmap, 0, 0);
    return { prefix: url.slice(0, 22), width: bitmap.width, height: bitmap.height, alpha: c.getImageData(0, 0, 1, 1).data[3] };
  });
  assert.deepEqual(saved, { prefix: 'data:image/png;base64,', width: 1, height: 1, alpha: 0 });
  assert.equal(await currentTool(page), 'stamp');

  // Drawn, cleared, saved: nothing changes.
  const before = await page.evaluate(() => localStorage.getItem('ozm.signature'));
  pad = await openPad();
  await page.mouse.move(pad.x + 50, pad.y + 50);
  await page.mouse.down();
  await page.mouse.move(pad.x + 200, pad.y + 120, { steps: 5 });
  await page.mouse.up();
  await page.click('.sigpad-clear');
  await page.click('#modalButtons [data-id="save"]');
  assert.equal(await page.evaluate(() => localStorage.getItem('ozm.signature')), before);
  assert.equal(await page.evaluate(() => document.querySelectorAll('.stampEditor').length), 1);

  // A real signature is cropped to its ink with a 6-pixel margin.
  pad = await openPad();
  await page.mouse.move(pad.x + 100, pad.y + 60);
  await page.mouse.down();
  await page.mouse.move(pad.x + 300, pad.y + 60, { steps: 8 });
  await page.mouse.up();
  await page.click('#modalButtons [data-id="save"]');
  await page.waitForFunction(() => document.querySelectorAll('.stampEditor').length === 2);
  const size = await page.evaluate(async () => {
    const bitmap = await createImageBitmap(await (await fetch(JSON.parse(localStorage.getItem('ozm.signature')))).blob());
    return [bitmap.width, bitmap.height];
  });
  // 200 screen pixels of line, in surface pixels, plus the margins and the pen's width.
  const ink = 200 * (520 / pad.width);
  assert.ok(Math.abs(size[0] - (ink + 12 + 3)) <= 3, `width ${size[0]} for ${ink}`);
  assert.ok(Math.abs(size[1] - (12 + 3)) <= 3, `height ${size[1]}`);

  // Now the menu offers the saved signature.
  await page.click('#btnStamp');
  assert.equal(await page.locator('.menu .menu-item', { hasText: 'إدراج التوقيع المحفوظ' }).isDisabled(), false);
  await page.locator('.menu .menu-item', { hasText: 'إدراج التوقيع المحفوظ' }).click();
  await page.waitForFunction(() => document.querySelectorAll('.stampEditor').length === 3);
  await page.close();
});
