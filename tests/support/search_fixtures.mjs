// PDFs for the find, copy and export tests, written into a folder served to the browser.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { buildArabicPdf, itemWidth } from './arabic_pdf.mjs';
import { shapeWord } from './damaged_arabic.mjs';

/** Words of a right-to-left line as separate items, delivered left to right. */
function visualLine(words, y) {
  const items = [];
  let x = 560;
  const placed = words.map((w) => {
    const width = itemWidth({ text: w });
    x -= width;
    const at = x;
    x -= 8;
    return { text: w, x: at, y };
  });
  placed.reverse().forEach((item, k) => items.push({ ...item, font: k % 2 ? 2 : 1 }));
  return items;
}

/** One right-to-left run for a whole line, glyph strings as given (logical order). */
function runLine(glyphs, y) {
  const width = itemWidth({ text: glyphs });
  return { text: glyphs, x: 560 - width, y, visual: true };
}

/**
 * forms.pdf: "الكتاب" written five ways on page 1 (plain, diacritised, with tatweel, in
 * presentation forms, in a visually ordered line), a NUL for the word of God, and page 2 with
 * Latin text and one more "الكتاب".
 * blank.pdf: two pages without text. latin.pdf: Latin text only.
 * @param {string} dir
 */
export async function writeSearchFixtures(dir) {
  const forms = await buildArabicPdf([
    [
      runLine([...'قرأ الطالب الكتاب'], 780),
      runLine([...'قَرَأْتُ الْكِتَابَ أمس'], 750),
      runLine([...'هذا الكـــتاب جميل'], 720),
      runLine([...shapeWord('الكتاب'), ' ', ...'مفيد'], 690),
      ...visualLine(['هذا', 'الكتاب', 'مهم'], 660),
      runLine([...'بسم ', '\u0000', ...' الرحمن'], 630),
    ],
    [
      { text: 'Hello PDF world and pdf', x: 60, y: 780, visual: false },
      runLine([...'الكتاب الثاني'], 750),
    ],
  ]);
  writeFileSync(join(dir, 'forms.pdf'), forms);

  const blank = await PDFDocument.create();
  blank.addPage([300, 300]);
  blank.addPage([300, 300]);
  writeFileSync(join(dir, 'blank.pdf'), await blank.save());

  const latin = await PDFDocument.create();
  const font = await latin.embedFont(StandardFonts.Helvetica);
  latin.addPage([400, 300]).drawText('Another book about the PDF format', { x: 20, y: 250, size: 12, font });
  writeFileSync(join(dir, 'latin.pdf'), await latin.save());
}

/** The forms of "الكتاب" on page 1 of forms.pdf, and on page 2. */
export const FORMS_PAGE1 = 5;
export const FORMS_PAGE2 = 1;
