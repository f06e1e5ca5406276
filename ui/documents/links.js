// Links inside documents: only web and mail addresses leave the reader, through the system.
import { underShell } from '../core/platform.js';
import { invoke } from '../core/host.js';
import { translate } from '../core/settings.js';
import { showToast } from '../core/dialogs.js';
import { logger } from '../core/logger.js';
import { provide } from '../core/hooks.js';

const ALLOWED = /^(https?|mailto):/i;

/** @param {string} address @returns {boolean} */
export const isAllowedLink = (address) => ALLOWED.test(String(address ?? '').trim());

/** Opens an allowed address with the system; refuses everything else. */
export async function openLink(address) {
  const url = String(address ?? '').trim();
  if (!isAllowedLink(url)) {
    showToast(translate('linkBlocked', { u: url.slice(0, 80) }), 4000);
    return false;
  }
  if (underShell) {
    try {
      await invoke('open_url', { url });
      return true;
    } catch (e) {
      logger.warn('open_url failed', e);
    }
  }
  // No host, or its opener failed: a new browsing context without access back to us.
  window.open(url, '_blank', 'noopener,noreferrer');
  return true;
}

/** Whether a click on this link is left to the engine (in-document and script links). */
export function staysInDocument(written) {
  const w = String(written ?? '').trim();
  return !w || w.startsWith('#') || /^javascript:/i.test(w);
}

/**
 * Inspects a click in a document before anything else handles it.
 * @param {MouseEvent} e
 */
export function onDocumentClick(e) {
  const target = /** @type {Element} */ (e.target);
  const link = target?.closest?.('a[href]');
  if (!link) return;
  const written = link.getAttribute('href');
  if (staysInDocument(written)) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  openLink(/** @type {HTMLAnchorElement} */ (link).href);
}

provide('openLink', openLink);
