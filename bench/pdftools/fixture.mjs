// The 500-page benchmark document: the real-world Arabic pages (CID TrueType, Thuluth, Arial
// Unicode) cycled, each with its own page label, written once into bench/out/.
import { readFileSync, writeFileSync, mkdirSync, existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument, StandardFonts } from 'pdf-lib';

const here = dirname(fileURLToPath(import.meta.url));
export const outDir = join(here, '..', 'out');
const REAL = '/work/shared/fixtures/real-world';
const SOURCES = ['ArabicCIDTrueType.pdf', 'ThuluthFeatures.pdf', 'arial_unicode_ab_cidfont.pdf'];

/** Path of the document with `pages` pages, made when missing. */
export async function benchDocument(pages = 500) {
  const path = join(outDir, `pdftools-${pages}.pdf`);
  if (existsSync(path)) return path;
  mkdirSync(outDir, { recursive: true });
  const out = await PDFDocument.create();
  const font = await out.embedFont(StandardFonts.Helvetica);
  const sources = await Promise.all(SOURCES.map(async (f) => PDFDocument.load(readFileSync(join(REAL, f)))));
  // One copy call per source keeps each source's fonts shared by all its pages, as in a real file.
  const perSource = sources.map((src, s) => {
    const count = Math.ceil((pages - s) / sources.length);
    return out.copyPages(src, Array(count).fill(0));
  });
  const copies = await Promise.all(perSource);
  for (let i = 0; i < pages; i++) {
    const page = copies[i % sources.length][Math.floor(i / sources.length)];
    page.drawText(`page ${i + 1}`, { x: 20, y: 20, size: 9, font });
    out.addPage(page);
  }
  writeFileSync(path, await out.save({ useObjectStreams: false }));
  return path;
}

/** A one-page stamp for qpdf's overlay: the same watermark drawn by the toolkit on a blank page. */
export async function stampDocument(makeStamp) {
  const path = join(outDir, 'pdftools-stamp.pdf');
  if (existsSync(path)) return path;
  const blank = await PDFDocument.create();
  blank.addPage([595, 842]);
  writeFileSync(path, await makeStamp(await blank.save()));
  return path;
}
