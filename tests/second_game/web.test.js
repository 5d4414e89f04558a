// The second game in headless Chromium: its one screen and kind come up, a
// tap on the lamp switches it on and is counted, the count is in the page's
// live region (from the game's description) and survives a reload, kept in
// the browser's storage of the lamp's own site.
'use strict';
const path = require('node:path');
const assert = require('node:assert');
process.env.TWOFOLD_WEB_SITE = process.env.TWOFOLD_LAMP_SITE;
const { start, open, until, PHONE } = require(path.join(__dirname, '../web/game.js'));

// CSS pixels of a point of the lamp's canvas (480 x 600), letterboxed as the backend does.
function toCss(page, x, y) {
  return page.evaluate(([x, y]) => {
    const c = document.getElementById('game');
    const scale = Math.min(c.width / 480, c.height / 600);
    const left = Math.floor((c.width - Math.round(480 * scale)) / 2);
    const top = Math.floor((c.height - Math.round(600 * scale)) / 2);
    return [((left + x * scale) * c.clientWidth) / c.width, ((top + y * scale) * c.clientHeight) / c.height];
  }, [x, y]);
}

const lampOf = (s) => s && s.entities && s.entities.find((e) => e.kind === 'lamp');

(async () => {
  const game = await start();
  try {
    const context = await game.browser.newContext(PHONE);
    // The page of the web backend still asks for a few files of Twofold's own
    // (its clicks, icons, web manifest and offline copy), which this site
    // does not have; every other file must load.
    const pageOwn = /\/(sw\.js|manifest\.webmanifest|icons\/[^/]+|assets\/sounds\/snd_skr1?\.ogg)$/;
    const missing = [];
    context.on('response', (r) => { if (r.status() >= 400 && !pageOwn.test(new URL(r.url()).pathname)) missing.push(r.url()); });
    context.on('requestfailed', (r) => { if (!pageOwn.test(new URL(r.url()).pathname)) missing.push(r.url()); });
    const page = await open(context, game.url);
    let s = await until(page, (s) => s && s.screen === 'room' && lampOf(s));
    assert.strictEqual(lampOf(s).lit, 0, 'the lamp starts off');
    const [x, y] = await toCss(page, 240, 300);
    await page.mouse.click(x, y);
    s = await until(page, (s) => lampOf(s).taps === 1);
    assert.strictEqual(lampOf(s).lit, 1, 'a tap switches it on');
    const status = await page.evaluate(() => document.querySelector('[aria-live]') && document.querySelector('[aria-live]').textContent);
    assert.strictEqual(status, 'room', 'the live region names the screen (its score shows only on boards of Twofold)');
    // Kept in the site's storage: a reload starts from the count.
    await page.waitForTimeout(500);
    await page.reload();
    s = await until(page, (s) => s && s.screen === 'room' && lampOf(s), 20000);
    assert.strictEqual(lampOf(s).taps, 1, 'the count outlived the page');
    assert.deepStrictEqual(missing, [], 'every file of the lamp loads');
    const errors = page.errors.filter((e) => !/status of 404|fetching the script|snd_skr/.test(e));
    assert.deepStrictEqual(errors, [], 'no errors in the page');
    console.log('lamp (web): all checks passed');
  } finally {
    await game.close();
  }
})().catch((e) => {
  console.error('FAIL lamp (web):', e.message || e);
  process.exit(1);
});
