// Benchmark inputs, written to a scratch folder (never into the repository):
// a 1,000-page text PDF, a ~200 MB PDF (large uncompressed images), and ten 100-page PDFs.
import { PDFDocument, StandardFonts, PDFName } from 'pdf-lib';
import { writeFileSync, mkdirSync, existsSync, statSync } from 'node:fs';
import { join } from 'node:path';

export async function textPdf(pages, label = 'Page') {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.TimesRoman);
  const line = 'The quick brown fox jumps over the lazy dog while the reader measures its first page. ';
  for (let i = 1; i <= pages; i++) {
    const page = doc.addPage([595, 842]);
    page.drawText(`${label} ${i}`, { x: 50, y: 790, size: 20, font });
    for (let l = 0; l < 40; l++) page.drawText(`${l + 1}. ${line}`.slice(0, 95), { x: 50, y: 750 - l * 17, size: 10, font });
  }
  return doc.save();
}

/** About `mb` megabytes: pages each carrying one uncompressed RGB image of ~20 MB. */
export async function bigPdf(mb = 200) {
  const doc = await PDFDocument.create();
  const side = 2580; // 2580 x 2580 x 3 bytes = 19.97 MB per image
  const pages = Math.ceil((mb * 1e6) / (side * side * 3));
  for (let i = 0; i < pages; i++) {
    const pixels = new Uint8Array(side * side * 3);
    for (let p = 0; p < pixels.length; p += 3) {
      const x = (p / 3) % side;
      const y = Math.floor(p / 3 / side);
      pixels[p] = (x + i * 40) & 255;
      pixels[p + 1] = y & 255;
      pixels[p + 2] = ((x ^ y) + i * 17) & 255;
    }
    const image = doc.context.register(doc.context.stream(pixels, {
      Type: 'XObject', Subtype: 'Image', Width: side, Height: side, ColorSpace: 'DeviceRGB', BitsPerComponent: 8,
    }));
    const page = doc.addPage([595, 595]);
    page.node.setXObject(PDFName.of('Im0'), image);
    const content = doc.context.register(doc.context.stream('q 595 0 0 595 0 0 cm /Im0 Do Q'));
    page.node.set(PDFName.of('Contents'), content);
  }
  return doc.save({ useObjectStreams: false });
}

export async function makeFixtures(dir) {
  mkdirSync(dir, { recursive: true });
  const files = {
    text1000: join(dir, 'text-1000.pdf'),
    big200: join(dir, 'big-200mb.pdf'),
    hundred: Array.from({ length: 10 }, (_, i) => join(dir, `hundred-${i + 1}.pdf`)),
  };
  if (!existsSync(files.text1000)) writeFileSync(files.text1000, await textPdf(1000));
  if (!existsSync(files.big200)) writeFileSync(files.big200, await bigPdf(200));
  for (const [i, f] of files.hundred.entries()) {
    if (!existsSync(f)) writeFileSync(f, await textPdf(100, `Doc ${i + 1} page`));
  }
  return files;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const files = await makeFixtures(process.argv[2] ?? '/tmp/ozm-bench-docs');
  for (const f of [files.text1000, files.big200]) console.log(f, (statSync(f).size / 1e6).toFixed(1), 'MB');
}
