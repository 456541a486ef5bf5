// The site as a web app: after one visit its service worker has kept the
// build's files, and the program starts with the server gone; a new build
// takes the old one's place whole, never half; a help file a teacher puts in
// place is the one shown, online and then offline. Its manifest names the
// program and its icons, and Chromium would install it.
import assert from 'node:assert/strict';
import {createHash} from 'node:crypto';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import * as h from './harness.mjs';

h.requireEngine();

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser?.close(); });

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const builtWorker = () => readFileSync(join(h.site, 'service-worker.js'), 'utf8');
const builtBoot = () => readFileSync(join(h.site, 'boot.js'));
const digest = (bytes) => `sha256-${createHash('sha256').update(bytes).digest('base64')}`;
const SITE_LINE = /^const SITE = (\{.*\});$/m;
const siteOf = (worker) => JSON.parse(SITE_LINE.exec(worker)[1]);
// The worker with its list of the site's files changed by `change`. The
// tests' page hooks are a file of the site as the harness serves it: the
// page cannot start without them, offline too.
function worker(change = () => {}) {
  const text = builtWorker();
  const site = siteOf(text);
  site.files['__kv-page-hooks.js'] = null;
  change(site);
  return text.replace(SITE_LINE, () => `const SITE = ${JSON.stringify(site)};`);
}
const cacheName = (server, build) => `kestavin ${server.url} ${build}`;
const answer = (type, body) => (request, response) => { response.writeHead(200, {'Content-Type': type}).end(body()); };

// Service workers where the engine has them, over plain http on loopback
// (a secure context); a test of one is skipped, saying so, where it has none.
async function workersMissing(page) {
  const has = await page.evaluate(() => globalThis.isSecureContext && !!navigator.serviceWorker && typeof caches === 'object');
  return has ? null : `${h.engine} has no service workers for this page`;
}

// Waits until the site's worker is active, its files kept: its scope.
const whenKept = (page) => page.evaluate(() => Promise.race([
  (async () => {
    const registration = await navigator.serviceWorker.ready;
    const active = registration.active;
    if (active.state !== 'activated')
      await new Promise((resolve) => active.addEventListener('statechange', () => active.state === 'activated' && resolve()));
    return registration.scope;
  })(),
  new Promise((resolve, reject) => setTimeout(() => reject(new Error('no service worker took the site in 30 s')), 30000)),
]));
const cacheNames = (page) => page.evaluate(() => caches.keys());
// The site's page opened anew at the address the test opened it at.
async function reopen(page) {
  await page.goto(page.openedUrl, {waitUntil: 'load'});
  await h.whenReady(page);
}
// Asks the browser to look for a new build now: the new worker's fate,
// "activated", or "redundant" when it could not keep the new build's files.
const lookForUpdate = (page) => page.evaluate(async () => {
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
async function waitFor(condition, what, ms = 30000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(50);
  }
}

// The program runs: its three pictures, the timer's events flowing.
async function assertRuns(page, what) {
  assert.equal(await page.evaluate(() => document.querySelectorAll('canvas').length), 3, `${what}: three pictures`);
  const events = (await h.timerEvents(page)).length;
  await h.waitFor(page, (n) => globalThis.__kvTimerEvents.length >= n + 20, {timeout: 10000}, events);
  assert.deepEqual(await h.problems(page), [], what);
}
async function helpCaption(page) {
  await page.keyboard.press('F1');
  await page.waitForSelector('.kv-help:not([hidden])');
  const caption = await page.$eval('.kv-help-caption', (c) => c.textContent);
  await page.keyboard.press('Escape');
  return caption;
}

describe('after one visit', () => {
  test('the program starts and animates with the server gone, its help there too', async (t) => {
    const server = await h.serve(h.site, {'/service-worker.js': answer('text/javascript', () => worker())});
    const page = await h.openPage(browser, server.url);
    try {
      const missing = await workersMissing(page);
      if (missing) { t.skip(missing); return; }
      assert.equal(await whenKept(page), server.url, 'the worker\'s scope is the site');
      assert.deepEqual(await cacheNames(page), [cacheName(server, siteOf(builtWorker()).build)]);
      await server.close();

      await reopen(page);
      assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller), 'the worker answers for the page');
      await assertRuns(page, 'offline');
      assert.equal(await helpCaption(page), 'Заряженная частица в магнитном поле');
      assert.equal(await page.evaluate(() => document.title), 'Кеставин1.0');
    } finally {
      await page.close();
      await server.close();
    }
  });
});

describe('a new build on the server', () => {
  test('replaces the kept one whole: never while half of it is there, and then with no trace of the old', async (t) => {
    const newBoot = Buffer.concat([builtBoot(), Buffer.from('\n// the next build\n')]);
    const newWorker = (boot) => worker((site) => { site.build = `next${site.build}`; site.files['boot.js'] = digest(boot); });
    let served = {worker: worker(), boot: builtBoot()};
    const server = await h.serve(h.site, {
      '/service-worker.js': answer('text/javascript', () => served.worker),
      '/boot.js': answer('text/javascript', () => served.boot),
    });
    const page = await h.openPage(browser, server.url);
    try {
      const missing = await workersMissing(page);
      if (missing) { t.skip(missing); return; }
      await whenKept(page);
      const build = siteOf(builtWorker()).build;
      assert.deepEqual(await cacheNames(page), [cacheName(server, build)]);

      // Half copied: the new worker is there, the old boot.js still.
      served = {worker: newWorker(newBoot), boot: builtBoot()};
      assert.equal(await lookForUpdate(page), 'redundant', 'a build whose files do not match is not taken');
      assert.deepEqual(await cacheNames(page), [cacheName(server, build)], 'the old build is kept');
      await reopen(page);
      await assertRuns(page, 'on the build kept');

      // All copied: the first visit after it finds the new build, the next runs on it.
      served = {worker: newWorker(newBoot), boot: newBoot};
      await reopen(page);
      await waitFor(async () => {
        const names = await cacheNames(page);
        return names.length === 1 && names[0] === cacheName(server, `next${build}`);
      }, 'the new build\'s cache alone');
      await reopen(page);
      assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller));
      assert.ok((await page.evaluate(() => fetch('boot.js').then((r) => r.text()))).endsWith('// the next build\n'),
        'the page\'s files are the new build\'s');
      await assertRuns(page, 'on the new build');
    } finally {
      await page.close();
      await server.close();
    }
  });
});

describe('a help file a teacher puts in place', () => {
  test('is the one shown at the next visit, and without a network after that', async (t) => {
    const theirs = Buffer.from('#topic F1 Движение заряда\n\nТекст учителя.\n');
    let help = readFileSync(join(h.site, 'Kestavin.hlp'));
    const server = await h.serve(h.site, {
      '/service-worker.js': answer('text/javascript', () => worker()),
      '/Kestavin.hlp': answer('text/plain; charset=utf-8', () => help),
    });
    const page = await h.openPage(browser, server.url);
    try {
      const missing = await workersMissing(page);
      if (missing) { t.skip(missing); return; }
      await whenKept(page);
      help = theirs;
      await reopen(page);
      assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller));
      assert.equal(await helpCaption(page), 'Движение заряда', 'online');
      await server.close();
      await reopen(page);
      assert.equal(await helpCaption(page), 'Движение заряда', 'offline');
      assert.deepEqual(await h.problems(page), []);
    } finally {
      await page.close();
      await server.close();
    }
  });
});

// The width and height in a PNG's header.
function pngSize(bytes) {
  assert.equal(bytes.readUInt32BE(0), 0x89504E47, 'a PNG');
  assert.equal(bytes.toString('latin1', 12, 16), 'IHDR');
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

describe('the web app\'s manifest', () => {
  let server;
  before(async () => { server = await h.serve(h.site); });
  after(async () => { await server?.close(); });

  test('the page links it; it names the program, its start, its look and its icons at their sizes', async () => {
    const page = await h.openPage(browser, server.url);
    try {
      const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        return {address: link.href, body: await (await fetch(link.href)).json()};
      });
      assert.equal(manifest.address, `${server.url}manifest.webmanifest`);
      const m = manifest.body;
      assert.deepEqual({name: m.name, short_name: m.short_name, lang: m.lang, start_url: m.start_url, scope: m.scope, display: m.display},
        {name: 'Кеставин', short_name: 'Кеставин', lang: 'ru', start_url: '.', scope: '.', display: 'standalone'});
      for (const colour of ['background_color', 'theme_color']) assert.match(m[colour], /^#[0-9a-f]{6}$/, colour);
      const sizes = [];
      for (const icon of m.icons) {
        assert.equal(icon.type, 'image/png', icon.src);
        const response = await fetch(new URL(icon.src, manifest.address));
        assert.equal(response.status, 200, icon.src);
        assert.equal(pngSize(Buffer.from(await response.arrayBuffer())), icon.sizes, icon.src);
        sizes.push(icon.sizes);
      }
      for (const size of ['16x16', '32x32', '48x48', '64x64', '128x128', '192x192', '256x256', '512x512'])
        assert.ok(sizes.includes(size), `an icon of ${size}`);
      assert.deepEqual(await h.problems(page), []);
    } finally {
      await page.close();
    }
  });

  test('Chromium finds nothing in the way of installing the site', {skip: h.engine !== 'chromium'
    && 'only Chromium tells whether it would install a page (the DevTools protocol\'s Page.getInstallabilityErrors)'}, async () => {
    const page = await h.openPage(browser, server.url);
    try {
      const cdp = await page.createCDPSession();
      const {errors} = await cdp.send('Page.getAppManifest');
      assert.deepEqual(errors, [], 'the manifest parses without a complaint');
      const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
    } finally {
      await page.close();
    }
  });

  test('the single file links none and lets in no worker: a page from disk can have neither', () => {
    assert.doesNotMatch(readFileSync(h.singleFile, 'utf8'), /rel="manifest"|manifest-src|worker-src/);
  });
});
