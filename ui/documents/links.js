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
 * Inspects a click on a link inside a document view before anything else handles it.
 * @param {MouseEvent} e
 */
export function onDocumentClick(e) {
  const target = /** @type {Element} */ (e.target);
  const link = target?.closest?.('a[href]');
  // Only the documents' own links; the interface's links (downloads, dialogs) are ours.
  if (!link || !link.closest('.viewerContainer')) return;
  const written = link.getAttribute('href');
  if (staysInDocument(written)) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  // A written address without a scheme is relative: resolved, it would point into the reader's
  // own origin (http://... in browser mode), so it is judged as written and refused.
  const absolute = /^[a-z][a-z0-9+.-]*:/i.test(written.trim());
  openLink(absolute ? /** @type {HTMLAnchorElement} */ (link).href : written);
}

provide('openLink', openLink);
