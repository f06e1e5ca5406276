// The in-memory log ring, the error dialog, open timings, diagnostics, about and update check.
import { el, underShell, isAndroid } from './platform.js';
import { callHook } from './hooks.js';
import { invoke } from './host.js';
import { settings, translate, formatDigits } from './settings.js';
import { openModal, showToast, hideToast, copyText } from './dialogs.js';

export const appVersion = '0.3.1';

const RING_SIZE = 300;
const MSG_LIMIT = 2000;

/**
 * @typedef {object} LogEntry
 * @property {number} t milliseconds since the epoch
 * @property {'debug'|'info'|'warn'|'error'} level
 * @property {string} msg
 */

/** @type {LogEntry[]} */
let ring = [];

/** One logged value as text; never throws. */
export function formatValue(value) {
  if (value instanceof Error || (value && typeof value === 'object' && 'stack' in value && 'message' in value)) {
    let text = `${value.name}: ${value.message}`;
    if (value.stack) {
      const frames = String(value.stack).split('\n').slice(1, 4);
      if (frames.length) text += '\n' + frames.join('\n');
    }
    return text;
  }
  if (typeof value === 'string') return value;
  try {
    const json = JSON.stringify(value);
    return json === undefined ? '' : json;
  } catch {
    try {
      return String(value);
    } catch {
      return Object.prototype.toString.call(value);
    }
  }
}

function record(level, values) {
  const msg = values.map(formatValue).join(' ').slice(0, MSG_LIMIT);
  ring.push({ t: Date.now(), level, msg });
  if (ring.length > RING_SIZE) ring = ring.slice(ring.length - RING_SIZE);
}

export const logger = {
  debug(...values) { record('debug', values); },
  info(...values) { record('info', values); console.info(...values); },
  warn(...values) { record('warn', values); console.warn(...values); },
  error(...values) { record('error', values); console.error(...values); },
  /** @returns {LogEntry[]} a copy that later logging does not change */
  entries() { return ring.map((e) => ({ ...e })); },
  dump() {
    return ring.map((e) => `${new Date(e.t).toISOString()} ${e.level.toUpperCase().padEnd(5)} ${e.msg}`).join('\n');
  },
  clear() { ring = []; },
};

// ---- error dialog and window-level handlers ----

/** Logs the failure and shows it in the one error dialog. */
export function showErrorDialog(message, details) {
  const msg = String(message ?? '');
  const det = String(details ?? '');
  logger.error(msg, det);
  try {
    const box = el('pre', { class: 'error-details', dir: 'ltr', text: det.slice(0, 1500) });
    openModal({
      title: translate('errorTitle'),
      text: msg.slice(0, 200),
      body: box,
      buttons: [
        { id: 'copy', label: translate('errorCopy') },
        { id: 'close', label: translate('close'), primary: true },
      ],
      async onButton(id) {
        if (id !== 'copy') return true;
        await copyText(`${msg}\n${det}`);
        showToast(translate('errorCopied'));
        return false;
      },
    }).catch(() => {});
  } catch { /* the dialog itself failing must not raise a second failure */ }
}

/** Failures of asynchronous work nobody awaited. */
export function onUnhandledRejection(ev) {
  const reason = ev?.reason;
  let text = '';
  if (reason !== undefined && reason !== null) text = String(reason.message ?? reason);
  if (!text || /AbortException|cancelled/i.test(text)) return;
  showToast('⚠ ' + text.slice(0, 200), 6000);
  logger.error('unhandled', reason);
}

/** Uncaught errors; the browser's ResizeObserver loop notice is not one. */
export function onWindowError(ev) {
  const message = ev?.message;
  if (!message || message.includes('ResizeObserver')) return;
  const details = ev.error?.stack || `${ev.filename ?? ''}:${ev.lineno ?? ''}`;
  showErrorDialog(message, details);
}

export function installFailureHandlers() {
  window.addEventListener('unhandledrejection', onUnhandledRejection);
  window.addEventListener('error', onWindowError);
}

// ---- open timings and diagnostics ----

function docLabel(tab) {
  return settings.diagnostics ? tab.name : '#' + String(tab.fileId ?? '').slice(0, 8);
}

/** The timing record of one open, without writing it. */
export function openTimingLine(tab) {
  return `open name="${docLabel(tab)}" pages=${tab.doc?.numPages ?? tab.pdfDoc?.numPages ?? tab.pages ?? 0} bytes=${tab.size ?? 0} firstPageMs=${Math.round(tab.firstPageMs ?? 0)}`;
}

function writeTiming(tab) {
  const line = openTimingLine(tab);
  logger.info('[perf]', line);
  if (underShell) invoke('perf_log', { line }).catch(() => {});
}

/** Writes the open's timing record once its first page is on screen. */
export function reportOpenTiming(tab) {
  // A Tab's firstPageMs stays 0 until its first page is drawn.
  if (tab.firstPageMs) {
    writeTiming(tab);
    return;
  }
  const bus = tab.eventBus;
  if (!bus) return;
  const onRendered = () => {
    bus.off('pagerendered', onRendered);
    setTimeout(() => writeTiming(tab), 0);
  };
  bus.on('pagerendered', onRendered);
}

export function diagnosticsText() {
  const nav = typeof navigator !== 'undefined' ? navigator : {};
  const tabs = callHook('tabs') ?? [];
  const active = callHook('activeTab');
  let tabsLine = 'tabs=' + formatDigits(tabs.length ?? 0);
  if (active) {
    const ocr = active.ocrPages instanceof Map || active.ocrPages instanceof Set
      ? active.ocrPages.size
      : Object.keys(active.ocrPages ?? {}).length;
    const pages = active.doc?.numPages ?? active.pdfDoc?.numPages ?? 0;
    tabsLine += ` active="${docLabel(active)}" pages=${pages} ocr=${ocr} firstPageMs=${Math.round(active.firstPageMs ?? 0)}`;
  }
  return [
    `OZM Reader ${appVersion}`,
    `UA: ${nav.userAgent ?? ''}`,
    `lang=${settings.lang} theme=${settings.theme} cores=${nav.hardwareConcurrency ?? '?'} mem=${nav.deviceMemory ?? '?'}`,
    tabsLine,
    '--- log ---',
    logger.dump(),
  ].join('\n');
}

// ---- about and updates ----

/** The libraries this build runs on, with the GTK/WebKitGTK window shell. */
export const CREDITS = 'WebKitGTK 2 · GTK 3 · PDF.js · pdf-lib · fontkit · Tesseract.js · PKI.js · asn1js · Brotli · Noto Naskh Arabic — MIT / Apache-2.0 / BSD / LGPL / OFL';

export function openAbout() {
  const body = el('div', { class: 'about' },
    el('div', { class: 'logo about-logo', text: 'OZM' }),
    el('h3', { class: 'about-name', text: 'OZM Reader' }),
    el('div', { class: 'about-version', text: translate('aboutVersion', { v: appVersion }) }),
    el('p', { class: 'muted', text: translate('aboutDesc') }),
    el('p', { class: 'muted small about-credits', dir: 'ltr', text: CREDITS }));
  const buttons = [{ id: 'diag', label: translate('aboutCopyDiag') }];
  if (underShell && !isAndroid) buttons.push({ id: 'update', label: translate('menuCheckUpdate') });
  buttons.push({ id: 'close', label: translate('close'), primary: true });
  return openModal({
    title: translate('aboutTitle'),
    body,
    buttons,
    async onButton(id) {
      if (id === 'diag') {
        await copyText(diagnosticsText());
        showToast(translate('aboutDiagCopied'));
        return false;
      }
      if (id === 'update') {
        checkForUpdates(true);
        return false;
      }
      return true;
    },
  });
}

/** True when dotted version a is newer than b ("1-beta" counts as 1, "beta" as 0). */
export function isNewerVersion(a, b) {
  const parts = (v) => String(v ?? '').split('.').map((p) => {
    const m = /^\d+/.exec(p);
    return m ? parseInt(m[0], 10) : 0;
  });
  const pa = parts(a);
  const pb = parts(b);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = pa[i] ?? 0;
    const y = pb[i] ?? 0;
    if (x !== y) return x > y;
  }
  return false;
}

/**
 * Asks the configured address for a newer version; silent unless one exists
 * when not interactive.
 * @param {boolean} interactive
 */
export async function checkForUpdates(interactive) {
  const address = String(settings.updateUrl ?? '').trim();
  if (!address) {
    if (interactive) showToast(translate('updateNoUrl'), 3000);
    return;
  }
  if (interactive) showToast(translate('updateChecking'), 0);
  try {
    const res = await fetch(address, { cache: 'no-store' });
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    const doc = await res.json();
    if (interactive) hideToast();
    if (!doc || !doc.version || !isNewerVersion(doc.version, appVersion)) {
      if (interactive) showToast(translate('updateNone', { v: appVersion }), 3000);
      return;
    }
    const own = isAndroid ? doc.android : doc.windows;
    const download = own || doc.url || null;
    const body = el('div', {},
      el('p', { text: translate('updateAvailable', { v: String(doc.version) }) }),
      doc.notes ? el('p', { class: 'muted small update-notes', dir: 'auto', text: String(doc.notes).slice(0, 600) }) : null);
    const choice = await openModal({
      title: translate('setUpdates'),
      body,
      buttons: [
        { id: 'later', label: translate('updateLater') },
        { id: 'download', label: translate('updateDownload'), primary: true },
      ],
    });
    if (choice === 'download' && download) await callHook('openLink', String(download));
  } catch (err) {
    if (interactive) {
      hideToast();
      showToast(translate('updateError', { e: err?.message ?? String(err) }), 5000);
    }
    logger.warn('update check failed', err);
  }
}
