// The web game and the simulator play one game: a game played by touch in
// headless Chromium is recorded by the page, downloaded from the page's
// details and kept in the page's storage when the page is left, and each
// replays in the simulator with every digest holding and the settings files
// the page saved; a copy with a release one update late fails at that
// update. A game played by mouse in Firefox, kept when the page is hidden, replays
// as well.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const g = require('./game.js');

const SIM = path.join(g.ROOT, 'build/twofold-sim');
let env, firefox;
before(async () => {
  env = await g.start();
  firefox = await g.launchFirefox();
});
after(async () => {
  if (firefox) await firefox.close();
  if (env) await env.close();
});

// The replay the page keeps, read in a page of the site's origin.
const keptReplay = (page) => page.evaluate(() => localStorage.getItem('twofold-replay'));

// twofold-sim --replay FILE with a fresh settings folder: exit code, output, the folder.
function replay(dir, name, text) {
  const file = path.join(dir, name + '.replay'), settings = path.join(dir, name + '-settings');
  fs.writeFileSync(file, text);
  const r = spawnSync(SIM, ['--replay', file, '--settings', settings], { encoding: 'utf8' });
  return { status: r.status, out: r.stdout + r.stderr, settings };
}

test('a game played by touch replays in the simulator, from the download and from storage', { skip: !fs.existsSync(SIM) && 'needs build/twofold-sim' }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'twofold-web-replay-'));
  const context = await env.browser.newContext({ ...g.PHONE, acceptDownloads: true });
  const page = await g.open(context, env.url);  // seeded from the clock, as a player's
  const touch = await g.Touch.on(page);
  await g.until(page, (s) => s.screen === 'rm_game', 15000);
  await g.frames(page, 45);
  await touch.tap(320, 400);  // Classic: the size panel
  await g.frames(page, 45);
  await touch.tap(320, 700);  // 4x4
  let s = await g.until(page, (t) => t.screen === 'rm_game_4', 10000);
  s = await g.frames(page, 20);
  // Swipes, then arrow keys, Backspace (undo) and one more swipe.
  for (let i = 0; i < 6; ++i) {
    const dir = g.movingDirection(g.cells(s));
    if (!dir) break;
    s = (await g.move(page, touch, dir)).after;
  }
  for (let i = 0; i < 3 && s; ++i) s = await g.keyMove(page);
  await page.keyboard.press('Backspace');
  s = await g.frames(page, 30);
  const dirNow = g.movingDirection(g.cells(s));
  if (dirNow) await g.move(page, touch, dirNow);
  await g.settled(page);

  // The page's details offer the run so far as a file.
  await page.click('#about summary');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#about a')]);
  assert.equal(download.suggestedFilename(), 'twofold-replay.txt');
  const downloaded = fs.readFileSync(await download.path(), 'utf8');
  assert.match(downloaded, /^twofold-replay 2\n/);
  // A few more updates, then the player leaves the page: it keeps the run
  // as it is then (a page left is hidden as one closed is).
  await g.frames(page, 30);
  await g.settled(page);
  await page.goto(env.url + 'manifest.webmanifest');
  const kept = await keptReplay(page);
  assert.ok(kept, 'the page left kept no replay');
  const saved = await g.storedFiles(page);
  assert.deepEqual(page.errors, []);
  await context.close();

  const ends = (text) => Number(/^(\d+) end$/m.exec(text)[1]);
  assert.ok(ends(kept) > ends(downloaded), `kept to update ${ends(kept)}, downloaded to ${ends(downloaded)}`);
  for (const [name, text] of [['downloaded', downloaded], ['kept', kept]]) {
    const r = replay(dir, name, text);
    assert.equal(r.status, 0, name + ': ' + r.out);
    for (const f of ['top.ini', 'type.ini'])
      if (name === 'kept') assert.equal(fs.readFileSync(path.join(r.settings, f), 'utf8'), saved[f], 'the replay\'s ' + f);
  }
  // The first swipe's release on the board one update later is caught at
  // the update after its own, where the recorded swipe resolved.
  const lines = kept.split('\n');
  const update = (l) => Number(l.split(' ')[0]);
  const board = lines.findIndex((l) => / digest rm_game_4 /.test(l));
  const release = lines.findIndex((l, i) => i > board && / release /.test(l) && update(lines[i - 1]) !== update(l));
  const at = update(lines[release]);
  const [moved] = lines.splice(release, 1);
  let to = release;
  while (to < lines.length && update(lines[to]) <= at) ++to;  // after the rest of its update
  lines.splice(to, 0, moved.replace(/^\d+/, String(at + 1)));
  const shifted = lines;
  const r = replay(dir, 'shifted', shifted.join('\n'));
  assert.equal(r.status, 1, r.out);
  assert.match(r.out, new RegExp(': update ' + (at + 1) + ': '), r.out);
  if (process.env.TWOFOLD_WEB_REPLAY_OUT) fs.writeFileSync(process.env.TWOFOLD_WEB_REPLAY_OUT, kept);
  fs.rmSync(dir, { recursive: true, force: true });
});

test('a game played by mouse in Firefox replays in the simulator from what the page kept when hidden', { skip: !fs.existsSync(SIM) && 'needs build/twofold-sim', timeout: 120000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'twofold-web-replay-'));
  const page = await firefox.newPage();
  page.waitForTimeout = (ms) => new Promise((r) => setTimeout(r, ms));
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  await page.goto(env.url);
  const mouse = {
    async click(x, y) {
      const [cx, cy] = await g.toCss(page, x, y);
      await page.mouse.click(cx, cy, { delay: 50 });
    },
    async swipe(x0, y0, x1, y1, steps = 6) {
      const [a, b] = await g.toCss(page, x0, y0), [c, d] = await g.toCss(page, x1, y1);
      await page.mouse.move(a, b);
      await page.mouse.down();
      for (let i = 1; i <= steps; ++i) {
        await page.waitForTimeout(16);
        await page.mouse.move(a + ((c - a) * i) / steps, b + ((d - b) * i) / steps);
      }
      await page.mouse.up();
    },
  };
  await g.until(page, (s) => s && s.screen === 'rm_game', 20000);
  await g.frames(page, 45);
  await mouse.click(320, 400);
  await g.frames(page, 45);
  await mouse.click(320, 700);
  let s = await g.until(page, (t) => t.screen === 'rm_game_4', 10000);
  s = await g.frames(page, 20);
  for (let i = 0; i < 5; ++i) {
    const way = g.movingDirection(g.cells(s));
    if (!way) break;
    s = (await g.move(page, mouse, way)).after;
  }
  await g.settled(page);
  // Hidden (the page's own handlers, told so): the page keeps its run.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const kept = await keptReplay(page);
  const saved = await g.storedFiles(page);
  assert.deepEqual(page.errors, []);
  await page.close();
  assert.ok(kept, 'the hidden page kept no replay');
  const r = replay(dir, 'firefox', kept);
  assert.equal(r.status, 0, r.out);
  for (const f of ['top.ini', 'type.ini']) assert.equal(fs.readFileSync(path.join(r.settings, f), 'utf8'), saved[f], 'the replay\'s ' + f);
  fs.rmSync(dir, { recursive: true, force: true });
});
