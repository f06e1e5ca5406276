// Back and forward history of a tab: places {page, top} with the 40-pixel and 100-entry rules.

const NEAR = 40;
const MAX = 100;

/** @param {import('./tab_record.js').Tab} tab */
export function currentPlace(tab) {
  return { page: tab.viewer.currentPageNumber, top: tab.container.scrollTop };
}

/** Records the current place unless it is next to the newest one. */
export function pushNav(tab) {
  if (tab.navSuspended || !tab.doc) return;
  const place = currentPlace(tab);
  const last = tab.navBack[tab.navBack.length - 1];
  if (last && last.page === place.page && Math.abs((last.top ?? 0) - place.top) < NEAR) return;
  tab.navBack.push(place);
  while (tab.navBack.length > MAX) tab.navBack.shift();
  tab.navForward.length = 0;
}

/** Moves to a recorded place without recording it again. */
export function goToEntry(tab, entry) {
  tab.navSuspended = true;
  try {
    tab.viewer.currentPageNumber = entry.page;
    if (typeof entry.top === 'number') tab.container.scrollTop = entry.top;
  } finally {
    tab.navSuspended = false;
  }
}

function step(tab, from, to) {
  const entry = from.pop();
  if (!entry) return false;
  to.push(currentPlace(tab));
  goToEntry(tab, entry);
  return true;
}

export const navBack = (tab) => (tab.doc ? step(tab, tab.navBack, tab.navForward) : false);
export const navForward = (tab) => (tab.doc ? step(tab, tab.navForward, tab.navBack) : false);
