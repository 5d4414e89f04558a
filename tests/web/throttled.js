// Main-thread turns of the web game on a slow phone's CPU (not a test, a
// measurement):  node tests/web/throttled.js [RUNS] [RATE]
// Chromium at RATE times CPU throttling (default 4), phone-sized, the test
// site served locally with nothing cached; a devtools trace of the renderer's
// main thread from the navigation through 3 s after the first frame, of the
// first touch (sound starts), of the tap that opens the 4x4 board, and of 12
// swipes on it. Prints, for each part,
// the tasks over 16.7 ms (a task that long holds up a frame) and the longest,
// and the median over RUNS (default 3) of the longest. TWOFOLD_SITE=DIR
// measures another test site (a copy of an older build, to compare).
'use strict';
const path = require('node:path');
const g = require('./game.js');
const { chromium } = require('playwright-core');
const { serve } = require('./server.js');

const runs = Number(process.argv[2] || 3);
const rate = Number(process.argv[3] || 4);
const FRAME_MS = 1000 / 60;
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };

// The renderer main thread's tasks in a trace, and the time stamps the page
// made (one in every trace tells which thread is the page's).
function tasks(trace) {
  const events = JSON.parse(trace.toString()).traceEvents;
  const main = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain' &&
    events.some((t) => t.pid === e.pid && t.name === 'TimeStamp'));
  const on = events.filter((e) => main && e.pid === main.pid && e.tid === main.tid);
  const stamps = {};
  for (const e of on) if (e.name === 'TimeStamp' && e.args && e.args.data) stamps[e.args.data.message] = e.ts;
  return { runs: on.filter((e) => e.name === 'RunTask' && e.ph === 'X').map((e) => ({ at: e.ts, ms: e.dur / 1000 })), stamps };
}

const summary = (list) => ({ over: list.filter((t) => t.ms > FRAME_MS).length, max: Math.max(0, ...list.map((t) => t.ms)), n: list.length });
const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline'];
const window3 = (list, from) => list.filter((t) => t.at >= from && t.at < from + 3e6);

async function once(browser, url) {
  const context = await browser.newContext(g.PHONE);
  await context.addInitScript(() => {
    const mark = performance.mark.bind(performance);
    performance.mark = (name, ...a) => { console.timeStamp(name); return mark(name, ...a); };
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await browser.startTracing(page, { categories: CATEGORIES });
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName('twofold-first-frame').length > 0, null, { timeout: 60000 });
  await page.waitForTimeout(3500);
  await page.evaluate(() => console.timeStamp('twofold-start-done'));
  const start = tasks(await browser.stopTracing());
  const first = start.stamps['twofold-first-frame'];
  const early = window3(start.runs, first);
  const before = start.runs.filter((t) => t.at < first);

  const touch = await g.Touch.on(page);
  await g.until(page, (s) => s.screen === 'rm_game', 20000);
  await g.frames(page, 45);
  // The first touch: sound starts with it.
  await browser.startTracing(page, { categories: CATEGORIES });
  await page.evaluate(() => console.timeStamp('twofold-tap'));
  await touch.tap(320, 400);
  await g.frames(page, 45);
  const tap = tasks(await browser.stopTracing());
  await browser.startTracing(page, { categories: CATEGORIES });
  await page.evaluate(() => console.timeStamp('twofold-board'));
  await touch.tap(320, 700);
  await g.until(page, (s) => s.screen === 'rm_game_4', 20000);
  await g.frames(page, 20);
  const board = tasks(await browser.stopTracing());
  await browser.startTracing(page, { categories: CATEGORIES });
  await page.evaluate(() => console.timeStamp('twofold-swipes'));
  for (let i = 0; i < 12; ++i) {
    const dir = g.movingDirection(g.cells(await g.state(page)));
    if (!dir) break;
    await g.move(page, touch, dir);
  }
  const swipes = tasks(await browser.stopTracing());
  const bytes = await page.evaluate(() => twofoldPage.rasterBytes ? twofoldPage.rasterBytes() : null);
  await context.close();
  return {
    before: summary(before), early: summary(early), tap: summary(tap.runs), board: summary(board.runs), swipes: summary(swipes.runs),
    bytes,
  };
}

(async () => {
  const server = await serve(process.env.TWOFOLD_SITE || path.join(g.ROOT, 'build-web/test-site'));
  const browser = await chromium.launch({ executablePath: g.chromiumPath() });
  const all = [];
  for (let i = 0; i < runs; ++i) {
    const r = await once(browser, server.url);
    all.push(r);
    const f = (s) => `${s.over} of ${s.n} over 16.7 ms, longest ${s.max.toFixed(1)} ms`;
    console.log(`  run ${i + 1}: tasks: before the first frame ${f(r.before)}; first 3 s after it ${f(r.early)}; the first touch ${f(r.tap)}; opening the 4x4 board ${f(r.board)}; 12 swipes ${f(r.swipes)}`);
    console.log('        ' +
      (r.bytes ? `; rasters held ${(r.bytes.all / 1048576).toFixed(2)} MB, undrawn ${(r.bytes.undrawn / 1048576).toFixed(2)} MB` : ''));
  }
  await browser.close();
  await server.close();
  console.log(`main-thread tasks at ${rate}x CPU throttling, median of ${runs} longest:`);
  for (const part of ['before', 'early', 'tap', 'board', 'swipes']) console.log(`  ${part.padEnd(7)} ${median(all.map((r) => r[part].max)).toFixed(1)} ms, tasks over 16.7 ms: ${all.map((r) => r[part].over).join(', ')}`);
})().catch((e) => { console.error(e); process.exit(1); });
