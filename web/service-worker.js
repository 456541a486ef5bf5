// Keeps the site's files in the browser, so that after one visit the program
// starts without a network (a classroom's tablets, a Chromebook on the bus).
// A build's files go into a cache of their own, named after the build; a new
// build fills its cache whole, every file checked, before it takes over and
// then drops the old one, so a page never runs on a mix of two builds' files
// from the cache, nor on a file the build did not make. The help file is
// none of the worker's: the page asks the server for it and keeps the last
// copy the program's reader accepted (boot.js).
'use strict';

// {build, files: {name: integrity}}, written in by package.mjs.
const SITE = /* @SITE@ */ null;
// Caches belong to the origin, which may hold several copies of the site in
// folders of their own: ours are named after the folder too.
const OURS = `kestavin ${self.registration.scope} `;
const CACHE = OURS + SITE.build;

const address = (name) => new URL(name, self.registration.scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Each file asked of the server itself, never of the HTTP cache alone,
    // and checked against the build's digest of it, the page as well: a
    // site half copied onto its server, an old copy on the way, or a page
    // the server changed (an error page, one cut short) fails the install,
    // which leaves nothing behind. The build running goes on, and the next
    // visit tries again, so the site mends itself once the server has the
    // build's files.
    const names = Object.keys(SITE.files);
    try {
      await cache.addAll(names.map((name) => new Request(address(name), {cache: 'no-cache', integrity: SITE.files[name]})));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    // An open page of the old build has all its files by now; its next load
    // is the new build's.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(OURS) && name !== CACHE) await caches.delete(name);
  })());
});

// The name in the site of a file this worker keeps, or null.
function siteName(url) {
  const scope = self.registration.scope;
  if (!url.startsWith(scope)) return null;
  // The site's names need no escapes: an escaped one is not ours.
  const name = new URL(url).pathname.slice(new URL(scope).pathname.length) || 'index.html';
  return Object.hasOwn(SITE.files, name) ? name : null;
}

// The kept copy; a file not kept (its cache was cleared under it) comes
// from the server as it is, and is not kept.
async function fromCacheFirst(request, name) {
  const kept = await caches.match(address(name), {cacheName: CACHE});
  return kept || fetch(request);
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const name = siteName(event.request.url);
  if (name) event.respondWith(fromCacheFirst(event.request, name));
});
