// Figures of the web game in headless Chromium (not a test):
//   node tests/web/measure.js [LOADS]
// - the served folder's size by kind (build-web/site);
// - time from navigation to the first frame, median of LOADS loads (default
//   9) in fresh browser contexts, beside a page that draws one canvas frame
//   and nothing else, loaded from the same server in the same run; and the
//   same for reloads, when the service worker serves the files;
// - the cost of an animation frame from the browser's performance timeline
//   (a trace of devtools.timeline events): at rest on the menu, and while
//   tiles slide on a 4x4 board (frames that draw, marked in the trace by a
//   time stamp the script adds around the page's drawing).
// Needs build-web/site and build-web/test-site (tests/web/run.sh builds both).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const g = require('./game.js');
const { chromium } = require('playwright-core');
const { serve } = require('./server.js');

const loads = Number(process.argv[2] || 9);
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const pct = (a, p) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]; };
const ms = (v) => v.toFixed(2) + ' ms';

const BARE = `<!doctype html><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html,body{margin:0;height:100%;overflow:hidden}canvas{display:block;width:100vw;height:100vh}</style>
<canvas id="c"></canvas><script>
requestAnimationFrame(() => {
  const c = document.getElementById('c'), d = devicePixelRatio;
  c.width = Math.round(c.clientWidth * d); c.height = Math.round(c.clientHeight * d);
  const x = c.getContext('2d', { alpha: false });
  x.fillStyle = '#e2ddd2'; x.fillRect(0, 0, c.width, c.height);
  x.fillStyle = '#f2efe8'; x.fillRect(10, 10, c.width - 20, c.height - 20);
  performance.mark('twofold-first-frame');
});
</script>`;

function sizes(site) {
  const kinds = { page: /(\.html|\.webmanifest|sw\.js)$/, script: /^twofold\.js$/, wasm: /\.wasm$/, images: /(\.svg|\.png|\.manifest)$/, fonts: /(\.woff2|fonts\.web)$/, sounds: /\.ogg$/ };
  const out = Object.fromEntries(Object.keys(kinds).map((k) => [k, 0]));
  const walk = (dir) => {
    for (const d of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, d.name);
      if (d.isDirectory()) walk(p);
      else for (const [k, re] of Object.entries(kinds)) if (re.test(d.name)) { out[k] += fs.statSync(p).size; break; }
    }
  };
  walk(site);
  out.total = Object.values(out).reduce((a, b) => a + b, 0);
  return out;
}

async function firstFrame(browser, url, reloads) {
  const context = await browser.newContext(g.PHONE);
  await context.route('**/bare.html', (r) => r.fulfill({ contentType: 'text/html', body: BARE }));
  const page = await context.newPage();
  const mark = async () => {
    await page.waitForFunction(() => performance.getEntriesByName('twofold-first-frame').length > 0, null, { timeout: 30000 });
    return page.evaluate(() => performance.getEntriesByName('twofold-first-frame')[0].startTime);
  };
  await page.goto(url);
  const times = [await mark()];
  if (reloads) {
    await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
    await page.waitForTimeout(300);
    await page.reload();
    times.push(await mark());
  }
  await context.close();
  return times;
}

// Durations of the animation frame callbacks in a trace, split by whether
// they drew (a "twofold-draw" time stamp inside them).
function frameCosts(trace) {
  const events = JSON.parse(trace.toString()).traceEvents;
  const frames = events.filter((e) => e.name === 'FireAnimationFrame' && e.ph === 'X');
  const stamps = events.filter((e) => e.name === 'TimeStamp' && e.args && e.args.data && e.args.data.message === 'twofold-draw').map((e) => e.ts);
  const drew = [], idle = [];
  for (const f of frames) (stamps.some((t) => t >= f.ts && t <= f.ts + f.dur) ? drew : idle).push(f.dur / 1000);
  return { drew, idle };
}

async function trace(browser, page, run) {
  await browser.startTracing(page, { categories: ['devtools.timeline'] });
  await run();
  return frameCosts(await browser.stopTracing());
}

(async () => {
  const site = path.join(g.ROOT, 'build-web/site');
  const s = sizes(site);
  console.log('size of build-web/site by kind (bytes):');
  for (const [k, v] of Object.entries(s)) console.log(`  ${k.padEnd(7)} ${String(v).padStart(9)}  (${(v / 1024).toFixed(0)} KiB)`);

  const server = await serve(site);
  const browser = await chromium.launch({ executablePath: g.chromiumPath() });
  const game = [], gameReload = [], bare = [];
  for (let i = 0; i < loads; ++i) {
    const [a, b] = await firstFrame(browser, server.url, true);
    game.push(a);
    gameReload.push(b);
    bare.push((await firstFrame(browser, server.url + 'bare.html', false))[0]);
  }
  console.log(`navigation to first frame, phone 390x844 at 2x, median of ${loads}:`);
  console.log(`  the game, first load   ${ms(median(game))}   (min ${ms(Math.min(...game))}, max ${ms(Math.max(...game))})`);
  console.log(`  the game, reload       ${ms(median(gameReload))}   (min ${ms(Math.min(...gameReload))}, max ${ms(Math.max(...gameReload))})`);
  console.log(`  one canvas frame only  ${ms(median(bare))}   (min ${ms(Math.min(...bare))}, max ${ms(Math.max(...bare))})`);
  await server.close();

  // Frame cost: the test site, for the state that says when tiles slide.
  const tserver = await serve(path.join(g.ROOT, 'build-web/test-site'));
  const context = await browser.newContext(g.PHONE);
  const page = await g.open(context, tserver.url);
  await page.evaluate(() => {
    const begin = twofoldPage.begin;
    twofoldPage.begin = (...a) => { console.timeStamp('twofold-draw'); return begin(...a); };
  });
  const touch = await g.Touch.on(page);
  await g.until(page, (st) => st.screen === 'rm_game', 15000);
  await g.frames(page, 60);
  const rest = await trace(browser, page, () => page.waitForTimeout(3000));
  for (const [x, y] of [[320, 400], [320, 700]]) { await touch.tap(x, y); await g.frames(page, 45); }
  await g.until(page, (st) => st.screen === 'rm_game_4', 10000);
  await g.frames(page, 30);
  const slide = await trace(browser, page, async () => {
    for (let i = 0; i < 12; ++i) {
      const st = await g.state(page);
      const dir = g.movingDirection(g.cells(st));
      if (!dir) break;
      await g.move(page, touch, dir);
    }
  });
  const line = (name, a) => a.length ? `  ${name.padEnd(28)} ${String(a.length).padStart(4)} frames, median ${ms(median(a))}, 95th percentile ${ms(pct(a, 95))}, max ${ms(Math.max(...a))}` : `  ${name}: none`;
  console.log('animation frame callbacks (FireAnimationFrame in the trace):');
  console.log(line('menu at rest, not drawn', rest.idle));
  console.log(line('menu at rest, drawn', rest.drew));
  console.log(line('4x4 while sliding, drawn', slide.drew));
  console.log(line('4x4 between slides, not drawn', slide.idle));
  await context.close();
  await tserver.close();
  await browser.close();
})().catch((e) => { console.error(e); process.exit(1); });
