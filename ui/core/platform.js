// Platform flags, the UI event bus and the element builder shared by every UI module.

const hasWindow = typeof window !== 'undefined';
const userAgent = typeof navigator !== 'undefined' ? String(navigator.userAgent || '') : '';
const query = hasWindow && window.location ? new URLSearchParams(window.location.search) : new URLSearchParams();

/** The desktop or mobile host injected its bridge object before any page script ran. */
export const underShell = hasWindow && !!window.ozmShell;
export const isAndroid = /android/i.test(userAgent);
/** Reported touch points, read once: the settings defaults depend on it too. */
export const hasTouchPoints = typeof navigator !== 'undefined' && (navigator.maxTouchPoints || 0) > 0;
export const isTouch = isAndroid || hasTouchPoints || query.has('touch');

/**
 * @typedef {'activate'|'tabschange'|'docloaded'|'pagechange'|'scalechange'|'rotationchange'|
 *   'annotations'|'lang'|'theme'|'ocrchange'|'pen'} AppEventName
 */

/** Synchronous named events of the UI; each carries at most one detail value. */
function createEventBus() {
  /** @type {Map<string, Function[]>} */
  const handlers = new Map();
  return {
    /** @param {AppEventName} name @param {*} [detail] */
    emit(name, detail) {
      const list = handlers.get(name);
      if (!list) return;
      // A handler that unsubscribes while the event runs must not skip its neighbour.
      for (const fn of list.slice()) fn(detail);
    },
    /** @param {AppEventName} name @param {(detail:any)=>void} fn @returns {()=>void} */
    on(name, fn) {
      if (!handlers.has(name)) handlers.set(name, []);
      handlers.get(name).push(fn);
      return () => {
        const list = handlers.get(name);
        const i = list ? list.indexOf(fn) : -1;
        if (i >= 0) list.splice(i, 1);
      };
    },
  };
}

export const appEvents = createEventBus();

/**
 * Creates an element. `class`, `text` and `html` are special; on* functions become handlers;
 * false/absent attributes and absent children are skipped; true is written as an empty value.
 * @param {string} tag
 * @param {Record<string, any>} [attrs]
 * @param {...(Node|string|number|null|undefined|false)} children
 * @returns {HTMLElement}
 */
export function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs || {})) {
    if (value === false || value === undefined || value === null) continue;
    if (name === 'class') node.className = String(value);
    else if (name === 'text') node.textContent = String(value);
    else if (name === 'html') node.innerHTML = String(value);
    else if (name.startsWith('on') && typeof value === 'function') node[name.toLowerCase()] = value;
    else node.setAttribute(name, value === true ? '' : String(value));
  }
  for (const child of children.flat()) {
    if (child === undefined || child === null || child === false) continue;
    node.append(child instanceof Node ? child : String(child));
  }
  return node;
}

/** The page address's query parameters (the `file` of browser mode, `touch`). */
export const pageQuery = query;
