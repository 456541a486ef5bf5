// Keeps the site's files in the browser, so that after one visit the program
// starts without a network (a classroom's tablets, a Chromebook on the bus).
// A build's files go into a cache of their own, named after the build; a new
// build fills its cache whole before it takes over and then drops the old
// one, so a page never runs on a mix of two builds' files from the cache.
// Only the help file goes to the network first: a teacher may put another in
// its place at any time, and the latest one the browser has seen is kept for
// when there is no network.
'use strict';

// {build, files: {name: integrity or null}}, written in by package.mjs.
const SITE = /* @SITE@ */ null;
const HELP_FILE = 'Kestavin.hlp';
// Caches belong to the origin, which may hold several copies of the site in
// folders of their own: ours are named after the folder too.
const OURS = `kestavin ${self.registration.scope} `;
const CACHE = OURS + SITE.build;

const address = (name) => new URL(name, self.registration.scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Each file asked of the server itself, never of the HTTP cache alone,
    // and checked against the build's digest of it: a site half copied onto
    // its server, or an old copy on the way, fails the install, which leaves
    // nothing behind, and the next visit tries again. The page is left
    // unchecked (a server may add to it), and so is the help file.
    const names = Object.keys(SITE.files).filter((name) => name !== HELP_FILE);
    try {
      await cache.addAll(names.map((name) => new Request(address(name), {cache: 'no-cache', integrity: SITE.files[name] || ''})));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    // The program runs without its help file, and so does a site without one.
    await cache.add(new Request(address(HELP_FILE), {cache: 'no-cache'})).catch(() => {});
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

async function fromCacheFirst(request, name) {
  const kept = await caches.match(address(name), {cacheName: CACHE});
  return kept || fetch(request);
}

// The help file as the server has it now, kept for later; the kept one when
// the server cannot be reached. A server's answer, even a 404, is the answer.
async function fromNetworkFirst(event, name) {
  try {
    const response = await fetch(event.request);
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(address(name), copy)).catch(() => {}));
    }
    return response;
  } catch (error) {
    const kept = await caches.match(address(name), {cacheName: CACHE});
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const name = siteName(event.request.url);
  if (!name) return;
  event.respondWith(name === HELP_FILE ? fromNetworkFirst(event, name) : fromCacheFirst(event.request, name));
});
