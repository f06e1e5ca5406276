// Bridge throughput: read_pdf and write_pdf of a 256 MiB file in the real host, against a plain
// file copy on the same disk measured in the same run.
//   node bench/host/bridge.bench.mjs      (needs build/ozm-reader; runs under its own Xvfb)
import { copyFileSync, writeFileSync, rmSync, mkdtempSync, statSync, openSync, writeSync, closeSync } from 'node:fs';
import { join } from 'node:path';
import { startReader, stopDisplay, repoRoot } from '../../tests/support/host.mjs';

const MiB = 1024 * 1024;
const SIZE = Number(process.env.OZM_BENCH_MIB ?? 256) * MiB;
const dir = mkdtempSync(join(repoRoot, 'build', 'bench-host-'));
const source = join(dir, 'big.pdf');

function makeFile() {
  const fd = openSync(source, 'w');
  const chunk = Buffer.alloc(8 * MiB, 0x41);
  chunk.write('%PDF-1.7\n', 0, 'latin1');
  for (let done = 0; done < SIZE; done += chunk.length) writeSync(fd, chunk, 0, Math.min(chunk.length, SIZE - done));
  closeSync(fd);
}

const mbps = (bytes, ms) => (bytes / MiB) / (ms / 1000);

makeFile();
const reader = await startReader({ waitFor: 'shell' });
try {
  const rounds = Number(process.env.OZM_BENCH_ROUNDS ?? 2);
  const rows = [];
  for (let i = 0; i < rounds; i++) {
    let t = performance.now();
    copyFileSync(source, join(dir, 'copy.pdf'));
    const copyMs = performance.now() - t;

    const read = await reader.executeAsync(async (p) => {
      const t0 = performance.now();
      const bytes = await window.ozmShell.invoke('read_pdf', { path: p });
      return { ms: performance.now() - t0, size: bytes.length };
    }, source);
    if (read.size !== SIZE) throw new Error(`read ${read.size} bytes`);

    const write = await reader.executeAsync(async (p, size) => {
      const bytes = new Uint8Array(size).fill(0x42);
      bytes.set(new TextEncoder().encode('%PDF-1.7\n'));
      const t0 = performance.now();
      await window.ozmShell.invokeRaw('write_pdf', bytes, { 'x-path': encodeURIComponent(p) });
      return { ms: performance.now() - t0 };
    }, join(dir, 'written.pdf'), SIZE);
    if (statSync(join(dir, 'written.pdf')).size !== SIZE) throw new Error('short write');
    rows.push({ copy: mbps(SIZE, copyMs), read: mbps(SIZE, read.ms), write: mbps(SIZE, write.ms) });
  }
  const best = (k) => Math.max(...rows.map((r) => r[k]));
  console.log(`file: ${SIZE / MiB} MiB, best of ${rounds}`);
  console.log(`plain copy      ${best('copy').toFixed(0)} MB/s`);
  console.log(`read_pdf        ${best('read').toFixed(1)} MB/s  (${(best('read') / best('copy')).toFixed(3)} of copy)`);
  console.log(`write_pdf       ${best('write').toFixed(1)} MB/s  (${(best('write') / best('copy')).toFixed(3)} of copy)`);
} finally {
  await reader.quit();
  stopDisplay();
  rmSync(dir, { recursive: true, force: true });
}
