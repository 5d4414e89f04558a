// The web game by keys alone in headless Chromium and Firefox: Tab and Enter open
// Classic's size panel and the 4x4 board, the arrows play it, Backspace takes
// the move back, Escape goes home; Shift+Tab reaches the music button and a
// challenge level is opened by Space. The focus ring shows on the canvas only
// once a key has shown the focus.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { serve } = require('./server.js');
const g = require('./game.js');

let env, firefox;
before(async () => {
  env = await g.start();
  firefox = await g.launchFirefox();
});
after(async () => {
  if (firefox) await firefox.close();
  if (env) await env.close();
});

// The share of the canvas's pixels in the ring's dark colour (#102060).
const ringPixels = (page) =>
  page.evaluate(() => {
    const c = document.getElementById('game');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] === 0x10 && d[i + 1] === 0x20 && d[i + 2] === 0x60) ++n;
    return n;
  });

// A key ("Shift+Tab" holds Shift), then `frames` updates.
async function key(page, name, frames = 3) {
  const [modifier, k] = name.includes('+') ? name.split('+') : [null, name];
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.press(k);
  if (modifier) await page.keyboard.up(modifier);
  return g.frames(page, frames);
}

// The names of the buttons the page holds over the canvas for the targets.
const named = (page) => page.evaluate(() => [...document.querySelectorAll('#targets button')].map((b) => b.textContent));

async function walk(page) {
  await g.until(page, (s) => s.screen === 'rm_game', 15000);
  await g.frames(page, 45);
  assert.deepEqual(await named(page), ['Classic', 'Custom game', 'Challenges', 'Change the music']);
  let s = await g.state(page);
  assert.equal(s.focus, undefined, 'the trace names a focus before any key');
  assert.equal(await ringPixels(page), 0, 'a ring shows before any key');

  s = await key(page, 'Tab');
  assert.equal(s.focus, 'Classic');
  assert.ok((await ringPixels(page)) > 100, 'Tab showed no ring');
  await key(page, 'Enter', 45);
  assert.deepEqual(await named(page), ['3 by 3', '4 by 4', 'Back']);
  s = await key(page, 'Tab');  // from no focus: the game's first target
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '3 by 3', 'the focus did not follow the ring');
  s = await key(page, 'Tab');  // the browser's own Tab, from button to button
  assert.equal(s.focus, '4 by 4');
  await key(page, 'Enter');
  s = await g.until(page, (t) => t.screen === 'rm_game_4', 10000);
  await g.frames(page, 20);
  assert.deepEqual(await named(page), ['Home', 'Undo']);

  // An arrow that moves, then Backspace restores the board it moved.
  s = await g.state(page);
  const before = g.cells(s);
  const dir = g.movingDirection(before);
  assert.ok(dir, 'the board is stuck');
  const arrow = { right: 'ArrowRight', left: 'ArrowLeft', up: 'ArrowUp', down: 'ArrowDown' }[dir];
  const m = await g.move(page, { swipe: () => page.keyboard.press(arrow) }, dir);
  assert.equal(g.checkMove(m.before, m.after, dir), null, 'key ' + dir);
  s = await key(page, 'Backspace', 5);
  assert.deepEqual(g.cells(s), g.cells(m.before), 'Backspace did not take the move back');

  await key(page, 'Escape');
  await g.until(page, (t) => t.screen === 'rm_game', 10000);
  await g.frames(page, 45);
  s = await key(page, 'Shift+Tab');
  assert.equal(s.focus, 'Change the music');
  await key(page, 'Enter');
  s = await key(page, 'Shift+Tab');
  assert.equal(s.focus, 'Challenges');
  await key(page, ' ', 45);  // Space
  s = await key(page, 'Tab');
  assert.equal(s.focus, 'Ice');
  await key(page, 'Enter');
  s = await g.until(page, (t) => t.screen === 'rm_game_4', 10000);
  assert.equal(s.globals.play, 1);
  assert.deepEqual(page.errors, []);
}

test('every screen by keys alone in Chromium: menu, size panel, 4x4 board, undo, home, music, a challenge', async () => {
  const context = await env.browser.newContext(g.DESKTOP);
  await walk(await g.open(context, env.url));
  await context.close();
});

test('every screen by keys alone in Firefox', { timeout: 120000 }, async () => {
  const server = await serve(g.SITE);
  const page = await firefox.newPage();
  page.waitForTimeout = (ms) => new Promise((r) => setTimeout(r, ms));
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  await page.goto(server.url);
  await g.until(page, (s) => s !== null, 20000);
  await walk(page);
  await page.close();
  await server.close();
});

// A gamepad through a scripted Gamepad API: the d-pad moves the focus on the
// menu, A opens Classic's size panel and the 4x4 board, a held stick push is
// one move, X takes it back, B goes home.
test('every screen by gamepad alone in Chromium (a scripted Gamepad API)', async () => {
  const context = await env.browser.newContext(g.DESKTOP);
  await context.addInitScript(() => {
    const pad = { index: 0, id: 'scripted pad', connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    window.scriptedPad = pad;
    navigator.getGamepads = () => [pad];
  });
  const page = await g.open(context, env.url);
  await g.until(page, (s) => s.screen === 'rm_game', 15000);
  await g.frames(page, 45);
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  const button = async (b, frames = 3) => {
    await page.evaluate((i) => { scriptedPad.buttons[i] = { pressed: true, value: 1 }; }, b);
    await g.frames(page, 2);
    await page.evaluate((i) => { scriptedPad.buttons[i] = { pressed: false, value: 0 }; }, b);
    return g.frames(page, frames);
  };
  const [A, B, X, DOWN, RIGHT] = [0, 1, 2, 13, 15];
  let s = await button(DOWN);
  assert.equal(s.focus, 'Classic');
  await button(A, 45);
  await button(DOWN);
  s = await button(RIGHT);
  assert.equal(s.focus, '4 by 4');
  await button(A);
  await g.until(page, (t) => t.screen === 'rm_game_4', 10000);
  await g.frames(page, 20);

  s = await g.state(page);
  const dir = g.movingDirection(g.cells(s));
  assert.ok(dir, 'the board is stuck');
  const axes = { right: [1, 0], left: [-1, 0], up: [0, -1], down: [0, 1] }[dir];
  const stick = { swipe: () => page.evaluate((a) => { scriptedPad.axes[0] = a[0]; scriptedPad.axes[1] = a[1]; }, axes) };
  const m = await g.move(page, stick, dir);
  assert.equal(g.checkMove(m.before, m.after, dir), null, 'stick ' + dir);
  s = await g.frames(page, 20);  // still held: no second move
  assert.deepEqual(g.cells(s), g.cells(m.after), 'a held push moved again');
  await page.evaluate(() => { scriptedPad.axes[0] = 0; scriptedPad.axes[1] = 0; });
  s = await button(X, 5);
  assert.deepEqual(g.cells(s), g.cells(m.before), 'X did not take the move back');
  await button(B);
  await g.until(page, (t) => t.screen === 'rm_game', 10000);
  assert.deepEqual(page.errors, []);
  await context.close();
});
