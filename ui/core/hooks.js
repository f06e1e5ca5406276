// Named operations that later modules provide and the core calls without importing them,
// so the core never depends on the modules built on top of it.

/** @type {Map<string, Function>} */
const registry = new Map();

/** Registers an operation under its name; a later provide replaces an earlier one. */
export function provide(name, fn) {
  if (typeof fn !== 'function') throw new TypeError(`hook ${name} must be a function`);
  registry.set(name, fn);
}

/** Calls the named operation; answers undefined when nothing provides it. */
export function callHook(name, ...args) {
  const fn = registry.get(name);
  return fn ? fn(...args) : undefined;
}

export function hasHook(name) {
  return registry.has(name);
}
