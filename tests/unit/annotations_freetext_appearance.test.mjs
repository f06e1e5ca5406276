// Arabic free-text notes saved without an appearance get one that other readers draw.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, PDFName, PDFHexString, PDFString } from 'pdf-lib';
import { openInNode, FONT_PATH } from '../support/arabic_pdf.mjs';
import { renderWithPoppler, countPixels } from '../support/annotations_page.mjs';
import { setFontLoader } from '../../ui/pdftools/library.js';
import {
  completeFreeTextAppearances, parseDefaultAppearance, mentionsFreeText,
} from '../../ui/editing/freetext_appearance.js';

setFontLoader(async () => readFileSync(FONT_PATH));

/** A page with free-text notes as the engine saves them: text, rectangle and DA, no appearance. */
async function notesPdf(notes) {
  const pdf = await PDFDocument.create();
  const page = pdf.addPage([595, 842]);
  const refs = notes.map((n) => pdf.context.register(pdf.context.obj({
    Type: 'Annot',
    Subtype: 'FreeText',
    Rect: n.rect,
    Contents: PDFHexString.fromText(n.text),
    DA: PDFString.of(n.da ?? '/Helv 12 Tf 0 g'),
    F: 4,
    Rotate: 0,
    ...(n.ap ? { AP: { N: pdf.context.register(pdf.context.formXObject([], { BBox: n.rect })) } } : {}),
  })));
  page.node.set(PDFName.of('Annots'), pdf.context.obj(refs));
  return new Uint8Array(await pdf.save({ useObjectStreams: false }));
}

test('default appearance strings give size and colour', () => {
  const cases = [
    ['/Helv 12 Tf 0 g', 12, [0, 0, 0]],
    ['/Helv 20 Tf 1 0 0 rg', 20, [1, 0, 0]],
    ['/Helv 9.5 Tf 0.2 0.4 0.6 rg', 9.5, [0.2, 0.4, 0.6]],
    ['', 12, [0, 0, 0]],
  ];
  for (const [da, size, color] of cases) assert.deepEqual(parseDefaultAppearance(da), { size, color }, da);
});

test('an Arabic note without appearance gets one that poppler draws; others stay untouched', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'ozm-freetext-'));
  try {
    const arabic = { text: 'ملاحظة عربية', rect: [300, 600, 420, 625], da: '/Helv 16 Tf 0 0 1 rg' };
    const mixed = { text: 'تقرير OZM 2026\nسطر ثان', rect: [60, 400, 260, 450] };
    const latinWithAp = { text: 'Latin note', rect: [60, 700, 200, 720], ap: true };
    const before = await notesPdf([arabic, mixed, latinWithAp]);
    const after = await completeFreeTextAppearances(before);
    assert.notEqual(after, before);

    const doc = await openInNode(after);
    const annots = await (await doc.getPage(1)).getAnnotations();
    assert.deepEqual(annots.map((a) => [a.subtype, a.hasAppearance]), [['FreeText', true], ['FreeText', true], ['FreeText', true]]);
    assert.equal(annots[0].contentsObj.str, arabic.text, 'the text itself is kept');
    await doc.loadingTask.destroy();

    const render = (pdfBytes, name) => {
      writeFileSync(join(dir, `${name}.pdf`), pdfBytes);
      return renderWithPoppler(join(dir, `${name}.pdf`), join(dir, name));
    };
    const plain = render(before, 'before');
    const image = render(after, 'after');
    // Inside the box, away from the frame poppler draws around a note it lays out itself.
    const inner = ([x1, y1, x2, y2]) => [x1 + 3, y1 + 3, x2 - 3, y2 - 3];
    const blue = (r, g, b) => b > 150 && r < 100 && g < 100;
    const dark = (r, g, b) => r < 110 && g < 110 && b < 110;
    assert.equal(countPixels(plain, inner(arabic.rect), 842, blue), 0, 'without appearance poppler shows no Arabic');
    assert.ok(countPixels(image, inner(arabic.rect), 842, blue) > 30, 'blue Arabic note drawn');
    assert.ok(countPixels(image, inner(mixed.rect), 842, dark) > 30, 'mixed note drawn');
    // Right-aligned like the note as typed: the left third of the box stays empty.
    assert.equal(countPixels(image, [303, 603, 340, 622], 842, blue), 0);
    assert.ok(countPixels(image, [380, 603, 417, 622], 842, blue) > 10);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('bytes without free-text notes come back as they are', async () => {
  const pdf = await PDFDocument.create();
  pdf.addPage();
  const bytes = new Uint8Array(await pdf.save());
  assert.equal(mentionsFreeText(bytes), false);
  assert.equal(await completeFreeTextAppearances(bytes), bytes);
  const withAp = await notesPdf([{ text: 'x', rect: [0, 0, 10, 10], ap: true }]);
  assert.equal(await completeFreeTextAppearances(withAp), withAp);
});
