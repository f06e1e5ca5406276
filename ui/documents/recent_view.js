// The recent-files list of the welcome screen.
import { appEvents, el } from '../core/platform.js';
import { provide } from '../core/hooks.js';
import { translate } from '../core/settings.js';
import { openMenu, fileName, relativeTime } from '../core/dialogs.js';
import { recentList, dropRecent, clearRecentList } from './file_lists.js';
import { isContentUri } from './file_access.js';
import { openPaths, pickAndOpen } from './tabs.js';

const $ = (id) => document.getElementById(id);

export function renderRecent() {
  const list = $('recentList');
  if (!list) return;
  const entries = recentList();
  if (!entries.length) {
    list.replaceChildren(el('li', { class: 'recent-empty muted', inert: true, text: translate('noRecent') }));
    return;
  }
  list.replaceChildren(...entries.map(recentItem));
}

function removeEntry(path) {
  dropRecent(path);
  renderRecent();
}

function recentItem(entry) {
  const open = () => openPaths([entry.path]);
  const remove = el('button', {
    class: 'recent-remove', type: 'button', title: translate('removeRecent'), 'aria-label': translate('removeRecent'),
    onclick: (e) => {
      e.stopPropagation();
      removeEntry(entry.path);
    },
  }, '×');
  const item = el('li', { class: 'recent-item', role: 'button', tabindex: '0', title: entry.path },
    el('div', { class: 'recent-line' },
      el('span', { class: 'recent-name', text: entry.name || fileName(entry.path) }),
      el('span', { class: 'recent-age', text: relativeTime(entry.ts) }),
      remove),
    el('div', { class: 'recent-path', dir: 'ltr', text: isContentUri(entry.path) ? '' : entry.path }));
  item.addEventListener('click', open);
  item.addEventListener('keydown', (e) => {
    if (e.target !== item || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    open();
  });
  item.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    openMenu([
      { key: 'open', action: open },
      { key: 'removeRecent', action: () => removeEntry(entry.path) },
    ], { x: e.clientX, y: e.clientY });
  });
  return item;
}

$('clearRecent')?.addEventListener('click', () => {
  clearRecentList();
  renderRecent();
});
$('welcomeOpen')?.addEventListener('click', () => pickAndOpen());
appEvents.on('tabschange', renderRecent);
appEvents.on('lang', renderRecent);

provide('renderRecent', renderRecent);
