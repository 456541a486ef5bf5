// The site as a web app: after one visit its service worker has kept the
// build's files, and the program starts with the server gone; a new build
// takes the old one's place whole, never half; a help file a teacher puts in
// place is the one shown, online and then offline. Its manifest names the
// program and its icons, and Chromium would install it.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {builtWorker, cacheNames, faultyServer, lookForUpdate, pressF1, reopen, siteOf, waitFor, whenKept, workersMissing}
  from './faulty-server.mjs';
import * as h from './harness.mjs';

h.requireEngine();

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser?.close(); });

const builtBoot = () => readFileSync(join(h.site, 'boot.js'));
const helpName = 'Kestavin.hlp';
const helpCache = (server) => `kestavin help ${server.url}`;
// Offline, the page still asks the server for the help first, and is refused.
const offlineHelp = (p) => new RegExp(`${helpName}( |$)|Failed to load resource`).test(p);

// The program runs: its three pictures, the timer's events flowing.
async function assertRuns(page, what, allowed = () => false) {
  assert.equal(await page.evaluate(() => document.querySelectorAll('canvas').length), 3, `${what}: three pictures`);
  const events = (await h.timerEvents(page)).length;
  await page.waitForFunction((n) => globalThis.__kvTimerEvents.length >= n + 20, {timeout: 10000}, events);
  assert.deepEqual((await h.problems(page)).filter((p) => !allowed(p)), [], what);
}

describe('after one visit', () => {
  test('the program starts and animates with the server gone, its help there too, said to be the saved copy', async (t) => {
    const server = await faultyServer();
    const page = await h.openPage(browser, server.url);
    try {
      const missing = await workersMissing(page);
      if (missing) { t.skip(missing); return; }
      assert.equal(await whenKept(page), server.url, 'the worker\'s scope is the site');
      const expected = [helpCache(server), server.cacheName(siteOf(builtWorker()).build)].sort();
      await waitFor(async () => JSON.stringify((await cacheNames(page)).sort()) === JSON.stringify(expected),
        `the caches ${expected.join(', ')}`);
      await server.close();

      await reopen(page);
      assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller), 'the worker answers for the page');
      await assertRuns(page, 'offline', offlineHelp);
      assert.deepEqual(await pressF1(page), {caption: 'Заряженная частица в магнитном поле',
        notice: 'Показана сохранённая копия справки: нет связи с сервером.'});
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
    const server = await faultyServer();
    const page = await h.openPage(browser, server.url);
    try {
      const missing = await workersMissing(page);
      if (missing) { t.skip(missing); return; }
      await whenKept(page);
      const build = siteOf(builtWorker()).build;
      assert.ok((await cacheNames(page)).includes(server.cacheName(build)));

      // Half copied: the new worker is there, the old boot.js still.
      server.build(`next${build}`, {'boot.js': newBoot});
      assert.equal(await lookForUpdate(page), 'redundant', 'a build whose files do not match is not taken');
      assert.deepEqual((await cacheNames(page)).sort(), [helpCache(server), server.cacheName(build)].sort(), 'the old build is kept');
      await reopen(page);
      await assertRuns(page, 'on the build kept');

      // All copied: the first visit after it finds the new build, the next runs on it.
      server.faults['/boot.js'] = newBoot;
      await reopen(page);
      await waitFor(async () => {
        const names = (await cacheNames(page)).filter((n) => n !== helpCache(server));
        return names.length === 1 && names[0] === server.cacheName(`next${build}`);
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

describe('a new build while a tab is open', () => {
  test('the open tab runs on with its build; another tab\'s first load finds the new one, its next load runs it', async (t) => {
    const bootB = Buffer.concat([builtBoot(), Buffer.from('\nglobalThis.__kvBuild = \'B\';\n')]);
    const running = (page) => page.evaluate(() => globalThis.__kvBuild ?? 'A');
    // Started, without waiting for a frame: WebKit's second tab may draw none.
    const started = (page) => waitFor(() => page.evaluate(() => !!globalThis.__kvModule?._kestavin_web_fire
      && document.querySelectorAll('canvas').length === 3), 'the program to start');
    const reload = async (page) => { await page.goto(page.openedUrl, {waitUntil: 'load'}); await started(page); };
    const server = await faultyServer();
    const tab = await h.openPage(browser, server.url);
    let other = null;
    try {
      const missing = await workersMissing(tab);
      if (missing) { t.skip(missing); return; }
      await whenKept(tab);
      const build = siteOf(builtWorker()).build;
      server.build(`B${build}`, {'boot.js': bootB});
      server.faults['/boot.js'] = bootB;

      // Another tab of the same browser (WebKit's driver: one in front of the first).
      if (tab.coverWithNewTab) {
        await tab.coverWithNewTab();
        await tab.goto(server.url);
        await started(tab);
      } else {
        other = await h.openPage(browser, server.url);
      }
      const second = other ?? tab;
      assert.equal(await running(second), 'A', 'the first load after the new build runs the kept one');
      await waitFor(async () => {
        const names = (await cacheNames(second)).filter((n) => n !== helpCache(server));
        return names.length === 1 && names[0] === server.cacheName(`B${build}`);
      }, 'the new build\'s cache alone');
      await reload(second);
      assert.equal(await running(second), 'B', 'the next load runs the new build');
      if (tab.uncover) await tab.uncover();
      else await other.close();
      other = null;

      assert.equal(await running(tab), 'A', 'the open tab still runs its build');
      await assertRuns(tab, 'the open tab');
      assert.deepEqual(await pressF1(tab), {caption: 'Заряженная частица в магнитном поле', notice: null});
      await reopen(tab);
      assert.equal(await running(tab), 'B', 'reloaded, the open tab runs the new build');
      await assertRuns(tab, 'the open tab reloaded');
    } finally {
      await other?.close();
      await tab.close();
      await server.close();
    }
  });
});

describe('a help file a teacher puts in place', () => {
  test('is the one shown at the next visit, and without a network after that', async (t) => {
    const theirs = Buffer.from('#topic F1 Движение заряда\n\nТекст учителя.\n');
    const server = await faultyServer();
    const page = await h.openPage(browser, server.url);
    try {
      const missing = await workersMissing(page);
      if (missing) { t.skip(missing); return; }
      await whenKept(page);
      server.faults[`/${helpName}`] = theirs;
      await reopen(page);
      assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller));
      assert.deepEqual(await pressF1(page), {caption: 'Движение заряда', notice: null}, 'online');
      await server.close();
      await reopen(page);
      assert.deepEqual(await pressF1(page), {caption: 'Движение заряда',
        notice: 'Показана сохранённая копия справки: нет связи с сервером.'}, 'offline');
      assert.deepEqual((await h.problems(page)).filter((p) => !offlineHelp(p)), []);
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

  test('the page links it; it names the program, its id, its start, its look and its icons at their sizes', async () => {
    const page = await h.openPage(browser, server.url);
    try {
      const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        return {address: link.href, body: await (await fetch(link.href)).json()};
      });
      assert.equal(manifest.address, `${server.url}manifest.webmanifest`);
      const m = manifest.body;
      assert.deepEqual({id: m.id, name: m.name, short_name: m.short_name, lang: m.lang, start_url: m.start_url, scope: m.scope,
        display: m.display}, {id: '.', name: 'Кеставин', short_name: 'Кеставин', lang: 'ru', start_url: '.', scope: '.',
        display: 'standalone'});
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
