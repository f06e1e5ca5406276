#include "bridge_script.h"

namespace ozm::shell {

// invoke/invokeRaw POST to /__ipc/<command> on the page's own origin; the host answers JSON,
// raw bytes (application/octet-stream) or an error status whose body is the failure text.
// Events the page has no listener for yet are kept until the first listener arrives.
const char kBridgeScript[] = R"JS((() => {
  if (window.ozmShell) return;
  const listeners = new Map();
  const held = new Map();
  const MAX_HELD = 64;

  async function answer(response) {
    if (!response.ok) throw new Error(await response.text());
    const type = response.headers.get('content-type') || '';
    if (type.startsWith('application/octet-stream')) return new Uint8Array(await response.arrayBuffer());
    return JSON.parse(await response.text());
  }

  function post(command, body, headers) {
    if (typeof command !== 'string' || command === '') {
      return Promise.reject(new Error('command name must be a non-empty string'));
    }
    return fetch('/__ipc/' + encodeURIComponent(command), { method: 'POST', body, headers, cache: 'no-store' })
      .then(answer);
  }

  const shell = {
    invoke(command, args) {
      return post(command, JSON.stringify(args == null ? {} : args),
        { 'content-type': 'application/json', 'x-ozm-body': 'json' });
    },
    invokeRaw(command, body, headers) {
      if (!(body instanceof Uint8Array)) return Promise.reject(new Error('expected raw body'));
      return post(command, body,
        { ...(headers || {}), 'content-type': 'application/octet-stream', 'x-ozm-body': 'raw' });
    },
    listen(event, handler) {
      if (typeof handler !== 'function') throw new TypeError('handler must be a function');
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      const waiting = held.get(event);
      if (waiting) {
        held.delete(event);
        for (const payload of waiting) queueMicrotask(() => handler(payload));
      }
      return () => { set.delete(handler); };
    },
  };

  function emit(event, payloadJson) {
    const payload = payloadJson === '' ? undefined : JSON.parse(payloadJson);
    const set = listeners.get(event);
    if (!set || set.size === 0) {
      const list = held.get(event) || [];
      if (list.length < MAX_HELD) list.push(payload);
      held.set(event, list);
      return;
    }
    for (const handler of [...set]) {
      try { handler(payload); } catch (e) { setTimeout(() => { throw e; }); }
    }
  }

  Object.defineProperty(window, '__ozmShellEmit', { value: emit });
  Object.defineProperty(window, 'ozmShell', { value: Object.freeze(shell), enumerable: true });
  fetch('/__ipc/__ready', { method: 'POST', cache: 'no-store' }).catch(() => {});
})();
)JS";

}  // namespace ozm::shell
