// Where the web game keeps progress, in headless Chromium: two tabs never
// undo each other's progress (one plays, the other offers to play here);
// without IndexedDB, or with IndexedDB refusing, the game plays without
// saving and says so; a copy that fails is tried again on its own.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const g = require('./game.js');

let env;
before(async () => {
  env = await g.start();
});
after(async () => {
  if (env) await env.close();
});

// A page of the site's origin that does not play: reads and writes IndexedDB.
async function fixture(context) {
  const page = await context.newPage();
  await page.goto(env.url + 'manifest.webmanifest');
  return page;
}

test('two tabs keep both tabs\' progress: one plays, the other plays here only once the first has saved and stopped', async () => {
  const context = await env.browser.newContext(g.DESKTOP);
  const open = async () => {
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(String(e)));
    await page.goto(env.url);
    return page;
  };
  const pages = [];
  context.on('page', (p) => pages.push(p));
  await g.twoTabsKeepBoth(assert, open, await fixture(context));
  for (const p of pages) assert.deepEqual(p.errors || [], [], p.url());
  await context.close();
});

// The ways IndexedDB is missing or refused, each set up before the page's script.
const REFUSED = [
  ['deleted', 'delete window.indexedDB; Object.defineProperty(window, "indexedDB", { value: undefined });'],
  ['open() throwing', 'IDBFactory.prototype.open = function () { throw new DOMException("denied", "SecurityError"); };'],
  ['open() failing', `IDBFactory.prototype.open = function () {
     const req = {};
     setTimeout(() => { Object.defineProperty(req, 'error', { value: new DOMException('denied', 'InvalidStateError') });
                        if (req.onerror) req.onerror({ preventDefault() {} }); });
     return req;
   };`],
  ['every transaction aborted', `const tx = IDBDatabase.prototype.transaction;
   IDBDatabase.prototype.transaction = function (...a) {
     const t = tx.apply(this, a);
     queueMicrotask(() => { try { t.abort(); } catch (_) {} });
     return t;
   };`],
];

test('without IndexedDB, or with IndexedDB refused, the game plays without saving and says so', async () => {
  for (const [how, script] of REFUSED) {
    const context = await env.browser.newContext(g.DESKTOP);
    await context.addInitScript(script);
    const page = await g.open(context, env.url);
    await g.until(page, (s) => s.screen === 'rm_game', 15000);
    const note = page.locator('#note');
    assert.ok(await note.isVisible(), how + ': no note');
    assert.match(await note.textContent(), /cannot be saved/, how);
    // It plays: a board opens and takes moves; nothing is saved.
    await page.keyboard.press('ArrowUp');  // no board yet: nothing happens
    const [cx, cy] = await g.toCss(page, 320, 400);
    await g.frames(page, 45);
    await page.mouse.click(cx, cy);
    await g.frames(page, 45);
    await page.mouse.click(...(await g.toCss(page, 320, 700)));
    let s = await g.until(page, (t) => t.screen === 'rm_game_4', 10000);
    for (let i = 0; i < 3; ++i) s = (await g.keyMove(page)) || s;
    assert.ok(s.frame > 0);
    await g.settled(page);
    assert.equal(await page.evaluate(() => twofoldPage.saved), 0, how + ': copies made');
    assert.deepEqual(page.errors, [], how);
    await context.close();
  }
});

test('a copy that fails is tried again on its own at growing pauses, and its note goes once the folder is saved', async () => {
  const context = await env.browser.newContext(g.DESKTOP);
  // Copies fail while window.failCopies holds; each try is timed.
  await context.addInitScript(() => {
    window.failCopies = location.pathname.endsWith('/');  // the game's page, not the test's
    window.copyTries = [];
    const tx = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (...a) {
      const t = tx.apply(this, a);
      if (a[1] === 'readwrite') {
        window.copyTries.push(performance.now());
        if (window.failCopies) queueMicrotask(() => { try { t.abort(); } catch (_) {} });
      }
      return t;
    };
  });
  const store = await fixture(context);
  await g.storeFiles(store, { 'type.ini': '[type]\ntype=2\n' });
  const page = await g.open(context, env.url);
  await g.until(page, (s) => s.screen === 'rm_game_4', 15000);
  await g.frames(page, 20);
  let s = null;
  for (let i = 0; i < 40 && !(s && s.globals.nmb > 0); ++i) s = await g.keyMove(page);
  const best = g.entity(s, 'draw').top;
  assert.ok(best > 0);
  await page.locator('#note').waitFor({ state: 'visible', timeout: 5000 });
  assert.match(await page.locator('#note').textContent(), /could not be saved/);
  await page.waitForFunction(() => window.copyTries.length >= 5, null, { timeout: 15000 });
  // No move since: the tries come on their own, each pause longer than the last.
  const tries = await page.evaluate(() => window.copyTries.slice(-5));
  const pauses = tries.slice(1).map((t, i) => t - tries[i]);
  for (let i = 1; i < pauses.length; ++i) assert.ok(pauses[i] > pauses[i - 1] * 1.5, 'pauses ' + pauses.map(Math.round));
  assert.ok(pauses.every((p) => p < 5500), 'pauses ' + pauses.map(Math.round));
  assert.equal(iniBest((await g.storedFiles(store))['top.ini']), undefined, 'saved while failing');

  await page.evaluate(() => { window.failCopies = false; });
  await page.locator('#note').waitFor({ state: 'hidden', timeout: 10000 });
  assert.ok(await page.evaluate(() => twofoldPage.settingsIdle()));
  assert.equal(iniBest((await g.storedFiles(store))['top.ini']), best);
  assert.deepEqual(page.errors, []);
  await context.close();
});

const iniBest = (text) => g.iniValue(text, 'top', 'one');
