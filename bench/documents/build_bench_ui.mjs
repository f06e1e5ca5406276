// The asset tree of the benchmark build: the reader's own UI plus the stock-viewer peer page.
// Usage: node bench/documents/build_bench_ui.mjs <out folder>
import { build } from 'esbuild';
import { copyFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const out = resolve(process.argv[2] ?? '/tmp/ozm-bench-ui');
execFileSync(process.execPath, [join(root, 'scripts', 'build-ui.mjs')], { env: { ...process.env, OZM_UI_OUT: out }, stdio: 'inherit' });
await build({
  entryPoints: [join(here, 'stock_page.js')],
  bundle: true,
  format: 'esm',
  target: ['es2022'],
  outfile: join(out, 'assets', 'stock.js'),
  minify: true,
  logLevel: 'warning',
});
copyFileSync(join(here, 'stock.html'), join(out, 'stock.html'));
console.log('bench ui built into', out);
