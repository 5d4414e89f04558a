// The web game in headless Chromium: start-up, touch, mouse and pen input
// checked against the game's own state, settings kept across reloads, play
// with no network, and pictures compared with the desktop game's.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const g = require('./game.js');

let env;
before(async () => {
  env = await g.start();
});
after(async () => {
  if (env) await env.close();
});

// Opens the 4x4 board from the menu with two taps, as a player would.
async function openBoard(page, touch) {
  await g.until(page, (s) => s.screen === 'rm_game', 15000);
  await g.frames(page, 45);  // the menu's buttons come to rest
  await touch.tap(320, 400);  // the classic button opens the size panel
  await g.frames(page, 45);
  await touch.tap(320, 700);  // "4*4"
  await g.until(page, (s) => s.screen === 'rm_game_4', 10000);
  return g.frames(page, 20);
}

// Moves until the score is above 0, checking every move against the rules.
async function scoreSomething(page, input, limit = 40) {
  let s = await g.state(page);
  for (let i = 0; i < limit && s.globals.nmb === 0; ++i) {
    const dir = g.movingDirection(g.cells(s));
    assert.ok(dir, 'the board is stuck');
    const m = await g.move(page, input, dir);
    assert.equal(g.checkMove(m.before, m.after, dir), null, 'move ' + dir);
    s = m.after;
  }
  assert.ok(s.globals.nmb > 0, 'no points scored');
  return s;
}

async function settingsStored(page) {
  await g.frames(page, 2);
  await page.waitForFunction(() => twofoldPage.settingsIdle());
}

test('the page loads without errors, fills the screen at device pixels and shows the menu after the start screen', async () => {
  for (const [name, options] of [['phone', g.PHONE], ['desktop', g.DESKTOP]]) {
    const context = await env.browser.newContext(options);
    const page = await g.open(context, env.url);
    const first = await g.state(page);
    assert.equal(first.screen, 'rm_start', name);
    const menu = await g.until(page, (s) => s.screen === 'rm_game', 10000);
    // The start screen waits 61 updates: the menu must not open early.
    assert.ok(menu.frame >= 61, name + ': menu at frame ' + menu.frame);
    const size = await page.evaluate(() => {
      const c = document.getElementById('game');
      return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight, scrollH: document.documentElement.scrollHeight, note: document.getElementById('note').hidden };
    });
    const v = options.viewport, dpr = options.deviceScaleFactor;
    assert.deepEqual([size.cw, size.ch, size.w, size.h], [v.width, v.height, v.width * dpr, v.height * dpr], name);
    assert.ok(size.scrollH <= v.height, name + ': the page scrolls');
    assert.ok(size.note, name + ': a message is shown');
    assert.deepEqual(page.errors, [], name);
    await context.close();
  }
});

test('the updates keep to 60 a second and stop while the page is hidden', async () => {
  const context = await env.browser.newContext(g.DESKTOP);
  const page = await g.open(context, env.url);
  const a = await g.state(page);
  await page.waitForTimeout(1000);
  const b = await g.state(page);
  // Headless animation frames come at 60 a second: about 60 updates.
  assert.ok(b.frame - a.frame >= 50 && b.frame - a.frame <= 70, 'updates in one second: ' + (b.frame - a.frame));
  // The page's own visibility handler, told that the tab is hidden.
  const visibility = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await visibility(true);
  const c = await g.state(page);
  await page.waitForTimeout(500);
  const d = await g.state(page);
  assert.equal(d.frame, c.frame, 'updates while hidden');
  // Shown again: on from there, with no burst making up for the half second.
  await visibility(false);
  await page.waitForTimeout(100);
  const e = await g.state(page);
  assert.ok(e.frame - d.frame <= 12, 'updates in 0.1 s after showing: ' + (e.frame - d.frame));
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('touch taps open a board, touch swipes move its tiles by the rules, a second finger is ignored', async () => {
  const context = await env.browser.newContext(g.PHONE);
  const page = await g.open(context, env.url);
  const touch = await g.Touch.on(page);
  const board = await openBoard(page, touch);
  assert.equal(board.globals.pnt, 10);
  assert.equal(g.cells(board).filter((c) => c.shown).length >= 2, true);

  for (let i = 0; i < 4; ++i) {
    const s = await g.state(page);
    const dir = g.movingDirection(g.cells(s));
    const m = await g.move(page, touch, dir);
    assert.equal(g.checkMove(m.before, m.after, dir), null, `move ${i} (${dir})`);
  }

  // A second finger rests behind the first's start while the first swipes:
  // the game sees the first finger only, so exactly its one move happens
  // (the second finger, taken for the pointer, would swipe the other way).
  const s = await g.state(page);
  const dir = g.movingDirection(g.cells(s));
  const [x0, y0, x1, y1] = g.SWIPES[dir].line;
  const other = { x: x0 - (x1 - x0) * 0.4, y: y0 - (y1 - y0) * 0.4, id: 1 };
  await touch.send('touchStart', [{ x: x0, y: y0 }]);
  await page.waitForTimeout(30);
  await touch.send('touchStart', [{ x: x0, y: y0 }, other]);
  await page.waitForTimeout(30);
  await touch.send('touchMove', [{ x: (x0 + x1) / 2, y: (y0 + y1) / 2 }, other]);
  await page.waitForTimeout(30);
  await touch.send('touchMove', [{ x: x1, y: y1 }, other]);
  await page.waitForTimeout(30);
  await touch.send('touchEnd', []);  // both lift, the first finger first
  await g.until(page, (t) => t.frame > s.frame + 12 && t.globals.pnt === 12 && !t.entities.some((e) => e.kind === 'image_square'));
  const after = await g.frames(page, 3);
  assert.equal(g.checkMove(s, after, dir), null, 'two-finger swipe ' + dir);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a touch the browser cancels, or whose capture is lost, ends as a tap where it began: no move', async () => {
  const context = await env.browser.newContext(g.PHONE);
  await context.addInitScript(() => {
    window.addEventListener('pointerdown', (e) => { window.lastPointer = e.pointerId; }, true);
  });
  const page = await g.open(context, env.url);
  const touch = await g.Touch.on(page);
  await openBoard(page, touch);
  for (const [how, dir] of [['cancel', 'right'], ['cancel', 'down'], ['lost capture', 'left'], ['lost capture', 'up']]) {
    const s = await g.state(page);
    const [x0, y0, x1, y1] = g.SWIPES[dir].line;
    // 120 units or more along the swipe, then the browser takes the touch.
    await touch.send('touchStart', [{ x: x0, y: y0 }]);
    for (let i = 1; i <= 4; ++i) {
      await page.waitForTimeout(16);
      await touch.send('touchMove', [{ x: x0 + ((x1 - x0) * i) / 4, y: y0 + ((y1 - y0) * i) / 4 }]);
    }
    if (how === 'cancel') {
      await touch.send('touchCancel', []);
    } else {
      await page.evaluate(() => document.getElementById('game').releasePointerCapture(window.lastPointer));
      await page.waitForTimeout(30);
      await touch.send('touchEnd', []);
    }
    const after = await g.frames(page, 20);
    assert.deepEqual(g.cells(after), g.cells(s), how + ' ' + dir + ' moved the board');
    assert.ok(!after.entities.some((e) => e.kind === 'image_square'), how + ' ' + dir + ' slid tiles');
    assert.equal(g.entity(after, 'control').x4, 0, how + ' ' + dir + ': the gesture did not end');
  }
  // The next swipe is a swipe again.
  const dir = g.movingDirection(g.cells(await g.state(page)));
  const m = await g.move(page, touch, dir);
  assert.equal(g.checkMove(m.before, m.after, dir), null, 'after the cancels');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('before the first tap the game draws only sprites the page asks for first, and only characters its font holds; the screen is told, and the move that scored with the score', async () => {
  const context = await env.browser.newContext(g.PHONE);
  await context.addInitScript(() => {
    let v;
    window.drawnSprites = new Set();
    window.drawnChars = new Set();
    window.tapped = false;
    window.addEventListener('pointerdown', () => { window.tapped = true; }, true);
    Object.defineProperty(window, 'twofoldPage', { configurable: true, get: () => v, set: (p) => {
      v = p;
      const names = [];
      const reg = p.registerSprite, sprite = p.sprite, text = p.text;
      p.registerSprite = (id, name) => { names[id] = name; reg(id, name); };
      p.sprite = (id, ...a) => { if (!window.tapped) window.drawnSprites.add(names[id]); return sprite(id, ...a); };
      p.text = (t, ...a) => { for (const c of t) if (c !== '\n') window.drawnChars.add(c); return text(t, ...a); };
    } });
  });
  const page = await g.open(context, env.url);
  const touch = await g.Touch.on(page);
  await g.until(page, (s) => s.screen === 'rm_game', 15000);
  assert.equal(await page.textContent('#status'), 'Menu');
  await g.frames(page, 60);
  // The start screen's and the menu's, not those asked for after the first frame.
  const first = fs.readFileSync(path.join(g.ROOT, 'platform/web/page/first-sprites.txt'), 'utf8').split('\n')
    .map((l) => l.trim().split(/\s+/)).filter(([n, group]) => n && n[0] !== '#' && group !== 'next').map(([n]) => n);
  const drawn = await page.evaluate(() => [...window.drawnSprites].sort());
  assert.deepEqual(drawn.filter((n) => !first.includes(n)), [], 'drawn before the first tap but not asked for first');
  await openBoard(page, touch);
  const scored = await scoreSomething(page, touch);
  // The move that scored is told, with the score (speech.test.js checks its words).
  await page.waitForFunction((n) => {
    const t = document.getElementById('status').textContent.replace(/\u00a0$/, '');
    return t.startsWith('Moved ') && t.includes(' merged into ') && t.endsWith(' Score ' + n + '.');
  }, scored.globals.nmb, { timeout: 5000 });
  const font = fs.readFileSync(path.join(g.ROOT, 'build-web/test/font-chars.txt'), 'utf8');
  const chars = await page.evaluate(() => [...window.drawnChars].join(''));
  assert.ok(chars.length >= 5, 'drawn: ' + chars);
  assert.deepEqual([...chars].filter((c) => !font.includes(c)), [], 'drawn characters missing from the font');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('music starts at the first touch, loops, and each track stops on its own; clicks play once', async () => {
  const context = await env.browser.newContext(g.PHONE);
  const page = await g.open(context, env.url);
  const touch = await g.Touch.on(page);
  await g.until(page, (s) => s.screen === 'rm_game', 15000);
  await g.frames(page, 45);
  // The menu has started its track, but no sound may start before a touch:
  // the context, made ahead, waits suspended, with nothing on it.
  const before = await page.evaluate(() => {
    const a = twofoldPage.audio;
    return { state: a.ctx && a.ctx.state, sources: [...a.sources.values()].reduce((n, set) => n + set.size, 0), looped: [...a.looped] };
  });
  assert.notEqual(before.state, 'running');
  assert.equal(before.sources, 0);
  assert.equal(before.looped.length, 1, 'tracks asked for: ' + before.looped);
  const first = before.looped[0];

  const playing = () => page.evaluate(() => {
    const a = twofoldPage.audio, out = {};
    for (const [name, set] of a.sources) if (set.size) out[name] = [...set].map((src) => src.loop);
    return { state: a.ctx && a.ctx.state, out };
  });
  // A tap on empty ground: the context starts and the track plays, looped.
  await touch.tap(320, 180);
  await page.waitForFunction((t) => twofoldPage.audio.playing(t) === 1, first, { timeout: 5000 });
  let now = await playing();
  assert.equal(now.state, 'running');
  assert.deepEqual(now.out, { [first]: [true] });

  // The music button: its click plays once, the old track stops, a new one loops.
  await touch.tap(120, 1050);
  const next = await g.frames(page, 5).then((s) => 'snd_bg' + (g.entity(s, 'button_music').sound || ''));
  await page.waitForFunction((t) => twofoldPage.audio.playing(t) === 1, next, { timeout: 5000 });
  now = await playing();
  assert.notEqual(next, first);
  assert.equal(now.out[first], undefined, 'the first track still plays');
  assert.deepEqual(now.out[next], [true]);
  for (const [name, loops] of Object.entries(now.out)) if (name.startsWith('snd_skr')) assert.deepEqual(loops, [false], name);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// Samples per channel of an Ogg Vorbis file: the granule position of its last page.
function oggSamples(file) {
  const b = fs.readFileSync(file);
  const at = b.lastIndexOf(Buffer.from('OggS'));
  return Number(b.readBigInt64LE(at + 6));
}

test('where the browser refuses Ogg, the game decodes it: a tap starts audible music, looped on its exact samples, one track held; with no decoder either, a note says so', async () => {
  for (const [how, decoder] of [['our decoder', true], ['no decoder', false]]) {
    const context = await env.browser.newContext(g.PHONE);
    await context.addInitScript(() => {
      // Web Audio as in Safari before 17.4: every Ogg file is an encoding error.
      const decode = BaseAudioContext.prototype.decodeAudioData;
      BaseAudioContext.prototype.decodeAudioData = function (bytes, ok, no) {
        if (String.fromCharCode(...new Uint8Array(bytes, 0, 4)) === 'OggS') {
          const e = new DOMException('Unable to decode audio data', 'EncodingError');
          if (no) setTimeout(() => no(e));
          return Promise.reject(e);
        }
        return decode.call(this, bytes, ok, no);
      };
      // An analyser hears whatever reaches the output.
      const connect = AudioNode.prototype.connect;
      AudioNode.prototype.connect = function (to, ...rest) {
        if (to instanceof AudioDestinationNode) {
          if (!window.heard) window.heard = to.context.createAnalyser();
          connect.call(this, window.heard);
        }
        return connect.call(this, to, ...rest);
      };
    });
    if (!decoder) await context.route('**/twofold-vorbis.wasm', (route) => route.abort());
    const page = await g.open(context, env.url);
    const touch = await g.Touch.on(page);
    await g.until(page, (s) => s.screen === 'rm_game', 15000);
    await g.frames(page, 45);
    const first = await page.evaluate(() => [...twofoldPage.audio.looped][0]);
    await touch.tap(320, 180);
    if (!decoder) {
      await page.locator('#note').waitFor({ state: 'visible', timeout: 10000 });
      assert.match(await page.textContent('#note'), /sound/i, how);
      await context.close();
      continue;
    }
    await page.waitForFunction((t) => twofoldPage.audio.playing(t) === 1, first, { timeout: 10000 });
    const level = await page.evaluate(() => new Promise((done) => {
      const a = window.heard, d = new Float32Array(a.fftSize);
      let best = 0, n = 0;
      const look = () => {
        a.getFloatTimeDomainData(d);
        best = Math.max(best, Math.sqrt(d.reduce((s, v) => s + v * v, 0) / d.length));
        if (best > 0.01 || ++n > 100) done(best); else setTimeout(look, 50);
      };
      look();
    }));
    assert.ok(level > 0.01, how + ': the output is silent (RMS ' + level + ')');
    const src = await page.evaluate((t) => {
      const [s] = twofoldPage.audio.sources.get(t);
      return { loop: s.loop, length: s.buffer.length, refused: twofoldPage.audio.oggRefused };
    }, first);
    assert.deepEqual(src, { loop: true, length: oggSamples(path.join(g.SITE, 'assets/sounds', first + '.ogg')), refused: true }, how);
    // Every track in turn on the music button: only the playing one stays decoded.
    for (let i = 0; i < 7; ++i) {
      await touch.tap(120, 1050);
      await g.frames(page, 5);
    }
    const now = await g.frames(page, 5).then((s) => 'snd_bg' + (g.entity(s, 'button_music').sound || ''));
    await page.waitForFunction((t) => twofoldPage.audio.playing(t) === 1, now, { timeout: 10000 });
    const held = await page.evaluate(() => [...twofoldPage.audio.decoded.keys()].filter((n) => n.startsWith('snd_bg')));
    assert.deepEqual(held, [now], how);
    assert.ok(await page.locator('#note').isHidden(), how + ': a note while the music plays');
    assert.deepEqual(page.errors, [], how);
    await context.close();
  }
});

test('an unchanged frame is not drawn again: nothing is drawn at rest, a resize draws once, a moving menu draws its frames', async () => {
  const context = await env.browser.newContext(g.DESKTOP);
  const page = await g.open(context, env.url);
  await g.until(page, (s) => s.screen === 'rm_game', 15000);
  await g.frames(page, 60);
  await page.evaluate(() => {
    window.drawn = 0;
    const begin = twofoldPage.begin;
    twofoldPage.begin = (...a) => { window.drawn += 1; return begin(...a); };
  });
  await g.frames(page, 30);
  assert.equal(await page.evaluate(() => window.drawn), 0, 'frames drawn at rest');
  // A resize draws the same frame once more, at the new size.
  await page.setViewportSize({ width: 900, height: 700 });
  await g.frames(page, 10);
  assert.equal(await page.evaluate(() => window.drawn), 1, 'frames drawn after a resize');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('game').width, document.getElementById('game').height]), [900, 700]);
  // The menu's classic button opens its panel: frames change, each is drawn.
  const [cx, cy] = await g.toCss(page, 320, 400);
  await page.evaluate(() => (window.drawn = 0));
  const a = await g.state(page);
  await page.mouse.click(cx, cy);
  await g.frames(page, 20);
  const b = await g.state(page);
  const drawn = await page.evaluate(() => window.drawn);
  assert.ok(drawn >= 10 && drawn <= b.frame - a.frame + 1, `drew ${drawn} frames in ${b.frame - a.frame} updates`);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// A mouse drag and a pen stroke, each through its own kind of event.
class Mouse {
  constructor(page) { this.page = page; }
  async swipe(x0, y0, x1, y1) {
    const a = await g.toCss(this.page, x0, y0), b = await g.toCss(this.page, x1, y1);
    await this.page.mouse.move(...a);
    await this.page.mouse.down();
    await this.page.mouse.move(...b, { steps: 6 });
    await this.page.mouse.up();
  }
}
class Pen {
  constructor(page, cdp) { this.page = page; this.cdp = cdp; }
  async event(type, x, y, buttons) {
    const [cx, cy] = await g.toCss(this.page, x, y);
    await this.cdp.send('Input.dispatchMouseEvent', { type, x: cx, y: cy, button: 'left', buttons, clickCount: 1, pointerType: 'pen' });
  }
  async swipe(x0, y0, x1, y1) {
    await this.event('mousePressed', x0, y0, 1);
    for (let i = 1; i <= 6; ++i) await this.event('mouseMoved', x0 + ((x1 - x0) * i) / 6, y0 + ((y1 - y0) * i) / 6, 1);
    await this.event('mouseReleased', x1, y1, 0);
  }
}

test('rasters a present does not draw are held within half a megabyte: while swiping, and after going home from a board', async () => {
  const context = await env.browser.newContext(g.PHONE);
  const page = await g.open(context, env.url);
  const touch = await g.Touch.on(page);
  const BUDGET = 512 * 1024;
  const undrawn = [];
  const look = async (when) => undrawn.push([when, (await page.evaluate(() => twofoldPage.rasterBytes())).undrawn]);
  await openBoard(page, touch);
  await look('board');
  let s = await g.state(page);
  for (let i = 0; i < 12; ++i) {
    const dir = g.movingDirection(g.cells(s));
    if (!dir) break;
    s = (await g.move(page, touch, dir)).after;
    await look('swipe ' + (i + 1));
  }
  const home = g.entity(s, 'button');
  assert.ok(home, 'no home button');
  const held = await page.evaluate(() => twofoldPage.rasterBytes().all);
  await touch.tap(home.x - 50, home.y);  // its face lies left of its origin
  await g.until(page, (st) => st.screen === 'rm_game', 10000);
  await g.frames(page, 60);
  await look('menu');
  assert.deepEqual(undrawn.filter(([, n]) => n > BUDGET), [], 'undrawn rasters over budget');
  // The board's rasters went as the menu drew its own.
  assert.ok((await page.evaluate(() => twofoldPage.rasterBytes().all)) < held, 'nothing given up going home');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('tints drawn through a canvas filter are those the pixel loop makes where an engine has no canvas filter', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'twofold-tints-'));
  const shots = [];
  for (const filters of [true, false]) {
    const context = await env.browser.newContext(g.PHONE);
    if (!filters) await context.addInitScript(() => { delete CanvasRenderingContext2D.prototype.filter; });
    const page = await g.open(context, env.url + '?seed=5');
    const touch = await g.Touch.on(page);
    await openBoard(page, touch);
    await g.frames(page, 60);
    // The board's score boxes and home button are tinted teal.
    const made = await page.evaluate(() => document.querySelectorAll('filter[id^="tf-tint-"]').length);
    if (filters) assert.ok(made > 1, 'tint filters made: ' + made);  // the check's own, and the board's
    else assert.equal(made, 0);
    const shot = path.join(dir, (filters ? 'filter' : 'loop') + '.png');
    await page.screenshot({ path: shot });
    shots.push(shot);
    assert.deepEqual(page.errors, []);
    await context.close();
  }
  // A level or two of rounding apart at most, nowhere more.
  assert.equal(differing(shots[0], shots[1], '1%'), 0);
});

test('a mouse drag, a pen stroke and the arrow keys each make one move, letterboxed on a wide window', async () => {
  const context = await env.browser.newContext(g.DESKTOP);
  const page = await g.open(context, env.url);
  const mouse = new Mouse(page);
  // Mouse clicks open the board.
  await g.until(page, (s) => s.screen === 'rm_game', 15000);
  await g.frames(page, 45);
  for (const [x, y] of [[320, 400], [320, 700]]) {
    const [cx, cy] = await g.toCss(page, x, y);
    await page.mouse.click(cx, cy);
    await g.frames(page, 45);
  }
  await g.until(page, (s) => s.screen === 'rm_game_4', 10000);
  await g.frames(page, 20);
  const pen = new Pen(page, await context.newCDPSession(page));
  const keys = { async swipe() {} };  // a key instead of a swipe: see below
  for (const [name, input] of [['mouse', mouse], ['pen', pen]]) {
    const s = await g.state(page);
    const dir = g.movingDirection(g.cells(s));
    const m = await g.move(page, input, dir);
    assert.equal(g.checkMove(m.before, m.after, dir), null, name + ' ' + dir);
  }
  const s = await g.state(page);
  const dir = g.movingDirection(g.cells(s));
  const key = { right: 'ArrowRight', left: 'ArrowLeft', up: 'ArrowUp', down: 'ArrowDown' }[dir];
  keys.swipe = () => page.keyboard.press(key);
  const m = await g.move(page, keys, dir);
  assert.equal(g.checkMove(m.before, m.after, dir), null, 'key ' + dir);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a reload keeps the best score and the chosen board; with no network a reload still plays', async () => {
  const context = await env.browser.newContext(g.PHONE);
  const page = await g.open(context, env.url);
  const touch = await g.Touch.on(page);
  await openBoard(page, touch);
  const scored = await scoreSomething(page, touch);
  const best = g.entity(scored, 'draw').top;
  assert.equal(best, scored.globals.nmb);
  await settingsStored(page);

  await page.reload();
  await g.until(page, (s) => s !== null, 20000);
  // The start screen opens the board chosen last, whose panel shows the best.
  const again = await g.until(page, (s) => s.screen === 'rm_game_4', 10000);
  assert.equal(g.entity(again, 'draw').top, best);
  assert.equal(again.globals.nmb, 0);

  // The service worker has the whole site; with the network gone a reload
  // starts the game and it plays.
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
  });
  await context.setOffline(true);
  page.errors = [];
  await page.reload();
  await g.until(page, (s) => s !== null, 20000);
  const offline = await g.until(page, (s) => s.screen === 'rm_game_4', 10000);
  assert.equal(g.entity(offline, 'draw').top, best);
  await g.frames(page, 10);
  const dir = g.movingDirection(g.cells(await g.state(page)));
  const m = await g.move(page, touch, dir);
  assert.equal(g.checkMove(m.before, m.after, dir), null, 'offline move');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a settings write is kept whole or not at all, also when the page closes during it; a damaged file reads as defaults', async () => {
  const context = await env.browser.newContext(g.PHONE);
  // What IndexedDB holds for one settings file, read in a page of its own.
  const stored = async (file) => {
    const page = await context.newPage();
    await page.goto(env.url + 'manifest.webmanifest');
    const text = await page.evaluate((file) => new Promise((resolve, reject) => {
      const req = indexedDB.open('/settings');
      req.onerror = () => reject(req.error);
      req.onsuccess = () => {
        const db = req.result;
        if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(null);
        const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/settings/' + file);
        get.onsuccess = () => resolve(get.result && get.result.contents ? new TextDecoder().decode(get.result.contents) : null);
        get.onerror = () => reject(get.error);
      };
    }), file);
    await page.close();
    return text;
  };

  // Every tap on the music button writes music.ini. The page is closed at a
  // different moment after the last tap each round; what IndexedDB keeps is
  // always one whole file the game wrote.
  const written = new Set();
  let kept = 0;
  for (let round = 0; round < 6; ++round) {
    const page = await g.open(context, env.url);
    const touch = await g.Touch.on(page);
    await g.until(page, (s) => s.screen === 'rm_game', 15000);
    await g.frames(page, 45);
    for (let k = 0; k <= round % 3; ++k) {
      await touch.tap(120, 1050);
      const s = await g.frames(page, 17);  // past the button's cooldown
      written.add(g.entity(s, 'button_music').sound);
    }
    await touch.tap(120, 1050);
    await page.waitForTimeout(round * 4);
    written.add(g.entity(await g.state(page), 'button_music').sound);
    await page.close({ runBeforeUnload: false });
    const text = await stored('music.ini');
    if (text === null) continue;
    kept += 1;
    const m = /^\[music\]\r?\nbgm=(\d+)\r?\n$/.exec(text);
    assert.ok(m, 'round ' + round + ': stored ' + JSON.stringify(text));
    assert.ok(written.has(Number(m[1])), `round ${round}: stored track ${m[1]}, written ${[...written]}`);
  }
  assert.ok(kept >= 3, 'music.ini was kept in only ' + kept + ' of 6 rounds');

  // A damaged best-score file: the board chosen last opens with a best of 0.
  const page = await g.open(context, env.url);
  await g.until(page, (s) => s.screen === 'rm_game', 15000);
  await page.evaluate(() => {
    FS.writeFile('/settings/type.ini', '[type]\ntype=2\n');
    FS.writeFile('/settings/top.ini', new Uint8Array([0xff, 0xfe, 0x5b, 0x74, 0x6f, 0x70, 0x0a, 0x6f, 0x6e, 0x65, 0x3d, 0x31, 0x65, 0x39, 0x39, 0x39, 0x0a, 0x00]));
    return twofoldPage.saveSettings();
  });
  await page.reload();
  const s = await g.until(page, (t) => t && t.screen === 'rm_game_4', 15000);
  assert.equal(g.entity(s, 'draw').top, 0);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// --- pictures ---------------------------------------------------------------

const canCompare = () =>
  ['Xvfb', 'import', 'compare'].every((t) => spawnSync('sh', ['-c', 'command -v ' + t]).status === 0) &&
  fs.existsSync(process.env.TWOFOLD_BIN || path.join(g.ROOT, 'build/twofold'));

// Pixels that differ by more than `fuzz` of the colour range.
function differing(a, b, fuzz) {
  const r = spawnSync('compare', ['-metric', 'AE', '-fuzz', fuzz, a, b, 'null:'], { encoding: 'utf8' });
  const n = Number.parseFloat(r.stderr);
  if (!Number.isFinite(n)) throw new Error('compare: ' + r.stderr);
  return n;
}

// A screenshot of the game alone: the page's details, in a corner the
// desktop has no such thing in, are left out.
async function gameShot(page, file) {
  await page.waitForSelector('#about');
  await page.evaluate(() => { document.getElementById('about').hidden = true; });
  await page.screenshot({ path: file });
}

test('the menu and a board look as on the desktop, at a phone size and a desktop size', { skip: !canCompare() && 'needs build/twofold, Xvfb and ImageMagick' }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'twofold-shots-'));
  const seed = 7;
  const settings = path.join(dir, 'settings');
  fs.mkdirSync(settings);
  fs.writeFileSync(path.join(settings, 'type.ini'), '[type]\ntype=2\n');
  try {
    for (const [name, options] of [['phone', g.PHONE], ['desktop', g.DESKTOP]]) {
      const w = options.viewport.width * options.deviceScaleFactor, h = options.viewport.height * options.deviceScaleFactor;
      const context = await env.browser.newContext(options);
      const page = await g.open(context, env.url + '?seed=' + seed);
      const touch = options.hasTouch ? await g.Touch.on(page) : null;
      await g.until(page, (s) => s.screen === 'rm_game', 15000);
      await g.frames(page, 90);  // at rest
      const webMenu = path.join(dir, name + '-menu-web.png');
      await gameShot(page, webMenu);
      // Choose the 4x4 board, then start again on it with the same seed as the desktop.
      for (const [x, y] of [[320, 400], [320, 700]]) {
        if (touch) await touch.tap(x, y);
        else await page.mouse.click(...(await g.toCss(page, x, y)));
        await g.frames(page, 45);
      }
      await g.until(page, (s) => s.screen === 'rm_game_4', 10000);
      await settingsStored(page);
      await page.reload();
      await g.until(page, (s) => s && s.screen === 'rm_game_4', 15000);
      await g.frames(page, 60);
      const webBoard = path.join(dir, name + '-board-web.png');
      await gameShot(page, webBoard);
      assert.deepEqual(page.errors, []);
      await context.close();

      const deskMenu = path.join(dir, name + '-menu-desktop.png'), deskBoard = path.join(dir, name + '-board-desktop.png');
      const shot = path.join(__dirname, 'desktop-shot.sh');
      // Both pictures are of screens at rest, which they stay; the wait is
      // long enough for a start on a busy machine (the menu's buttons slide
      // in for the first half second after the start screen's second).
      execFileSync('bash', [shot, `${w}x${h}`, '5', deskMenu, String(seed)]);
      execFileSync('bash', [shot, `${w}x${h}`, '5', deskBoard, String(seed), settings]);
      for (const [what, web, desk] of [['menu', webMenu, deskMenu], ['board', webBoard, deskBoard]]) {
        const n = differing(web, desk, '10%'), m = differing(web, desk, '2%');
        const share = n / (w * h), shade = m / (w * h);
        console.log(`# ${name} ${what}: ${n} of ${w * h} pixels differ (${(share * 100).toFixed(3)}%), ` +
                    `${m} by a shade (${(shade * 100).toFixed(3)}%)`);
        // Different rasterisers smooth edges differently; a misplaced
        // sprite, a wrong tint or a missing text differs in far more.
        assert.ok(share < g.PICTURE_BUDGET, `${name} ${what}: ${(share * 100).toFixed(2)}% of the pixels differ (${web} vs ${desk})`);
        // A face a few levels lighter or darker over its whole area (a
        // gradient one backend draws and the other drops) passes the first
        // test; it shows here, where edges and text alone stay below the budget.
        assert.ok(shade < g.SHADE_BUDGET, `${name} ${what}: ${(shade * 100).toFixed(2)}% of the pixels differ by a shade (${web} vs ${desk})`);
      }
    }
    if (!process.env.TWOFOLD_KEEP_SHOTS) fs.rmSync(dir, { recursive: true, force: true });
    else console.log('# pictures kept in ' + dir);
  } catch (e) {
    console.log('# pictures kept in ' + dir);
    throw e;
  }
});
