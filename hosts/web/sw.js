// The site's service worker: it keeps the site in the browser so that a
// second visit works with no network. The build writes the version, a hash
// of the site's files, into this file, so that a new site is a new worker:
// it fetches the files afresh, takes over at once and removes the old
// copy, and the next visit runs the new site.
'use strict';

const VERSION = '@SITE_VERSION@';
const CACHE = 'skyroam-' + VERSION;
// The site as the first visit loads it.
const SITE = ['./', 'index.html', 'page.js', 'page.css', 'skyroam.js', 'skyroam.wasm', 'city.v10',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  // Revalidated, not taken from the browser's cache as it stands.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(SITE.map((f) => new Request(f, {cache: 'no-cache'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('skyroam-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The site's own files from the copy. Anything else of the site (another
// model, a replay, a module loaded later) from the network while there is
// one, kept for the next visit without. The page itself, whatever its
// query, is index.html.
const OWN = new Set(SITE.map((f) => new URL(f, location.href).href));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const page = request.mode === 'navigate' && /\/(index\.html)?$/.test(url.pathname);
    if (page || OWN.has(url.href)) {
      const kept = await cache.match(page ? 'index.html' : request);
      if (kept) return kept;
    }
    try {
      const response = await fetch(request);
      if (response.ok && response.type === 'basic') await cache.put(request, response.clone());
      return response;
    } catch (e) {
      const kept = await cache.match(request);
      if (kept) return kept;
      throw e;
    }
  })());
});
