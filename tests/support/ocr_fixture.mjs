// Makes a small scanned Arabic+English document: the text is laid out by LibreOffice (which
// shapes Arabic with the Noto Naskh font), rasterised with pdftoppm like a scanner would,
// and the image alone is wrapped in a PDF, so the file carries no text at all.
// Run directly to write the fixture into a folder: node tests/support/ocr_fixture.mjs <dir>
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync, rmSync, existsSync, renameSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument } from 'pdf-lib';

/** The text on the page, one entry per line, in logical order. */
export const OCR_FIXTURE_LINES = [
  'تقرير المكتبة العامة',
  'يقرأ الطلاب الكتب في المكتبة كل يوم',
  'The library opens every morning at eight',
  'وتغلق أبوابها في المساء بعد الدرس',
  'Reading room and study hall',
];
/** A word that occurs on the page and must be found after recognition. */
export const OCR_FIXTURE_WORD = 'المكتبة';

const A4 = { width: 595.28, height: 841.89 };

function escapeXml(s) {
  return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

export function flatOdt(lines) {
  const paras = lines.map((line) => {
    const style = /[\u0600-\u06FF]/.test(line) ? 'Ar' : 'En';
    return `<text:p text:style-name="${style}">${escapeXml(line)}</text:p>`;
  }).join('\n');
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="Noto Naskh Arabic" svg:font-family="'Noto Naskh Arabic'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
 <style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
</office:font-face-decls>
<office:styles>
 <style:style style:name="Ar" style:family="paragraph">
  <style:paragraph-properties fo:text-align="end" style:writing-mode="rl-tb" fo:margin-bottom="0.5cm"/>
  <style:text-properties style:font-name-complex="Noto Naskh Arabic" style:font-size-complex="20pt" style:font-name="DejaVu Serif" fo:font-size="18pt"/>
 </style:style>
 <style:style style:name="En" style:family="paragraph">
  <style:paragraph-properties fo:text-align="start" style:writing-mode="lr-tb" fo:margin-bottom="0.5cm"/>
  <style:text-properties style:font-name="DejaVu Serif" fo:font-size="18pt"/>
 </style:style>
</office:styles>
<office:automatic-styles>
 <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21.001cm" fo:page-height="29.7cm" fo:margin-top="2.5cm" fo:margin-bottom="2cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
<office:body><office:text>
${paras}
</office:text></office:body>
</office:document>
`;
}

/**
 * Writes "<name>.pdf" (A4 pages, each the same greyscale scan and nothing else) and
 * "<name>.txt" (the text of one page) into dir.
 * @param {string} dir
 * @param {{dpi?: number, lines?: string[], name?: string, pages?: number}} [opts]
 * @returns {Promise<{pdfPath: string, lines: string[], word: string}>}
 */
export async function makeScannedFixture(dir, { dpi = 200, lines = OCR_FIXTURE_LINES, name = 'scanned-ar-en', pages = 1 } = {}) {
  mkdirSync(dir, { recursive: true });
  const work = mkdtempSync(join(tmpdir(), 'ozm-ocr-fixture-'));
  try {
    const odt = join(work, 'page.fodt');
    writeFileSync(odt, flatOdt(lines));
    execFileSync('soffice', [`-env:UserInstallation=file://${join(work, 'profile')}`, '--headless',
      '--convert-to', 'pdf', '--outdir', work, odt], { stdio: 'pipe', timeout: 120000 });
    execFileSync('pdftoppm', ['-r', String(dpi), '-gray', '-png', '-singlefile', join(work, 'page.pdf'), join(work, 'scan')],
      { stdio: 'pipe' });
    const doc = await PDFDocument.create();
    const image = await doc.embedPng(readFileSync(join(work, 'scan.png')));
    for (let i = 0; i < pages; i += 1) {
      const page = doc.addPage([A4.width, A4.height]);
      page.drawImage(image, { x: 0, y: 0, width: A4.width, height: A4.height });
    }
    const pdfPath = join(dir, `${name}.pdf`);
    writeFileSync(pdfPath, await doc.save());
    writeFileSync(join(dir, `${name}.txt`), lines.join('\n') + '\n');
    return { pdfPath, lines, word: OCR_FIXTURE_WORD };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/**
 * A scan of any PDF: every page rasterised in grey by pdftoppm and wrapped, image only, in a
 * page of the same size.
 * @param {Uint8Array} bytes @param {number} [dpi] @returns {Promise<Uint8Array>}
 */
export async function scanOf(bytes, dpi = 150) {
  const work = mkdtempSync(join(tmpdir(), 'ozm-ocr-scan-'));
  try {
    writeFileSync(join(work, 'in.pdf'), bytes);
    execFileSync('pdftoppm', ['-r', String(dpi), '-gray', '-png', join(work, 'in.pdf'), join(work, 'p')], { stdio: 'pipe' });
    const source = await PDFDocument.load(bytes);
    const out = await PDFDocument.create();
    const images = readdirSync(work).filter((f) => /^p-\d+\.png$/.test(f)).sort();
    for (const [i, page] of source.getPages().entries()) {
      const { width, height } = page.getSize();
      const image = await out.embedPng(readFileSync(join(work, images[i])));
      out.addPage([width, height]).drawImage(image, { x: 0, y: 0, width, height });
    }
    return out.save();
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/**
 * The fixture, made once per version of this script and kept in the temporary folder
 * (LibreOffice takes seconds to start).
 */
export async function scannedFixture() {
  const hash = createHash('sha256').update(readFileSync(fileURLToPath(import.meta.url))).digest('hex').slice(0, 12);
  const dir = join(tmpdir(), `ozm-ocr-fixture-${hash}`);
  const pdfPath = join(dir, 'scanned-ar-en.pdf');
  if (!existsSync(pdfPath)) {
    const staging = mkdtempSync(join(tmpdir(), 'ozm-ocr-fixture-new-'));
    await makeScannedFixture(staging);
    try {
      renameSync(staging, dir);
    } catch {
      rmSync(staging, { recursive: true, force: true }); // another run made it meanwhile
    }
  }
  return { pdfPath, dir, lines: OCR_FIXTURE_LINES, word: OCR_FIXTURE_WORD };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const dir = resolve(process.argv[2] ?? 'build/fixtures');
  const { pdfPath } = await makeScannedFixture(dir);
  console.log(existsSync(pdfPath) ? pdfPath : 'failed');
}
