// Find and text export in the real host: the smart search over a damaged Arabic file, and the
// exported text written through the save dialog and the host's write_file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { writeSearchFixtures, FORMS_PAGE1, FORMS_PAGE2 } from '../support/search_fixtures.mjs';
import { startReader, stopDisplay, waitFor } from '../support/host.mjs';

const work = mkdtempSync(join(tmpdir(), 'ozm-search-host-'));
let reader;
const inPage = (fn, ...args) => reader.execute(fn, ...args);

before(async () => {
  await writeSearchFixtures(work);
  reader = await startReader({ args: [join(work, 'forms.pdf')], cwd: work });
  await inPage(() => {
    localStorage.setItem('ozm.debug', '1');
    setTimeout(() => location.reload(), 50);
  });
  await waitFor(() => inPage(() => !!window.ozm?.callHook), { timeout: 30000, what: 'the reloaded page' });
  // The launch arguments are handed over once per process: open the file again by its path.
  await inPage((path) => { if (!window.ozm.active) window.ozm.callHook('openPaths', [path]); }, join(work, 'forms.pdf'));
  await waitFor(() => inPage(() => window.ozm.active?.firstPageMs > 0), { timeout: 30000, what: 'the document' });
});

after(async () => {
  await reader?.quit();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

test('smart find over the damaged forms in the web view', async () => {
  await inPage(() => window.ozm.callHook('openFindBar', 'الكتاب'));
  const total = await waitFor(async () => {
    const text = await inPage(() => document.getElementById('findResult').textContent);
    const m = text.match(/(\d+)\D+(\d+)/);
    return m && Number(m[2]) === FORMS_PAGE1 + FORMS_PAGE2 ? Number(m[2]) : null;
  }, { timeout: 20000, what: 'the find count' });
  assert.equal(total, FORMS_PAGE1 + FORMS_PAGE2);
});

test('export text goes through the save dialog and write_file', async () => {
  const target = join(work, 'نص');
  reader.answerNextDialog([target]);
  await reader.executeAsync(() => window.ozm.callHook('exportText', window.ozm.active));
  const out = `${target}.txt`;
  await waitFor(() => existsSync(out), { what: 'the exported file' });
  const bytes = readFileSync(out);
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const text = bytes.toString('utf8').slice(1);
  assert.ok(text.startsWith('--- صفحة 1 ---\n'), text.slice(0, 40));
  assert.ok(text.includes('هذا الكتاب مهم'));
  assert.equal(await inPage(() => document.getElementById('toastText').textContent), 'تم تصدير النص');
  // A cancelled dialog writes nothing.
  reader.answerNextDialog(null);
  await reader.executeAsync(() => window.ozm.callHook('exportText', window.ozm.active));
  assert.equal(existsSync(join(work, 'forms.txt')), false);
});
