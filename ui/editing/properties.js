// Document properties: what is known about the active tab's document, and four editable entries
// of its information (title, author, subject, keywords). Edits wait in the Tab's `metaPatch`
// and are written by the next save.
import { el, appEvents } from '../core/platform.js';
import { provide } from '../core/hooks.js';
import { translate, currentLanguage } from '../core/settings.js';
import { openModal, formatSize } from '../core/dialogs.js';
import { activeTab } from '../documents/tabs.js';
import { setDirty } from '../documents/tab_record.js';
import { pdfjsLib } from '../documents/engine.js';
import { textField } from './page_tools.js';

/** @typedef {import('../documents/tab_record.js').Tab} Tab */
/** @typedef {{Title?: string, Author?: string, Subject?: string, Keywords?: string}} MetadataPatch */

/** Shown permission flags: label key, engine flag name, bit in the PDF permission word. */
export const PERMISSION_ROWS = [
  ['permPrint', 'PRINT', 4],
  ['permCopy', 'COPY', 16],
  ['permModify', 'MODIFY_CONTENTS', 8],
  ['permAnnotate', 'MODIFY_ANNOTATIONS', 32],
  ['permForms', 'FILL_INTERACTIVE_FORMS', 256],
];

export const EDIT_FIELDS = /** @type {const} */ (['Title', 'Author', 'Subject', 'Keywords']);
const DASH = '—';

const text = (v) => (typeof v === 'string' ? v : '');

/**
 * The document's own values of the four fields (the XMP title before the information title).
 * @param {Record<string, any>} info @param {{get(name: string): any}|null|undefined} xmp
 */
export function documentValues(info, xmp) {
  let xmpTitle = '';
  try {
    xmpTitle = text(xmp?.get('dc:title'));
  } catch { /* unreadable XMP: the information title serves */ }
  return {
    Title: xmpTitle || text(info?.Title),
    Author: text(info?.Author),
    Subject: text(info?.Subject),
    Keywords: text(info?.Keywords),
  };
}

/** The values shown: the patch's where it has one, else the document's. */
export function shownValues(patch, docValues) {
  return Object.fromEntries(EDIT_FIELDS.map((f) => [f, typeof patch?.[f] === 'string' ? patch[f] : docValues[f]]));
}

/**
 * The fields whose text differs from the patch's value, or the document's when the patch has
 * none; an emptied field is a change to an empty text.
 * @returns {MetadataPatch}
 */
export function changedFields(typed, patch, docValues) {
  /** @type {Record<string, string>} */
  const changes = {};
  for (const f of EDIT_FIELDS) {
    const before = typeof patch?.[f] === 'string' ? patch[f] : docValues[f];
    if (typed[f] !== before) changes[f] = typed[f];
  }
  return changes;
}

/** The engine answers a set of granted flags (older versions a list), or nothing when unrestricted. */
function grantedSet(granted) {
  if (granted instanceof Set) return granted;
  if (Array.isArray(granted)) return new Set(granted);
  return null;
}

/** Granted flags as "label: ✓ · label: ✗ …", or "all allowed" for an unrestricted document. */
export function permissionsText(granted) {
  const set = grantedSet(granted);
  if (!set) return translate('propAllAllowed');
  const flags = pdfjsLib.PermissionFlag;
  return PERMISSION_ROWS.map(([key, flag, bit]) => {
    const value = flags?.[flag] ?? bit;
    return `${translate(key)}: ${set.has(value) ? '✓' : '✗'}`;
  }).join(' · ');
}

/** A "D:" date as local date and time in the interface's locale, or a dash. */
export function formatPdfDate(raw, lang = currentLanguage) {
  if (typeof raw !== 'string' || !raw) return DASH;
  try {
    const date = pdfjsLib.PDFDateString.toDateObject(raw);
    if (!date || Number.isNaN(date.getTime())) return DASH;
    return date.toLocaleString(lang === 'ar' ? 'ar-JO' : 'en-GB');
  } catch {
    return DASH;
  }
}

/** Page size in whole millimetres from points. */
export function pageSizeText(widthPt, heightPt) {
  const mm = (pt) => Math.round((pt / 72) * 25.4);
  return `${mm(widthPt)} × ${mm(heightPt)} mm`;
}

/** Reads everything the dialog shows. @param {Tab} tab */
async function readProperties(tab) {
  const doc = tab.doc;
  const { info = {}, metadata = null } = await doc.getMetadata();
  const viewport = (await doc.getPage(1)).getViewport({ scale: 1 });
  let granted = null;
  try {
    granted = await doc.getPermissions();
  } catch { /* unreadable permissions count as unrestricted */ }
  return { info, metadata, viewport, granted };
}

/** The dialog's rows: [label key, value text or edit field]. */
function buildRows(tab, props, fields) {
  const { info, viewport, granted } = props;
  const pages = tab.doc.numPages;
  const encrypted = !!info.EncryptFilterName || grantedSet(granted) !== null;
  const ocr = tab.ocrPages?.size ?? 0;
  return [
    ['propFile', tab.path || tab.name],
    ['propSize', formatSize(tab.size)],
    ['propTitle', fields.Title],
    ['propAuthor', fields.Author],
    ['propSubject', fields.Subject],
    ['propKeywords', fields.Keywords],
    ['propCreator', text(info.Creator) || DASH],
    ['propProducer', text(info.Producer) || DASH],
    ['propCreated', formatPdfDate(info.CreationDate)],
    ['propModified', formatPdfDate(info.ModDate)],
    ['propVersion', text(info.PDFFormatVersion) || DASH],
    ['propPages', String(pages)],
    ['propPageSize', pageSizeText(viewport.width, viewport.height)],
    ['propEncrypted', translate(encrypted ? 'propYes' : 'propNo')],
    ['propPermissions', permissionsText(granted)],
    ['openTime', tab.firstPageMs ? `${tab.firstPageMs} ms` : DASH],
    ['propOcr', ocr ? `${ocr} / ${pages}` : DASH],
    ['propSignatures', tab.signatures ? String(tab.signatures) : DASH],
  ];
}

/** The properties dialog; applies edits to the Tab's patch. @param {Tab} [tab] */
export async function openPropertiesDialog(tab) {
  const t = tab ?? activeTab();
  if (!t?.doc) return;
  const doc = t.doc;
  const props = await readProperties(t);
  const docValues = documentValues(props.info, props.metadata);
  const shown = shownValues(t.metaPatch, docValues);
  const fields = Object.fromEntries(EDIT_FIELDS.map((f) => [f, textField(`prop${f}`, { value: shown[f] })]));

  const table = el('table', { class: 'props-table' }, el('tbody', {}, ...buildRows(t, props, fields).map(([key, value]) => el('tr', { 'data-row': key },
    el('th', { scope: 'row', 'data-i18n': key, text: translate(key) }),
    el('td', { dir: typeof value === 'string' ? 'auto' : false }, value)))));
  const body = el('div', { class: 'props' }, table,
    el('p', { class: 'muted small', 'data-i18n': 'propEditHint', text: translate('propEditHint') }));

  const answer = await openModal({
    title: translate('properties'),
    body,
    wide: true,
    buttons: [{ id: 'cancel', label: translate('close') }, { id: 'ok', label: translate('apply'), primary: true }],
  });
  if (answer !== 'ok' || t.doc !== doc) return;
  const typed = Object.fromEntries(EDIT_FIELDS.map((f) => [f, fields[f].value]));
  const changes = changedFields(typed, t.metaPatch, docValues);
  if (!Object.keys(changes).length) return;
  t.metaPatch = { ...(t.metaPatch ?? {}), ...changes };
  setDirty(t, true);
  appEvents.emit('tabschange');
}

if (typeof document !== 'undefined') {
  document.getElementById('btnProps')?.addEventListener('click', () => openPropertiesDialog());
}

provide('openPropertiesDialog', openPropertiesDialog);
provide('openProperties', openPropertiesDialog);
