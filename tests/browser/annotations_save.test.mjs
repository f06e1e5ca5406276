// Annotations reach the file: draw ink, a text highlight, an Arabic free text, a stamp and a
// hand-drawn signature with the real toolbar, take the bytes the engine saves, and read them
// back with another engine (pdf.js in Node) and another reader (poppler).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { openInNode } from '../support/arabic_pdf.mjs';
import {
  startAnnotationBrowser, pageBox, drawStroke, dragAcrossText, renderWithPoppler, countPixels,
} from '../support/annotations_page.mjs';

const ARABIC_NOTE = 'ملاحظة عربية';

let browser;
before(async () => {
  browser = await startAnnotationBrowser();
});
after(async () => {
  await browser?.close();
});

/** Draws all five kinds on page 1 through the toolbar; answers the saved bytes. */
async function annotateAndSave(page) {
  const box = await pageBox(page);
  await page.click('#btnToolDraw');
  await drawStroke(page, box, 80, 640);

  await page.click('#btnToolHighlight');
  await dragAcrossText(page, 1);

  await page.click('#btnToolText');
  await page.mouse.click(box.x + 560, box.y + 690);
  await page.locator('.freeTextEditor .internal').waitFor({ state: 'attached' });
  await page.waitForFunction(() => document.activeElement?.classList.contains('internal'));
  await page.keyboard.insertText(ARABIC_NOTE);
  await page.click('#btnToolSelect');

  await page.click('#btnStamp');
  await page.locator('.menu .menu-item', { hasText: 'معتمد' }).click();
  await page.waitForFunction(() => document.querySelectorAll('.stampEditor canvas').length === 1);

  await page.click('#btnStamp');
  await page.locator('.menu .menu-item', { hasText: 'رسم توقيع جديد' }).click();
  const pad = await page.locator('canvas.sigpad').boundingBox();
  await page.mouse.move(pad.x + 30, pad.y + 120);
  await page.mouse.down();
  for (let i = 1; i <= 12; i++) await page.mouse.move(pad.x + 30 + i * 25, pad.y + 120 - (i % 3) * 30);
  await page.mouse.up();
  await page.click('#modalButtons [data-id="save"]');
  await page.waitForFunction(() => document.querySelectorAll('.stampEditor canvas').length === 2);

  await page.click('#btnToolSelect');
  // The bytes browser mode's Save downloads: the engine's, with appearances completed.
  const bytes = await page.evaluate(async () => Array.from(await window.ozm.active.save()));
  return new Uint8Array(bytes);
}

test('ink, highlight, Arabic free text, stamp and signature are saved as real annotations', async () => {
  const page = await browser.open();
  const bytes = await annotateAndSave(page);
  const saved = join(browser.dir, 'saved.pdf');
  writeFileSync(saved, bytes);

  const doc = await openInNode(bytes);
  const annots = await (await doc.getPage(1)).getAnnotations();
  const of = (type) => annots.filter((a) => a.subtype === type);
  assert.equal(of('Ink').length, 1, 'ink');
  assert.equal(of('Highlight').length, 1, 'highlight');
  assert.equal(of('FreeText').length, 1, 'free text');
  assert.equal(of('Stamp').length, 2, 'stamp and signature');
  assert.equal(of('FreeText')[0].contentsObj?.str ?? of('FreeText')[0].textContent?.join(''), ARABIC_NOTE);
  assert.deepEqual((await (await doc.getPage(2)).getAnnotations()).length, 0);
  await doc.loadingTask.destroy();

  // Another reader draws them: compare poppler's rendering with and without the annotations.
  const plain = renderWithPoppler(join(browser.dir, 'doc.pdf'), join(browser.dir, 'plain'));
  const drawn = renderWithPoppler(saved, join(browser.dir, 'annotated'));
  // OZM_KEEP_RENDER=<base> keeps the saved file and poppler's picture of it for a person to see.
  if (process.env.OZM_KEEP_RENDER) {
    copyFileSync(drawn.png, `${process.env.OZM_KEEP_RENDER}.png`);
    copyFileSync(saved, `${process.env.OZM_KEEP_RENDER}.pdf`);
  }
  const changed = (rect, test) => countPixels(drawn, rect, 842, test) - countPixels(plain, rect, 842, test);
  const dark = (r, g, b) => r < 100 && g < 100 && b < 140;
  const yellow = (r, g, b) => r > 230 && g > 230 && b < 180;
  const green = (r, g, b) => g > 100 && r < 80 && b < 100;
  const navy = (r, g, b) => b > 80 && r < 60 && g < 80;
  assert.ok(changed(of('Ink')[0].rect, dark) > 20, 'ink strokes rendered');
  assert.ok(changed(of('Highlight')[0].rect, yellow) > 200, 'highlight tint rendered');
  assert.ok(changed(of('FreeText')[0].rect, dark) > 10, 'free text rendered');
  const [stamp, signature] = of('Stamp').sort((a, b) => countPixels(drawn, b.rect, 842, green) - countPixels(drawn, a.rect, 842, green));
  assert.ok(countPixels(drawn, stamp.rect, 842, green) > 100, 'green stamp rendered');
  assert.ok(countPixels(drawn, signature.rect, 842, navy) > 20, 'signature ink rendered');
});
