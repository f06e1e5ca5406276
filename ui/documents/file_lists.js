// The small persistent lists that follow files: recent files, remembered positions,
// bookmarks and the search history; plus the in-memory stack of recently closed tabs.
// Positions and bookmarks are read once here and written through; recent files and the
// search history are read from the store at each use.
import { store } from '../core/settings.js';

/** @typedef {{path: string, ts: number, name: string}} RecentEntry */
/** @typedef {{page: number, scale: string, rotation?: number}} Position */
/** @typedef {{path: string, page: number}} ClosedEntry */

const RECENT_MAX = 15;
const POS_MAX = 300;
const POS_DELAY = 800;
const HISTORY_MAX = 20;
const CLOSED_MAX = 20;

const lower = (path) => String(path).toLowerCase();

// ---- recent files ----

/** @returns {RecentEntry[]} */
export function recentList() {
  const list = store.get('recent', []);
  return Array.isArray(list) ? list.filter((e) => e && typeof e.path === 'string') : [];
}

export function addRecent(path, name) {
  const key = lower(path);
  const list = recentList().filter((e) => lower(e.path) !== key);
  list.unshift({ path, ts: Date.now(), name });
  store.set('recent', list.slice(0, RECENT_MAX));
}

export function dropRecent(path) {
  const key = lower(path);
  store.set('recent', recentList().filter((e) => lower(e.path) !== key));
}

export function clearRecentList() {
  store.set('recent', []);
}

// ---- remembered positions ----

/** Insertion-ordered: an update keeps the entry's place, so eviction drops the first remembered. */
const positions = new Map(Object.entries(asRecord(store.get('pos', {}))));
let posTimer = null;

function asRecord(v) {
  return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
}

/** @returns {Position|undefined} */
export function getPosition(path) {
  return path ? positions.get(lower(path)) : undefined;
}

/** @param {string} path @param {Position} position */
export function rememberPosition(path, position) {
  positions.set(lower(path), position);
  clearTimeout(posTimer);
  posTimer = setTimeout(flushPositions, POS_DELAY);
}

/** Trims to the newest 300 first-inserted entries and writes the map. */
export function flushPositions() {
  clearTimeout(posTimer);
  posTimer = null;
  for (const key of positions.keys()) {
    if (positions.size <= POS_MAX) break;
    positions.delete(key);
  }
  store.set('pos', Object.fromEntries(positions));
}

// ---- bookmarks ----

const bookmarks = asRecord(store.get('bookmarks', {}));

/** The key of a tab: its lower-cased path, or its content identifier without one. */
const bookmarkKey = (tab) => (tab.path ? lower(tab.path) : String(tab.fileId ?? ''));

/** @returns {number[]} sorted ascending */
export function bookmarksOf(tab) {
  const list = bookmarks[bookmarkKey(tab)];
  return Array.isArray(list) ? list.slice().sort((a, b) => a - b) : [];
}

/** @returns {boolean} true when the page was added */
export function toggleBookmark(tab, page) {
  const key = bookmarkKey(tab);
  const list = Array.isArray(bookmarks[key]) ? bookmarks[key] : [];
  const i = list.indexOf(page);
  if (i >= 0) list.splice(i, 1);
  else list.push(page);
  if (list.length) bookmarks[key] = list;
  else delete bookmarks[key];
  store.set('bookmarks', bookmarks);
  return i < 0;
}

// ---- search history ----

/** @returns {string[]} newest first */
export function searchHistory() {
  const list = store.get('searchHistory', []);
  return Array.isArray(list) ? list.filter((s) => typeof s === 'string') : [];
}

export function addSearchHistory(text) {
  const q = String(text ?? '').trim();
  if (q.length < 2) return;
  const list = searchHistory().filter((s) => s !== q);
  list.unshift(q);
  store.set('searchHistory', list.slice(0, HISTORY_MAX));
}

// ---- recently closed tabs (this run only) ----

/** @type {ClosedEntry[]} */
const closed = [];

export function pushClosed(entry) {
  closed.push(entry);
  if (closed.length > CLOSED_MAX) closed.shift();
}

/** @returns {ClosedEntry|undefined} the newest */
export function popClosed() {
  return closed.pop();
}

export const closedCount = () => closed.length;
