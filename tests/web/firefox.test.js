// The main paths of the web game in Firefox (Debian's firefox-esr, driven
// over WebDriver BiDi by puppeteer-core): it loads and shows the menu, touch
// taps open a board, touch swipes move its tiles by the rules, a reload keeps
// the chosen board and its best score, and with the server gone a reload
// still plays.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { serve } = require('./server.js');
const g = require('./game.js');

let server, browser;
before(async () => {
  server = await serve(g.SITE);
  browser = await g.launchFirefox();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// Touches through WebDriver BiDi's touch actions, at canvas units.
class Touch {
  constructor(page) {
    this.page = page;
  }
  async at(x, y) {
    const [cx, cy] = await g.toCss(this.page, x, y);
    return [Math.round(cx), Math.round(cy)];
  }
  async tap(x, y) {
    const t = await this.page.touchscreen.touchStart(...(await this.at(x, y)));
    await this.page.waitForTimeout(50);
    await t.end();
  }
  async swipe(x0, y0, x1, y1, steps = 6) {
    const t = await this.page.touchscreen.touchStart(...(await this.at(x0, y0)));
    for (let i = 1; i <= steps; ++i) {
      await this.page.waitForTimeout(16);
      await t.move(...(await this.at(x0 + ((x1 - x0) * i) / steps, y0 + ((y1 - y0) * i) / steps)));
    }
    await t.end();
  }
}

async function open(url) {
  const page = await browser.newPage();
  page.waitForTimeout = (ms) => new Promise((r) => setTimeout(r, ms));
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.evaluateOnNewDocument(() => {
    window.addEventListener('pointerdown', (e) => { window.pointerKinds = (window.pointerKinds || []).concat(e.pointerType); }, true);
  });
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  await page.goto(url);
  await g.until(page, (s) => s !== null, 20000);
  return page;
}

test('Firefox: the menu after the start screen, touch taps to a board, swipes by the rules, a reload keeps the board, and no network still plays', { timeout: 120000 }, async () => {
  const page = await open(server.url);
  const first = await g.state(page);
  assert.equal(first.screen, 'rm_start');
  const menu = await g.until(page, (s) => s.screen === 'rm_game', 15000);
  assert.ok(menu.frame >= 61, 'menu at frame ' + menu.frame);
  await g.frames(page, 45);
  const touch = new Touch(page);
  await touch.tap(320, 400);  // the classic button opens the size panel
  await g.frames(page, 45);
  await touch.tap(320, 700);  // "4*4"
  await g.until(page, (s) => s.screen === 'rm_game_4', 10000);
  await g.frames(page, 20);
  assert.deepEqual(await page.evaluate(() => window.pointerKinds), ['touch', 'touch']);

  let s = await g.state(page);
  for (let i = 0; i < 40 && (i < 3 || s.globals.nmb === 0); ++i) {
    const dir = g.movingDirection(g.cells(s));
    assert.ok(dir, 'the board is stuck');
    const m = await g.move(page, touch, dir);
    assert.equal(g.checkMove(m.before, m.after, dir), null, `move ${i} (${dir})`);
    s = m.after;
  }
  assert.ok(s.globals.nmb > 0, 'no points scored');
  const best = g.entity(s, 'draw').top;
  await g.frames(page, 2);
  await page.waitForFunction(() => twofoldPage.settingsIdle());

  await page.reload();
  await g.until(page, (t) => t !== null, 20000);
  const again = await g.until(page, (t) => t.screen === 'rm_game_4', 10000);
  assert.equal(g.entity(again, 'draw').top, best);

  // The worker controls the page and has stored everything; then the server goes.
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
  });
  await page.waitForFunction(async () => {
    const names = (await (await caches.open('twofold-' + twofoldPage.version)).keys()).map((r) => new URL(r.url).pathname);
    return names.some((n) => n.endsWith('/twofold.wasm')) && names.some((n) => n.endsWith('/index.html'));
  }, { timeout: 20000, polling: 200 });
  assert.deepEqual(page.errors, []);
  await server.close();
  server = null;
  await page.reload();
  await g.until(page, (t) => t !== null, 20000);
  const offline = await g.until(page, (t) => t.screen === 'rm_game_4', 10000);
  assert.equal(g.entity(offline, 'draw').top, best);
  await g.frames(page, 10);
  const dir = g.movingDirection(g.cells(await g.state(page)));
  const m = await g.move(page, touch, dir);
  assert.equal(g.checkMove(m.before, m.after, dir), null, 'offline move');
  await page.close();
});

test('Firefox: two tabs keep both tabs\' progress: one plays, the other plays here only once the first has saved and stopped', { timeout: 180000 }, async () => {
  const local = await serve(g.SITE);
  const context = await browser.createBrowserContext();
  const errors = [];
  const open = async () => {
    const page = await context.newPage();
    page.waitForTimeout = (ms) => new Promise((r) => setTimeout(r, ms));
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(local.url);
    return page;
  };
  try {
    const fixture = await context.newPage();
    await fixture.goto(local.url + 'assets/fonts.web');  // a page of the origin that does not play
    await g.twoTabsKeepBoth(assert, open, fixture);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await local.close();
  }
});
