// A small static file server for the browser tests: serves one folder on
// 127.0.0.1 at a free port, with the types a browser insists on (WebAssembly
// compiles while it downloads only as application/wasm).
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ttf': 'font/ttf',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
  '.ogg': 'audio/ogg',
  '.manifest': 'text/plain; charset=utf-8',
  '.web': 'text/plain; charset=utf-8',
};

// `log`, when given, gets the path of every request.
function serve(root, { log } = {}) {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    let rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (log) log.push(rel.slice(1));
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      res.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: 'http://127.0.0.1:' + server.address().port + '/', close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }) });
    });
  });
}

module.exports = { serve, TYPES };

// node tests/web/server.js DIR: serve DIR until stopped.
if (require.main === module) {
  serve(process.argv[2] || 'build-web/site').then((s) => console.log('serving on ' + s.url));
}
