// Start-up: from the reader process's start to its UI document's first script, against
// Chromium (headless, fresh profile) loading the same build/ui/ from a local server.
//   node bench/host/startup.bench.mjs
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startReader, stopDisplay, repoRoot } from '../../tests/support/host.mjs';
import { startStaticServer } from '../../tests/support/static-server.mjs';

const ROUNDS = Number(process.env.OZM_BENCH_ROUNDS ?? 3);

// Wall-clock start of a process in ms since 1970, from /proc.
function processStartMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]);
  const btime = Number(readFileSync('/proc/stat', 'utf8').match(/^btime (\d+)/m)[1]);
  return btime * 1000 + (startTicks * 1000) / 100;  // USER_HZ is 100 on Linux
}

// The first script of the page: the moment index.html has arrived and parsing reaches it.
const FIRST_SCRIPT = `const n = performance.getEntriesByType('navigation')[0];
  return performance.timeOrigin + n.responseEnd;`;

const host = [];
for (let i = 0; i < ROUNDS; i++) {
  const reader = await startReader({ waitFor: 'shell' });
  const start = processStartMs(reader.pid);
  const firstScript = await reader.session.execute(FIRST_SCRIPT, []);
  host.push(firstScript - start);
  await reader.quit();
}
stopDisplay();

const server = await startStaticServer(join(repoRoot, 'build', 'ui'));
const peer = [];
for (let i = 0; i < ROUNDS; i++) {
  const profile = mkdtempSync(join(tmpdir(), 'ozm-bench-chromium-'));
  const t0 = Date.now();
  const ctx = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = ctx.pages()[0] ?? await ctx.newPage();
  await page.goto(`${server.url}/index.html`, { waitUntil: 'commit' });
  const firstScript = await page.evaluate(new Function(FIRST_SCRIPT));
  peer.push(firstScript - t0);
  await ctx.close();
  rmSync(profile, { recursive: true, force: true });
}
await server.close();

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
console.log(`rounds: ${ROUNDS}`);
console.log(`reader: process start -> first script  ${median(host).toFixed(0)} ms  (all: ${host.map((v) => v.toFixed(0)).join(', ')})`);
console.log(`chromium: launch -> first script       ${median(peer).toFixed(0)} ms  (all: ${peer.map((v) => v.toFixed(0)).join(', ')})`);
console.log(`ratio reader / chromium: ${(median(host) / median(peer)).toFixed(2)}`);
