// The site in WebKitGTK (Debian's gir1.2-webkit2-4.1, driven by webkit.py
// under Xvfb), the engine of every browser on an iPhone: it asks for each file
// once (preload hints were each fetched twice there), and without GStreamer's
// Vorbis decoder the music still plays; two tabs keep both tabs' progress.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { webkit, webkitTabs, hasWebKit } = require('./webkit.js');
const { serve } = require('./server.js');
const g = require('./game.js');

const SITE = path.join(g.ROOT, 'build-web/site');

test('WebKitGTK asks for each file once, through the first frame and the loading that follows it', { skip: !hasWebKit() && 'needs gir1.2-webkit2-4.1, python3-gi and xvfb', timeout: 120000 }, async () => {
  const log = [];
  const server = await serve(SITE, { log });
  try {
    await webkit(server.url, { after: 8 });
  } finally {
    await server.close();
  }
  const counts = new Map();
  for (const f of log.map((f) => f || 'index.html')) counts.set(f, (counts.get(f) || 0) + 1);
  // The page itself is asked for twice: by the navigation, and by the page
  // for the worker's store (a navigation's bytes are not the page's to keep).
  assert.ok((counts.get('index.html') || 0) <= 2, 'index.html: ' + counts.get('index.html'));
  counts.delete('index.html');
  // The page's files and, from the worker's fill, the rest of the site.
  for (const f of ['twofold.wasm', 'assets/sprites/spr_start.svg', 'assets/sprites/spr_game_play4.svg', 'assets/sounds/snd_bg.ogg'])
    assert.ok(counts.has(f), f + ' not asked for: ' + [...counts.keys()].join(' '));
  assert.deepEqual([...counts].filter(([, n]) => n > 1), [], 'asked for more than once');
});

test('WebKitGTK without a Vorbis decoder: a touch still starts audible music, decoded by the game', { skip: !hasWebKit() && 'needs gir1.2-webkit2-4.1, python3-gi and xvfb', timeout: 120000 }, async () => {
  const server = await serve(g.SITE);
  let value;
  try {
    ({ value } = await webkit(server.url, {
      after: 2.5,
      // GStreamer's decoder ranked out, as in a WebKit with no Ogg support.
      env: { GST_PLUGIN_FEATURE_RANK: 'vorbisdec:NONE' },
      script: `
        window.dispatchEvent(new PointerEvent('pointerdown'));
        const a = twofoldPage.audio;
        const count = () => [...a.sources.values()].reduce((n, s) => n + s.size, 0);
        for (const end = Date.now() + 10000; Date.now() < end && !count();) await new Promise((r) => setTimeout(r, 100));
        const heard = a.ctx.createAnalyser();
        for (const set of a.sources.values()) for (const s of set) s.connect(heard);
        const d = new Float32Array(heard.fftSize);
        let level = 0;
        for (let i = 0; i < 60 && level <= 0.01; ++i) {
          await new Promise((r) => setTimeout(r, 50));
          heard.getFloatTimeDomainData(d);
          level = Math.max(level, Math.sqrt(d.reduce((s, v) => s + v * v, 0) / d.length));
        }
        return { state: a.ctx.state, refused: a.oggRefused, playing: count(), level, note: !document.getElementById('note').hidden };`,
    }));
  } finally {
    await server.close();
  }
  assert.equal(value.refused, true, 'WebKit decoded Ogg itself: ' + JSON.stringify(value));
  assert.equal(value.playing, 1, JSON.stringify(value));
  assert.ok(value.level > 0.01, 'silent: ' + JSON.stringify(value));
  assert.equal(value.note, false, 'a note while the music plays');
});

test('WebKitGTK: two tabs keep both tabs\' progress: one plays, the other plays here only once the first has saved and stopped', { skip: !hasWebKit() && 'needs gir1.2-webkit2-4.1, python3-gi and xvfb', timeout: 240000 }, async () => {
  const server = await serve(g.SITE);
  const browser = webkitTabs();
  try {
    // A page of the site's origin that does not play: reads and writes IndexedDB.
    const fixture = await browser.open(server.url + 'assets/fonts.web');
    await g.twoTabsKeepBoth(assert, () => browser.open(server.url), fixture);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
    await server.close();
  }
});
