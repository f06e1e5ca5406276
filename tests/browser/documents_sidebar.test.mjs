// The sidebar in chromium: thumbnail sizes and laziness, the outline with its filter and
// marking, the annotation list, bookmarks and resizing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makePdf, makePdfWithOutline, makePdfWithNotes } from '../support/documents_fixtures.mjs';
import { startDocBrowser, docPage, openPath, toastText } from '../support/documents_page.mjs';

let fx;
let browser;
const settings = (extra) => ({ 'ozm.settings': JSON.stringify({ lang: 'en', sidebar: true, ...extra }) });

before(async () => {
  fx = mkdtempSync(join(tmpdir(), 'ozm-side-'));
  writeFileSync(join(fx, 'long.pdf'), await makePdf({ pages: 40 }));
  writeFileSync(join(fx, 'wide.pdf'), await makePdf({ pages: 3, firstSize: [600, 300] }));
  writeFileSync(join(fx, 'outline.pdf'), await makePdfWithOutline({
    pages: 6,
    outline: [
      { title: 'Intro', page: 1, bold: true, children: [
        { title: 'Alpha', page: 2, children: [
          { title: 'Gamma leaf', page: 3 },
          { title: 'Beta', page: 3, italic: true, children: [{ title: 'Delta deep', page: 4 }] },
        ] },
      ] },
      { title: 'Body', page: 5 },
      { title: 'Body twin', page: 5 },
    ],
  }));
  writeFileSync(join(fx, 'notes.pdf'), await makePdfWithNotes({
    pages: 3, notes: [{ page: 2, text: 'second page note' }, { page: 1, text: 'first note' }],
  }));
  writeFileSync(join(fx, 'many.pdf'), await makePdfWithNotes({
    pages: 450, notes: [{ page: 1, text: 'early' }, { page: 420, text: 'late' }],
  }));
  browser = await startDocBrowser(fx);
});

after(async () => {
  await browser?.close();
  rmSync(fx, { recursive: true, force: true });
});

const boxes = (page) => page.evaluate(() => [...document.querySelectorAll('#panel-thumbs .thumb .img')]
  .map((b) => ({ w: parseFloat(b.style.width), h: parseFloat(b.style.height) })));

test('thumbnails: width follows the sidebar width (90 to 220), shape follows page 1, drawn lazily into the cache', async () => {
  for (const [sidebarWidth, want] of [[140, 90], [600, 220], [210, 160]]) {
    const page = await docPage(browser, { shell: true, store: settings({ sidebarWidth }) });
    await openPath(page, '/t/long.pdf');
    await page.waitForFunction(() => document.querySelectorAll('#panel-thumbs .thumb').length === 40);
    const all = await boxes(page);
    assert.equal(all[0].w, want, `sidebar ${sidebarWidth}`);
    assert.equal(all[39].h, Math.round(want * 400 / 300));
    if (sidebarWidth === 210) {
      await page.waitForFunction(() => document.querySelector('#panel-thumbs .thumb img'));
      const state = await page.evaluate(() => ({
        drawn: document.querySelectorAll('#panel-thumbs .thumb img').length,
        cached: window.ozm.active.thumbs.size,
        first: String(window.ozm.active.thumbs.get(1)).slice(0, 23),
        current: document.querySelector('#panel-thumbs .thumb.current')?.dataset.page,
      }));
      assert.ok(state.drawn > 0 && state.drawn < 40, `only thumbnails near the view are drawn (${state.drawn})`);
      assert.equal(state.first, 'data:image/jpeg;base64,');
      assert.equal(state.current, '1');
      await page.click('#panel-thumbs .thumb[data-page="3"]');
      await page.waitForFunction(() => window.ozm.active.viewer.currentPageNumber === 3);
      assert.equal(await page.evaluate(() => document.querySelector('#panel-thumbs .thumb.current').dataset.page), '3');
      assert.equal(await page.evaluate(() => window.ozm.active.navBack.length), 1, 'the thumbnail click was recorded');
      // Rotation empties the cache and redraws with the turned shape.
      await page.click('#btnRotate');
      await page.waitForFunction(() => {
        const b = document.querySelector('#panel-thumbs .thumb:last-child .img');
        return b && parseFloat(b.style.height) < parseFloat(b.style.width);
      });
      const cached = await page.evaluate(() => window.ozm.active.thumbs.get(40));
      assert.equal(cached, undefined);
    }
    await page.close();
  }
  const page = await docPage(browser, { shell: true, store: settings({}) });
  // Boxes are measured as they are added, before their images can arrive.
  await page.evaluate(() => {
    window.__boxes = [];
    new MutationObserver((records) => {
      for (const r of records) {
        for (const n of r.addedNodes) {
          const box = n.querySelector?.('.img');
          if (box) window.__boxes.push({ w: parseFloat(box.style.width), h: parseFloat(box.style.height) });
        }
      }
    }).observe(document.getElementById('panel-thumbs'), { childList: true });
  });
  await openPath(page, '/t/wide.pdf');
  await page.waitForFunction(() => window.__boxes.length >= 3);
  const seen = await page.evaluate(() => window.__boxes);
  for (const b of seen) assert.deepEqual(b, { w: 160, h: 80 }, 'every box takes the landscape shape of page 1');
  await page.close();
});

test('outline: levels, toggles, filter expansion rules, and the current entry', async () => {
  const page = await docPage(browser, { shell: true, store: settings({}) });
  await openPath(page, '/o/outline.pdf');
  await page.click('.sidebar-tabs [data-panel="outline"]');
  await page.waitForSelector('#panel-outline .ol-title');
  const visible = () => page.evaluate(() => [...document.querySelectorAll('#panel-outline .ol-title')]
    .filter((a) => a.offsetParent !== null).map((a) => a.textContent));
  assert.deepEqual(await visible(), ['Intro', 'Alpha', 'Body', 'Body twin'], 'top level and first sublevel shown');
  const styles = await page.evaluate(() => [...document.querySelectorAll('#panel-outline .ol-title')].map((a) => a.style.fontWeight + a.style.fontStyle));
  assert.deepEqual(styles.slice(0, 4), ['600', '', '', 'italic']);
  // The current entry: the later of two entries on the same page wins.
  await page.evaluate(() => { window.ozm.active.viewer.currentPageNumber = 5; });
  await page.waitForFunction(() => document.querySelector('#panel-outline .ol-row.current')?.textContent.includes('Body twin'));
  await page.evaluate(() => { window.ozm.active.viewer.currentPageNumber = 3; });
  await page.waitForFunction(() => document.querySelector('#panel-outline .ol-row.current')?.textContent.includes('Beta'));
  // Filtering: a match one level under a collapsed item opens that item.
  await page.fill('#panel-outline .outline-filter', 'GAMMA');
  assert.deepEqual(await visible(), ['Gamma leaf']);
  // A load event arriving after the reader started filtering keeps the filter.
  await page.evaluate(() => window.ozm.core.appEvents.emit('docloaded', window.ozm.active));
  await page.waitForTimeout(100);
  assert.deepEqual(await visible(), ['Gamma leaf'], 'a late load event keeps the filter');
  assert.equal(await page.inputValue('#panel-outline .outline-filter'), 'GAMMA');
  assert.equal(await page.evaluate(() => document.getElementById('panel-outline').classList.contains('filtering')), true);
  await page.fill('#panel-outline .outline-filter', '');
  assert.deepEqual(await visible(), ['Intro', 'Alpha', 'Gamma leaf', 'Beta', 'Body', 'Body twin'], 'opened by the filter, stays open');
  // A match under two collapsed levels stays hidden under the outer one.
  await page.click('.sidebar-tabs [data-panel="thumbs"]');
  await page.click('.sidebar-tabs [data-panel="outline"]');
  await page.waitForSelector('#panel-outline .ol-title');
  await page.fill('#panel-outline .outline-filter', 'delta');
  assert.deepEqual(await visible(), []);
  // Toggles, and following an entry records the history.
  await page.fill('#panel-outline .outline-filter', '');
  const toggle = (title) => page.evaluate((t) => {
    const row = [...document.querySelectorAll('#panel-outline .ol-row')].find((r) => r.querySelector('.ol-title').textContent === t);
    row.querySelector('.ol-toggle').click();
    return row.querySelector('.ol-toggle').textContent;
  }, title);
  assert.equal(await toggle('Alpha'), '▾');
  assert.deepEqual(await visible(), ['Intro', 'Alpha', 'Gamma leaf', 'Beta', 'Delta deep', 'Body', 'Body twin'],
    'Beta was opened by the "delta" filter');
  assert.equal(await toggle('Beta'), '▸');
  assert.deepEqual(await visible(), ['Intro', 'Alpha', 'Gamma leaf', 'Beta', 'Body', 'Body twin']);
  assert.equal(await toggle('Intro'), '▸');
  assert.deepEqual(await visible(), ['Intro', 'Body', 'Body twin']);
  await page.click('#panel-outline .ol-title:text-is("Body")');
  await page.waitForFunction(() => window.ozm.active.viewer.currentPageNumber === 5);
  await page.click('#btnBack');
  assert.equal(await page.evaluate(() => window.ozm.active.viewer.currentPageNumber), 3);
  await page.close();
});

test('annotation list: file notes by page, this run\'s editors, only the first 400 pages; empty states', async () => {
  const page = await docPage(browser, { shell: true, store: settings({}) });
  await openPath(page, '/a/notes.pdf');
  await page.click('.sidebar-tabs [data-panel="annots"]');
  await page.waitForSelector('#panel-annots .an-item');
  const items = () => page.evaluate(() => [...document.querySelectorAll('#panel-annots .an-item')].map((b) => b.innerText.replace(/\s+/g, ' ').trim()));
  assert.deepEqual(await items(), ['Text · Page 1 first note', 'Text · Page 2 second page note']);
  await page.click('#panel-annots .an-item:nth-child(2)');
  await page.waitForFunction(() => window.ozm.active.viewer.currentPageNumber === 2);
  await openPath(page, '/a/many.pdf');
  // The list of the new file: its note is there and the old file's notes are gone.
  await page.waitForFunction(() => {
    const text = document.getElementById('panel-annots').textContent;
    return text.includes('early') && !text.includes('first note');
  });
  assert.deepEqual(await items(), ['Text · Page 1 early']);
  await openPath(page, '/a/long.pdf');
  await page.waitForFunction(() => /no annotations/.test(document.getElementById('panel-annots').textContent));
  await page.close();
});

test('bookmarks: toggling the current page with toasts, the panel and removal', async () => {
  const page = await docPage(browser, { shell: true, store: settings({}) });
  await openPath(page, '/b/long.pdf');
  await page.click('.sidebar-tabs [data-panel="bookmarks"]');
  assert.match(await page.textContent('#panel-bookmarks'), /No bookmarks yet/);
  await page.evaluate(() => { window.ozm.active.viewer.currentPageNumber = 7; });
  await page.evaluate(() => window.ozm.callHook('toggleBookmarkHere'));
  assert.equal(await toastText(page), 'Bookmarked page 7');
  await page.evaluate(() => { window.ozm.active.viewer.currentPageNumber = 2; });
  await page.evaluate(() => window.ozm.callHook('toggleBookmarkHere'));
  const rows = () => page.evaluate(() => [...document.querySelectorAll('#panel-bookmarks .bm-go')].map((b) => b.textContent));
  assert.deepEqual(await rows(), ['Page 2', 'Page 7']);
  await page.evaluate(() => window.ozm.callHook('toggleBookmarkHere'));
  assert.equal(await toastText(page), 'Removed bookmark on page 2');
  assert.deepEqual(await rows(), ['Page 7']);
  await page.click('#panel-bookmarks .bm-go');
  await page.waitForFunction(() => window.ozm.active.viewer.currentPageNumber === 7);
  await page.click('#panel-bookmarks .bm-row button:last-child');
  assert.match(await page.textContent('#panel-bookmarks'), /No bookmarks yet/);
  assert.equal(await page.evaluate(() => localStorage.getItem('ozm.bookmarks')), '{}');
  await page.close();
});

test('resizing: dragging toward the viewer widens in both directions, clamped, saved', async () => {
  for (const lang of ['ar', 'en']) {
    const page = await docPage(browser, { shell: true, store: { 'ozm.settings': JSON.stringify({ lang, sidebar: true }) } });
    await openPath(page, '/r/long.pdf');
    const box = await page.locator('#sidebarHandle').boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + 200;
    const toViewer = lang === 'ar' ? -1 : 1;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + toViewer * 60, y, { steps: 4 });
    assert.equal(await page.evaluate(() => document.body.classList.contains('resizing')), true);
    await page.mouse.up();
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('ozm.settings')).sidebarWidth);
    assert.equal(saved, 270, lang);
    await page.mouse.move(x + toViewer * 60, y);
    await page.mouse.down();
    await page.mouse.move(x - toViewer * 500, y, { steps: 4 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('ozm.settings')).sidebarWidth), 140, 'clamped');
    assert.equal(await page.evaluate(() => document.body.classList.contains('resizing')), false);
    await page.waitForFunction(() => parseFloat(document.querySelector('#panel-thumbs .thumb .img')?.style.width) === 90);
    await page.close();
  }
});
