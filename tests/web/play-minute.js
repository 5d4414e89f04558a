// The web page's rasters and memory after a minute of play (not a test): the
// release site in headless Chromium at a phone's size plays the desktop
// benchmark's scripted minute (music taps, the 3x3 board, a custom board,
// the five challenge levels, the 4x4 board, swipes on each) by touch, then
// the rasters it holds (all, and those the last present did not draw,
// against the 512 KiB budget; the most undrawn seen at any time of the
// minute) and its renderer process's memory; beside it the memory of a floor
// page that draws every sprite of the site each frame for the same minute.
//   node tests/web/play-minute.js [SITE]      (after bash tools/web.sh)
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const g = require('./game.js');
const { chromium } = require('playwright-core');
const { serve } = require('./server.js');

const SITE = process.argv[2] || path.join(g.ROOT, 'build-web/site');
const BUDGET = 512 * 1024;

// Canvas points, as the desktop's scripted minute (tools/bench.py).
const SIZE = [320, 400], CUSTOM = [320, 660], CHALLENGE = [320, 920];
const BACK = [120, 1000], GO = [520, 1000], HOME = [300, 160], MUSIC = [120, 1050];
const LEVELS = [[170, 300], [170, 540], [170, 780], [470, 300], [470, 540]];
const SWIPES = [[320, 700, 520, 700], [320, 700, 320, 900], [320, 700, 120, 700], [320, 700, 320, 500]];

// [seconds after the first frame, tap point or swipes until that second].
function script() {
  const steps = [[2.5, MUSIC], [3.5, MUSIC], [4.5, MUSIC], [5.8, SIZE], [7.1, [320, 400]], [8.4, { until: 10.8 }],
    [11.0, HOME], [13.0, CUSTOM], [14.3, [530, 600]], [14.7, [530, 600]], [15.1, [530, 800]], [15.5, GO],
    [16.8, { until: 18.8 }], [19.0, HOME], [21.0, CHALLENGE], [22.3, BACK]];
  let t = 24.3;
  for (const at of LEVELS) {
    steps.push([t, CHALLENGE], [t + 1.3, at], [t + 2.6, { until: t + 3.7 }], [t + 3.9, HOME]);
    t += 5.9;
  }
  steps.push([t, SIZE], [t + 1.3, [320, 700]], [t + 2.6, { until: 60 }]);
  return steps;
}

// The renderer process's memory (kB): resident and proportional share.
async function rendererMemory(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  let rss = 0, pss = 0;
  for (const p of processInfo.filter((p) => p.type === 'renderer')) {
    const text = fs.readFileSync(`/proc/${p.id}/smaps_rollup`, 'utf8');
    rss += Number(/^Rss:\s+(\d+)/m.exec(text)[1]);
    pss += Number(/^Pss:\s+(\d+)/m.exec(text)[1]);
  }
  return { rss, pss };
}

function floorPage(sprites) {
  return `<!doctype html><meta name="viewport" content="width=device-width">
<canvas id="game" width="780" height="1688" style="width:100vw;height:100vh;display:block"></canvas><script>
const c = document.getElementById('game'), x = c.getContext('2d', { alpha: false });
const images = ${JSON.stringify(sprites)}.map((s) => { const i = new Image(); i.src = 'assets/sprites/' + s; return i; });
const cols = 8, w = c.width / cols;
const f = (t) => {
  x.fillStyle = '#fbf8ef';
  x.fillRect(0, 0, c.width, c.height);
  images.forEach((img, n) => {
    if (img.complete && img.naturalWidth) x.drawImage(img, (n % cols) * w + Math.sin(t / 500) * 4, Math.floor(n / cols) * w, w, w);
  });
  requestAnimationFrame(f);
};
requestAnimationFrame(f);
</script>`;
}

async function play(browser, url) {
  const context = await browser.newContext(g.PHONE);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName('twofold-first-frame').length > 0, null, { timeout: 30000 });
  const touch = await g.Touch.on(page);
  const start = Date.now();
  const at = (s) => page.waitForTimeout(Math.max(0, start + s * 1000 - Date.now()));
  let most = 0, swipe = 0;
  const look = async () => { most = Math.max(most, (await page.evaluate(() => twofoldPage.rasterBytes())).undrawn); };
  for (const [when, what] of script()) {
    await at(when);
    if (Array.isArray(what)) {
      await touch.tap(...what);
    } else {
      while (Date.now() < start + what.until * 1000 - 400) {
        await touch.swipe(...SWIPES[swipe++ % SWIPES.length], 3);
        await page.waitForTimeout(250);
        await look();
      }
    }
    await look();
  }
  await at(60);
  const bytes = await page.evaluate(() => twofoldPage.rasterBytes());
  const memory = await rendererMemory(browser);
  await context.close();
  return { bytes, most, memory, swipes: swipe };
}

async function floor(browser, url, sprites) {
  const context = await browser.newContext(g.PHONE);
  await context.route('**/floor.html', (r) => r.fulfill({ contentType: 'text/html', body: floorPage(sprites) }));
  const page = await context.newPage();
  await page.goto(url + 'floor.html');
  await page.waitForTimeout(60000);
  const memory = await rendererMemory(browser);
  await context.close();
  return memory;
}

(async () => {
  const server = await serve(SITE);
  const sprites = fs.readdirSync(path.join(SITE, 'assets/sprites')).filter((f) => f.endsWith('.svg')).sort();
  const browser = await chromium.launch({ executablePath: g.chromiumPath() });
  const game = await play(browser, server.url);
  const base = await floor(browser, server.url, sprites);
  await browser.close();
  await server.close();
  const mb = (b) => (b / 1048576).toFixed(2);
  const kb = (k) => (k / 1024).toFixed(1);
  console.log(`  web rasters after a minute of play (${game.swipes} swipes): held ${mb(game.bytes.all)} MB in ${game.bytes.count},`
    + ` undrawn ${mb(game.bytes.undrawn)} MB (most in the minute ${mb(game.most)} MB; budget ${mb(BUDGET)} MB)`);
  console.log(`  web page memory after a minute of play: renderer ${kb(game.memory.pss)} MB proportional (${kb(game.memory.rss)} MB resident)`
    + ` / floor page drawing the ${sprites.length} sprites ${kb(base.pss)} MB (${kb(base.rss)} MB)`);
})().catch((e) => { console.error(e); process.exit(1); });
