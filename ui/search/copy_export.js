// Copy and text export: selections in the text layer and whole documents come out as readable
// Arabic, in logical order and repaired.
import { provide, callHook } from '../core/hooks.js';
import { translate, formatDigits } from '../core/settings.js';
import { showToast, openMenu, copyText } from '../core/dialogs.js';
import { logger } from '../core/logger.js';
import { containsArabic, repairArabicText } from '../text/normalize.js';
import { isRtlLine } from '../text/page_text.js';

/**
 * One selected piece of text and the viewport box of the element holding it.
 * @typedef {Object} SelectionBox
 * @property {string} text
 * @property {number} left
 * @property {number} right
 * @property {number} top
 * @property {number} bottom
 */

/** Where "Search the web" sends the selected text (followed by the encoded query). */
export const WEB_SEARCH_ADDRESS = 'https://duckduckgo.com/?q=';

const HARAKAT = /[\u064b-\u065f\u0670]/g;

/**
 * Arranges selected pieces in lines: by vertical centre, each line in its reading direction.
 * @param {SelectionBox[]} boxes
 * @returns {string}
 */
export function assembleSelectionLines(boxes) {
  const sorted = boxes.slice().sort((a, b) => a.top - b.top);
  /** @type {SelectionBox[][]} */
  const lines = [];
  for (const box of sorted) {
    const centre = (box.top + box.bottom) / 2;
    const line = lines.find((l) => centre > l[0].top && centre < l[0].bottom);
    if (line) line.push(box);
    else lines.push([box]);
  }
  return lines.map((line) => {
    const ordered = isRtlLine(line.map((b) => b.text))
      ? line.slice().sort((a, b) => b.right - a.right)
      : line.slice().sort((a, b) => a.left - b.left);
    return ordered.map((b) => b.text).join('');
  }).join('\n');
}

const inTextLayer = (node) => {
  const elem = node && (node.nodeType === 1 ? node : node.parentElement);
  return !!elem?.closest?.('.textLayer');
};

/** The selected parts of text nodes inside text layers, with their elements' boxes. */
function selectionBoxes(selection) {
  /** @type {SelectionBox[]} */
  const boxes = [];
  for (let r = 0; r < selection.rangeCount; r++) {
    const range = selection.getRangeAt(r);
    let root = range.commonAncestorContainer;
    if (root.nodeType === 3) root = root.parentNode;
    if (!root) continue;
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!range.intersectsNode(node) || !inTextLayer(node)) continue;
      const value = node.nodeValue || '';
      const start = node === range.startContainer ? range.startOffset : 0;
      const end = node === range.endContainer ? range.endOffset : value.length;
      const text = value.slice(start, end);
      if (!text) continue;
      const rect = node.parentElement.getBoundingClientRect();
      boxes.push({ text, left: rect.left, right: rect.right, top: rect.top, bottom: rect.bottom });
    }
  }
  return boxes;
}

/**
 * The repaired text of a selection, Arabic lines put in reading order.
 * @param {Selection|null} selection
 * @returns {string}
 */
export function selectionText(selection) {
  if (!selection) return '';
  let text = String(selection);
  if (containsArabic(text)) {
    const boxes = selectionBoxes(selection);
    if (boxes.length) text = assembleSelectionLines(boxes);
  }
  return repairArabicText(text.normalize('NFC'));
}

/** Copies the current selection without its diacritics. */
export async function copyWithoutMarks() {
  const plain = String(window.getSelection() ?? '');
  if (!plain) return;
  const text = repairArabicText(plain.normalize('NFC')).replace(HARAKAT, '');
  if (await copyText(text)) showToast(translate('copied'));
}

/**
 * The exported text of a document from its pages' logical texts, or null when none has text.
 * @param {Array<{page: number, logical: string}|null|undefined>} pages
 * @param {(page: number) => string} header the page header's label
 * @returns {string|null}
 */
export function exportContent(pages, header) {
  const parts = [];
  for (const p of pages) {
    if (!p) continue;
    const text = repairArabicText(p.logical.normalize('NFC')).trim();
    if (text) parts.push(`--- ${header(p.page)} ---\n${text}`);
  }
  return parts.length ? '\ufeff' + parts.join('\n\n') : null;
}

/** Writes the tab's text to a file the user chooses. */
export async function exportText(tab = callHook('activeTab')) {
  if (!tab?.doc) return;
  const doc = tab.doc;
  const pages = [];
  for (let page = 1; page <= doc.numPages; page++) {
    const pageText = await tab.findController.pageText(doc, page);
    pages.push(pageText ? { page, logical: pageText.logical } : null);
  }
  const content = exportContent(pages, (page) => translate('findPageN', { p: formatDigits(page) }));
  if (content === null) {
    showToast(translate('exportTextEmpty'), 3000);
    return;
  }
  const name = String(tab.name || 'document').replace(/\.pdf$/i, '') + '.txt';
  try {
    const written = await callHook('saveExport', name, new TextEncoder().encode(content), 'txt');
    if (written) showToast(translate('exportedText'), 2500);
  } catch (e) {
    logger.error('export text failed', e);
    showToast(translate('saveError', { e: e?.message ?? String(e) }), 5000);
  }
}

// ---- copy command and context menu ----

function onCopy(ev) {
  const selection = window.getSelection();
  if (!selection || selection.isCollapsed || !String(selection)) return;
  if (!inTextLayer(selection.anchorNode) && !inTextLayer(selection.focusNode)) return;
  const text = selectionText(selection);
  ev.clipboardData?.setData('text/plain', text);
  ev.preventDefault();
  ev.stopImmediatePropagation();
  showToast(translate('copiedN', { n: formatDigits(text.length) }), 1200);
}

function onContextMenu(ev) {
  if (!inTextLayer(/** @type {Node} */ (ev.target))) return;
  const selection = window.getSelection();
  if (!selection || !String(selection).trim()) return;
  ev.preventDefault();
  const text = selectionText(selection);
  openMenu([
    { key: 'copy', action: async () => { if (await copyText(text)) showToast(translate('copied')); } },
    { key: 'copyPlain', action: () => copyWithoutMarks() },
    { separator: true },
    { key: 'searchSelection', action: () => callHook('openFindBar', text.slice(0, 100)) },
    { key: 'searchWeb', action: () => callHook('openLink', WEB_SEARCH_ADDRESS + encodeURIComponent(text.slice(0, 200))) },
  ], { x: ev.clientX, y: ev.clientY });
}

if (typeof window !== 'undefined' && typeof document !== 'undefined') {
  // Capture on the window: runs before the engine's own copy handler on the text layer.
  window.addEventListener('copy', onCopy, true);
  document.addEventListener('contextmenu', onContextMenu);
}

provide('selectionText', selectionText);
provide('copyWithoutMarks', copyWithoutMarks);
provide('exportText', exportText);
provide('assembleSelectionLines', assembleSelectionLines);
