// The list of the document's annotations: those in the file (first 400 pages) and this run's.
import { el } from '../core/platform.js';
import { translate } from '../core/settings.js';
import { activeTab } from './tabs.js';
import { goToPage } from './viewer.js';

const MAX_PAGES = 400;
const EDITOR_KINDS = { 3: 'FreeText', 9: 'Highlight', 13: 'Stamp', 15: 'Ink' };
const SKIPPED = new Set(['Link', 'Widget']);

/** @typedef {{page: number, kind: string, text: string}} AnnotationEntry */

/** Plain text of an annotation's rich text (an XFA-like node tree). */
function richText(node) {
  if (!node) return '';
  if (typeof node === 'string') return node;
  if (typeof node.str === 'string') return node.str;
  if (node.value && typeof node.value === 'string') return node.value;
  return (node.children ?? []).map(richText).join(' ');
}

/** @returns {Promise<AnnotationEntry[]>} ordered by page, file before run within a page */
export async function collectAnnotations(doc) {
  /** @type {AnnotationEntry[]} */
  const out = [];
  const last = Math.min(doc.numPages, MAX_PAGES);
  for (let p = 1; p <= last; p++) {
    try {
      const page = await doc.getPage(p);
      for (const a of await page.getAnnotations()) {
        if (SKIPPED.has(a.subtype)) continue;
        const text = (a.contentsObj?.str || a.contents || richText(a.richText) || a.titleObj?.str || a.title || '').trim();
        out.push({ page: p, kind: String(a.subtype ?? ''), text });
      }
    } catch { /* a page that fails is skipped */ }
  }
  try {
    for (const [, value] of doc.annotationStorage) {
      // Editors carry a page index and a type; plain form values have neither.
      const type = value?.constructor?._editorType;
      if (type === undefined || !Number.isInteger(value.pageIndex)) continue;
      let text = '';
      try {
        const data = value.serialize?.(false);
        text = typeof data?.value === 'string' ? data.value : typeof data?.contents === 'string' ? data.contents : '';
      } catch { /* an editor that cannot serialise yet has no text */ }
      out.push({ page: value.pageIndex + 1, kind: EDITOR_KINDS[type] ?? 'Edit', text: text.trim() });
    }
  } catch { /* the run's editors are a bonus */ }
  // Stable sort keeps file entries before run entries on the same page.
  return out.sort((a, b) => a.page - b.page);
}

let generation = 0;
let shownDoc = null;

/** @param {HTMLElement} panel */
export async function renderAnnotationList(panel) {
  const mine = ++generation;
  const tab = activeTab();
  const doc = tab?.doc ?? null;
  // Another document's list goes at once; this document's stays until the new one is ready.
  if (doc !== shownDoc) panel.replaceChildren();
  shownDoc = doc;
  if (!doc) return;
  const entries = await collectAnnotations(doc);
  if (mine !== generation || activeTab() !== tab || tab.doc !== doc) return;
  panel.replaceChildren();
  if (!entries.length) {
    panel.append(el('div', { class: 'muted panel-empty', text: translate('noAnnotations') }));
    return;
  }
  for (const entry of entries) {
    panel.append(el('button', { class: 'an-item', type: 'button', onclick: () => goToPage(entry.page) },
      el('div', { class: 'an-kind', text: `${entry.kind} · ${translate('findPageN', { p: entry.page })}` }),
      el('div', { class: 'an-text', dir: 'auto', text: entry.text || '—' })));
  }
}
