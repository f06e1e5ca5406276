// Shared steps for the annotation tests: a small text PDF, a booted page with the debug hook,
// and drawing with the real toolbar and mouse.
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startBrowser } from './browser.mjs';

/** A two-page A4 document of English lines (the text layer the highlight tool needs). */
export async function textPdf() {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 0; p < 2; p++) {
    const page = pdf.addPage([595, 842]);
    for (let i = 0; i < 10; i++) {
      page.drawText(`Line ${i + 1} of page ${p + 1}: the quick brown fox jumps`, { x: 50, y: 780 - i * 30, size: 16, font });
    }
  }
  return pdf.save();
}

/**
 * Starts chromium over a folder holding doc.pdf; `open(query)` boots a page on it with the debug
 * hook on and waits for the first rendered page.
 */
export async function startAnnotationBrowser() {
  const dir = mkdtempSync(join(tmpdir(), 'ozm-annot-'));
  writeFileSync(join(dir, 'doc.pdf'), await textPdf());
  const browser = await startBrowser({ mounts: { '/fx': dir } });
  await browser.context.addInitScript(() => localStorage.setItem('ozm.debug', '1'));
  async function open(query = '') {
    const page = await browser.newPage(`?file=/fx/doc.pdf${query}`);
    await page.waitForFunction(() => window.ozm?.active?.doc && document.querySelector('.page canvas'), null, { timeout: 20000 });
    return page;
  }
  return {
    ...browser,
    dir,
    open,
    async close() {
      await browser.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Box of the first page on screen. */
export async function pageBox(page, index = 0) {
  return page.locator('.page').nth(index).boundingBox();
}

/** A zigzag stroke with the mouse from (x, y), in page-box coordinates. */
export async function drawStroke(page, box, x, y, steps = 10) {
  await page.mouse.move(box.x + x, box.y + y);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++) await page.mouse.move(box.x + x + i * 18, box.y + y + (i % 2) * 18);
  await page.mouse.up();
}

/** Drags the mouse across the text of the n-th text-layer item (a text highlight). */
export async function dragAcrossText(page, n) {
  const span = page.locator('.textLayer span').nth(n);
  const b = await span.boundingBox();
  await page.mouse.move(b.x + 2, b.y + b.height / 2);
  await page.mouse.down();
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 5 });
  await page.mouse.move(b.x + b.width - 2, b.y + b.height / 2, { steps: 5 });
  await page.mouse.up();
}

export const engineMode = (page) => page.evaluate(() => window.ozm.active.viewer.annotationEditorMode);
export const currentTool = (page) => page.evaluate(() => document.querySelector('.tool.active')?.dataset.tool);
export const bodyToolClasses = (page) => page.evaluate(() => [...document.body.classList].filter((c) => c.startsWith('tool-')));

/**
 * Renders page 1 of a PDF with poppler and answers the pixels (RGB) with their size; the PNG
 * rendering is left beside it for a person to look at.
 */
export function renderWithPoppler(pdfPath, outBase, dpi = 72) {
  execFileSync('pdftoppm', ['-r', String(dpi), '-f', '1', '-l', '1', '-png', '-singlefile', pdfPath, outBase]);
  execFileSync('pdftoppm', ['-r', String(dpi), '-f', '1', '-l', '1', '-singlefile', pdfPath, outBase]);
  const ppm = readFileSync(`${outBase}.ppm`);
  // P6 header: magic, width, height, max value, each followed by white space.
  const fields = [];
  let pos = 0;
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(ppm[pos]))) pos++;
    let start = pos;
    while (!/\s/.test(String.fromCharCode(ppm[pos]))) pos++;
    fields.push(ppm.subarray(start, pos).toString());
  }
  pos++;
  return { width: Number(fields[1]), height: Number(fields[2]), rgb: ppm.subarray(pos), png: `${outBase}.png` };
}

/**
 * Pixels inside a PDF rectangle [x1, y1, x2, y2] (page of the given height, 72 dpi render)
 * for which `test(r, g, b)` holds.
 */
export function countPixels(image, rect, pageHeight, test) {
  const scale = image.width / 595;
  const x1 = Math.max(0, Math.floor(rect[0] * scale));
  const x2 = Math.min(image.width, Math.ceil(rect[2] * scale));
  const y1 = Math.max(0, Math.floor((pageHeight - rect[3]) * scale));
  const y2 = Math.min(image.height, Math.ceil((pageHeight - rect[1]) * scale));
  let n = 0;
  for (let y = y1; y < y2; y++) {
    for (let x = x1; x < x2; x++) {
      const i = (y * image.width + x) * 3;
      if (test(image.rgb[i], image.rgb[i + 1], image.rgb[i + 2])) n++;
    }
  }
  return n;
}
