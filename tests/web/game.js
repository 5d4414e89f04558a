// Helpers for driving the web game in Chromium: the browser, the server,
// the game's own state (the test build's read-only view), touches through
// the DevTools protocol, and the canvas's letterbox.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { serve } = require('./server.js');

const ROOT = path.resolve(__dirname, '../..');
const SITE = process.env.TWOFOLD_WEB_SITE || path.join(ROOT, 'build-web/test-site');

function chromiumPath() {
  const candidates = [process.env.TWOFOLD_CHROMIUM, '/usr/bin/chromium-headless-shell', '/usr/bin/chromium'];
  const found = candidates.find((c) => c && fs.existsSync(c));
  if (!found) throw new Error('no Chromium found (install chromium-headless-shell or set TWOFOLD_CHROMIUM)');
  return found;
}

async function start() {
  if (!fs.existsSync(path.join(SITE, 'index.html'))) throw new Error('no site at ' + SITE + ' (run: bash tools/web.sh --test)');
  const server = await serve(SITE);
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: ['--autoplay-policy=user-gesture-required'] });
  return { server, browser, url: server.url, close: async () => { await browser.close(); await server.close(); } };
}

const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
const DESKTOP = { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 };

// A page whose console errors and uncaught exceptions are kept in `errors`.
async function open(context, url) {
  const page = await context.newPage();
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('requestfailed', (r) => page.errors.push('request failed: ' + r.url()));
  await page.goto(url);
  await until(page, (s) => s !== null, 20000);
  return page;
}

const state = (page) => page.evaluate(() => twofoldState());

// Polls the game's state until `done(state)` holds; returns that state.
async function until(page, done, timeout = 10000) {
  const end = Date.now() + timeout;
  let last = null;
  for (;;) {
    last = await state(page).catch(() => null);
    if (done(last)) return last;
    if (Date.now() > end) throw new Error('timed out; last state: ' + JSON.stringify(last && { frame: last.frame, screen: last.screen, globals: last.globals }));
    await page.waitForTimeout(30);
  }
}

async function frames(page, n) {
  const now = (await state(page)).frame;
  return until(page, (s) => s.frame >= now + n);
}

// CSS pixels of a canvas point, by the letterbox the game uses.
function toCss(page, x, y) {
  return page.evaluate(([x, y]) => {
    const c = document.getElementById('game');
    const scale = Math.min(c.width / 640, c.height / 1136);
    const left = Math.floor((c.width - Math.round(640 * scale)) / 2);
    const top = Math.floor((c.height - Math.round(1136 * scale)) / 2);
    return [((left + x * scale) * c.clientWidth) / c.width, ((top + y * scale) * c.clientHeight) / c.height];
  }, [x, y]);
}

// Touches through the DevTools protocol, as a touch screen sends them.
class Touch {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
  }
  static async on(page) {
    return new Touch(page, await page.context().newCDPSession(page));
  }
  async send(type, points) {
    const touchPoints = [];
    for (const p of points) {
      const [x, y] = await toCss(this.page, p.x, p.y);
      touchPoints.push({ x, y, id: p.id || 0 });
    }
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }
  async tap(x, y) {
    await this.send('touchStart', [{ x, y }]);
    await this.page.waitForTimeout(50);
    await this.send('touchEnd', []);
  }
  async swipe(x0, y0, x1, y1, steps = 6) {
    await this.send('touchStart', [{ x: x0, y: y0 }]);
    for (let i = 1; i <= steps; ++i) {
      await this.page.waitForTimeout(16);
      await this.send('touchMove', [{ x: x0 + ((x1 - x0) * i) / steps, y: y0 + ((y1 - y0) * i) / steps }]);
    }
    await this.send('touchEnd', []);
  }
}

// The pixels of a PNG screenshot (8 bits a channel, RGB or RGBA, not
// interlaced, as the browsers write them): { width, height, at(x, y) -> [r, g, b] }.
function pngPixels(buf) {
  const zlib = require('node:zlib');
  let pos = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('PNG not 8-bit or interlaced');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error('PNG colour type ' + body[9]);
    } else if (type === 'IDAT') data.push(body);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[y * stride + i - channels] : 0, b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? out[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      out[y * stride + i] = (line[i] + pred) & 255;
    }
  }
  return { width, height, at: (x, y) => [...out.subarray((y * width + x) * channels, (y * width + x) * channels + 3)] };
}

// --- the 4x4 board as the state shows it ------------------------------------

function cells(s) {
  const out = [];
  for (const e of s.entities) {
    const m = /^square(\d+)$/.exec(e.kind);
    if (m) out[Number(m[1])] = { shown: e.x2 === 1, value: e.nmb, blocked: e.black === 1 };
  }
  return out;
}

const entity = (s, kind) => s.entities.find((e) => e.kind === kind);

// The board after a move in a direction (dx, dy), worked out here from the
// rules: every tile slides as far as it can, two equal tiles that meet merge
// once, the one nearer the far side first. Returns the values (0 empty) and
// the points the merges score.
function afterMove(board, dx, dy) {
  const values = board.map((c) => (c.shown ? c.value : 0));
  const out = new Array(16).fill(0);
  let points = 0;
  for (let line = 0; line < 4; ++line) {
    // Cell indices of the line, the far side first.
    const idx = [];
    for (let k = 0; k < 4; ++k) {
      const pos = dx === 1 || dy === 1 ? 3 - k : k;
      idx.push(dx !== 0 ? line * 4 + pos : pos * 4 + line);
    }
    const tiles = idx.map((i) => values[i]).filter((v) => v > 0);
    const merged = [];
    for (let k = 0; k < tiles.length; ++k) {
      if (k + 1 < tiles.length && tiles[k] === tiles[k + 1]) {
        merged.push(tiles[k] * 2);
        points += tiles[k] * 2;
        ++k;
      } else {
        merged.push(tiles[k]);
      }
    }
    merged.forEach((v, k) => (out[idx[k]] = v));
  }
  return { values: out, points, moved: out.some((v, i) => v !== values[i]) };
}

// Swipe vectors in canvas units across the 4x4 board, by direction.
const SWIPES = {
  right: { d: [1, 0], line: [150, 700, 480, 700] },
  left: { d: [-1, 0], line: [480, 700, 150, 700] },
  down: { d: [0, 1], line: [320, 560, 320, 880] },
  up: { d: [0, -1], line: [320, 880, 320, 560] },
};

// A direction that moves something on this board.
function movingDirection(board) {
  for (const name of Object.keys(SWIPES)) if (afterMove(board, ...SWIPES[name].d).moved) return name;
  return null;
}

// Checks a finished move against the rules: every tile where the move puts
// it, the score grown by the merges, and exactly one new 2 or 4 in a cell the
// move left empty. Returns a message, or null when all holds.
function checkMove(before, after, direction) {
  const want = afterMove(cells(before), ...SWIPES[direction].d);
  const got = cells(after);
  const fresh = [];
  for (let i = 0; i < 16; ++i) {
    const v = got[i].shown ? got[i].value : 0;
    if (want.values[i] !== 0 && v !== want.values[i]) return `cell ${i}: ${v}, the move gives ${want.values[i]}`;
    if (want.values[i] === 0 && v !== 0) fresh.push(v);
  }
  if (fresh.length !== 1 || (fresh[0] !== 2 && fresh[0] !== 4)) return 'new tiles: ' + JSON.stringify(fresh);
  if (after.globals.nmb !== before.globals.nmb + want.points) return `score ${after.globals.nmb}, expected ${before.globals.nmb + want.points}`;
  return null;
}

// Swipes and waits until the board rests again: the slides (8 updates) are
// over and the new tile is placed. Returns the state before and after.
async function move(page, input, direction) {
  const before = await state(page);
  await input.swipe(...SWIPES[direction].line);
  await until(page, (s) => s.frame > before.frame + 12 && s.globals.pnt === 12 && !s.entities.some((e) => e.kind === 'image_square'));
  const after = await frames(page, 3);
  return { before, after };
}

// --- the saved settings folder, read and written in IndexedDB --------------

// Every saved file as text, by name, read in `page` (any page of the site's
// origin that does not play).
const storedFiles = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const req = indexedDB.open('/settings');
  req.onerror = () => reject(req.error);
  req.onsuccess = () => {
    const db = req.result, out = {};
    if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(out);
    const c = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
    c.onsuccess = () => {
      const cur = c.result;
      if (!cur) return resolve(out);
      if (cur.value.contents) out[cur.key.replace('/settings/', '')] = new TextDecoder().decode(cur.value.contents);
      cur.continue();
    };
    c.onerror = () => reject(c.error);
  };
}));

// Saves `files` (name: text) as the game's saved folder, for a test's start.
const storeFiles = (page, files) => page.evaluate((files) => new Promise((resolve, reject) => {
  const req = indexedDB.open('/settings', 21);
  req.onupgradeneeded = () => req.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
  req.onerror = () => reject(req.error);
  req.onsuccess = () => {
    const tx = req.result.transaction('FILE_DATA', 'readwrite');
    for (const [name, text] of Object.entries(files))
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100666, contents: new TextEncoder().encode(text) }, '/settings/' + name);
    tx.oncomplete = () => { req.result.close(); resolve(); };
    tx.onabort = () => reject(tx.error);
  };
}), files);

// A value of a saved INI text ("top", "one"), or undefined.
function iniValue(text, section, key) {
  let inSection = false;
  for (const line of (text || '').split(/\r?\n/)) {
    const s = /^\[(.*)\]$/.exec(line.trim());
    if (s) inSection = s[1] === section;
    else if (inSection && line.startsWith(key + '=')) return Number(line.slice(key.length + 1));
  }
  return undefined;
}

// One move by an arrow key: the first direction that changes the board (the
// rules worked out above know nothing of blocked cells); waits until the
// board rests. Returns the state after it, or null when the board has ended.
async function keyMove(page) {
  for (const [dir, key] of [['right', 'ArrowRight'], ['down', 'ArrowDown'], ['left', 'ArrowLeft'], ['up', 'ArrowUp']]) {
    const s = await state(page);
    if (entity(s, 'game4_ui')) return null;
    const before = JSON.stringify(cells(s));
    await page.keyboard.press(key);
    const t = await until(page, (t) => t.frame > s.frame + 12 && t.globals.pnt === 12 && !t.entities.some((e) => e.kind === 'image_square'));
    if (JSON.stringify(cells(t)) !== before || entity(t, 'game4_ui')) return frames(page, 3);
  }
  return null;
}

const settled = async (page) => {
  await frames(page, 2);
  await page.waitForFunction(() => twofoldPage.settingsIdle());
};
const overlayShown = (page) => page.evaluate(() => !document.getElementById('elsewhere').hidden);

// Two tabs of one browser never undo each other's progress: tab B, opened
// first, plays; tab A shows that the game is open in another tab, and at
// "Play here" B saves and stops and A plays a board to its end (a coin);
// B takes over again (it reads A's coin and best) and moves on; a new tab
// waits until B is closed during a write, then starts and reads A's coin and
// the higher best. `open()` gives a new tab at the game, `fixture` a page of
// the site's origin; works in Playwright and Puppeteer alike.
async function twoTabsKeepBoth(assert, open, fixture) {
  // The custom board with four blocked cells and four extra tiles a move ends in a few moves.
  await storeFiles(fixture, { 'type.ini': '[type]\ntype=2\ntype1=4\ntype2=4\nplay=0\n' });
  const b = await open();
  await b.bringToFront();
  await until(b, (s) => s && s.screen === 'rm_game_4', 20000);
  await keyMove(b);
  const a = await open();
  await a.bringToFront();
  await a.waitForFunction(() => !document.getElementById('elsewhere').hidden, { timeout: 10000 });
  assert.match(await a.evaluate(() => document.getElementById('elsewhere').textContent), /open in another tab/);
  assert.equal(await state(a), null, 'the second tab started its game');
  await b.bringToFront();
  const bFrame = (await state(b)).frame;
  await frames(b, 10);  // B plays on meanwhile

  await a.bringToFront();
  await a.click('#here');
  await until(a, (s) => s && s.screen === 'rm_game_4', 20000);
  assert.ok(await overlayShown(b), 'B did not say that the game moved');
  const stoppedAt = (await state(b)).frame;
  assert.ok(stoppedAt > bFrame);
  let s = await frames(a, 5);
  for (let i = 0; i < 300 && s; ++i) s = await keyMove(a);  // most such boards end within 20 moves
  s = await until(a, (t) => entity(t, 'game4_ui'), 5000);
  const bestA = entity(s, 'draw').top;
  // The panel gives its coin after 600 updates and opens a new board, which reads it.
  s = await until(a, (t) => !entity(t, 'game4_ui') && entity(t, 'draw').gold >= 1, 20000);
  const coins = entity(s, 'draw').gold;
  assert.equal(entity(s, 'draw').top, bestA);
  await settled(a);
  assert.equal((await state(b)).frame, stoppedAt, 'B went on while A played');

  // Shown again, the stopped tab takes no move and plays no update.
  await b.bringToFront();
  await b.keyboard.press('ArrowLeft');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal((await state(b)).frame, stoppedAt, 'the stopped tab went on');
  await b.click('#here');  // B loads again and plays; A stops
  s = await until(b, (t) => t && t.screen === 'rm_game_4', 20000);
  assert.ok(await overlayShown(a), 'A did not stop');
  const aStopped = (await state(a)).frame;
  assert.equal(entity(s, 'draw').gold, coins, 'B lost A\'s coin');
  assert.equal(entity(s, 'draw').top, bestA, 'B lost A\'s best');
  s = await frames(b, 5);
  let bestB = entity(s, 'draw').top;
  for (let i = 0; i < 6; ++i) {
    const after = await keyMove(b);
    if (!after) break;
    bestB = entity(after, 'draw').top;
  }
  await settled(b);
  assert.equal((await state(a)).frame, aStopped, 'A went on while B played');

  const c = await open();
  await c.bringToFront();
  await c.waitForFunction(() => !document.getElementById('elsewhere').hidden, { timeout: 10000 });
  // One more move, and B is closed as it saves it.
  await b.bringToFront();
  await keyMove(b).catch(() => null);
  await b.close();
  await c.bringToFront();
  s = await until(c, (t) => t && t.screen === 'rm_game_4', 20000);
  assert.equal(entity(s, 'draw').gold, coins, 'the new tab lost the coin');
  assert.ok(entity(s, 'draw').top >= Math.max(bestA, bestB), `the new tab's best ${entity(s, 'draw').top}, saved ${bestA} and ${bestB}`);
  const top = (await storedFiles(fixture))['top.ini'];
  assert.equal(iniValue(top, 'gold', 'one'), coins, top);
  assert.ok(iniValue(top, 'top', 'one') >= Math.max(bestA, bestB), top);
  await a.close();
  await c.close();
}

// Share of the pixels allowed to differ from the desktop's picture by more than
// a tenth of the colour range. The two rasterisers smooth edges a little
// differently (at most 0.05% of the pixels on these screens); untinted board
// tiles differ in 0.2-0.4%, text two pixels off in 0.07-0.09%.
const PICTURE_BUDGET = 0.0008;
// Share of the pixels allowed to differ by more than 2% of the colour range:
// antialiased edges and text only (0.1-0.7% on these screens). Menu faces
// drawn flat on one backend and with a gradient on the other, 5 to 8 levels
// apart, differed in 2.9-6.6% of the menu's pixels.
const SHADE_BUDGET = 0.01;

// Debian's firefox-esr, headless, driven over WebDriver BiDi by puppeteer-core.
async function launchFirefox() {
  const firefox = process.env.TWOFOLD_FIREFOX || '/usr/bin/firefox-esr';
  if (!fs.existsSync(firefox)) throw new Error('no Firefox at ' + firefox + ' (install firefox-esr or set TWOFOLD_FIREFOX)');
  return require('puppeteer-core').launch({ browser: 'firefox', executablePath: firefox, headless: true, protocol: 'webDriverBiDi' });
}

module.exports = {
  PICTURE_BUDGET, SHADE_BUDGET,
  chromiumPath, launchFirefox, ROOT, SITE, PHONE, DESKTOP, start, open, state, until, frames, toCss, Touch, cells, entity, afterMove, SWIPES,
  movingDirection, checkMove, move, pngPixels, storedFiles, storeFiles, iniValue, keyMove, settled, twoTabsKeepBoth,
};
