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
    // The lamp's site has no offline copy and no icons (tools/web.sh makes
    // Twofold's); every other file the page asks for must load.
    const notLaidOut = /\/(sw\.js|icons\/[^/]+)$/;
    const missing = [];
    context.on('response', (r) => { if (r.status() >= 400 && !notLaidOut.test(new URL(r.url()).pathname)) missing.push(r.url()); });
    context.on('requestfailed', (r) => { if (!notLaidOut.test(new URL(r.url()).pathname)) missing.push(r.url()); });
    const page = await open(context, game.url);
    let s = await until(page, (s) => s && s.screen === 'room' && lampOf(s));
    // The page speaks of the lamp, in the words of its description, and
    // nowhere of Twofold.
    const words = await page.evaluate(async () => ({
      title: document.title,
      splash: document.querySelector('#splash h1').textContent,
      loading: document.getElementById('splash').getAttribute('aria-label'),
      tagline: document.querySelector('meta[name=description]').content,
      hint: document.getElementById('turn').textContent,
      manifest: (await (await fetch('manifest.webmanifest')).json()).name,
      readAloud: document.getElementById('read-board').textContent,
      // Every text and attribute of the document but its script's.
      twofold: [...document.querySelectorAll('*')].filter((e) => e.tagName !== 'SCRIPT')
        .flatMap((e) => [...e.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent)
          .concat(e.getAttributeNames().map((a) => e.getAttribute(a))))
        .filter((t) => /twofold/i.test(t)),
    }));
    assert.deepStrictEqual(words, {
      title: 'Lamp', splash: 'Lamp', loading: 'Loading Lamp', tagline: 'A lamp that counts its taps.',
      hint: 'Turn the screen upright for a larger lamp', manifest: 'Lamp', readAloud: '', twofold: [],
    });
    assert.strictEqual(lampOf(s).lit, 0, 'the lamp starts off');
    const [x, y] = await toCss(page, 240, 300);
    await page.mouse.click(x, y);
    s = await until(page, (s) => lampOf(s).taps === 1);
    assert.strictEqual(lampOf(s).lit, 1, 'a tap switches it on');
    const status = await page.evaluate(() => document.querySelector('[aria-live]') && document.querySelector('[aria-live]').textContent);
    assert.strictEqual(status, 'Lamp room', "the live region names the screen by the lamp's own name for it");
    // Kept in the site's storage: a reload starts from the count.
    await page.waitForTimeout(500);
    await page.reload();
    s = await until(page, (s) => s && s.screen === 'room' && lampOf(s), 20000);
    assert.strictEqual(lampOf(s).taps, 1, 'the count outlived the page');
    assert.deepStrictEqual(missing, [], 'every file of the lamp loads');
    const errors = page.errors.filter((e) => !/status of 404|fetching the script/.test(e));
    assert.deepStrictEqual(errors, [], 'no errors in the page');
    console.log('lamp (web): all checks passed');
  } finally {
    await game.close();
  }
})().catch((e) => {
  console.error('FAIL lamp (web):', e.message || e);
  process.exit(1);
});
