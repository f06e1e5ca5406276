// Executable and asset table figures, from the last build.
//   node bench/host/size.mjs
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const root = join(import.meta.dirname, '..', '..');
const exe = statSync(join(root, 'build', 'ozm-reader')).size;
const index = readFileSync(join(root, 'build', 'cmake', 'generated', 'asset_index.cpp'), 'utf8');
const entries = [...index.matchAll(/^\s+\{"(\/[^"]*)", (\d+)u, (\d+)u, (\d+)u\},$/gm)]
  .map(([, path, , c, u]) => ({ path, compressed: Number(c), size: Number(u) }));
const sum = (list, k) => list.reduce((a, e) => a + e[k], 0);
const MB = 1e6;
const groups = {};
for (const e of entries) {
  const g = e.path.split('/').slice(0, e.path.startsWith('/pdfjs/') ? 3 : 2).join('/') || '/';
  (groups[g] ??= []).push(e);
}
console.log(`executable: ${(exe / MB).toFixed(1)} MB`);
console.log(`asset table: ${entries.length} entries, ${(sum(entries, 'compressed') / MB).toFixed(1)} MB compressed, ` +
  `${(sum(entries, 'size') / MB).toFixed(1)} MB uncompressed (ratio ${(sum(entries, 'compressed') / sum(entries, 'size')).toFixed(3)})`);
for (const [g, list] of Object.entries(groups).sort()) {
  console.log(`  ${g.padEnd(24)} ${String(list.length).padStart(4)}  ${(sum(list, 'compressed') / MB).toFixed(2)} / ${(sum(list, 'size') / MB).toFixed(2)} MB`);
}
