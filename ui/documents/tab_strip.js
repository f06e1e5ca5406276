// The tab strip, its context menu and the window title.
import { appEvents, el, underShell, isAndroid } from '../core/platform.js';
import { invoke } from '../core/host.js';
import { translate } from '../core/settings.js';
import { showToast, openMenu, copyText } from '../core/dialogs.js';
import { revealPath } from './file_access.js';
import { tabs, activeTab, activateTab, closeDocument, closeDocuments } from './tabs.js';

const $ = (id) => document.getElementById(id);

/** Rebuilds the tab strip from `tabs`. */
export function renderTabs() {
  const strip = $('tabs');
  if (strip) {
    strip.replaceChildren(...tabs.map(tabElement));
    strip.querySelector('.tab.active')?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }
  document.body.classList.toggle('has-doc', tabs.length > 0);
  updateTitle();
  appEvents.emit('tabschange');
}

/** @param {Tab} tab */
function tabElement(tab) {
  const isActive = tab === activeTab();
  const close = el('button', {
    class: 'tab-close', type: 'button', title: translate('closeTab'), 'aria-label': translate('closeTab'),
    onclick: (e) => {
      e.stopPropagation();
      closeDocument(tab);
    },
  }, '×');
  const node = el('div', {
    class: `tab${isActive ? ' active' : ''}${tab.dirty ? ' dirty' : ''}`,
    role: 'tab',
    tabindex: '0',
    'aria-selected': isActive ? 'true' : 'false',
    title: tab.path || tab.name,
    'data-tab-id': tab.id,
  }, el('span', { class: 'tab-dot' }), el('span', { class: 'tab-name', text: tab.name }), close);
  node.addEventListener('click', () => activateTab(tab));
  node.addEventListener('keydown', (e) => {
    if (e.target !== node || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    activateTab(tab);
  });
  node.addEventListener('auxclick', (e) => {
    if (e.button !== 1) return;
    e.preventDefault();
    closeDocument(tab);
  });
  // A middle press would otherwise start the platform's auto-scroll.
  node.addEventListener('mousedown', (e) => {
    if (e.button === 1) e.preventDefault();
  });
  node.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    openMenu(tabMenuItems(tab), { x: e.clientX, y: e.clientY });
  });
  return node;
}

/** The tab's context menu. @param {Tab} tab */
export function tabMenuItems(tab) {
  const i = tabs.indexOf(tab);
  return [
    { key: 'closeTab', action: () => closeDocument(tab) },
    { key: 'closeOthers', disabled: tabs.length < 2, action: () => closeDocuments(tabs.filter((t) => t !== tab)) },
    { key: 'closeRight', disabled: i < 0 || i === tabs.length - 1, action: () => closeDocuments(tabs.slice(i + 1)) },
    { key: 'closeAll', action: () => closeDocuments(tabs.slice()) },
    { separator: true },
    {
      key: 'copyPath',
      disabled: !tab.path,
      action: async () => {
        if (await copyText(tab.path)) showToast(translate('copied'));
      },
    },
    { key: 'revealInFolder', disabled: !tab.path || isAndroid || !underShell, action: () => revealPath(tab.path) },
  ];
}

/** The document title and, under the host, the window title. */
export function updateTitle() {
  const active = activeTab();
  const title = active ? `${active.dirty ? '• ' : ''}${active.name} — OZM Reader` : 'OZM Reader';
  document.title = title;
  if (underShell) invoke('window_set_title', { title }).catch(() => {});
}
