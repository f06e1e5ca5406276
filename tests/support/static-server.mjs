// A small static server for build/ui/ (and any extra folders the tests mount),
// standing in for the host's resource scheme in browser mode.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { join, extname, normalize, resolve } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.json': 'application/json', '.wasm': 'application/wasm',
  '.pdf': 'application/pdf', '.png': 'image/png', '.jpg': 'image/jpeg', '.svg': 'image/svg+xml',
  '.ttf': 'font/ttf', '.pfb': 'application/octet-stream', '.bcmap': 'application/octet-stream',
  '.gz': 'application/gzip', '.icc': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
};

/**
 * @param {string} root folder served at "/"
 * @param {{mounts?: Record<string,string>, routes?: Record<string,(req,res)=>void>}} [opts]
 *   mounts: URL prefix -> folder; routes: exact path -> handler (for update-check answers and the like)
 */
export async function startStaticServer(root, opts = {}) {
  const mounts = Object.entries(opts.mounts ?? {});
  const routes = opts.routes ?? {};
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://localhost');
      const path = decodeURIComponent(url.pathname);
      if (routes[path]) return routes[path](req, res);
      let base = root, rel = path;
      for (const [prefix, dir] of mounts) {
        if (path.startsWith(prefix)) { base = dir; rel = '/' + path.slice(prefix.length).replace(/^\/+/, ''); break; }
      }
      if (rel === '/' || rel === '') rel = '/index.html';
      const file = resolve(base, '.' + normalize(rel));
      if (!file.startsWith(resolve(base))) { res.writeHead(403).end(); return; }
      const info = await stat(file);
      if (!info.isFile()) { res.writeHead(404).end(); return; }
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404).end('not found');
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((ok) => server.close(ok)) };
}
