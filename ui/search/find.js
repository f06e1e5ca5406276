// Find: the find bar over the engine's find machinery, the Arabic-aware controller each tab
// owns, the results list and the search across all open tabs.
import { appEvents, el } from '../core/platform.js';
import { provide, callHook } from '../core/hooks.js';
import { settings, updateSettings, translate, formatDigits } from '../core/settings.js';
import { showToast } from '../core/dialogs.js';
import { logger } from '../core/logger.js';
import { PDFFindController } from '../documents/engine.js';
import { defineArabicFindController, wantsArabicMatcher } from './find_controller.js';
import { collectResults, renderEntries, RESULTS_LIMIT, ALL_TABS_LIMIT } from './find_results.js';

export const ArabicFindController = defineArabicFindController(PDFFindController);

const $ = (id) => document.getElementById(id);
const activeTab = () => callHook('activeTab') ?? null;
const allTabs = () => callHook('tabs') ?? [];
const field = () => /** @type {HTMLInputElement} */ ($('findInput'));
const checked = (id) => !!(/** @type {HTMLInputElement} */ ($(id))?.checked);
const barOpen = () => !!$('findbar') && !$('findbar').hidden;
const resultsShown = () => !!$('findResults') && !$('findResults').hidden;

/** The engine's find states. */
const FIND_STATE = { FOUND: 0, NOT_FOUND: 1, WRAPPED: 2, PENDING: 3 };

// ---- status text ----

function setStatus(text, notFound = false) {
  const node = $('findResult');
  if (!node) return;
  node.textContent = text;
  node.classList.toggle('notfound', notFound);
}

function showCount(count) {
  if (!field()?.value) return setStatus('');
  const total = count?.total ?? 0;
  if (!total) return setStatus(translate('notFound'), true);
  setStatus(translate('matches', { c: formatDigits(count.current ?? 0), t: formatDigits(total) }));
}

/** Subscribes to a tab's engine find events; events of tabs not current are ignored. */
export function wireFindEvents(tab) {
  if (!tab || tab.findWired) return;
  tab.findWired = true;
  tab.eventBus.on('updatefindmatchescount', ({ matchesCount }) => {
    if (tab === activeTab()) showCount(matchesCount);
  });
  tab.eventBus.on('updatefindcontrolstate', ({ state, previous, matchesCount }) => {
    if (tab !== activeTab()) return;
    if (state === FIND_STATE.NOT_FOUND) return setStatus(translate('notFound'), true);
    if (state === FIND_STATE.PENDING) return setStatus('\u2026');
    showCount(matchesCount);
    if (state === FIND_STATE.WRAPPED) showToast(translate(previous ? 'wrappedBack' : 'wrapped'), 1500);
  });
}

// ---- the bar ----

function refreshHistory() {
  const list = $('findHistory');
  if (!list) return;
  const entries = callHook('searchHistory') ?? [];
  list.replaceChildren(...entries.map((value) => el('option', { value })));
}

/** Puts the four checkboxes at their saved values and fills the history suggestions. */
export function syncFindOptions() {
  const set = (id, value) => {
    const box = /** @type {HTMLInputElement} */ ($(id));
    if (box) box.checked = !!value;
  };
  set('findSmart', settings.smart);
  set('findHighlight', settings.findHighlightAll);
  set('findCase', settings.findCase);
  set('findWord', settings.findWord);
  refreshHistory();
}

/**
 * Sets find options from code (the checkboxes and their settings) and searches again.
 * @param {{smart?: boolean, highlightAll?: boolean, caseSensitive?: boolean, entireWord?: boolean}} opts
 */
export function setFindOptions(opts = {}) {
  const patch = {};
  if (opts.smart !== undefined) patch.smart = !!opts.smart;
  if (opts.highlightAll !== undefined) patch.findHighlightAll = !!opts.highlightAll;
  if (opts.caseSensitive !== undefined) patch.findCase = !!opts.caseSensitive;
  if (opts.entireWord !== undefined) patch.findWord = !!opts.entireWord;
  updateSettings(patch);
  syncFindOptions();
  if (barOpen() && field()?.value) runFind('');
}

/** Shows the bar; with text, puts it in the field and searches. */
export function openFindBar(text) {
  const bar = $('findbar');
  const input = field();
  if (!bar || !input) return;
  bar.hidden = false;
  if (typeof text === 'string') input.value = text;
  input.focus();
  input.select();
  $('btnFind')?.classList.add('active');
  if (typeof text === 'string' && text) runFind('');
}

export function closeFindBar() {
  const bar = $('findbar');
  if (bar) bar.hidden = true;
  if ($('findResults')) $('findResults').hidden = true;
  $('findResultsToggle')?.classList.remove('active');
  $('btnFind')?.classList.remove('active');
  const tab = activeTab();
  if (!tab) return;
  tab.eventBus.dispatch('findbarclose', { source: window });
  tab.container?.focus({ preventScroll: true });
}

let resultsTimer = 0;

/**
 * Searches the current tab. `type` is the engine's find type: '' for a new query, 'again',
 * 'highlightallchange', 'casesensitivitychange', 'entirewordchange', 'diacriticmatchingchange'.
 * @param {string} [type]
 * @param {boolean} [previous]
 */
export async function runFind(type = '', previous = false) {
  const tab = activeTab();
  if (!tab?.doc) return;
  const input = field();
  const query = input?.value ?? '';
  const smart = checked('findSmart');
  tab.findController.smartArabic = smart;
  if (!query) {
    setStatus('');
    renderResults(tab, [], '');
    if ($('findResults')) $('findResults').hidden = false;
    return;
  }
  if (tab.textIssue === 'scanned' && !(tab.ocrPages?.size)) {
    setStatus(`${translate('notFound')} — OCR`, true);
    if (tab.bannerDismissed) {
      tab.bannerDismissed = false;
      appEvents.emit('ocrchange', tab);
    }
    return;
  }
  if (smart && wantsArabicMatcher(query) && typeof tab.findController.prepare === 'function') {
    try {
      await tab.findController.prepare(tab.doc);
    } catch (e) {
      logger.warn('find preparation failed', e);
    }
    // A newer query or another tab wins.
    if (activeTab() !== tab || input.value !== query) return;
  }
  tab.eventBus.dispatch('find', {
    source: window,
    type,
    query,
    caseSensitive: checked('findCase'),
    entireWord: checked('findWord'),
    highlightAll: checked('findHighlight'),
    findPrevious: previous,
    matchDiacritics: !smart,
  });
  if (type === 'again') callHook('addSearchHistory', query);
  clearTimeout(resultsTimer);
  resultsTimer = setTimeout(() => refreshResults(tab, query), 350);
}

// ---- results list ----

let refreshSeq = 0;

function collectOptions() {
  return { smart: checked('findSmart'), entireWord: checked('findWord'), caseSensitive: checked('findCase') };
}

/** Collects the matches of a tab's document. */
export function collectTabResults(tab, query, limit = RESULTS_LIMIT) {
  if (!tab?.doc) return Promise.resolve([]);
  return collectResults(tab.findController, tab.doc, query, collectOptions(), limit);
}

async function refreshResults(tab, query) {
  if (!resultsShown()) return;
  const seq = ++refreshSeq;
  let entries = [];
  try {
    entries = await collectTabResults(tab, query);
  } catch (e) {
    logger.warn('find results failed', e);
  }
  if (seq !== refreshSeq || activeTab() !== tab) return;
  renderResults(tab, entries, query);
}

function renderResults(tab, entries, query) {
  const count = $('findResultsCount');
  if (count) count.textContent = query.trim() ? formatDigits(entries.length) : '';
  const list = $('findResultsList');
  if (!list) return;
  list.replaceChildren(...renderEntries(entries, {
    el,
    pageHeading: (page, n) => `${translate('findPageN', { p: formatDigits(page) })} \u00b7 ${formatDigits(n)}`,
    onActivate: (entry, ordinal) => activateEntry(tab, entry, ordinal),
  }));
  if ($('findResults')) $('findResults').hidden = false;
}

/** Goes to the entry's page, then scrolls its highlight to the centre once the layer has it. */
function activateEntry(tab, entry, ordinal) {
  if (tab !== activeTab()) return;
  callHook('goToPage', entry.page);
  let tries = 0;
  const look = () => {
    const pageDiv = tab.viewer?.getPageView?.(entry.page - 1)?.div;
    const found = pageDiv ? [...pageDiv.querySelectorAll('.textLayer .highlight:not(.middle):not(.end)')] : [];
    if (found.length) {
      found[Math.min(ordinal, found.length - 1)].scrollIntoView({ block: 'center', inline: 'center' });
    } else if (tries++ < 10) {
      setTimeout(look, 150);
    }
  };
  setTimeout(look, 100);
}

function toggleResults() {
  const panel = $('findResults');
  if (!panel) return;
  panel.hidden = !panel.hidden;
  $('findResultsToggle')?.classList.toggle('active', !panel.hidden);
  const tab = activeTab();
  if (!panel.hidden && tab) refreshResults(tab, field()?.value ?? '');
}

/** Counts the matches in every open tab and reports them in a toast. */
export async function findInAllTabs(query) {
  const q = String(query ?? '').trim();
  const list = allTabs();
  if (!q || list.length < 2) return;
  const parts = [];
  for (const tab of [...list]) {
    try {
      const entries = await collectTabResults(tab, q, ALL_TABS_LIMIT);
      if (entries.length) parts.push(translate('findAllTabsResult', { f: tab.name, n: formatDigits(entries.length) }));
    } catch (e) {
      logger.warn('find in tab failed', e);
    }
  }
  showToast(parts.length ? parts.join(' \u00b7 ') : translate('findNoResultsAll'), 6000);
}

function syncAllTabsButton() {
  const button = $('findAllTabs');
  if (button) button.hidden = allTabs().length < 2;
}

// ---- controls ----

function wireControls() {
  const input = field();
  if (!input) return;
  input.addEventListener('input', () => runFind(''));
  input.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      runFind('again', ev.shiftKey).finally(refreshHistory);
    } else if (ev.key === 'Escape') {
      ev.preventDefault();
      closeFindBar();
    }
  });
  $('findNext')?.addEventListener('click', () => runFind('again', false));
  $('findPrev')?.addEventListener('click', () => runFind('again', true));
  const onBox = (id, key, type) => $(id)?.addEventListener('change', () => {
    updateSettings({ [key]: checked(id) });
    runFind(type);
  });
  onBox('findHighlight', 'findHighlightAll', 'highlightallchange');
  onBox('findCase', 'findCase', 'casesensitivitychange');
  onBox('findWord', 'findWord', 'entirewordchange');
  onBox('findSmart', 'smart', 'diacriticmatchingchange');
  $('btnFind')?.addEventListener('click', () => (barOpen() ? closeFindBar() : openFindBar()));
  $('mFind')?.addEventListener('click', () => openFindBar());
  $('findResultsToggle')?.addEventListener('click', toggleResults);
  $('findAllTabs')?.addEventListener('click', () => findInAllTabs(field()?.value ?? ''));
}

if (typeof document !== 'undefined') wireControls();

appEvents.on('activate', () => {
  syncAllTabsButton();
  if (barOpen() && field()?.value) runFind('');
});
appEvents.on('tabschange', () => {
  for (const tab of allTabs()) wireFindEvents(tab);
  syncAllTabsButton();
});
appEvents.on('ocrchange', (tab) => {
  if (tab && tab === activeTab() && barOpen() && field()?.value) runFind('');
});

provide('createFindController', ({ linkService, eventBus }) => new ArabicFindController({ linkService, eventBus }));
provide('openFindBar', openFindBar);
provide('closeFindBar', closeFindBar);
provide('runFind', runFind);
provide('findInAllTabs', findInAllTabs);
provide('wireFindEvents', wireFindEvents);
provide('syncFindOptions', syncFindOptions);
provide('setFindOptions', setFindOptions);
provide('collectFindResults', collectTabResults);
