// Lays out build/ui/ exactly as the host serves it: the bundled UI document
// plus the engine, recogniser and font resources copied from their packages.
import { build } from 'esbuild';
import { cpSync, mkdirSync, rmSync, copyFileSync, existsSync, readdirSync } from 'node:fs';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
// OZM_UI_OUT lets several developers build side by side without sharing one folder.
const out = process.env.OZM_UI_OUT ? resolve(process.env.OZM_UI_OUT) : join(root, 'build', 'ui');
const nm = join(root, 'node_modules');

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'assets'), { recursive: true });

// Own code: one entry, split so the toolkit, OCR and signature code load on first use.
await build({
  entryPoints: { main: join(root, 'ui', 'main.js') },
  bundle: true,
  splitting: true,
  format: 'esm',
  target: ['es2022'],
  outdir: join(out, 'assets'),
  entryNames: '[name]',
  chunkNames: '[name]-[hash]',
  minify: process.env.OZM_MINIFY !== '0',
  sourcemap: false,
  legalComments: 'none',
  logLevel: 'warning',
  loader: { '.svg': 'dataurl', '.png': 'dataurl' },
});

copyFileSync(join(root, 'ui', 'index.html'), join(out, 'index.html'));
if (existsSync(join(root, 'ui', 'style.css'))) copyFileSync(join(root, 'ui', 'style.css'), join(out, 'assets', 'style.css'));

// The engine's worker runs from its own file; the viewer's CSS is loaded beside ours.
copyFileSync(join(nm, 'pdfjs-dist/build/pdf.worker.min.mjs'), join(out, 'assets', 'pdf.worker.min.mjs'));
copyFileSync(join(nm, 'pdfjs-dist/web/pdf_viewer.css'), join(out, 'assets', 'pdf_viewer.css'));
// Its cursors and editor-toolbar icons, which that CSS addresses as images/ beside itself.
cpSync(join(nm, 'pdfjs-dist/web/images'), join(out, 'assets', 'images'), { recursive: true });

for (const dir of ['cmaps', 'standard_fonts', 'wasm', 'iccs']) {
  cpSync(join(nm, 'pdfjs-dist', dir), join(out, 'pdfjs', dir), { recursive: true });
}

// Recogniser: worker, the three LSTM cores (plain, SIMD, relaxed SIMD), trained data.
mkdirSync(join(out, 'tesseract'), { recursive: true });
copyFileSync(join(nm, 'tesseract.js/dist/worker.min.js'), join(out, 'tesseract', 'worker.min.js'));
for (const f of readdirSync(join(nm, 'tesseract.js-core'))) {
  if (/^tesseract-core(-simd|-relaxedsimd)?-lstm\.wasm\.js$/.test(f)) {
    copyFileSync(join(nm, 'tesseract.js-core', f), join(out, 'tesseract', f));
  }
}
for (const lang of ['ara', 'eng']) {
  copyFileSync(join(nm, `@tesseract.js-data/${lang}/4.0.0_best_int/${lang}.traineddata.gz`),
    join(out, 'tesseract', `${lang}.traineddata.gz`));
}

// The Arabic font written into produced PDFs, with its licence.
mkdirSync(join(out, 'fonts'), { recursive: true });
const fontDir = '/usr/share/fonts/truetype/noto';
copyFileSync(join(fontDir, 'NotoNaskhArabic-Regular.ttf'), join(out, 'fonts', 'NotoNaskhArabic-Regular.ttf'));
const licence = ['/usr/share/doc/fonts-noto-core/copyright'].find(existsSync);
if (licence) copyFileSync(licence, join(out, 'fonts', 'OFL.txt'));

console.log('ui built into', out);
