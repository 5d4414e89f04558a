// The release site as tools/web.sh lays it out: it starts and draws with no
// errors, holds no state view, is installable (manifest, icons), shows the
// ground from its first paint and a readable error screen when files are
// missing, and its service worker keeps every file under its content hash,
// from a first visit cut short on a slow link to an update of one file.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { serve } = require('./server.js');
const { Link, LINK, serveSlow } = require('./slow-link.js');
const g = require('./game.js');

const SITE = path.join(g.ROOT, 'build-web/site');
const GROUND = [0xf2, 0xef, 0xe8];
let server, browser;
before(async () => {
  server = await serve(SITE);
  browser = await chromium.launch({ executablePath: g.chromiumPath() });
});
after(async () => {
  await browser.close();
  await server.close();
});

function files(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((d) =>
    d.isDirectory() ? files(path.join(dir, d.name), prefix + d.name + '/') : [prefix + d.name]);
}
const contentHash = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex').slice(0, 16);

// Width and height of a PNG, from its header.
function pngSize(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.toString('latin1', 1, 4), 'PNG', file);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

const firstFrame = (page, timeout = 20000) =>
  page.waitForFunction(() => performance.getEntriesByName('twofold-first-frame').length === 1, null, { timeout });

// The names of the worker's stored files, as "path?h=hash".
const stored = (page) => page.evaluate(async () => {
  const out = [];
  for (const req of await (await caches.open('twofold-' + twofoldPage.version)).keys()) {
    const u = new URL(req.url);
    out.push(u.pathname.slice(1) + u.search);
  }
  return out.sort();
});
const wantStored = (site) => files(site).filter((f) => f !== 'sw.js').map((f) => f + '?h=' + contentHash(path.join(site, f))).sort();

// The files the page asks for from its top, as [path, group, size].
const earlyFiles = (site) => JSON.parse(/var twofoldEarly = \{ files: (\[.*?\]), fetches/.exec(fs.readFileSync(path.join(site, 'index.html'), 'utf8'))[1]);

async function untilStored(page, want, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const got = await stored(page);
    if (got.length >= want.length || Date.now() > end) return got;
    await page.waitForTimeout(100);
  }
}

test('the release site draws its first frame with no errors and exports no view of the game state', async () => {
  const context = await browser.newContext(g.PHONE);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.url + '?seed=3');
  await firstFrame(page);
  const view = await page.evaluate(() => ({ state: typeof Module._twofold_state, value: twofoldState() }));
  assert.equal(view.state, 'undefined');
  assert.equal(view.value, null);
  // Something other than the two ground colours is on the canvas.
  const colours = await page.evaluate(() => {
    const c = document.getElementById('game');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length && seen.size < 10; i += 4 * 97) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  });
  assert.ok(colours > 2, 'the canvas shows ' + colours + ' colours');
  assert.ok(await page.locator('#splash').isHidden(), 'the splash is still up');
  // Zooming stays the reader's: the viewport does not lock the scale.
  assert.doesNotMatch(await page.getAttribute('meta[name=viewport]', 'content'), /maximum-scale|user-scalable/);
  // The screen is told to assistive technology.
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Menu', null, { timeout: 10000 });
  assert.equal(await page.getAttribute('#status', 'aria-live'), 'polite');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the manifest names the game, its portrait orientation and icons that exist at their sizes', () => {
  const m = JSON.parse(fs.readFileSync(path.join(SITE, 'manifest.webmanifest'), 'utf8'));
  assert.equal(m.name, 'Twofold');
  assert.equal(m.orientation, 'portrait');
  assert.equal(m.display, 'standalone');
  const sizes = m.icons.map((i) => i.sizes).sort();
  assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), sizes.join());
  for (const icon of m.icons) {
    const [w, h] = pngSize(path.join(SITE, icon.src));
    assert.equal(`${w}x${h}`, icon.sizes, icon.src);
  }
  assert.ok(m.icons.some((i) => i.purpose === 'maskable'));
});

test('from the first paint the page shows the ground and a loading mark, then progress, never black', async () => {
  const context = await browser.newContext(g.PHONE);
  // The page script and the module wait: only HTML and CSS can paint.
  let release;
  const held = new Promise((r) => (release = r));
  await context.route(/twofold(-page)?\.(js|wasm)$/, async (route) => { await held; await route.continue(); });
  const page = await context.newPage();
  await page.goto(server.url, { waitUntil: 'commit' });
  await page.waitForSelector('#mark');
  // Straight from the compositor: a page screenshot would wait for the held script.
  const cdp = await context.newCDPSession(page);
  const shot = g.pngPixels(Buffer.from((await cdp.send('Page.captureScreenshot', { format: 'png' })).data, 'base64'));
  const counts = { ground: 0, black: 0, teal: 0 };
  for (let y = 0; y < shot.height; y += 3) {
    for (let x = 0; x < shot.width; x += 3) {
      const [r, gr, b] = shot.at(x, y);
      if (Math.abs(r - GROUND[0]) + Math.abs(gr - GROUND[1]) + Math.abs(b - GROUND[2]) < 8) counts.ground += 1;
      if (r + gr + b < 60) counts.black += 1;
      if (r < 40 && gr > 100 && b > 100) counts.teal += 1;
    }
  }
  const total = Math.ceil(shot.width / 3) * Math.ceil(shot.height / 3);
  assert.ok(counts.ground > 0.9 * total, 'ground on ' + counts.ground + ' of ' + total);
  assert.equal(counts.black, 0, 'black pixels');
  assert.ok(counts.teal > 20, 'no loading mark');
  assert.deepEqual(shot.at(0, 0), GROUND);
  release();
  // Once the script runs and the wait goes on, the progress bar shows.
  await page.route('**/twofold.wasm', () => {});  // never answered
  await context.unroute(/twofold(-page)?\.(js|wasm)$/);
  await page.reload({ waitUntil: 'commit' });
  await page.locator('#progress').waitFor({ state: 'visible', timeout: 5000 });
  assert.ok(await page.locator('#splash').isVisible());
  assert.ok(Number(await page.getAttribute('#splash', 'aria-valuenow')) < 100);
  await context.close();
});

test('missing files give an error screen that fits the phone, scrolls, says what to do and names the files under details', async () => {
  const context = await browser.newContext(g.PHONE);
  let broken = true;
  await context.route(/\.(wasm|svg)$/, (route) => (broken ? route.abort() : route.continue()));
  const page = await context.newPage();
  await page.goto(server.url);
  const box = page.locator('#error');
  await box.waitFor({ state: 'visible', timeout: 10000 });
  const text = await page.locator('#error-text').textContent();
  assert.match(text, /connection/i);
  assert.match(text, /reload/i);
  assert.ok(await page.locator('#game').isHidden(), 'the canvas shows beside the error');
  assert.ok(await page.locator('#splash').isHidden());
  // The files are named only inside the fold: those the first frame waits
  // for, not the menu's images, which it does not.
  const files = page.locator('#error-files li');
  assert.deepEqual((await files.allTextContents()).sort(), ['assets/sprites/spr_start.svg', 'twofold.wasm']);
  assert.ok(await files.first().isHidden(), 'the file list shows before the fold is opened');
  assert.doesNotMatch(await box.innerText(), /twofold\.wasm/);
  await page.click('#error summary');
  assert.ok(await files.first().isVisible());
  const fit = await page.evaluate(() => {
    const e = document.getElementById('error');
    // As long as a list as a site loses when the link drops halfway.
    const list = document.getElementById('error-files');
    for (let i = 0; i < 40; ++i) list.appendChild(list.firstElementChild.cloneNode(true));
    const before = e.scrollTop;
    e.scrollTop = e.scrollHeight;
    return { page: document.documentElement.scrollWidth, box: e.scrollWidth, width: e.clientWidth, tall: e.scrollHeight > e.clientHeight, moved: e.scrollTop > before };
  });
  assert.ok(fit.page <= 390 && fit.box <= fit.width, JSON.stringify(fit));
  assert.ok(fit.tall && fit.moved, 'the opened list does not scroll: ' + JSON.stringify(fit));
  // Reload, with the files back, starts the game.
  broken = false;
  await page.click('#reload');
  await firstFrame(page);
  await context.close();
});

test('a phone or tablet held sideways says to turn it, beside the game and not over it; upright, or a desktop window, does not', async () => {
  for (const [name, options, shown] of [
    ['phone sideways', { ...g.PHONE, viewport: { width: 844, height: 390 } }, true],
    ['tablet sideways', { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true }, true],
    ['phone upright', g.PHONE, false],
    ['desktop', g.DESKTOP, false],
  ]) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    await page.goto(server.url);
    await firstFrame(page);
    assert.equal(await page.locator('#turn').isVisible(), shown, name);
    if (shown) {
      const text = await page.locator('#turn').textContent();
      assert.match(text, /upright/i, name);
      assert.doesNotMatch(text, /phone|tablet/i, name);
      // The hint lies in the bar left of the game, whole.
      const box = await page.locator('#turn').boundingBox();
      const gameLeft = await page.evaluate(() => {
        const c = document.getElementById('game');
        const scale = Math.min(c.width / 640, c.height / 1136);
        return Math.floor((c.width - Math.round(640 * scale)) / 2) * (c.clientWidth / c.width);
      });
      assert.ok(box.x >= 0 && box.x + box.width <= gameLeft + 1, `${name}: the hint at ${box.x}..${box.x + box.width}, the game from ${gameLeft}`);
      assert.ok(box.y >= 0 && box.y + box.height <= options.viewport.height, name + ': ' + JSON.stringify(box));
    }
    await context.close();
  }
});

test('without WebAssembly the page says so; without Web Audio it says so and the game plays silently', async () => {
  for (const [missing, script, plays, where] of [
    ['WebAssembly', 'delete window.WebAssembly;', false, '#error'],
    ['Web Audio', 'delete window.AudioContext; delete window.webkitAudioContext;', true, '#note'],
  ]) {
    const context = await browser.newContext(g.DESKTOP);
    await context.addInitScript(script);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(server.url);
    const note = page.locator(where);
    await note.waitFor({ state: 'visible', timeout: 10000 });
    assert.match(await note.textContent(), new RegExp(missing.replace(' ', ' ?'), 'i'), missing);
    if (plays) await firstFrame(page);
    else assert.equal(await page.evaluate(() => typeof window.Module), 'undefined', 'the game started without WebAssembly');
    assert.deepEqual(errors, [], missing);
    await context.close();
  }
});

test('the service worker keeps every file under its content hash once the first visit is idle, in a store named after the version', async () => {
  const context = await browser.newContext(g.DESKTOP);
  const page = await context.newPage();
  await page.goto(server.url);
  await firstFrame(page);
  const want = wantStored(SITE);
  assert.deepEqual(await untilStored(page, want), want);
  // The version the desktop game prints, in the page, on its error screen and in the worker's store.
  const version = fs.readFileSync(path.join(g.ROOT, 'build-web/release/version.txt'), 'utf8').trim();
  assert.match(version, /^\d+\.\d+\.\d+/);
  assert.equal(await page.getAttribute('meta[name=version]', 'content'), version);
  assert.equal(await page.locator('#version').textContent(), 'Twofold ' + version);
  assert.deepEqual(await page.evaluate(() => caches.keys()), ['twofold-' + version]);
  await context.close();
});

test('on a slow link the first frame asks only for what it draws; a first visit cut 2 s after it starts again with no network', async () => {
  const link = new Link(LINK);
  let offline = false;
  const log = [];
  const slow = await serveSlow(SITE, link, { offline: () => offline, log });
  const context = await browser.newContext(g.PHONE);
  const page = await context.newPage();
  await page.goto(slow.url);
  await firstFrame(page, 30000);
  // Up to the first frame: the page, what the first frame draws and, once
  // the module is in, the menu's font and images; nothing else (no worker,
  // no sound, no sprite of a later screen).
  const asked = earlyFiles(SITE).filter(([, group]) => group === 'first' || group === 'menu').map(([file]) => file);
  const early = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((e) => e.startTime < performance.getEntriesByName('twofold-first-frame')[0].startTime)
    .map((e) => new URL(e.name).pathname.slice(1)));
  assert.deepEqual(early.filter((f) => !asked.includes(f)), [], 'asked for before the first frame');
  await page.waitForTimeout(2000);
  // The sounds wait until what the next screens draw first is in (they then
  // share the link with the other images).
  const next = earlyFiles(SITE).filter(([, group]) => group === 'next').map(([file]) => file);
  const firstSound = log.findIndex((f) => f.endsWith('.ogg'));
  if (firstSound >= 0) assert.deepEqual(next.filter((f) => !log.slice(0, firstSound).includes(f)), [], 'asked for after a sound');
  offline = true;
  await page.reload();
  await firstFrame(page);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Menu', null, { timeout: 10000 });
  assert.ok(await page.locator('#error').isHidden());
  // The classic board, whole: its tiles, score and coin boxes and home
  // button all drawn, none still waited for.
  const touch = await g.Touch.on(page);
  await page.waitForTimeout(800);  // the menu's buttons come to rest
  await touch.tap(320, 400);
  await page.waitForTimeout(800);
  await touch.tap(320, 700);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('4 by 4 board'), null, { timeout: 10000 });
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => twofoldPage.waiting()), 0, 'images drawn on the board that are not there');
  await context.close();
  await slow.close();
});

test('the first frame waits for no image of the menu: one that comes late is drawn when it comes, one that never comes is no error', async () => {
  for (const [how, late] of [['late', true], ['missing', false]]) {
    const context = await browser.newContext(g.PHONE);
    let release;
    const held = new Promise((r) => (release = r));
    await context.route('**/spr_game_ui15.svg', async (route) => {
      if (!late) return route.abort();
      await held;
      return route.continue();
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(server.url);
    await firstFrame(page);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Menu', null, { timeout: 10000 });
    // The menu draws the image, and waits for it.
    await page.waitForFunction(() => twofoldPage.waiting() === 1, null, { timeout: 5000 });
    assert.ok(await page.locator('#error').isHidden(), how);
    if (late) {
      release();
      await page.waitForFunction(() => twofoldPage.waiting() === 0, null, { timeout: 5000 });
    }
    assert.deepEqual(errors, [], how);
    await context.close();
  }
});

test('a new version with one file changed fetches that file only and is taken at the tap on its note', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'twofold-site-'));
  fs.cpSync(SITE, dir, { recursive: true });
  const log = [];
  const local = await serve(dir, { log });
  const context = await browser.newContext(g.PHONE);
  const page = await context.newPage();
  await page.goto(local.url);
  await firstFrame(page);
  await untilStored(page, wantStored(dir));

  // One sprite changes; the worker's list learns its new hash.
  const changed = 'assets/sprites/spr_start.svg';
  const file = path.join(dir, changed);
  const oldHash = contentHash(file);
  fs.appendFileSync(file, '<!-- new version -->\n');
  const sw = path.join(dir, 'sw.js');
  fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(oldHash, contentHash(file)));
  log.length = 0;
  await page.reload();
  await firstFrame(page);
  await page.locator('#update').waitFor({ state: 'visible', timeout: 15000 });
  // The old version still serves this page.
  assert.doesNotMatch(await page.evaluate((u) => fetch(u).then((r) => r.text()), changed), /new version/);
  await page.click('#update');
  await page.waitForFunction(() => performance.getEntriesByName('twofold-first-frame').length === 1 && document.getElementById('update').hidden, null, { timeout: 15000 });
  assert.match(await page.evaluate((u) => fetch(u).then((r) => r.text()), changed), /new version/);
  assert.deepEqual(await untilStored(page, wantStored(dir)), wantStored(dir));
  const fetched = [...new Set(log)].sort();
  assert.ok(fetched.includes(changed), 'fetched: ' + fetched.join(' '));
  assert.deepEqual(fetched.filter((f) => f !== changed && f !== 'sw.js' && f !== 'index.html' && f !== ''), [], 'fetched again');
  await context.close();
  await local.close();
  fs.rmSync(dir, { recursive: true });
});

test('an update caught halfway through its upload (new sw.js and index.html, the old module) is not offered; the old version plays on, offline too, until the upload is whole', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'twofold-site-'));
  fs.cpSync(SITE, dir, { recursive: true });
  const local = await serve(dir);
  const context = await browser.newContext(g.PHONE);
  const page = await context.newPage();
  await page.goto(local.url);
  await firstFrame(page);
  const oldVersion = await page.evaluate(() => twofoldPage.version);
  const oldFiles = wantStored(dir);
  await untilStored(page, oldFiles);

  // The next version: a module with one more custom section, a page with a
  // comment, and the worker that lists both. The server gets all but the module.
  const wasm = path.join(dir, 'twofold.wasm'), index = path.join(dir, 'index.html'), sw = path.join(dir, 'sw.js');
  const section = Buffer.concat([Buffer.from([0x00, 0x10, 0x04]), Buffer.from('nextnew version')]);
  const newWasm = Buffer.concat([fs.readFileSync(wasm), section]);
  const newVersion = oldVersion + '.next';
  const oldIndex = fs.readFileSync(index, 'utf8');
  const newIndex = oldIndex.replace('content="' + oldVersion + '"', 'content="' + newVersion + '"') + '<!-- next -->\n';
  const hash = (b) => crypto.createHash('sha256').update(b).digest('hex').slice(0, 16);
  const newSw = fs.readFileSync(sw, 'utf8').replace(contentHash(wasm), hash(newWasm)).replace(contentHash(index), hash(newIndex))
    .replace(JSON.stringify(oldVersion), JSON.stringify(newVersion));
  fs.writeFileSync(index, newIndex);
  fs.writeFileSync(sw, newSw);
  // The page looks for the update; the worker's install ends, one way or the other.
  const install = () => page.evaluate(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    await reg.update();
    const w = reg.installing;
    if (!w) return reg.waiting ? 'installed' : 'none';
    return new Promise((resolve) => {
      const done = () => { if (w.state === 'installed' || w.state === 'redundant') resolve(w.state); };
      w.addEventListener('statechange', done);
      done();
    });
  });
  assert.equal(await install(), 'redundant');
  await page.waitForTimeout(500);
  assert.ok(await page.locator('#update').isHidden(), 'a half-uploaded version is offered');
  assert.equal(await page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration()).waiting), false);
  // The old version keeps all its files and plays offline.
  const kept = await stored(page);
  assert.deepEqual(oldFiles.filter((f) => !kept.includes(f)), [], 'old files gone');
  await context.setOffline(true);
  await page.reload();
  await firstFrame(page);
  assert.equal(await page.evaluate(() => twofoldPage.version), oldVersion);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Menu', null, { timeout: 10000 });
  assert.ok(await page.locator('#error').isHidden());
  await context.setOffline(false);

  // The upload completes: asked again, the worker installs the version whole and offers it.
  fs.writeFileSync(wasm, newWasm);
  assert.equal(await install(), 'installed');
  await page.locator('#update').waitFor({ state: 'visible', timeout: 10000 });
  await page.click('#update');
  await page.waitForFunction((v) => window.twofoldPage && twofoldPage.version === v &&
    performance.getEntriesByName('twofold-first-frame').length === 1, newVersion, { timeout: 15000 });
  assert.deepEqual(await untilStored(page, wantStored(dir)), wantStored(dir));
  // Only the new version's store is left.
  assert.deepEqual(await page.evaluate(() => caches.keys()), ['twofold-' + newVersion]);
  await context.close();
  await local.close();
  fs.rmSync(dir, { recursive: true });
});

test('a captive portal\'s page in place of the module gets the connection advice, not "cannot start in this browser"', async () => {
  const portal = '<!doctype html><html><head><title>Sign in to the network</title></head><body><form>Accept</form></body></html>';
  for (const type of ['text/html', 'application/octet-stream']) {
    const context = await browser.newContext(g.PHONE);
    await context.route('**/twofold.wasm', (route) => route.fulfill({ status: 200, contentType: type, body: portal }));
    const page = await context.newPage();
    await page.goto(server.url);
    await page.locator('#error').waitFor({ state: 'visible', timeout: 10000 });
    const text = await page.locator('#error-text').textContent();
    assert.match(text, /connection/i, type);
    assert.doesNotMatch(text, /this browser/i, type);
    assert.deepEqual(await page.locator('#error-files li').allTextContents(), ['twofold.wasm'], type);
    await context.close();
  }
});
