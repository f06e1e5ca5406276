// The recogniser's own resources, all shipped with the app under "tesseract/": the core
// script (SIMD or plain LSTM build) and the gzip-compressed trained data per language.
// They are fetched once per language string, and the language data is put where the
// recogniser's read-only cache looks for it, so its workers never fetch anything themselves.

/** One function returning a v128 built with i8x16.splat and i8x16.popcnt. */
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10,
  10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);

/**
 * @typedef {object} OcrAssets
 * @property {string} corePath in-memory script address of the core, ending in "#core.js"
 * @property {{code: string, gz: Uint8Array}[]} data trained data per language, in order
 */

export function hasWasmSimd() {
  try {
    return WebAssembly.validate(SIMD_PROBE);
  } catch {
    return false;
  }
}

/** Address of a file under "tesseract/" relative to the document. */
export function tesseractUrl(name = '') {
  return new URL(`tesseract/${name}`, document.baseURI).href;
}

export function languageCodes(langs) {
  return String(langs).split('+').filter(Boolean);
}

async function fetchOk(url) {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`${url}: HTTP ${res.status}`);
  return res;
}

/** @type {{langs: string, promise: Promise<OcrAssets>} | null} */
let cached = null;

/**
 * Loads the core and the language data for a language string, once; a failed load is
 * forgotten so the next request tries again.
 * @param {string} langs @returns {Promise<OcrAssets>}
 */
export function loadOcrAssets(langs) {
  if (cached && cached.langs === langs) return cached.promise;
  const entry = { langs, promise: fetchAssets(langs) };
  cached = entry;
  entry.promise.catch(() => {
    if (cached === entry) cached = null;
  });
  return entry.promise;
}

/** Drops the loaded assets (the language string changed; its workers are being ended). */
export function forgetOcrAssets() {
  const old = cached;
  cached = null;
  // The core's in-memory copy is only read when a worker starts.
  old?.promise.then((a) => URL.revokeObjectURL(a.corePath.replace(/#.*$/, '')), () => {});
}

async function fetchAssets(langs) {
  const coreName = hasWasmSimd() ? 'tesseract-core-simd-lstm.wasm.js' : 'tesseract-core-lstm.wasm.js';
  const coreText = await (await fetchOk(tesseractUrl(coreName))).text();
  // The fragment makes the address end in ".js", which tells the recogniser to load this
  // exact script instead of choosing a build by itself.
  const corePath = URL.createObjectURL(new Blob([coreText], { type: 'text/javascript' })) + '#core.js';
  const data = [];
  for (const code of languageCodes(langs)) {
    const gz = new Uint8Array(await (await fetchOk(tesseractUrl(`${code}.traineddata.gz`))).arrayBuffer());
    data.push({ code, gz });
  }
  return { corePath, data };
}

function request(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('indexed database request failed'));
  });
}

/**
 * Stores each language's compressed data under "./<code>.traineddata" in the database the
 * recogniser reads ("keyval-store", store "keyval") unless something is there already.
 * @param {OcrAssets} assets
 */
export async function seedLanguageCache(assets) {
  const open = indexedDB.open('keyval-store', 1);
  open.onupgradeneeded = () => {
    if (!open.result.objectStoreNames.contains('keyval')) open.result.createObjectStore('keyval');
  };
  const db = await request(open);
  try {
    for (const { code, gz } of assets.data) {
      await new Promise((resolve, reject) => {
        const tx = db.transaction('keyval', 'readwrite');
        const store = tx.objectStore('keyval');
        const key = `./${code}.traineddata`;
        // Put from inside the read's callback: the transaction is certainly still active.
        store.get(key).onsuccess = (ev) => {
          if (ev.target.result === undefined) store.put(gz, key);
        };
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error ?? new Error('language cache write failed'));
        tx.onabort = () => reject(tx.error ?? new Error('language cache write aborted'));
      });
    }
  } finally {
    db.close();
  }
}
