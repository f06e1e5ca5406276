// Runs the signature scan of large files in a worker, so that opening a big document does
// not stall the interface (a 150 MB file costs about a tenth of a second of scanning even on
// an idle machine). The worker runs the scanner's own source, so the results are the same.
import { createSignatureScanner, scanSignatures } from './signature_scan.js';

/** Below this size the scan takes a few milliseconds and a worker costs more than it saves. */
export const WORKER_SCAN_FROM = 32 * 1024 * 1024;

/** @type {Worker | null} */
let worker = null;
let nextId = 1;
/** @type {Map<number, {resolve: Function, reject: Function}>} */
const pending = new Map();

function workerSource() {
  return `const scanner = (${createSignatureScanner})();
self.onmessage = (event) => {
  const { id, buffer } = event.data;
  try {
    self.postMessage({ id, list: scanner.scanSignatures(new Uint8Array(buffer)) });
  } catch (err) {
    self.postMessage({ id, error: String((err && err.message) || err) });
  }
};`;
}

function stopWorker() {
  worker?.terminate();
  worker = null;
}

function startWorker() {
  const url = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
  const w = new Worker(url);
  URL.revokeObjectURL(url);
  w.onmessage = (event) => {
    const { id, list, error } = event.data;
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    // The worker's heap held a whole file: let it go once nothing waits.
    if (!pending.size) stopWorker();
    if (error) call.reject(new Error(error));
    else call.resolve(list);
  };
  w.onerror = (event) => {
    event.preventDefault?.();
    const err = new Error(event.message || 'signature scan worker failed');
    for (const call of pending.values()) call.reject(err);
    pending.clear();
    stopWorker();
  };
  return w;
}

/**
 * The signature records of the file, like scanSignatures. A large file whose array owns its
 * whole buffer is scanned in a worker and its buffer is moved there: the caller hands the
 * bytes over and must not use them afterwards (the open sequence passes a fresh copy).
 * @param {Uint8Array} bytes
 * @returns {Promise<import('./signature_scan.js').SignatureRecord[]>}
 */
export async function scanSignaturesOffThread(bytes) {
  const ownsBuffer = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
  if (bytes.length < WORKER_SCAN_FROM || !ownsBuffer || typeof Worker === 'undefined') return scanSignatures(bytes);
  try {
    worker ??= startWorker();
  } catch {
    return scanSignatures(bytes);
  }
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    worker.postMessage({ id, buffer: bytes.buffer }, [bytes.buffer]);
  });
}
