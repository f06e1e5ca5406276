// Typed numbers, export names, the content identifier and the navigation history rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { parseLocalNumber } from '../../ui/documents/numbers.js';
import { withExtension, exportBaseName, isContentUri } from '../../ui/documents/file_access.js';
import { computeFileId } from '../../ui/documents/file_id.js';
import { pushNav, navBack, navForward } from '../../ui/documents/nav_history.js';

test('parseLocalNumber reads ASCII, Arabic-Indic and Persian digits from the start', () => {
  const cases = [
    ['12', 12], ['١٢', 12], ['۱۲', 12], ['  ٣٤ ', 34], ['12abc', 12], ['١٢ صفحة', 12], ['+7', 7], ['-3', -3],
    ['0', 0], ['1٢۳', 123], ['abc', undefined], ['', undefined], [' x1', undefined], ['.5', undefined],
  ];
  for (const [text, want] of cases) assert.equal(parseLocalNumber(text), want, JSON.stringify(text));
});

test('export names: extensions added unless present (any case) or a content URI; .pdf stripped from names', () => {
  const cases = [
    ['/tmp/out', 'pdf', '/tmp/out.pdf'], ['/tmp/OUT.PDF', 'pdf', '/tmp/OUT.PDF'], ['/tmp/a.txt', 'pdf', '/tmp/a.txt.pdf'],
    ['/tmp/page', 'png', '/tmp/page.png'], ['/tmp/page.JPG', 'jpg', '/tmp/page.JPG'],
    ['content://docs/42', 'pdf', 'content://docs/42'],
  ];
  for (const [path, ext, want] of cases) assert.equal(withExtension(path, ext), want);
  assert.equal(exportBaseName({ name: 'تقرير.PDF' }), 'تقرير');
  assert.equal(exportBaseName({ name: 'a.pdf.pdf' }), 'a.pdf');
  assert.equal(exportBaseName({ name: 'notes.txt' }), 'notes.txt');
  assert.equal(isContentUri('CONTENT://x'), true);
  assert.equal(isContentUri('/content://x'), false);
});

test('fileId hashes the first 8 MiB and appends the length', async () => {
  const small = new TextEncoder().encode('%PDF-1.7 tiny');
  const sha = (b) => createHash('sha256').update(b).digest('hex');
  assert.equal(await computeFileId(small), `${sha(small)}:${small.length}`);
  const big = new Uint8Array(8 * 1024 * 1024 + 5);
  big[big.length - 1] = 7;
  const head = big.subarray(0, 8 * 1024 * 1024);
  assert.equal(await computeFileId(big), `${sha(head)}:${big.length}`);
  const other = big.slice();
  other[0] = 1;
  assert.notEqual(await computeFileId(other), await computeFileId(big));
});

/** A tab whose viewer only knows its page and whose container only scrolls. */
function fakeTab() {
  const tab = {
    doc: {},
    navSuspended: false,
    navBack: [],
    navForward: [],
    container: { scrollTop: 0 },
    viewer: { currentPageNumber: 1 },
  };
  return tab;
}
const at = (tab, page, top) => {
  tab.viewer.currentPageNumber = page;
  tab.container.scrollTop = top;
};

test('history: the 40-pixel rule, the 100-entry cap and the forward list', () => {
  const tab = fakeTab();
  at(tab, 3, 100);
  pushNav(tab);
  at(tab, 3, 130);
  pushNav(tab);
  assert.equal(tab.navBack.length, 1, 'same page, 30 px apart: only the first kept');
  at(tab, 3, 140);
  pushNav(tab);
  assert.equal(tab.navBack.length, 2, '40 px apart is a new place');
  at(tab, 8, 0);
  assert.equal(navBack(tab), true);
  assert.deepEqual(tab.navForward, [{ page: 8, top: 0 }]);
  assert.equal(tab.viewer.currentPageNumber, 3);
  assert.equal(tab.container.scrollTop, 140);
  assert.equal(navForward(tab), true);
  assert.equal(tab.viewer.currentPageNumber, 8);
  navBack(tab);
  pushNav(tab);
  assert.deepEqual(tab.navForward, [], 'a new record empties the forward list');
  for (let i = 0; i < 120; i++) {
    at(tab, 10 + i, 0);
    pushNav(tab);
  }
  assert.equal(tab.navBack.length, 100);
  assert.equal(tab.navBack[0].page, 30, 'the oldest entries were dropped');
  assert.equal(navForward(tab), false);
});

test('history records nothing while suspended or without a document', () => {
  const tab = fakeTab();
  tab.navSuspended = true;
  pushNav(tab);
  tab.navSuspended = false;
  tab.doc = null;
  pushNav(tab);
  assert.equal(tab.navBack.length, 0);
  assert.equal(navBack(tab), false);
});
