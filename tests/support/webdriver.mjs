// A small W3C WebDriver client over fetch: just what the real-host tests use
// (selenium-webdriver needs a newer Node than this project's).
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(status, body) {
    const v = body?.value ?? {};
    super(`WebDriver ${status}: ${v.error ?? 'error'}: ${v.message ?? JSON.stringify(body)}`);
    this.code = v.error;
  }
}

async function call(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  let data;
  try { data = text ? JSON.parse(text) : {}; } catch { data = { value: { message: text } }; }
  if (!res.ok || (data.value && data.value.error)) throw new WebDriverError(res.status, data);
  return data.value;
}

/** Waits until the driver at `base` answers /status. */
export async function waitForDriver(base, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      const v = await call(base, 'GET', '/status');
      if (v) return v;
    } catch (e) {
      if (Date.now() > end) throw new Error(`WebDriver at ${base} did not start: ${e.message}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

export class Session {
  /**
   * @param {string} base driver address, e.g. http://127.0.0.1:4444
   * @param {object} capabilities alwaysMatch capabilities
   */
  static async create(base, capabilities) {
    const v = await call(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, v.sessionId, v.capabilities);
  }

  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  #call(method, path, body) { return call(this.base, method, `/session/${this.id}${path}`, body); }

  setTimeouts(t) { return this.#call('POST', '/timeouts', t); }
  execute(script, args = []) { return this.#call('POST', '/execute/sync', { script, args }); }
  /** The script's last argument is the callback that ends it. */
  executeAsync(script, args = []) { return this.#call('POST', '/execute/async', { script, args }); }
  url() { return this.#call('GET', '/url'); }
  navigate(url) { return this.#call('POST', '/url', { url }); }
  title() { return this.#call('GET', '/title'); }
  async findElement(css) {
    const v = await this.#call('POST', '/element', { using: 'css selector', value: css });
    return v[ELEMENT];
  }
  async findElements(css) {
    const v = await this.#call('POST', '/elements', { using: 'css selector', value: css });
    return v.map((e) => e[ELEMENT]);
  }
  click(element) { return this.#call('POST', `/element/${element}/click`, {}); }
  sendKeys(element, text) { return this.#call('POST', `/element/${element}/value`, { text }); }
  /** Keys to the focused element, as W3C key actions (use "\uE007" for Enter and so on). */
  typeKeys(text) {
    const actions = [];
    for (const ch of text) actions.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch });
    return this.#call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }
  performActions(actions) { return this.#call('POST', '/actions', { actions }); }
  releaseActions() { return this.#call('DELETE', '/actions'); }
  /** PNG bytes of the viewport. */
  async screenshot() { return Buffer.from(await this.#call('GET', '/screenshot'), 'base64'); }
  delete() { return this.#call('DELETE', ''); }
}

export { ELEMENT };
