// Keeps a copy of every file of the site, so the game plays with no network
// after its first load. tools/web.sh fills in the file list and the version
// (a hash of the files), so a new build replaces the whole copy at once.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'twofold-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
      .then(() => self.skipWaiting())
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('twofold-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim())
  );
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== location.origin) return;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(req, { ignoreSearch: true }).then((hit) => {
        if (hit) return hit;
        // The page itself, under whatever name it was opened.
        if (req.mode === 'navigate') return cache.match('index.html').then((page) => page || fetch(req));
        return fetch(req);
      })
    )
  );
});
