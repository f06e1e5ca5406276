// The OCR result cache: recognised text items per page, kept in the indexed database
// "ozm-ocr" under a fingerprint of the file's bytes, so a reopened scan is searchable at once.
// Every failure of the database is swallowed: results are then simply not remembered.
import { provide } from '../core/hooks.js';
import { injectOcrText } from './pool.js';
import { computeFileId } from '../documents/file_id.js';

/** @typedef {import('./ocr_items.js').OcrTextItem} OcrTextItem */
/**
 * @typedef {object} OcrIndex a document's index record
 * @property {number[]} pages page numbers with a record, in the order first saved
 * @property {number} ts ms time of the last save or restore
 */
/** @typedef {{pages: number, files: number, bytes: number}} OcrCacheStats */

const DB_NAME = 'ozm-ocr';
const STORE = 'pages';
const INDEX_SUFFIX = '#index';
export const MAX_DOCUMENTS = 60;

// The cache is keyed by the same content identifier the Tab carries.
export { computeFileId };

// ---- store primitives: each opens the database, runs one transaction, closes it ----

function openDb() {
  return new Promise((resolve) => {
    let req;
    try {
      req = indexedDB.open(DB_NAME, 1);
    } catch {
      resolve(null);
      return;
    }
    req.onupgradeneeded = () => {
      if (!req.result.objectStoreNames.contains(STORE)) req.result.createObjectStore(STORE);
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => resolve(null);
    req.onblocked = () => resolve(null);
  });
}

/**
 * Runs one transaction; `body` queues requests and may set the answer through `done`.
 * Resolves with the answer when the transaction completes, `fallback` on any failure.
 */
async function transact(mode, body, fallback) {
  const db = await openDb();
  if (!db) return fallback;
  try {
    return await new Promise((resolve) => {
      let answer = fallback;
      let tx;
      try {
        tx = db.transaction(STORE, mode);
        body(tx.objectStore(STORE), (value) => { answer = value; });
      } catch {
        resolve(fallback);
        return;
      }
      tx.oncomplete = () => resolve(answer);
      tx.onerror = () => resolve(fallback);
      tx.onabort = () => resolve(fallback);
    });
  } finally {
    db.close();
  }
}

function readKey(key) {
  return transact('readonly', (store, done) => {
    store.get(key).onsuccess = (ev) => done(ev.target.result);
  }, undefined);
}

function writeKey(key, value) {
  return transact('readwrite', (store) => { store.put(value, key); }, undefined);
}

function listKeys() {
  return transact('readonly', (store, done) => {
    store.getAllKeys().onsuccess = (ev) => done(ev.target.result.map(String));
  }, []);
}

function deleteKeys(keys) {
  if (!keys.length) return Promise.resolve();
  return transact('readwrite', (store) => {
    for (const key of keys) store.delete(key);
  }, undefined);
}

/** Reads an index record in either stored shape. @returns {OcrIndex} */
export function readIndexValue(value) {
  if (Array.isArray(value)) return { pages: value.slice(), ts: 0 };
  if (value && Array.isArray(value.pages)) return { pages: value.pages.slice(), ts: Number(value.ts) || 0 };
  return { pages: [], ts: 0 };
}

const indexKey = (fileId) => fileId + INDEX_SUFFIX;
const isIndexKey = (key) => key.endsWith(INDEX_SUFFIX);

// ---- saving ----

/** Index updates of one document run one after another, so no save loses another's page. */
const indexQueues = new Map();

function serialised(fileId, step) {
  const prev = indexQueues.get(fileId) ?? Promise.resolve();
  const next = prev.then(step, step);
  indexQueues.set(fileId, next);
  next.finally(() => {
    if (indexQueues.get(fileId) === next) indexQueues.delete(fileId);
  });
  return next;
}

function addPageToIndex(fileId, page) {
  // Read, add and write inside one read-write transaction as well, so that two copies of
  // the app sharing the database cannot overwrite each other's additions either.
  return transact('readwrite', (store) => {
    store.get(indexKey(fileId)).onsuccess = (ev) => {
      const index = readIndexValue(ev.target.result);
      if (!index.pages.includes(page)) index.pages.push(page);
      index.ts = Date.now();
      store.put(index, indexKey(fileId));
    };
  }, undefined);
}

/**
 * Stores one page's items, lists it in the document's index, then trims in the background.
 * @param {string} fileId @param {number} page @param {OcrTextItem[]} items
 */
export async function saveOcrPage(fileId, page, items) {
  try {
    await writeKey(`${fileId}#${page}`, items);
    await serialised(fileId, () => addPageToIndex(fileId, page));
    trimOcrCache().catch(() => {});
  } catch { /* an unavailable cache only means the result is not remembered */ }
}

/** Drops the documents with the oldest `ts` until at most 60 remain. */
export async function trimOcrCache(limit = MAX_DOCUMENTS) {
  const keys = await listKeys();
  const indexKeys = keys.filter(isIndexKey);
  if (indexKeys.length <= limit) return;
  const dated = [];
  for (const key of indexKeys) dated.push({ fileId: key.slice(0, -INDEX_SUFFIX.length), ts: readIndexValue(await readKey(key)).ts });
  dated.sort((a, b) => a.ts - b.ts);
  const doomed = dated.slice(0, indexKeys.length - limit).map((d) => d.fileId + '#');
  await deleteKeys(keys.filter((key) => doomed.some((prefix) => key.startsWith(prefix))));
}

// ---- restoring and the settings dialog's figures ----

/**
 * Gives the cached OCR text of a document back to its pages.
 * @param {any} doc the engine's document @param {string} fileId
 * @returns {Promise<number[]>} the pages restored
 */
export async function restoreOcrPages(doc, fileId) {
  const restored = [];
  if (!fileId) return restored;
  try {
    const index = readIndexValue(await readKey(indexKey(fileId)));
    for (const page of index.pages) {
      if (!Number.isInteger(page) || page < 1 || page > doc.numPages) continue;
      const items = await readKey(`${fileId}#${page}`);
      if (!Array.isArray(items)) continue;
      injectOcrText(await doc.getPage(page), items);
      restored.push(page);
    }
    if (restored.length) {
      serialised(fileId, () => transact('readwrite', (store) => {
        store.get(indexKey(fileId)).onsuccess = (ev) => {
          const current = readIndexValue(ev.target.result);
          current.ts = Date.now();
          store.put(current, indexKey(fileId));
        };
      }, undefined)).catch(() => {});
    }
  } catch { /* restore what could be restored */ }
  return restored;
}

/** @returns {Promise<OcrCacheStats>} */
export async function ocrCacheStats() {
  // One pass with a cursor: a large cache would otherwise open the database once per page.
  return transact('readonly', (store, done) => {
    const stats = { pages: 0, files: 0, bytes: 0 };
    done(stats);
    store.openCursor().onsuccess = (ev) => {
      const cursor = ev.target.result;
      if (!cursor) return;
      if (isIndexKey(String(cursor.key))) stats.files += 1;
      else {
        stats.pages += 1;
        const items = Array.isArray(cursor.value) ? cursor.value : [];
        for (const item of items) stats.bytes += 2 * String(item?.str ?? '').length + 64;
      }
      cursor.continue();
    };
  }, { pages: 0, files: 0, bytes: 0 });
}

export async function clearOcrCache() {
  await deleteKeys(await listKeys());
}

provide('computeFileId', computeFileId);
provide('saveOcrPage', saveOcrPage);
provide('restoreOcrPages', restoreOcrPages);
provide('ocrCacheStats', ocrCacheStats);
provide('clearOcrCache', clearOcrCache);
