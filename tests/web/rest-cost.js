// The main thread's time at rest (not a test): the release site's menu left
// alone, beside a page that only keeps an empty animation-frame loop, in
// headless Chromium at 1x and at 4x CPU throttling.
//   node tests/web/rest-cost.js [SECONDS]        (after bash tools/web.sh)
// Prints each as the share of wall time the page's main thread spent in
// tasks (the DevTools protocol's TaskDuration), median of three windows.
'use strict';
const path = require('node:path');
const g = require('./game.js');
const { chromium } = require('playwright-core');
const { serve } = require('./server.js');

const seconds = Number(process.argv[2] || 10);
const LOOP = `<!doctype html><canvas></canvas><script>
const f = () => requestAnimationFrame(f); requestAnimationFrame(f);</script>`;

async function share(page, cdp) {
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const out = [];
  for (let i = 0; i < 3; ++i) {
    const b0 = await busy(), t0 = Date.now();
    await page.waitForTimeout(seconds * 1000 / 3);
    out.push((await busy() - b0) / ((Date.now() - t0) / 1000));
  }
  out.sort((a, b) => a - b);
  return out[1];
}

(async () => {
  const server = await serve(path.join(g.ROOT, 'build-web/site'));
  const browser = await chromium.launch({ executablePath: g.chromiumPath() });
  for (const rate of [1, 4]) {
    for (const [name, url, settle] of [['the game, menu at rest', server.url, 5000], ['an empty animation-frame loop', server.url + 'loop.html', 1000]]) {
      const context = await browser.newContext(g.PHONE);
      await context.route('**/loop.html', (r) => r.fulfill({ contentType: 'text/html', body: LOOP }));
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Performance.enable');
      if (rate > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate });
      await page.goto(url);
      await page.waitForTimeout(settle);
      const s = await share(page, cdp);
      console.log(`  main thread at rest, ${rate}x CPU: ${name.padEnd(30)} ${(100 * s).toFixed(2)} %`);
      await context.close();
    }
  }
  await browser.close();
  await server.close();
})().catch((e) => { console.error(e); process.exit(1); });
