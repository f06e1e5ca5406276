// Every file the documents reach goes through here: the host's file commands on the desktop,
// the shell's file service for content URIs and under the mobile host, downloads in browser mode.
import { underShell, isAndroid } from '../core/platform.js';
import { invoke, invokeRaw } from '../core/host.js';
import { logger } from '../core/logger.js';
import { downloadBlob } from '../core/dialogs.js';

/** @param {string} path */
export const isContentUri = (path) => /^content:\/\//i.test(String(path));

const viaFileService = (path) => isAndroid || isContentUri(path);

/** Raw answers may come as a Uint8Array, an ArrayBuffer or (from some bridges) a plain array. */
function toBytes(answer) {
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Array.isArray(answer)) return Uint8Array.from(answer);
  throw new Error('unexpected answer to a file read');
}

/** @param {string} path @returns {Promise<Uint8Array>} */
export async function readPdf(path) {
  if (viaFileService(path)) return toBytes(await invoke('fs_read_file', { path }));
  return toBytes(await invoke('read_pdf', { path }));
}

/** @param {string} path @param {Uint8Array} bytes */
export async function writePdf(path, bytes) {
  if (viaFileService(path)) return invokeRaw('fs_write_file', bytes, { 'x-path': encodeURIComponent(path) });
  return invokeRaw('write_pdf', bytes, { 'x-path': encodeURIComponent(path) });
}

/** Produced files (exported text, page images): the same, through write_file. */
export async function writeExport(path, bytes) {
  if (viaFileService(path)) return invokeRaw('fs_write_file', bytes, { 'x-path': encodeURIComponent(path) });
  return invokeRaw('write_file', bytes, { 'x-path': encodeURIComponent(path) });
}

/** Modification time, or 0 when unknown; never fails. @returns {Promise<number>} */
export async function fileMtime(path) {
  if (!underShell || viaFileService(path)) return 0;
  try {
    const t = Number(await invoke('file_mtime', { path }));
    return Number.isFinite(t) ? t : 0;
  } catch {
    return 0;
  }
}

/** Whether the file exists; a failing question reads as "exists". @returns {Promise<boolean>} */
export async function fileExists(path) {
  if (!underShell) return true;
  try {
    return (await invoke(viaFileService(path) ? 'fs_exists' : 'file_exists', { path })) !== false;
  } catch {
    return true;
  }
}

export async function revealPath(path) {
  try {
    await invoke('reveal_path', { path });
  } catch (e) {
    logger.warn('reveal failed', e);
  }
}

/** @typedef {'pdf'|'txt'|'png'|'jpg'} ExportKind */
export const EXPORT_KINDS = Object.freeze({
  pdf: { type: 'application/pdf', filter: 'PDF', ext: 'pdf' },
  txt: { type: 'text/plain', filter: 'TXT', ext: 'txt' },
  png: { type: 'image/png', filter: 'PNG', ext: 'png' },
  jpg: { type: 'image/jpeg', filter: 'JPG', ext: 'jpg' },
});

/** The tab's name without a final ".pdf" in any letter case. @param {{name:string}} tab */
export const exportBaseName = (tab) => String(tab?.name ?? '').replace(/\.pdf$/i, '');

/** The chosen path, with ".ext" added unless it already ends so or is a content URI. */
export function withExtension(path, ext) {
  if (isContentUri(path) || path.toLowerCase().endsWith('.' + ext.toLowerCase())) return path;
  return `${path}.${ext}`;
}

/**
 * Stores a produced file. Answers the path written (the suggested name without a host),
 * or undefined when the user cancels; a failed write reaches the caller.
 * @param {string} suggested @param {Uint8Array} bytes @param {ExportKind} kind
 */
export async function saveExport(suggested, bytes, kind) {
  const k = EXPORT_KINDS[kind];
  if (!k) throw new Error(`unknown export kind: ${kind}`);
  if (!underShell) {
    downloadBlob(suggested, bytes, k.type);
    return suggested;
  }
  const chosen = await invoke('dialog_save', { defaultPath: suggested, filters: [{ name: k.filter, extensions: [k.ext] }] });
  if (!chosen) return undefined;
  const path = withExtension(String(chosen), k.ext);
  if (kind === 'pdf') await writePdf(path, bytes);
  else await writeExport(path, bytes);
  return path;
}
