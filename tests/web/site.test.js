// The release site as tools/web.sh lays it out: it starts and draws with no
// errors, holds no state view, is installable (manifest, icons) and its
// service worker keeps a copy of every file.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { serve } = require('./server.js');
const g = require('./game.js');

const SITE = path.join(g.ROOT, 'build-web/site');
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

// Width and height of a PNG, from its header.
function pngSize(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.toString('latin1', 1, 4), 'PNG', file);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

test('the release site draws its first frame with no errors and exports no view of the game state', async () => {
  const context = await browser.newContext(g.PHONE);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.url + '?seed=3');
  await page.waitForFunction(() => performance.getEntriesByName('twofold-first-frame').length === 1, null, { timeout: 20000 });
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

test('the service worker keeps every file of the site', async () => {
  const context = await browser.newContext(g.DESKTOP);
  const page = await context.newPage();
  await page.goto(server.url);
  const cached = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const out = [];
    for (const name of names) for (const req of await (await caches.open(name)).keys()) out.push(new URL(req.url).pathname.slice(1));
    return out;
  });
  const want = files(SITE).filter((f) => f !== 'sw.js');
  assert.deepEqual(cached.filter((f) => f !== '').sort(), want.sort());
  await context.close();
});

test('without WebAssembly the page says so; without Web Audio it says so and the game plays silently', async () => {
  for (const [missing, script, plays] of [
    ['WebAssembly', 'delete window.WebAssembly;', false],
    ['Web Audio', 'delete window.AudioContext; delete window.webkitAudioContext;', true],
  ]) {
    const context = await browser.newContext(g.DESKTOP);
    await context.addInitScript(script);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(server.url);
    const note = page.locator('#note');
    await note.waitFor({ state: 'visible', timeout: 10000 });
    assert.match(await note.textContent(), new RegExp(missing.replace(' ', ' ?'), 'i'), missing);
    if (plays) await page.waitForFunction(() => performance.getEntriesByName('twofold-first-frame').length === 1, null, { timeout: 20000 });
    else assert.equal(await page.evaluate(() => typeof window.Module), 'undefined', 'the game started without WebAssembly');
    assert.deepEqual(errors, [], missing);
    await context.close();
  }
});
