// The per-file lists (recent, positions, bookmarks, search history, closed tabs) and the LRU cache.
import { test } from 'node:test';
import assert from 'node:assert/strict';

// A memory local storage, installed before the store module is evaluated.
const mem = new Map();
globalThis.localStorage = {
  getItem: (k) => (mem.has(k) ? mem.get(k) : null),
  setItem: (k, v) => mem.set(k, String(v)),
  removeItem: (k) => mem.delete(k),
};
mem.set('ozm.pos', JSON.stringify({ '/old/a.pdf': { page: 4, scale: 'auto' } }));
mem.set('ozm.bookmarks', JSON.stringify({ '/docs/b.pdf': [9, 2] }));

const lists = await import('../../ui/documents/file_lists.js');
const { LruCache } = await import('../../ui/documents/lru_cache.js');
const read = (key) => JSON.parse(mem.get(`ozm.${key}`));

test('LruCache drops the least recently used entry; get refreshes', () => {
  const c = new LruCache(3);
  c.set(1, 'a').set(2, 'b').set(3, 'c');
  assert.equal(c.get(1), 'a');
  c.set(4, 'd');
  assert.deepEqual([...c.map.keys()], [3, 1, 4]);
  c.set(3, 'c2');
  c.set(5, 'e');
  assert.equal(c.has(1), false, '1 was the least recent after 3 was set again');
  assert.equal(c.size, 3);
  c.clear();
  assert.equal(c.size, 0);
  assert.equal(c.get(3), undefined);
});

test('recent list: newest first, case-insensitive dedupe, 15 kept, drop and clear', () => {
  lists.clearRecentList();
  for (let i = 0; i < 17; i++) lists.addRecent(`/d/f${i}.pdf`, `f${i}.pdf`);
  lists.addRecent('/D/F3.PDF', 'F3.PDF');
  const list = lists.recentList();
  assert.equal(list.length, 15);
  assert.equal(list[0].path, '/D/F3.PDF');
  assert.equal(list.filter((e) => e.path.toLowerCase() === '/d/f3.pdf').length, 1);
  assert.equal(list[1].path, '/d/f16.pdf');
  assert.ok(typeof list[0].ts === 'number' && list[0].name === 'F3.PDF');
  lists.dropRecent('/d/F16.pdf');
  assert.equal(lists.recentList().some((e) => e.path === '/d/f16.pdf'), false);
  lists.clearRecentList();
  assert.deepEqual(read('recent'), []);
  mem.set('ozm.recent', '{not json');
  assert.deepEqual(lists.recentList(), [], 'a damaged stored list reads as empty');
});

test('positions: read at load, written 800 ms after the last change, first-inserted evicted beyond 300', async () => {
  assert.deepEqual(lists.getPosition('/OLD/A.PDF'), { page: 4, scale: 'auto' });
  for (let i = 0; i < 305; i++) lists.rememberPosition(`/p/${i}.pdf`, { page: i + 1, scale: '1' });
  // Updating the stored first entry does not move it: it is still the first to go.
  lists.rememberPosition('/old/a.pdf', { page: 5, scale: 'page-width', rotation: 90 });
  assert.equal(JSON.parse(mem.get('ozm.pos'))['/p/0.pdf'], undefined, 'nothing written before the quiet time');
  await new Promise((r) => setTimeout(r, 900));
  const stored = read('pos');
  assert.equal(Object.keys(stored).length, 300);
  assert.equal(stored['/old/a.pdf'], undefined);
  for (let i = 0; i < 5; i++) assert.equal(stored[`/p/${i}.pdf`], undefined);
  assert.deepEqual(stored['/p/5.pdf'], { page: 6, scale: '1' });
  assert.deepEqual(lists.getPosition('/P/304.pdf'), { page: 305, scale: '1' });
});

test('bookmarks: sorted copies, toggling, empty lists deleted, path-less documents keyed by fileId', () => {
  const b = { path: '/Docs/B.pdf', fileId: 'x' };
  assert.deepEqual(lists.bookmarksOf(b), [2, 9]);
  assert.equal(lists.toggleBookmark(b, 5), true);
  assert.deepEqual(lists.bookmarksOf(b), [2, 5, 9]);
  assert.equal(lists.toggleBookmark(b, 2), false);
  assert.deepEqual(read('bookmarks')['/docs/b.pdf'], [9, 5]);
  lists.toggleBookmark(b, 9);
  lists.toggleBookmark(b, 5);
  assert.equal('/docs/b.pdf' in read('bookmarks'), false);
  const loose = { path: undefined, fileId: '' };
  assert.equal(lists.toggleBookmark(loose, 3), true);
  assert.deepEqual(read('bookmarks')[''], [3]);
  assert.deepEqual(lists.bookmarksOf({ fileId: '' }), [3]);
});

test('search history: trimmed, short texts ignored, repeats moved to the front, 20 kept', () => {
  mem.delete('ozm.searchHistory');
  lists.addSearchHistory('  a ');
  assert.deepEqual(lists.searchHistory(), []);
  for (let i = 0; i < 22; i++) lists.addSearchHistory(`term ${i}`);
  lists.addSearchHistory(' term 5 ');
  const h = lists.searchHistory();
  assert.equal(h.length, 20);
  assert.equal(h[0], 'term 5');
  assert.equal(h.filter((s) => s === 'term 5').length, 1);
  lists.addSearchHistory('Term 21');
  assert.deepEqual(lists.searchHistory().slice(0, 2), ['Term 21', 'term 5'], 'letter case makes a different entry');
});

test('closed tabs: a stack of at most 20', () => {
  for (let i = 1; i <= 22; i++) lists.pushClosed({ path: `/c/${i}.pdf`, page: i });
  assert.equal(lists.closedCount(), 20);
  assert.deepEqual(lists.popClosed(), { path: '/c/22.pdf', page: 22 });
  let last;
  while (lists.closedCount()) last = lists.popClosed();
  assert.equal(last.path, '/c/3.pdf', 'the two oldest were dropped');
  assert.equal(lists.popClosed(), undefined);
});
