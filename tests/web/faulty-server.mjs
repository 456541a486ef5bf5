// A server for the built site that answers badly on purpose, a file at a
// time, as real ones do: a file cut short or replaced by an error page
// (a half-finished upload, a host's "temporarily unavailable"), a refused
// connection, a status, a captive portal's login page in place of the help,
// a server that never answers, a file far larger than the reader's limit.
// What it serves can change between visits (`server.faults`), and so can
// the build: `server.build(change)` serves a service worker for another
// build, its list of files as the built one's, with the page's digest that
// of the page as served here (with the tests' hooks) and the hooks' file in it.
import {createHash} from 'node:crypto';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import * as h from './harness.mjs';

const SITE_LINE = /^const SITE = (\{.*\});$/m;
export const builtWorker = () => readFileSync(join(h.site, 'service-worker.js'), 'utf8');
export const siteOf = (worker) => JSON.parse(SITE_LINE.exec(worker)[1]);
export const digest = (bytes) => `sha256-${createHash('sha256').update(bytes).digest('base64')}`;

// --- what a path may answer ---------------------------------------------------

export const fault = {
  /// The first `fraction` of `bytes`, with a 200.
  cutShort: (bytes, type, fraction = 0.75) => (request, response) => {
    response.writeHead(200, {'Content-Type': type}).end(bytes.subarray(0, Math.floor(bytes.length * fraction)));
  },
  /// Another body with a 200: an error page, a portal's login page.
  replaced: (body, type = 'text/html; charset=utf-8') => (request, response) => {
    response.writeHead(200, {'Content-Type': type}).end(body);
  },
  /// The connection closed without an answer.
  refused: () => (request) => { request.socket.destroy(); },
  status: (code) => (request, response) => { response.writeHead(code, {'Content-Type': 'text/plain'}).end(`${code}`); },
  /// No answer at all, for as long as the connection stays.
  stalls: () => () => {},
  /// `size` bytes of a help file's text, sent as they are asked for, so
  /// that the test never holds them all; what was sent is counted.
  oversized: (size, sent = {bytes: 0}) => (request, response) => {
    response.writeHead(200, {'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': String(size)});
    const head = Buffer.from('#topic F1 Справка\n\n');
    const line = Buffer.from('текст справки '.repeat(64) + '\n');
    let left = size;
    const more = () => {
      while (left > 0) {
        const chunk = sent.bytes === 0 ? head : line.subarray(0, Math.min(line.length, left));
        left -= chunk.length;
        sent.bytes += chunk.length;
        if (!response.write(chunk)) { response.once('drain', more); return; }
      }
      response.end();
    };
    response.on('close', () => { left = 0; });
    more();
  },
};

export const PORTAL_PAGE = Buffer.from('<!DOCTYPE html><html><head><title>Вход в сеть</title></head>'
  + '<body><form method="post"><p>Введите номер телефона, чтобы войти в сеть.</p><input name="phone"></form></body></html>\n');
export const UNAVAILABLE_PAGE = Buffer.from('<!DOCTYPE html><html><head><title>503</title></head>'
  + '<body><h1>Service temporarily unavailable</h1></body></html>\n');

// --- the server ---------------------------------------------------------------

/// The site served with the faults in `server.faults` (path -> an answer of
/// `fault`, bytes, or null for a 404), which the test may change at any time;
/// `server.build()` chooses the worker it serves.
export async function faultyServer() {
  let workerText = null;
  const faults = {};
  const answers = {'/service-worker.js': (request, response) => {
    response.writeHead(200, {'Content-Type': 'text/javascript'}).end(workerText);
  }};
  // What the harness's server reads at each request: the worker, else the faults.
  const overrides = new Proxy(answers, {
    getOwnPropertyDescriptor: (target, name) => Reflect.getOwnPropertyDescriptor(Object.hasOwn(faults, name) ? faults : target, name),
    get: (target, name) => (Object.hasOwn(faults, name) ? faults[name] : target[name]),
  });
  const server = await h.serve(h.site, overrides);
  // The page and the hooks' script as this server sends them.
  const served = async (path) => Buffer.from(await (await fetch(new URL(path, server.url))).arrayBuffer());
  const page = await served('index.html');
  const hooks = await served('__kv-page-hooks.js');
  /// Serves the worker of the build `name` (the built one's, by default),
  /// with `files` (name -> bytes) in place of the built ones' digests.
  server.build = (name = null, files = {}) => {
    const text = builtWorker();
    const site = siteOf(text);
    if (name) site.build = name;
    // A build whose page carries its digest: that of the page served here.
    if (site.files['index.html']) site.files['index.html'] = digest(page);
    site.files['__kv-page-hooks.js'] = digest(hooks);
    for (const [file, bytes] of Object.entries(files)) site.files[file] = digest(bytes);
    workerText = text.replace(SITE_LINE, () => `const SITE = ${JSON.stringify(site)};`);
    return site.build;
  };
  server.build();
  server.faults = faults;
  server.page = page;
  server.cacheName = (build) => `kestavin ${server.url} ${build}`;
  return server;
}

// --- what a visit does --------------------------------------------------------

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(condition, what, ms = 30000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(50);
  }
}

/// Why the engine cannot keep the site for this page, or null.
export async function workersMissing(page) {
  const has = await page.evaluate(() => globalThis.isSecureContext && !!navigator.serviceWorker && typeof caches === 'object');
  return has ? null : `${h.engine} has no service workers for this page`;
}

/// Waits until the site's worker is active, its files kept: its scope.
export const whenKept = (page) => page.evaluate(() => Promise.race([
  (async () => {
    const registration = await navigator.serviceWorker.ready;
    const active = registration.active;
    if (active.state !== 'activated')
      await new Promise((resolve) => active.addEventListener('statechange', () => active.state === 'activated' && resolve()));
    return registration.scope;
  })(),
  new Promise((resolve, reject) => setTimeout(() => reject(new Error('no service worker took the site in 30 s')), 30000)),
]));

export const cacheNames = (page) => page.evaluate(() => caches.keys());

/// The bytes the site's caches hold, all of them together.
export const cachedBytes = (page) => page.evaluate(async () => {
  let total = 0;
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    for (const request of await cache.keys()) total += (await (await cache.match(request)).arrayBuffer()).byteLength;
  }
  return total;
});

/// The site's page opened anew at the address the test opened it at.
export async function reopen(page, {ready = true} = {}) {
  await page.goto(page.openedUrl, {waitUntil: 'load'});
  if (ready) await h.whenReady(page);
}

/// Asks the browser to look for a new build now: the new worker's fate,
/// "activated", or "redundant" when it could not keep the new build's files.
export const lookForUpdate = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update();
  const incoming = registration.installing || registration.waiting;
  if (!incoming) return 'no new build';
  await new Promise((resolve, reject) => {
    const settled = () => { if (incoming.state === 'activated' || incoming.state === 'redundant') resolve(); };
    incoming.addEventListener('statechange', settled);
    settled();
    setTimeout(() => reject(new Error(`the new worker still ${incoming.state} after 30 s`)), 30000);
  });
  return incoming.state;
});

/// What F1 gives, once it has given it: the help window's caption and the
/// notice that it shows a saved copy (null when it does not), or the
/// message box's text. Closed again after.
export async function pressF1(page, timeout = 30000) {
  await page.keyboard.press('F1');
  await page.waitForSelector('.kv-help:not([hidden]), dialog.kv-message[open]', {timeout});
  const seen = await page.evaluate(() => {
    const message = document.querySelector('dialog.kv-message[open] .kv-message-text');
    if (message) return {message: message.textContent};
    const notice = /Показана сохранённая копия справки: [^\n]*/.exec(document.querySelector('.kv-help-body').innerText);
    return {caption: document.querySelector('.kv-help-caption').textContent, notice: notice ? notice[0] : null};
  });
  await page.keyboard.press('Escape');
  return seen;
}
