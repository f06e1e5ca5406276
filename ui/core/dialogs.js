// The toast, the one modal dialog, the popup menu and small shared formatters.
import { el, isAndroid } from './platform.js';
import { translate, relabel } from './settings.js';

const $ = (id) => document.getElementById(id);

// ---- toast ----

let toastTimer = 0;

/** Shows a toast; ms <= 0 keeps it until the next toast or hideToast. */
export function showToast(text, ms = 2200) {
  const toast = $('toast');
  if (!toast) return;
  clearTimeout(toastTimer);
  toastTimer = 0;
  $('toastText').textContent = String(text);
  toast.hidden = false;
  toast.classList.add('show');
  if (ms > 0) toastTimer = setTimeout(hideToast, ms);
}

export function hideToast() {
  clearTimeout(toastTimer);
  toastTimer = 0;
  const toast = $('toast');
  if (!toast) return;
  toast.classList.remove('show');
  toast.hidden = true;
}

// ---- modal ----

/**
 * @typedef {object} ModalButton
 * @property {string} id
 * @property {string} label
 * @property {boolean} [primary]
 * @property {boolean} [danger]
 */
/**
 * @typedef {object} ModalOptions
 * @property {string} [title]
 * @property {string} [text]
 * @property {boolean} [password]
 * @property {HTMLElement} [body]
 * @property {boolean} [wide]
 * @property {ModalButton[]} [buttons]
 * @property {HTMLElement} [focus]
 * @property {(id:string)=>any} [onButton] answering false keeps the dialog open
 */

/** @type {null | {finish:(result?:string)=>void}} */
let activeModal = null;

export function isModalOpen() {
  return activeModal !== null;
}

function defaultButtons() {
  return [
    { id: 'cancel', label: translate('cancel') },
    { id: 'ok', label: translate('ok'), primary: true },
  ];
}

/**
 * Opens the dialog; resolves with the id of the closing button, or undefined when dismissed.
 * @param {ModalOptions} [opts] @returns {Promise<string|undefined>}
 */
export function openModal(opts = {}) {
  const dlg = /** @type {HTMLDialogElement} */ ($('modal'));
  const title = $('modalTitle');
  const text = $('modalText');
  const input = /** @type {HTMLInputElement} */ ($('modalInput'));
  const body = $('modalBody');
  const row = $('modalButtons');

  title.textContent = opts.title ?? '';
  title.hidden = !opts.title;
  text.textContent = opts.text ?? '';
  text.hidden = !opts.text;
  input.hidden = !opts.password;
  input.value = '';
  body.replaceChildren(...(opts.body ? [opts.body] : []));
  body.hidden = !opts.body;
  dlg.classList.toggle('wide', !!opts.wide);

  const buttons = opts.buttons ?? defaultButtons();
  row.replaceChildren(...buttons.map((b) => el('button', {
    type: 'button',
    id: b.id,
    'data-id': b.id,
    class: ['btn', b.primary && 'primary', b.danger && 'danger'].filter(Boolean).join(' '),
    text: b.label,
  })));
  const primary = row.querySelector('button.primary');
  if (opts.body) relabel(opts.body);

  // The earlier caller finishes as dismissed before this one takes the dialog.
  if (activeModal) activeModal.finish(undefined);

  return new Promise((resolve) => {
    let done = false;
    const state = { finish };
    activeModal = state;

    async function onClick(ev) {
      const button = ev.target instanceof Element ? ev.target.closest('button') : null;
      if (!button || !row.contains(button) || done) return;
      const id = button.dataset.id;
      if (opts.onButton) {
        const answer = await opts.onButton(id);
        if (answer === false || done) return;
      }
      finish(id);
    }
    function onKey(ev) {
      if (ev.key !== 'Enter' || ev.isComposing) return;
      const target = ev.target;
      if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement
        || target instanceof HTMLButtonElement) return;
      ev.preventDefault();
      primary?.click();
    }
    function onClose() {
      // A close queued by the previous modal arrives after this one re-opened the dialog.
      if (dlg.open) return;
      const result = dlg.returnValue === 'ok' ? 'ok' : undefined;
      dlg.returnValue = '';
      finish(result);
    }
    function finish(result) {
      if (done) return;
      done = true;
      row.removeEventListener('click', onClick);
      dlg.removeEventListener('keydown', onKey);
      dlg.removeEventListener('close', onClose);
      if (activeModal === state) {
        activeModal = null;
        document.body.classList.remove('modal-open');
        if (dlg.open) dlg.close();
      }
      resolve(result);
    }

    row.addEventListener('click', onClick);
    dlg.addEventListener('keydown', onKey);
    dlg.addEventListener('close', onClose);
    document.body.classList.add('modal-open');
    dlg.returnValue = '';
    if (!dlg.open) dlg.showModal();
    dlg.scrollTop = 0;
    const target = opts.focus ?? (opts.password ? input : primary);
    target?.focus();
  });
}

/** @returns {Promise<string|undefined>} the typed password (maybe empty) on OK */
export async function askPassword(text) {
  const result = await openModal({ text, password: true });
  return result === 'ok' ? /** @type {HTMLInputElement} */ ($('modalInput')).value : undefined;
}

/**
 * @param {string} text @param {string} [initial]
 * @param {{numeric?: boolean, title?: string}} [options]
 * @returns {Promise<string|undefined>} the field's text as typed on OK
 */
export async function promptText(text, initial = '', { numeric = false, title } = {}) {
  const field = /** @type {HTMLInputElement} */ (el('input', {
    type: 'text', class: 'modal-field', value: initial, inputmode: numeric && 'numeric',
  }));
  field.value = initial;
  const result = await openModal({ title, text, body: field, focus: field });
  return result === 'ok' ? field.value : undefined;
}

/** @returns {Promise<boolean>} true only for OK */
export async function confirmAction(text, okKey = 'ok', danger = false) {
  const result = await openModal({
    text,
    buttons: [
      { id: 'cancel', label: translate('cancel') },
      { id: 'ok', label: translate(okKey), primary: true, danger },
    ],
  });
  return result === 'ok';
}

/** @returns {Promise<'save'|'discard'|'cancel'>} */
export async function askUnsaved(name) {
  const result = await openModal({
    title: translate('unsavedTitle'),
    text: translate('unsavedMsgSave', { f: name }),
    buttons: [
      { id: 'cancel', label: translate('cancel') },
      { id: 'discard', label: translate('discard'), danger: true },
      { id: 'save', label: translate('save'), primary: true },
    ],
  });
  return result === 'save' || result === 'discard' ? result : 'cancel';
}

// ---- popup menu ----

/**
 * @typedef {object} MenuItem
 * @property {boolean} [separator]
 * @property {string} [label]
 * @property {string} [key]
 * @property {() => any} [action]
 * @property {boolean} [disabled]
 * @property {boolean} [checked]
 */

/** @type {null | {menu: HTMLElement, onDown: (e:Event)=>void, onKey: (e:KeyboardEvent)=>void, timer: any}} */
let openMenuState = null;

export function closeMenu() {
  const state = openMenuState;
  if (!state) return;
  openMenuState = null;
  clearTimeout(state.timer);
  document.removeEventListener('pointerdown', state.onDown, true);
  document.removeEventListener('keydown', state.onKey, true);
  state.menu.remove();
}

/**
 * Opens a popup menu below an element, or at a point in window coordinates.
 * @param {MenuItem[]} items @param {Element | {x:number, y:number}} anchor
 * @returns {HTMLElement}
 */
export function openMenu(items, anchor) {
  closeMenu();
  const menu = el('div', { class: 'menu', role: 'menu' });
  for (const item of items) {
    if (item.separator) {
      menu.append(el('div', { class: 'menu-sep', role: 'separator' }));
      continue;
    }
    const label = item.label ?? (item.key ? translate(item.key) : '');
    menu.append(el('button', {
      type: 'button',
      class: 'menu-item' + (item.checked ? ' checked' : ''),
      role: item.checked === undefined ? 'menuitem' : 'menuitemcheckbox',
      'aria-checked': item.checked === undefined ? false : String(!!item.checked),
      disabled: !!item.disabled,
      text: (item.checked ? '✓ ' : '') + label,
      onclick: () => {
        closeMenu();
        item.action?.();
      },
    }));
  }
  document.body.append(menu);

  const { width, height } = menu.getBoundingClientRect();
  let left;
  let top;
  if (anchor instanceof Element) {
    const r = anchor.getBoundingClientRect();
    const rtl = getComputedStyle(document.documentElement).direction === 'rtl';
    left = rtl ? r.right - width : r.left;
    top = r.bottom + 4;
  } else {
    left = anchor.x;
    top = anchor.y;
  }
  left = Math.max(4, Math.min(left, window.innerWidth - width - 4));
  top = Math.max(4, Math.min(top, window.innerHeight - height - 4));
  menu.style.left = `${left}px`;
  menu.style.top = `${top}px`;

  const state = {
    menu,
    onDown(ev) {
      if (!menu.contains(/** @type {Node} */ (ev.target))) closeMenu();
    },
    onKey(ev) {
      if (ev.key === 'Escape') {
        ev.preventDefault();
        ev.stopImmediatePropagation();
        closeMenu();
      } else if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
        const enabled = [...menu.querySelectorAll('.menu-item:not(:disabled)')];
        if (!enabled.length) return;
        ev.preventDefault();
        const i = enabled.indexOf(document.activeElement);
        const step = ev.key === 'ArrowDown' ? 1 : -1;
        enabled[(i + step + enabled.length) % enabled.length].focus();
      }
    },
    timer: 0,
  };
  openMenuState = state;
  // Wait for the opening click to finish, or it would close the menu at once.
  state.timer = setTimeout(() => {
    if (openMenuState !== state) return;
    document.addEventListener('pointerdown', state.onDown, true);
    document.addEventListener('keydown', state.onKey, true);
  }, 0);
  /** @type {HTMLElement|null} */ (menu.querySelector('.menu-item:not(:disabled)'))?.focus();
  return menu;
}

// ---- formatters ----

/** The display name of a path or content URI. */
export function fileName(path) {
  let text = String(path ?? '');
  if (text.startsWith('content://')) {
    let name = null;
    if (isAndroid) {
      try {
        name = window.OzmAndroid?.displayName?.(text);
      } catch { /* fall back to the decoded URI */ }
    }
    if (name) return String(name);
    try {
      text = decodeURIComponent(text);
    } catch { /* keep it as it is */ }
  }
  const last = text.split(/[\\/:]/).pop();
  return last ? last : text;
}

/** Byte size as text, always with Western digits. */
export function formatSize(bytes) {
  const n = Number(bytes) || 0;
  if (n < 1024) return `${n} B`;
  if (n < 1048576) return `${Math.round(n / 1024)} KB`;
  return `${(n / 1048576).toFixed(2)} MB`;
}

/** The age of a time stamp as text ("just now", "5 min ago", ...). */
export function relativeTime(ts, now = Date.now()) {
  const minutes = Math.round((now - ts) / 60000);
  if (!(minutes >= 1)) return translate('justNow');
  if (minutes < 60) return translate('minutesAgo', { n: minutes });
  const hours = Math.round(minutes / 60);
  if (hours < 24) return translate('hoursAgo', { n: hours });
  return translate('daysAgo', { n: Math.round(hours / 24) });
}

// ---- clipboard and downloads ----

/** Puts the text on the clipboard; answers whether that worked. Never shows a message. */
export async function copyText(text) {
  try {
    await navigator.clipboard.writeText(String(text));
    return true;
  } catch { /* fall back to the copy command */ }
  try {
    const area = el('textarea', { 'aria-hidden': 'true', readonly: true, class: 'clip-helper' });
    area.value = String(text);
    area.style.cssText = 'position:fixed;top:0;left:0;width:1px;height:1px;opacity:0;';
    document.body.append(area);
    area.select();
    const ok = document.execCommand('copy');
    area.remove();
    return !!ok;
  } catch {
    return false;
  }
}

/** Offers bytes as a download (browser mode has no host to write files). */
export function downloadBlob(name, bytes, type = 'application/octet-stream') {
  const blob = bytes instanceof Blob ? bytes : new Blob([bytes], { type });
  const url = URL.createObjectURL(blob);
  const link = el('a', { href: url, download: name, style: 'display:none' });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 2000);
}
