// The one door to the host: commands, raw-body commands and host events.
import { underShell } from './platform.js';

function bridge() {
  const shell = typeof window !== 'undefined' ? window.ozmShell : undefined;
  if (!shell) throw new Error('no host');
  return shell;
}

/**
 * Runs a host command. Rejects with the host's failure text, or "no host" in browser mode.
 * @param {string} cmd @param {object} [args] @returns {Promise<any>}
 */
export async function invoke(cmd, args) {
  return bridge().invoke(cmd, args ?? {});
}

/**
 * Runs a raw-body command (write_pdf, write_file, fs_write_file).
 * @param {string} cmd @param {Uint8Array} bytes @param {Record<string,string>} headers
 */
export async function invokeRaw(cmd, bytes, headers = {}) {
  return bridge().invokeRaw(cmd, bytes, headers);
}

/**
 * Subscribes to a host event; a no-op in browser mode.
 * @param {string} event @param {(payload:any)=>void} fn @returns {()=>void}
 */
export function listenHost(event, fn) {
  if (!underShell) return () => {};
  const off = bridge().listen(event, fn);
  return typeof off === 'function' ? off : () => {};
}
