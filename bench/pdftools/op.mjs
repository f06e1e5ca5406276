// One toolkit operation in its own process, so that its peak memory can be read from outside:
//   node op.mjs watermark|pageops <in.pdf> <out.pdf>
// Prints the operation's own time in milliseconds (without process start and module loading).
import { readFileSync, writeFileSync } from 'node:fs';
import * as tk from '../../ui/pdftools/toolkit.js';

const [op, input, output] = process.argv.slice(2);
tk.setFontLoader(() => readFileSync('/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf'));
await tk.pdfLib();
await tk.fontLoader();
const bytes = readFileSync(input);
const start = performance.now();
let result;
if (op === 'watermark') {
  result = await tk.addWatermark(bytes, {
    text: 'سري — نسخة للمراجعة', size: 64, opacity: 0.25, numbers: true,
    numbersFormat: (n, c) => `${n} / ${c}`,
  });
} else if (op === 'pageops') {
  const count = (await (await tk.pdfLib()).PDFDocument.load(bytes, { ignoreEncryption: true })).getPageCount();
  // Every page, last first, each turned a quarter.
  result = await tk.applyPageOps(bytes, Array.from({ length: count }, (_, i) => ({ src: count - 1 - i, rotate: 90 })));
} else {
  throw new Error(`unknown operation ${op}`);
}
const ms = performance.now() - start;
writeFileSync(output, result);
console.log(ms.toFixed(1));
