// The wait from input at rest to its update and to the next animation frame
// (not a test): in headless Chromium at a phone's size, music taps on the
// menu and swipes on the 4x4 board, each sent through the DevTools protocol
// after the page has come to rest, beside a floor page whose handler only
// draws a box.
//   node tests/web/input-wait.js [EVENTS]      (after bash tools/web.sh --test)
// Each wait counts from the event's timeStamp: to the game's entry (after
// the browser and the page's other listeners), to its update's end (taken at
// once: the turn's first call on the screen canvas, or the turn's end when
// it draws nothing), to the end of the turn (and its drawing), and to the
// next animation frame. The game's frame number says whether the update ran in
// the handler; reading it costs time, which is taken off. Uses the test site
// (the read-only state view); the loop is the release site's.
'use strict';
const path = require('node:path');
const g = require('./game.js');
const { chromium } = require('playwright-core');
const { serve } = require('./server.js');

const events = Number(process.argv[2] || 10);
const MUSIC = [120, 1050];

// Wraps the module's pointer entry (the page looks it up at each event;
// Emscripten's first call puts the bare export in its place, so the wrapper
// puts itself back).
const WATCH_GAME = `(() => {
  const frame = () => { const s = Module._twofold_state(); return Number(/"frame":\\s*(\\d+)/.exec(UTF8ToString(s))[1]); };
  let pointer = Module._twofold_pointer;
  window.twofoldWaits = [];
  // The first call on the screen canvas's context in a turn ends its updates.
  const ctx = document.getElementById('game').getContext('2d');
  let drawn = null;
  for (const key of Object.getOwnPropertyNames(CanvasRenderingContext2D.prototype)) {
    const f = Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, key).value;
    if (typeof f !== 'function' || key === 'constructor') continue;
    ctx[key] = function (...a) {
      if (drawn === null) drawn = performance.now();
      return f.apply(this, a);
    };
  }
  const watch = (kind, x, y) => {
    const e = window.event;
    const t0 = performance.now(), f0 = frame(), read = performance.now() - t0;
    drawn = null;
    pointer(kind, x, y);
    const end = performance.now();
    const updated = drawn === null ? end : drawn;
    drawn = 0;
    if (Module._twofold_pointer !== watch) {
      pointer = Module._twofold_pointer;
      Module._twofold_pointer = watch;
    }
    if (kind !== 0 && kind !== 2) return;
    const w = { kind, entry: t0 - e.timeStamp, update: updated - e.timeStamp - read, turn: end - e.timeStamp - read, atOnce: frame() > f0 };
    window.twofoldWaits.push(w);
    requestAnimationFrame(() => { w.frame = performance.now() - e.timeStamp - read; });
  };
  Module._twofold_pointer = watch;
})()`;

const FLOOR = `<!doctype html><meta name="viewport" content="width=device-width">
<canvas id="game" width="780" height="1688" style="width:100vw;height:100vh;touch-action:none;display:block"></canvas><script>
const c = document.getElementById('game'), x = c.getContext('2d');
window.twofoldWaits = [];
for (const [type, kind] of [['pointerdown', 0], ['pointerup', 2]])
  c.addEventListener(type, (e) => {
    x.fillStyle = kind ? '#446' : '#864';
    x.fillRect(0, 0, c.width, c.height);
    const t = performance.now() - e.timeStamp;
    const w = { kind, entry: t, update: t, turn: t, atOnce: true };
    window.twofoldWaits.push(w);
    requestAnimationFrame(() => { w.frame = performance.now() - e.timeStamp; });
  });
</script>`;

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

async function run(browser, url, game) {
  const context = await browser.newContext(g.PHONE);
  await context.route('**/floor.html', (r) => r.fulfill({ contentType: 'text/html', body: FLOOR }));
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('page error: ' + e));
  await page.goto(url);
  const touch = await g.Touch.on(page);
  const rest = () => page.waitForTimeout(900);  // the page rests after half a second
  if (game) {
    await g.until(page, (s) => s && s.screen === 'rm_game', 20000);
    await g.frames(page, 70);
    await page.evaluate(WATCH_GAME);
  }
  const out = { tap: [], press: [], release: [] };
  const take = async (into, count) => {
    const waits = await page.evaluate(() => window.twofoldWaits.splice(0));
    into.push(...waits.slice(0, count));
  };
  for (let i = 0; i < events; ++i) {
    await rest();
    await touch.tap(...MUSIC);
    await page.waitForTimeout(100);
    const waits = [];
    await take(waits, 2);
    out.tap.push(...waits.filter((w) => w.kind === 0));
  }
  if (game) {
    await touch.tap(320, 400);  // Classic, then the 4x4 board
    await page.waitForTimeout(1000);
    await touch.tap(320, 700);
    await g.until(page, (s) => s.screen === 'rm_game_4', 10000);
  }
  const swipes = [[180, 600, 460, 600], [320, 450, 320, 800], [460, 600, 180, 600], [320, 800, 320, 450]];
  for (let i = 0; i < events; ++i) {
    await rest();
    await touch.swipe(...swipes[i % swipes.length]);
    await page.waitForTimeout(100);
    const waits = [];
    await take(waits, 2);
    out.press.push(...waits.filter((w) => w.kind === 0));
    out.release.push(...waits.filter((w) => w.kind === 2));
  }
  await context.close();
  return out;
}

(async () => {
  const server = await serve(g.SITE);
  const browser = await chromium.launch({ executablePath: g.chromiumPath() });
  const game = await run(browser, server.url, true);
  const floor = await run(browser, server.url + 'floor.html', false);
  await browser.close();
  await server.close();
  const fmt = (v) => (Number.isFinite(v) ? v.toFixed(2) : '-');
  const spread = (v) => `${fmt(median(v))} ms (${fmt(Math.min(...v))}-${fmt(Math.max(...v))})`.padEnd(22);
  console.log(`  web input at rest (${events} of each; median, range; the floor page only draws):`);
  for (const [key, name] of [['tap', 'music tap press'], ['press', 'swipe press'], ['release', 'swipe release']]) {
    const gw = game[key], fw = floor[key];
    for (const [what, pick] of [['to the game\'s handler', (w) => w.entry], ['to its update', (w) => w.update], ['to its turn\'s end', (w) => w.turn], ['to the next frame', (w) => w.frame]]) {
      const gv = gw.map(pick).filter(Number.isFinite), fv = fw.map(pick).filter(Number.isFinite);
      console.log(`    ${(name + ', ' + what).padEnd(38)} game ${spread(gv)} floor page ${spread(fv)}`
        + (what === 'to its update' ? ` ${gw.filter((w) => w.atOnce).length} of ${gw.length} taken at once` : ''));
    }
  }
})().catch((e) => { console.error(e); process.exit(1); });
