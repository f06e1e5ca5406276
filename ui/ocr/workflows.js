// OCR in front of the user: the banner that offers recognition of a scanned or garbled
// document, whole-document runs with progress, estimate and cancel, automatic OCR on open,
// and the toolbar button. Region OCR and the searchable copy live beside this file.
import { appEvents, isAndroid } from '../core/platform.js';
import { callHook, provide } from '../core/hooks.js';
import { settings, translate } from '../core/settings.js';
import { logger } from '../core/logger.js';
import { showToast, confirmAction } from '../core/dialogs.js';
import { setOcrLanguages, capOcrDpi, defaultWorkerCount, ocrPage, injectOcrText } from './pool.js';
import { saveOcrPage } from './cache.js';
import { bannerMessage, runningText, estimateSeconds, phoneMinutes } from './ocr_texts.js';
import { startRegionOcr, isRegionOcrActive } from './region_ocr.js';
import { buildSearchableCopy, saveSearchableCopy } from './searchable_copy.js';

/** @typedef {import('../documents/tab_record.js').Tab} Tab */

const $ = (id) => document.getElementById(id);
const currentTab = () => callHook('activeTab') ?? null;
const currentPage = (tab) => tab.viewer?.currentPageNumber || 1;
const errorText = (e) => (e && typeof e === 'object' && 'message' in e ? e.message : String(e));

/** @param {number} value @param {string} [text] left as it is when not given */
function showProgress(value, text) {
  const bar = $('bannerProgress');
  if (bar) bar.value = value;
  const label = $('bannerText');
  if (label && text !== undefined) label.textContent = text;
}

/** Brings the banner in line with the current tab. */
export function updateOcrBanner() {
  const banner = $('banner');
  if (!banner) return;
  const tab = currentTab();
  const running = !!tab?.ocrRunning;
  if (!tab?.doc || (!tab.textIssue && !running) || (tab.bannerDismissed && !running)) {
    banner.hidden = true;
    return;
  }
  banner.hidden = false;
  $('bannerOcrPage').hidden = running || tab.doc.numPages <= 1;
  $('bannerOcrAll').hidden = running;
  $('bannerCancel').hidden = !running;
  $('bannerProgress').hidden = !running;
  if (!running) $('bannerText').textContent = bannerMessage(tab, tab.doc.numPages);
}

/**
 * Pages to recognise: every page without OCR text for a scanned or garbled document,
 * else those whose own text holds fewer than 20 non-whitespace code units.
 * @param {Tab} tab @returns {Promise<number[]>}
 */
export async function pagesNeedingOcr(tab) {
  const doc = tab?.doc;
  if (!doc) return [];
  const pages = [];
  const all = tab.textIssue === 'scanned' || tab.textIssue === 'garbled';
  for (let n = 1; n <= doc.numPages; n += 1) {
    if (tab.ocrPages.has(n)) continue;
    if (all) {
      pages.push(n);
      continue;
    }
    const { items } = await (await doc.getPage(n)).getTextContent();
    const text = items.map((i) => i.str ?? '').join('');
    if (text.replace(/\s/g, '').length < 20) pages.push(n);
  }
  return pages;
}

function invalidateFind(tab) {
  const fc = tab.findController;
  if (!fc || !tab.doc) return;
  if (typeof fc.invalidate === 'function') fc.invalidate(tab.doc);
  else fc.setDocument?.(tab.doc); // the engine's own controller until the Arabic-aware one exists
}

/** Rebuilds the views of pages that now carry OCR text, so their text layers use it. */
function refreshOcrPages(tab) {
  for (const n of tab.ocrPages) {
    try {
      tab.viewer.getPageView(n - 1)?.reset();
    } catch { /* a page view not built yet picks the text up when it is */ }
  }
  tab.viewer.update();
}

/** Nothing is left to recognise once every page (scanned, garbled) or every empty page is done. */
function settleTextIssue(tab) {
  tab.emptyPages = tab.emptyPages.filter((n) => !tab.ocrPages.has(n));
  const all = tab.textIssue === 'scanned' || tab.textIssue === 'garbled';
  if (all ? tab.ocrPages.size >= tab.doc.numPages : tab.emptyPages.length === 0) tab.textIssue = null;
}

/**
 * Recognises the given pages of a tab with up to w workers over one queue.
 * @param {Tab} tab @param {number[]} pages
 */
export async function runOcr(tab, pages) {
  if (!tab?.doc || tab.ocrRunning || !pages?.length) return;
  if (isAndroid && pages.length > 5) {
    const ok = await confirmAction(translate('ocrAllConfirmPhone', { n: pages.length, m: phoneMinutes(pages.length) }));
    if (!ok || !tab.doc || tab.ocrRunning) return;
  }
  const doc = tab.doc;
  const gone = () => tab.doc !== doc || !!tab.disposed;
  const dpi = capOcrDpi(settings.ocrDpi);
  const workers = settings.ocrParallel || defaultWorkerCount;
  tab.ocrRunning = true;
  tab.ocrCancel = false;
  const started = performance.now();
  const queue = pages.slice();
  const total = pages.length;
  let done = 0;
  let recognising = false;
  let ended = false;

  const display = (fraction) => {
    if (ended || currentTab() !== tab || !tab.ocrRunning) return;
    const value = (done + fraction) / total;
    if (!recognising) {
      showProgress(value);
      return;
    }
    const eta = estimateSeconds((performance.now() - started) / 1000, done, total);
    showProgress(value, runningText({ done, total, value, eta }));
  };

  const loop = async (k) => {
    while (queue.length > 0) {
      if (tab.ocrCancel || gone()) return;
      const n = queue.shift();
      const page = await doc.getPage(n);
      const receiver = (m) => {
        const isRecognising = m.status.startsWith('recognizing');
        if (isRecognising) recognising = true;
        if (k === 0) display(isRecognising ? m.progress : 0);
      };
      const items = await ocrPage(page, receiver, dpi, k);
      if (gone()) return;
      injectOcrText(page, items);
      tab.ocrPages.add(n);
      if (tab.fileId) saveOcrPage(tab.fileId, n, items);
      done += 1;
      display(0);
    }
  };

  updateOcrBanner();
  if (currentTab() === tab) showProgress(0, translate('ocrLoading'));
  try {
    await setOcrLanguages(settings.ocrLangs);
    const loops = Array.from({ length: Math.min(workers, total) }, (_, k) => loop(k));
    await Promise.all(loops);
    if (!gone()) {
      refreshOcrPages(tab);
      invalidateFind(tab);
      settleTextIssue(tab);
      showToast(translate('ocrDone', { n: done }), 4000);
      logger.info(`[ocr] ${done} pages in ${Math.round((performance.now() - started) / 1000)}s (dpi ${dpi}, workers ${workers})`);
    }
  } catch (e) {
    // A closed tab ends its run quietly; the pages of other loops still land in the cache.
    if (!gone()) {
      logger.error('ocr failed', e);
      showToast(translate('ocrFailed', { e: errorText(e) }), 7000);
    }
  } finally {
    ended = true;
    tab.ocrRunning = false;
    if (tab.ocrCancel && done > 0 && !gone()) invalidateFind(tab);
    updateOcrBanner();
    appEvents.emit('ocrchange', tab);
  }
}

/** The toolbar button: the pages that need OCR, else the current page. */
export async function ocrFromToolbar() {
  const tab = currentTab();
  if (!tab?.doc) return;
  const pages = tab.textIssue ? await pagesNeedingOcr(tab) : [currentPage(tab)];
  tab.bannerDismissed = false;
  await runOcr(tab, pages.length ? pages : [currentPage(tab)]);
}

async function autoOcr(tab) {
  if (!settings.ocrAuto || !tab.textIssue || tab.ocrRunning || tab.ocrPages.size > 0) return;
  const pages = await pagesNeedingOcr(tab);
  if (pages.length && !isAndroid && currentTab() === tab) await runOcr(tab, pages);
}

/** Runs an action of a button; failures are reported like any other OCR failure. */
function guarded(action) {
  return () => {
    Promise.resolve().then(action).catch((e) => {
      logger.error('ocr failed', e);
      showToast(translate('ocrFailed', { e: errorText(e) }), 7000);
    });
  };
}

function wireBanner() {
  $('bannerOcrAll')?.addEventListener('click', guarded(async () => {
    const tab = currentTab();
    if (tab?.doc) await runOcr(tab, await pagesNeedingOcr(tab));
  }));
  $('bannerOcrPage')?.addEventListener('click', guarded(async () => {
    const tab = currentTab();
    if (tab?.doc) await runOcr(tab, [currentPage(tab)]);
  }));
  $('bannerCancel')?.addEventListener('click', () => {
    const tab = currentTab();
    if (tab) tab.ocrCancel = true;
  });
  $('bannerClose')?.addEventListener('click', () => {
    const tab = currentTab();
    if (tab) tab.bannerDismissed = true;
    updateOcrBanner();
  });
  $('btnOcr')?.addEventListener('click', guarded(ocrFromToolbar));
}

if (typeof document !== 'undefined') {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wireBanner, { once: true });
  else wireBanner();
}

appEvents.on('activate', () => updateOcrBanner());
appEvents.on('lang', () => updateOcrBanner());
appEvents.on('ocrchange', (tab) => {
  if (tab === currentTab()) updateOcrBanner();
});
appEvents.on('docloaded', (tab) => {
  if (tab !== currentTab()) return;
  updateOcrBanner();
  guarded(() => autoOcr(tab))();
});

provide('updateOcrBanner', updateOcrBanner);
provide('pagesNeedingOcr', pagesNeedingOcr);
provide('runOcr', runOcr);
provide('ocrFromToolbar', ocrFromToolbar);
provide('startRegionOcr', startRegionOcr);
provide('isRegionOcrActive', isRegionOcrActive);
provide('buildSearchableCopy', buildSearchableCopy);
provide('saveSearchableCopy', saveSearchableCopy);
