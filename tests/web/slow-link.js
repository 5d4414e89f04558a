// The web game over a slow phone link (not a test, a measurement):
//   node tests/web/slow-link.js [SITE] [RUNS] [--webkit] [--offline]
// Serves SITE (default build-web/test-site: the state view tells when the
// menu is up) from 127.0.0.1 through one shared link of 1.6 Mbit/s down with
// a 150 ms round trip, so every connection of the page and of its service
// worker queues for the same bytes, and times first visits in fresh browser
// profiles (nothing cached): the first frame the game draws, and the moment
// the menu is tappable (the menu screen up and its buttons at rest, 45
// updates after it opened, with no image still missing). Prints the median
// of RUNS (default 5) and every run. --webkit times the first frame in
// WebKitGTK as well (webkit.js), interleaved with Chromium's runs; --offline
// also times offline-ready (the worker holds every file of the site) beside
// its floor (every file's bytes as sent, at the link's rate).
//
// Like any common static host, the server compresses text, scripts and
// WebAssembly (gzip, or brotli when the browser asks for it);
// TWOFOLD_SLOW_LINK_PLAIN=1 sends every file as it is, as a host that does not.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const g = require('./game.js');
const { TYPES } = require('./server.js');

const LINK = { bytesPerSecond: 1.6e6 / 8, rttMs: 150 };
const COMPRESSED = new Set(process.env.TWOFOLD_SLOW_LINK_PLAIN === '1' ? [] : ['.html', '.js', '.wasm', '.webmanifest', '.json', '.svg', '.manifest', '.web', '.ttf', '.txt']);

// One downlink for everything: a byte is sent only when the link has room.
class Link {
  constructor({ bytesPerSecond, rttMs }) {
    this.rate = bytesPerSecond;
    this.rtt = rttMs;
    this.busyUntil = 0;  // when the bytes queued so far have gone through
    this.sent = 0;
    this.responses = 0;
  }
  // Resolves when `bytes` more have passed the link after everything queued.
  pass(bytes) {
    const now = Date.now();
    this.busyUntil = Math.max(this.busyUntil, now) + (bytes / this.rate) * 1000;
    this.sent += bytes;
    return new Promise((r) => setTimeout(r, this.busyUntil - now));
  }
}

// Compressed copies, made once before anything is timed, as a host keeps them.
const packed = new Map();  // file, size, time and encoding: bytes
function pack(file, data, enc) {
  const st = fs.statSync(file);
  const key = [file, st.size, st.mtimeMs, enc].join(':');
  if (!packed.has(key)) packed.set(key, enc === 'br' ? zlib.brotliCompressSync(data) : zlib.gzipSync(data, { level: 9 }));
  return packed.get(key);
}
function packAll(dir) {
  for (const d of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, d.name);
    if (d.isDirectory()) packAll(p);
    else if (COMPRESSED.has(path.extname(p))) for (const enc of ['br', 'gzip']) pack(p, fs.readFileSync(p), enc);
  }
}

// Serves `root` through `link`: each response waits one round trip (a new
// connection one more, for its handshake) and then goes out in 16 KiB pieces,
// each waiting its turn on the link.
// `log`, when given, gets the path of every request as it arrives.
function serveSlow(root, link, { offline = () => false, log } = {}) {
  root = path.resolve(root);
  packAll(root);
  const server = http.createServer(async (req, res) => {
    const fresh = !req.socket.twofoldSeen;
    req.socket.twofoldSeen = true;
    await new Promise((r) => setTimeout(r, link.rtt * (fresh ? 2 : 1)));
    if (offline()) {
      req.socket.destroy();
      return;
    }
    let rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    if (log) log.push(rel.slice(1));
    const file = path.join(root, path.normalize(rel));
    let data;
    try {
      if (!file.startsWith(root + path.sep)) throw new Error('outside');
      data = fs.readFileSync(file);
    } catch (_) {
      res.writeHead(404).end();
      return;
    }
    const ext = path.extname(file);
    const headers = { 'Content-Type': TYPES[ext] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    const accept = String(req.headers['accept-encoding'] || '');
    const enc = !COMPRESSED.has(ext) ? null : /\bbr\b/.test(accept) ? 'br' : /\bgzip\b/.test(accept) ? 'gzip' : null;
    if (enc) {
      data = pack(file, data, enc);
      headers['Content-Encoding'] = enc;
      headers.Vary = 'Accept-Encoding';
    }
    headers['Content-Length'] = data.length;
    res.writeHead(200, headers);
    link.responses += 1;
    for (let at = 0; at < data.length; at += 16384) {
      const piece = data.subarray(at, at + 16384);
      await link.pass(piece.length);
      if (res.destroyed) return;
      res.write(piece);
    }
    res.end();
  });
  server.keepAliveTimeout = 30000;
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: 'http://127.0.0.1:' + server.address().port + '/',
      close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
    }));
  });
}

// Marks 'twofold-menu-tappable' on the page when the menu has been up for 45
// updates and no image the page knows of is still on its way.
const WATCH_MENU = `(() => {
  let opened = -1;
  const tick = () => {
    let s = null;
    try { s = window.twofoldState ? twofoldState() : null; } catch (_) {}
    const waiting = window.twofoldPage && twofoldPage.waiting ? twofoldPage.waiting() : 0;
    if (s && s.screen === 'rm_game' && opened < 0) opened = s.frame;
    if (opened >= 0 && s && s.frame >= opened + 45 && waiting === 0) { performance.mark('twofold-menu-tappable'); return; }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
})();`;

async function firstVisit(browser, site, offlineToo = false) {
  const link = new Link(LINK);
  const server = await serveSlow(site, link);
  const context = await browser.newContext(g.PHONE);
  await context.addInitScript(WATCH_MENU);
  const page = await context.newPage();
  await page.goto(server.url, { waitUntil: 'commit' });
  const at = (name) => page.waitForFunction((n) => performance.getEntriesByName(n).length > 0, name, { timeout: 90000, polling: 50 })
    .then(() => page.evaluate((n) => performance.getEntriesByName(n)[0].startTime, name));
  const frame = await at('twofold-first-frame');
  const menu = await at('twofold-menu-tappable');
  let offline = null;
  if (offlineToo) {
    const want = siteFiles(site).length;
    // The worker keeps each version's files in a store of its own, "twofold-VERSION".
    const held = () => page.evaluate(async () => {
      let n = 0;
      for (const name of await caches.keys()) if (name.startsWith('twofold-')) n = Math.max(n, (await (await caches.open(name)).keys()).length);
      return [n, performance.now()];
    });
    for (const end = Date.now() + 120000; Date.now() < end;) {
      const [n, now] = await held();
      if (n >= want) {
        offline = now;
        break;
      }
      await page.waitForTimeout(100);
    }
  }
  await context.close();
  await server.close();
  return { frame, menu, offline, bytes: link.sent, responses: link.responses };
}

// Every file the worker keeps (all but itself).
function siteFiles(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((d) =>
    d.isDirectory() ? siteFiles(path.join(dir, d.name), prefix + d.name + '/') : [prefix + d.name]).filter((f) => f !== 'sw.js');
}
// Seconds the link needs for every file of the site as the server sends it (brotli where it compresses).
function siteFloor(site) {
  let bytes = 0;
  for (const f of siteFiles(site)) {
    const file = path.join(site, f);
    bytes += COMPRESSED.has(path.extname(f)) ? pack(file, fs.readFileSync(file), 'br').length : fs.statSync(file).size;
  }
  return bytes / LINK.bytesPerSecond;
}

const median = (a) => { const s = [...a].sort((x, y) => x - y); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };

module.exports = { Link, LINK, serveSlow };

if (require.main === module) {
  (async () => {
    const { chromium } = require('playwright-core');
    const args = process.argv.slice(2).filter((a) => !a.startsWith('--'));
    const withWebKit = process.argv.includes('--webkit');
    const offlineToo = process.argv.includes('--offline');
    const site = path.resolve(args[0] || path.join(g.ROOT, 'build-web/test-site'));
    const runs = Number(args[1] || 5);
    const browser = await chromium.launch({ executablePath: g.chromiumPath() });
    const all = [], wk = [];
    for (let i = 0; i < runs; ++i) {
      const r = await firstVisit(browser, site, offlineToo);
      all.push(r);
      console.log(`  run ${i + 1}: first frame ${(r.frame / 1000).toFixed(2)} s, menu tappable ${(r.menu / 1000).toFixed(2)} s` +
        (offlineToo ? `, offline-ready ${(r.offline / 1000).toFixed(2)} s` : '') + ` (${r.responses} responses, ${(r.bytes / 1024).toFixed(0)} KiB over the link by then)`);
      if (withWebKit) {
        const link = new Link(LINK);
        const server = await serveSlow(site, link);
        const marks = await require('./webkit.js').webkit(server.url, { timeout: 90 });
        const bytes = link.sent;
        await server.close();
        wk.push(marks['twofold-first-frame']);
        console.log(`  run ${i + 1}: WebKitGTK first frame ${(wk[i] / 1000).toFixed(2)} s (${(bytes / 1024).toFixed(0)} KiB over the link by then)`);
      }
    }
    await browser.close();
    const f = all.map((r) => r.frame / 1000), m = all.map((r) => r.menu / 1000);
    console.log(`${site}, first visit over ${LINK.bytesPerSecond * 8 / 1e6} Mbit/s, ${LINK.rttMs} ms round trip, median of ${runs}:`);
    console.log(`  first frame     ${median(f).toFixed(2)} s (${Math.min(...f).toFixed(2)} to ${Math.max(...f).toFixed(2)})`);
    console.log(`  menu tappable   ${median(m).toFixed(2)} s (${Math.min(...m).toFixed(2)} to ${Math.max(...m).toFixed(2)})`);
    if (offlineToo) {
      const o = all.map((r) => r.offline / 1000), floor = siteFloor(site);
      console.log(`  offline-ready   ${median(o).toFixed(2)} s (${Math.min(...o).toFixed(2)} to ${Math.max(...o).toFixed(2)}), floor ${floor.toFixed(2)} s, ${(median(o) / floor).toFixed(2)}x`);
    }
    if (withWebKit) {
      const w = wk.map((v) => v / 1000);
      console.log(`  WebKitGTK first frame ${median(w).toFixed(2)} s (${Math.min(...w).toFixed(2)} to ${Math.max(...w).toFixed(2)}), ${(median(w) / median(f)).toFixed(2)}x Chromium's`);
    }
  })().catch((e) => { console.error(e); process.exit(1); });
}
