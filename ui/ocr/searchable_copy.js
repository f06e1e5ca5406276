// The searchable copy: the document's current bytes with the recognised text laid over
// its pages as an invisible layer, saved as a new file. The open document stays as it is.
import { callHook } from '../core/hooks.js';
import { translate } from '../core/settings.js';
import { logger } from '../core/logger.js';
import { showToast, fileName } from '../core/dialogs.js';

/**
 * The engine's current bytes (with unsaved annotation changes) without touching the
 * document's unsaved state: the engine's save would otherwise mark it as saved.
 * @param {any} doc
 */
async function currentBytes(doc) {
  const storage = doc.annotationStorage;
  if (!storage || storage.size <= 0) return doc.getData();
  storage.resetModified = () => {};
  try {
    return await doc.saveDocument();
  } finally {
    delete storage.resetModified;
  }
}

/**
 * @param {any} tab
 * @returns {Promise<Uint8Array|undefined>}
 */
export async function buildSearchableCopy(tab) {
  if (!tab?.doc || !tab.ocrPages?.size) {
    showToast(translate('ocrNeedPages'), 3000);
    return undefined;
  }
  const doc = tab.doc;
  /** @type {Map<number, any[]>} */
  const pages = new Map();
  for (const n of tab.ocrPages) {
    const items = (await doc.getPage(n)).__ocrItems;
    if (items?.length) pages.set(n, items);
  }
  const bytes = await currentBytes(doc);
  const { embedOcrLayer } = await import('../pdftools/toolkit.js');
  return embedOcrLayer(bytes, pages);
}

/** Suggested name of the copy: the document's name with "-searchable.pdf" for ".pdf". */
export function searchableName(name) {
  return `${String(name ?? 'document').replace(/\.pdf$/i, '')}-searchable.pdf`;
}

/** @param {any} [tab] the active tab when not given */
export async function saveSearchableCopy(tab = callHook('activeTab')) {
  try {
    const bytes = await buildSearchableCopy(tab);
    if (!bytes) return;
    const path = await callHook('saveExport', searchableName(tab.name), bytes, 'pdf');
    if (path) showToast(translate('savedTo', { f: fileName(path) }), 3000);
  } catch (e) {
    logger.error('save searchable copy failed', e);
    showToast(translate('saveError', { e: e?.message ?? String(e) }), 6000);
  }
}
