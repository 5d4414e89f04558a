// The release site in WebKitGTK (Debian's gir1.2-webkit2-4.1, driven by
// webkit.py under Xvfb), the engine of every browser on an iPhone: it asks
// for each file once (preload hints were each fetched twice there).
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { webkit, hasWebKit } = require('./webkit.js');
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
