// Digital signatures: the information bar shown when a signed document becomes active, and
// the dialog listing every signature with its entries, coverage and integrity.
import { appEvents, el } from '../core/platform.js';
import { provide, callHook } from '../core/hooks.js';
import { translate } from '../core/settings.js';
import { showToast, hideToast, openModal } from '../core/dialogs.js';
import { scanSignatures, decodePdfString } from './signature_scan.js';
import { verifySignature, inspectSignatures } from './signature_verify.js';
import { scanSignaturesOffThread } from './signature_scan_worker.js';

export { scanSignatures, decodePdfString, verifySignature, inspectSignatures };

/** @typedef {import('./signature_verify.js').InspectedSignature} InspectedSignature */

const $ = (id) => document.getElementById(id);
const DASH = '—';

/** The tab the bar currently speaks for. */
let bannerTab = null;

/** Shows the bar exactly when the tab has signatures; no tab hides it. */
export function updateSignatureBanner(tab) {
  const bar = $('sigBanner');
  if (!bar) return;
  const count = tab?.signatures ?? 0;
  bannerTab = count > 0 ? tab : null;
  bar.hidden = !bannerTab;
  if (bannerTab) $('sigBannerText').textContent = translate('sigBanner', { n: count });
}

/** The waiting text without its percentage, whatever digits are shown. */
function loadingText() {
  return translate('loading').replace(/\s*\{p\}\s*%?/, '').trim();
}

/** @param {InspectedSignature} sig */
function integrityText(sig) {
  if (sig.integrity === 'valid') return translate('sigValid');
  if (sig.integrity === 'invalid') return translate('sigInvalid');
  return translate('sigUnknown', { e: sig.integrityDetail || sig.subFilter || '' });
}

/** @param {InspectedSignature} sig */
function signatureCard(sig) {
  const rows = [
    ['sigSigner', sig.name || sig.certSubject],
    ['sigDate', sig.date],
    ['sigReason', sig.reason],
    ['sigLocation', sig.location],
    ['sigCoverage', translate(sig.coversWholeFile ? 'sigCoverFull' : 'sigCoverPartial')],
    ['sigIntegrity', integrityText(sig)],
  ];
  return el('div', { class: `sig-card ${sig.integrity}`, 'data-index': sig.index },
    el('div', { class: 'sig-head', text: `#${sig.index} · ${sig.subFilter || 'CMS'}` }),
    el('table', { class: 'sig-rows' },
      el('tbody', {}, rows.map(([key, value]) => el('tr', { 'data-row': key },
        el('th', { text: translate(key) }),
        el('td', { text: value || DASH }))))));
}

/**
 * Scans and verifies the document the engine holds for the tab, then lists the signatures.
 * A failure of the whole inspection hides the waiting toast and reaches the window's handler.
 */
export async function openSignaturesDialog(tab = callHook('activeTab')) {
  if (!tab?.doc) return;
  showToast(loadingText(), 0);
  let list;
  try {
    const bytes = await tab.doc.getData();
    list = await inspectSignatures(bytes);
  } finally {
    hideToast();
  }
  const body = el('div', { class: 'sigs' },
    list.length ? list.map(signatureCard) : el('p', { class: 'sig-none', text: translate('sigNone') }),
    el('p', { class: 'sig-note muted', text: translate('sigCertNote') }));
  await openModal({
    title: translate('signaturesTitle'),
    body,
    wide: true,
    buttons: [{ id: 'close', label: translate('close'), primary: true }],
  });
}

function wireBanner() {
  if (typeof document === 'undefined') return;
  $('sigBannerView')?.addEventListener('click', () => {
    if (bannerTab) openSignaturesDialog(bannerTab);
  });
  $('sigBannerClose')?.addEventListener('click', () => {
    const bar = $('sigBanner');
    if (bar) bar.hidden = true;
  });
}

appEvents.on('docloaded', (tab) => {
  if (tab && tab === callHook('activeTab')) updateSignatureBanner(tab);
});
appEvents.on('activate', (tab) => updateSignatureBanner(tab ?? null));
wireBanner();

// The open sequence hands over a fresh copy of the bytes: large files are scanned off-thread.
provide('scanSignatures', scanSignaturesOffThread);
provide('inspectSignatures', inspectSignatures);
provide('openSignaturesDialog', openSignaturesDialog);
