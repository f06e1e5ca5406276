// Compatibility shims, evaluated before everything else.

const ROUNDING = new Set(['down', 'up', 'nearest', 'to-zero']);

/** Splits an argument list at the commas of its first level. */
function splitArgs(text) {
  const args = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '(') depth++;
    else if (c === ')') depth--;
    else if (c === ',' && depth === 0) {
      args.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  args.push(text.slice(start).trim());
  return args;
}

/**
 * Rewrites up to eight round(...) calls of an inline style into calc() of their value
 * argument, for web views without the CSS round() function.
 * @param {string} style @returns {string}
 */
export function rewriteRoundCalls(style) {
  let out = style;
  for (let n = 0; n < 8; n++) {
    const at = out.search(/(^|[^\w-])round\(/);
    if (at < 0) break;
    const begin = out.indexOf('round(', at);
    const open = begin + 'round'.length;
    let depth = 0;
    let close = -1;
    for (let i = open; i < out.length; i++) {
      if (out[i] === '(') depth++;
      else if (out[i] === ')' && --depth === 0) {
        close = i;
        break;
      }
    }
    if (close < 0) break;
    const args = splitArgs(out.slice(open + 1, close));
    if (args.length > 1 && ROUNDING.has(args[0].toLowerCase())) args.shift();
    out = out.slice(0, begin) + `calc(${args[0]})` + out.slice(close + 1);
  }
  return out;
}

function fixElement(node) {
  if (!(node instanceof Element)) return;
  const list = node.matches('[style*="round("]') ? [node] : [];
  list.push(...node.querySelectorAll('[style*="round("]'));
  for (const item of list) {
    const style = item.getAttribute('style');
    const fixed = rewriteRoundCalls(style);
    if (fixed !== style) item.setAttribute('style', fixed);
  }
}

export function installRoundShim() {
  if (typeof CSS === 'undefined' || typeof MutationObserver === 'undefined') return;
  if (CSS.supports('width', 'round(down, 10px, 3px)')) return;
  const observer = new MutationObserver((records) => {
    for (const r of records) {
      if (r.type === 'attributes') fixElement(r.target);
      else r.addedNodes.forEach(fixElement);
    }
  });
  observer.observe(document.documentElement, {
    subtree: true, childList: true, attributes: true, attributeFilter: ['style'],
  });
  fixElement(document.documentElement);
}

export function installSubarrayShim() {
  if (typeof Array.prototype.subarray === 'function') return;
  Object.defineProperty(Array.prototype, 'subarray', {
    value: Array.prototype.slice, writable: true, configurable: true, enumerable: false,
  });
}

if (typeof document !== 'undefined') installRoundShim();
installSubarrayShim();
