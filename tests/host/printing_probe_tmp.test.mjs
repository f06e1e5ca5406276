import { test, after } from 'node:test';
import { mkdtempSync, writeFileSync, rmSync, existsSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startReader, stopDisplay, waitFor, printTarget } from '../support/host.mjs';
const work = mkdtempSync(join(tmpdir(), 'ozm-probe-'));
let reader;
after(async () => { await reader?.quit(); stopDisplay(); rmSync(work, { recursive: true, force: true }); });
test('print events', async () => {
  reader = await startReader({ cwd: work });
  await reader.execute(() => {
    window.__ev = [];
    const t0 = performance.now();
    for (const n of ['beforeprint', 'afterprint']) window.addEventListener(n, () => window.__ev.push([n, Math.round(performance.now() - t0)]));
    document.body.insertAdjacentHTML('beforeend', '<p>x</p>');
    setTimeout(() => { window.print(); window.__ev.push(['returned', Math.round(performance.now() - t0)]); }, 0);
  });
  try {
    await waitFor(() => existsSync(printTarget(reader)) && readFileSync(printTarget(reader)).includes('%%EOF'), { timeout: 30000 });
  } catch (e) { console.log('EVENTS wait failed', e.message); }
  await new Promise((r) => setTimeout(r, 1000));
  console.log('EVENTS', JSON.stringify(await reader.execute(() => window.__ev)));
});
