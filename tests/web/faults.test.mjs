// The site against a server that answers badly: a new build whose page is
// damaged is not taken, the build kept goes on and the site mends itself
// once the server has the good page; the help kept is only ever one the
// program's reader accepted, shown with a notice when the server fails, and
// the message says what happened when there is none; a file past the
// reader's limit is not kept; a start ends in the program or a message, a
// font that never comes and a browser that lacks a feature included.
import assert from 'node:assert/strict';
import {readdirSync, readFileSync, statSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {PORTAL_PAGE, UNAVAILABLE_PAGE, cacheNames, cachedBytes, fault, faultyServer, lookForUpdate, pressF1, reopen,
  siteOf, builtWorker, waitFor, whenKept, workersMissing} from './faulty-server.mjs';
import * as h from './harness.mjs';

h.requireEngine();

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser?.close(); });

const HELP = '/Kestavin.hlp';
const topic = 'Заряженная частица в магнитном поле';
const saying = (reason) => `Показана сохранённая копия справки: ${reason}.`;
const unable = (file) => `Не удаётся открыть раздел «F1» справки «${file}»: `;
// The help's own requests and the browser's words on them, which a failing
// server makes: a refused, aborted or failed request of the help file.
const aboutHelp = (p) => /Kestavin\.hlp|Failed to load resource/.test(p);

// The program runs: its three pictures, the timer's events flowing, and
// nothing gone wrong but what `allowed` lets pass.
async function assertRuns(page, what, allowed = aboutHelp) {
  assert.equal(await page.evaluate(() => document.querySelectorAll('canvas').length), 3, `${what}: three pictures`);
  const events = (await h.timerEvents(page)).length;
  await waitFor(() => page.evaluate((n) => globalThis.__kvTimerEvents.length >= n + 20, events), `${what}: 20 timer events`, 10000);
  assert.deepEqual((await h.problems(page)).filter((p) => !allowed(p)), [], what);
}

// A visit to a new server, its worker's files kept: the page.
async function keptVisit(server, t) {
  const page = await h.openPage(browser, server.url);
  const missing = await workersMissing(page);
  if (missing) { t.skip(missing); await page.close(); return null; }
  await whenKept(page);
  return page;
}

const helpKept = (page) => page.evaluate(async () => !!(await caches.match('Kestavin.hlp')));

describe('a new build whose page the server damaged', () => {
  const damages = [
    {name: 'cut to three quarters', answer: (server) => fault.cutShort(server.page, 'text/html; charset=utf-8')},
    {name: 'replaced by a "temporarily unavailable" page', answer: () => fault.replaced(UNAVAILABLE_PAGE)},
    {name: 'refused', answer: () => fault.refused()},
  ];
  for (const damage of damages) {
    test(`${damage.name}: not taken, the kept build goes on; the good page back, the new build comes by itself`, async (t) => {
      const server = await faultyServer();
      const page = await keptVisit(server, t);
      if (!page) { await server.close(); return; }
      try {
        const build = siteOf(builtWorker()).build;
        const bootB = Buffer.concat([readFileSync(join(h.site, 'boot.js')), Buffer.from('\n// build B\n')]);
        server.build(`B${build}`, {'boot.js': bootB});
        server.faults['/boot.js'] = bootB;
        server.faults['/index.html'] = damage.answer(server);

        assert.equal(await lookForUpdate(page), 'redundant', 'the new build is not installed');
        assert.ok((await cacheNames(page)).includes(server.cacheName(build)), 'the kept build stays');
        for (const visit of ['first', 'second']) {
          await reopen(page);
          await assertRuns(page, `the ${visit} reload after the damaged update`);
        }

        // The server has the good page again: no new build needed.
        delete server.faults['/index.html'];
        await reopen(page);
        await waitFor(async () => (await cacheNames(page)).includes(server.cacheName(`B${build}`))
          && !(await cacheNames(page)).includes(server.cacheName(build)), 'the new build kept, the old one dropped');
        await reopen(page);
        assert.ok((await page.evaluate(() => fetch('boot.js').then((r) => r.text()))).endsWith('// build B\n'), 'build B runs');
        await assertRuns(page, 'on build B');
        await server.close();
        await reopen(page);
        await assertRuns(page, 'on build B, offline');
      } finally {
        await page.close();
        await server.close();
      }
    });
  }
});

describe('the help when the server fails it', () => {
  const failures = [
    {name: 'a captive portal\'s page in its place', answer: () => fault.replaced(PORTAL_PAGE),
      reason: 'сервер прислал не файл справки (ошибка в строке 1: текст до первого раздела)',
      alone: (url) => `${unable(`${url}Kestavin.hlp`)}ошибка в строке 1: текст до первого раздела.`, offlineAfter: true},
    {name: 'a 500', answer: () => fault.status(500), reason: 'ошибка сервера 500',
      alone: () => `${unable('Kestavin.hlp')}ошибка сервера 500.`},
    {name: 'a server that never answers', answer: () => fault.stalls(), reason: 'сервер не ответил',
      alone: () => `${unable('Kestavin.hlp')}сервер не ответил.`},
    {name: 'a refused connection', answer: () => fault.refused(), reason: 'нет связи с сервером',
      alone: () => `${unable('Kestavin.hlp')}нет связи с сервером.`},
    {name: 'a 404', answer: () => null, reason: 'файл не найден на сервере',
      alone: (url) => `${unable('Kestavin.hlp')}файл не найден (искали в папках: «${url}»).`},
  ];

  for (const failure of failures) {
    test(`${failure.name}, no copy saved: the message says what happened`, async () => {
      const server = await faultyServer();
      server.faults[HELP] = failure.answer();
      const page = await h.openPage(browser, server.url);
      try {
        assert.deepEqual(await pressF1(page), {message: failure.alone(server.url)});
        assert.equal(await helpKept(page), false, 'nothing is kept');
        await assertRuns(page, 'with the message seen');
      } finally {
        await page.close();
        await server.close();
      }
    });

    test(`${failure.name}, a good copy saved: that copy, with a notice${failure.offlineAfter ? '; offline after it too' : ''}`, async (t) => {
      const server = await faultyServer();
      const page = await keptVisit(server, t);
      if (!page) { await server.close(); return; }
      try {
        await waitFor(() => helpKept(page), 'the good help kept');
        server.faults[HELP] = failure.answer();
        await reopen(page);
        assert.deepEqual(await pressF1(page), {caption: topic, notice: saying(failure.reason)});
        await assertRuns(page, 'with the saved help seen');
        if (failure.offlineAfter) {
          await server.close();
          await reopen(page);
          assert.deepEqual(await pressF1(page), {caption: topic, notice: saying('нет связи с сервером')}, 'offline');
        }
      } finally {
        await page.close();
        await server.close();
      }
    });
  }
});

describe('a help file far past the reader\'s limit', () => {
  test('is refused at F1, never kept: the caches hold the site\'s files alone', async (t) => {
    const server = await faultyServer();
    server.faults[HELP] = fault.oversized(8 << 20);
    const page = await keptVisit(server, t);
    if (!page) { await server.close(); return; }
    try {
      await reopen(page);
      assert.deepEqual(await pressF1(page), {message: `${unable(`${server.url}Kestavin.hlp`)}файл больше 1 МиБ.`});
      const site = (function size(folder) {
        return readdirSync(folder, {withFileTypes: true}).reduce((sum, e) => sum
          + (e.isDirectory() ? size(join(folder, e.name)) : statSync(join(folder, e.name)).size), 0);
      })(h.site);
      // Time for a copy on its way into a cache to land there.
      await new Promise((r) => setTimeout(r, 1000));
      const kept = await cachedBytes(page);
      t.diagnostic(`the caches hold ${kept} bytes, the site is ${site}`);
      assert.ok(kept < site + (64 << 10), `the caches hold ${kept} bytes, the site is ${site}`);
      await assertRuns(page, 'after the refused help');
    } finally {
      await page.close();
      await server.close();
    }
  });
});

describe('a start that cannot go as planned', () => {
  test('a web font that does not come: the program starts without it, long before the server gives up', async (t) => {
    const server = await faultyServer();
    // The page's load waits for the font (and a driver for the load): the
    // server answers 404 in the end, and the program must have run well before.
    const given = {up: Infinity};
    server.faults['/LiberationSerif-Regular.woff2'] = (request, response) => {
      setTimeout(() => { given.up = Date.now(); response.writeHead(404).end(); }, 15000);
    };
    const page = await h.openPage(browser, server.url);
    try {
      const started = await page.evaluate(() => performance.timeOrigin + globalThis.__kvTimerEvents[0]);
      t.diagnostic(`the program ran ${Math.round(given.up - started)} ms before the font was given up on`);
      assert.ok(started < given.up - 5000, `the program ran ${Math.round(given.up - started)} ms before the font was given up on`);
      await assertRuns(page, 'without the font', (p) => /LiberationSerif|Failed to load resource/.test(p));
    } finally {
      await page.close();
      await server.close();
    }
  });

  test('a browser without OffscreenCanvas: the page names what it lacks', async () => {
    const server = await faultyServer();
    const page = server.page.toString('utf8');
    const hooks = '<script src="/__kv-page-hooks.js"></script>';
    assert.ok(page.includes(hooks));
    server.faults['/index.html'] = Buffer.from(page.replace(hooks, `${hooks}<script src="/__kv-without.js"></script>`));
    server.faults['/__kv-without.js'] = Buffer.from('delete globalThis.OffscreenCanvas;\n');
    const opened = await h.openPage(browser, server.url, {ready: false});
    try {
      const text = await waitFor(() => opened.evaluate(() => {
        const shown = document.querySelector('#kestavin .kv-loading')?.textContent;
        return shown && shown !== 'Загрузка…' ? shown : null;
      }), 'the page\'s message');
      assert.equal(text, 'Этот браузер не может запустить Кеставин: в нём нет OffscreenCanvas (рисование текста). '
        + 'Нужен Chrome или Edge 95, Firefox 116, Safari 16.4 или новее.');
      assert.deepEqual(await h.problems(opened), []);
    } finally {
      await opened.close();
      await server.close();
    }
  });
});
