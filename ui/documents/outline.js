// The document outline: nested entries with toggles, a filter, and the current entry marked.
import { el } from '../core/platform.js';
import { settings, translate } from '../core/settings.js';
import { activeTab } from './tabs.js';
import { openLink } from './links.js';

/** @typedef {{element: HTMLElement, item: HTMLElement, page: number|undefined, title: string}} OutlineEntry */

/** @type {OutlineEntry[]} */
let entries = [];

export const outlineEntries = () => entries;

// What the panel shows now, so that a second request for the same document (the
// load event after a click on the panel) keeps the reader's filter and toggles.
let shown = { doc: null, lang: '' };
let generation = 0;

function setCollapsed(item, collapsed) {
  item.classList.toggle('collapsed', collapsed);
  const kids = item.querySelector(':scope > ul');
  if (kids) kids.hidden = collapsed;
  const toggle = item.querySelector(':scope > .ol-row > .ol-toggle');
  if (toggle) toggle.textContent = collapsed ? '▸' : '▾';
}

/**
 * @param {HTMLElement} panel
 * @param {boolean} [keep] leave the panel as it is when it already shows this document
 */
export async function renderOutline(panel, keep = false) {
  const tab = activeTab();
  const doc = tab?.doc ?? null;
  if (keep && doc && shown.doc === doc && shown.lang === settings.lang && panel.childElementCount) {
    markCurrentOutline(panel);
    return;
  }
  const mine = ++generation;
  shown = { doc, lang: settings.lang };
  panel.replaceChildren();
  entries = [];
  if (!doc) return;
  let outline = null;
  try {
    outline = await doc.getOutline();
  } catch { /* treated as none */ }
  // A later render (another tab, another language) owns the panel now.
  if (mine !== generation || activeTab() !== tab || tab.doc !== doc) return;
  panel.replaceChildren();
  entries = [];
  if (!outline?.length) {
    panel.append(el('div', { class: 'muted panel-empty', text: translate('noOutline') }));
    return;
  }
  const filter = /** @type {HTMLInputElement} */ (el('input', {
    class: 'outline-filter', type: 'search', placeholder: translate('outlineFilter'), dir: 'auto',
  }));
  filter.addEventListener('input', () => filterOutline(panel, filter.value));
  const built = [];
  panel.append(filter, buildList(tab, outline, 0, built));
  entries = built.map((b) => b.entry);
  for (const { entry, dest } of built) {
    if (dest) resolvePage(doc, dest).then((page) => {
      entry.page = page;
      if (entries.includes(entry)) markCurrentOutline(panel);
    });
  }
  markCurrentOutline(panel);
}

function buildList(tab, items, depth, built) {
  const list = el('ul', { class: `ol-list ol-depth-${depth}` });
  for (const node of items) {
    const kids = node.items?.length ? node.items : null;
    const title = String(node.title ?? '');
    const label = el('a', {
      class: 'ol-title', href: '#', dir: 'auto', text: title,
      style: `${node.bold ? 'font-weight:600;' : ''}${node.italic ? 'font-style:italic;' : ''}` || false,
    });
    const toggle = kids
      ? el('button', { class: 'ol-toggle', type: 'button' }, '▾')
      : el('span', { class: 'ol-toggle-spacer', style: 'display:inline-block;width:18px' });
    const row = el('div', { class: 'ol-row' }, toggle, label);
    const item = el('li', { class: 'ol-item' }, row);
    /** @type {OutlineEntry} */
    const entry = { element: row, item, page: undefined, title };
    built.push({ entry, dest: node.dest });
    label.addEventListener('click', (e) => {
      e.preventDefault();
      followItem(tab, node);
    });
    if (kids) {
      item.append(buildList(tab, kids, depth + 1, built));
      toggle.addEventListener('click', () => setCollapsed(item, !item.classList.contains('collapsed')));
      if (depth >= 1) setCollapsed(item, true);
    }
    list.append(item);
  }
  return list;
}

function followItem(tab, node) {
  if (activeTab() !== tab || !tab.doc) return;
  tab.pushNav();
  if (node.dest) tab.linkService.goToDestination(node.dest);
  else if (node.url || node.unsafeUrl) openLink(node.url || node.unsafeUrl);
}

/** The page number of a destination, or undefined. */
export async function resolvePage(doc, dest) {
  try {
    const explicit = typeof dest === 'string' ? await doc.getDestination(dest) : dest;
    if (!Array.isArray(explicit)) return undefined;
    const ref = explicit[0];
    let index;
    if (ref && typeof ref === 'object') index = await doc.getPageIndex(ref);
    else if (Number.isInteger(ref)) index = ref;
    return Number.isInteger(index) ? index + 1 : undefined;
  } catch {
    return undefined;
  }
}

/** Hides entries whose title lacks the text and opens the collapsed items around matches. */
export function filterOutline(panel, text) {
  const q = String(text ?? '').trim().toLowerCase();
  panel.classList.toggle('filtering', q !== '');
  for (const entry of entries) {
    const match = entry.title.toLowerCase().includes(q);
    entry.item.classList.toggle('filtered-out', !match);
    if (!match || !q) continue;
    // The nearest collapsed item around the match (the item itself when it is collapsed).
    let node = entry.item;
    while (node && !node.classList.contains('collapsed')) node = node.parentElement?.closest('.ol-item');
    if (node) setCollapsed(node, false);
  }
}

/** Marks the entry with the greatest resolved page not beyond the current page. */
export function markCurrentOutline(panel) {
  const tab = activeTab();
  const page = tab?.doc ? tab.viewer.currentPageNumber : 0;
  let best = null;
  for (const entry of entries) {
    if (entry.page === undefined || entry.page > page) continue;
    if (!best || entry.page >= best.page) best = entry;
  }
  for (const entry of entries) entry.element.classList.toggle('current', entry === best);
  void panel;
}
