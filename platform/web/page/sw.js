// Keeps the site so that the game plays with no network. tools/web.sh fills
// in every file's content hash: each file is stored under its hash, so a new
// version fetches only the files that changed, and a page is always served
// the files of the version that serves it.
//
// An update is offered and taken only once the worker holds every file of
// its version, each checked against its hash: a server caught halfway
// through an upload (new sw.js and index.html, the old module) gives a
// file whose bytes are not this version's; the install then fails, the old
// version keeps serving (also offline), and the page asks again later.
// Each version keeps its files in a store named after it; the files an
// update did not change are copied over from the old one, not fetched.
//
// A first visit is never slowed down: the page registers this worker after
// its first frame, hands over what it fetched, and asks for the rest ('fill')
// once what the next screens draw first is in. An update fetches, before it waits, every
// file that changed; it takes over at the next start, or when the page asks
// ('take', the player's tap on its note).
'use strict';
const FILES = @FILES@;       // path: content hash
const VERSION = @VERSION@;
const STORE = '@PROGRAM@-' + VERSION;
const scope = new URL(self.registration.scope);

const key = (path) => new URL(path + '?h=' + FILES[path], scope).href;

async function contentHash(bytes) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...d.slice(0, 8)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// One network fetch per file at a time, stored when its bytes are this
// version's (a newer site on the server is not mixed into this one: it is
// handed through but not kept, and the worker checks for its update).
const inflight = new Map();
function fetchAndStore(cache, path, low) {
  let p = inflight.get(path);
  if (p) return p.then((r) => r.clone());
  p = (async () => {
    const res = await fetch(new Request(new URL(path, scope).href, { cache: 'no-cache' }), low ? { priority: 'low' } : {});
    if (!res.ok) return res;
    const bytes = await res.arrayBuffer();
    const out = new Response(bytes, { headers: { 'Content-Type': res.headers.get('Content-Type') || '' } });
    if ((await contentHash(bytes)) === FILES[path]) await cache.put(key(path), out.clone());
    else self.registration.update().catch(() => {});
    return out;
  })();
  inflight.set(path, p);
  p.finally(() => inflight.delete(path)).catch(() => {});
  return p.then((r) => r.clone());
}

// The paths this version's store lacks; a file kept by an earlier
// version's store under the same hash is copied over.
async function missing(cache, paths) {
  const out = [];
  for (const path of paths) {
    if (await cache.match(key(path))) continue;
    const kept = await caches.match(key(path));
    if (kept) await cache.put(key(path), kept);
    else out.push(path);
  }
  return out;
}

// Fetches a file of an update until its bytes are this version's: a few
// tries, further apart each time, past the browser's cache after the first.
const kTries = 3;
async function fetchChecked(cache, path) {
  for (let i = 0; ; ++i) {
    const res = await fetch(new Request(new URL(path, scope).href, { cache: i ? 'reload' : 'no-cache' }), { priority: 'low' });
    if (res.ok) {
      const bytes = await res.arrayBuffer();
      if ((await contentHash(bytes)) === FILES[path]) {
        await cache.put(key(path), new Response(bytes, { headers: { 'Content-Type': res.headers.get('Content-Type') || '' } }));
        return;
      }
    }
    if (i + 1 >= kTries) throw new Error(path + (res.ok ? ': not this version' : ': HTTP ' + res.status));
    await new Promise((r) => setTimeout(r, 1000 << i));
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(STORE);
    if (!self.registration.active) {
      // The first install: the page that registers it has what it needs.
      await self.skipWaiting();
      return;
    }
    // An update: every file of the version, whole, before it can be offered.
    const paths = await missing(cache, Object.keys(FILES));
    const lane = async () => {
      while (paths.length) await fetchChecked(cache, paths.shift());
    };
    await Promise.all([lane(), lane(), lane(), lane()]);
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    // Copies kept by earlier workers under other names, and files of earlier versions.
    for (const name of await caches.keys()) if (name.startsWith('@PROGRAM@-') && name !== STORE) await caches.delete(name);
    const cache = await caches.open(STORE);
    const keep = new Set(Object.keys(FILES).map(key));
    for (const req of await cache.keys()) if (!keep.has(req.url)) await cache.delete(req);
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take') {
    self.skipWaiting();
  } else if (event.data === 'fill') {
    event.waitUntil((async () => {
      const cache = await caches.open(STORE);
      // The page is still fetching its sprites (four at a time) when it asks.
      // A small file waits a round trip for a few hundredths of a second of
      // bytes: two lanes take the big files (the sounds and modules), which
      // keep the link busy, while a third takes the small ones beside them,
      // the sprites last; a sprite the page stored in the meantime is not
      // fetched again.
      const sprite = (p) => p.startsWith('assets/sprites/');
      const big = (p) => /\.(ogg|wasm)$/.test(p);
      const all = await missing(cache, Object.keys(FILES));
      const bigs = all.filter(big), smalls = [...all.filter((p) => !big(p) && !sprite(p)), ...all.filter(sprite)];
      const lane = async (first, then) => {
        for (let path; (path = first.shift() || then.shift());) {
          if (sprite(path) && (await cache.match(key(path)))) continue;
          await fetchAndStore(cache, path, true).catch(() => {});
        }
      };
      await Promise.all([lane(bigs, smalls), lane(bigs, smalls), lane(smalls, bigs)]);
    })());
  }
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The page itself, under whatever name it was opened.
  let path = req.mode === 'navigate' ? 'index.html' : decodeURIComponent(url.pathname.slice(scope.pathname.length));
  if (path === '') path = 'index.html';
  if (!(path in FILES)) return;
  event.respondWith((async () => {
    const cache = await caches.open(STORE);
    return (await cache.match(key(path))) || fetchAndStore(cache, path, false);
  })());
});
