// A help file that cannot be shown: the page gives the desktop's message
// (the same shared reader makes it) in a modal box, one at a time, and the
// animation goes on under it. And a help file written to reach out (script,
// images, links to elsewhere, raw HTML) shows nothing but its text.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {existsSync, readFileSync} from 'node:fs';
import {join} from 'node:path';

import * as h from './harness.mjs';

h.requireEngine();

// The page names the help file by its web address, and a missing one by
// the folder it was looked for in: the site's.
const notFound = 'Не удаётся открыть раздел «F1» справки «Kestavin.hlp»: ';
const prefix = (site) => `Не удаётся открыть раздел «F1» справки «${site}Kestavin.hlp»: `;
const valid = (body) => Buffer.from(`#topic F1 Справка\n\n${body}\n\n#topic About О программе\n\nКеставин.\n`);
const cases = [
  {name: 'missing', file: null, prefix: () => notFound, message: (site) => `файл не найден (искали в папках: «${site}»).`},
  {name: 'empty', file: Buffer.alloc(0), message: 'файл пуст.'},
  {name: 'binary', file: Buffer.from('#topic F1 Справка\n\nтекст\0\n'), message: 'в строке 3 двоичные данные, это не текстовый файл.'},
  {name: 'not UTF-8', file: Buffer.from([...Buffer.from('#topic F1 Help\n\n'), 0xC0, 0x80, 0x0A]), message: 'в строке 3 текст не в кодировке UTF-8.'},
  {name: 'larger than 1 MiB', file: valid('а'.repeat((1 << 19) + 1)), message: 'файл больше 1 МиБ.'},
  {name: 'without the topic', file: Buffer.from('#topic About О программе\n\nКеставин.\n'), message: 'в файле нет такого раздела.'},
  // 10 000 block quotes: 10 000 levels for the page to build.
  {name: 'nested too deeply', file: valid('>'.repeat(10000) + ' x'),
    message: 'ошибка в строке 3: в разделе «F1» больше 16 уровней вложенности (цитат, списков, таблиц, выделений и ссылок друг в друге).'},
];

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser?.close(); });

const messageState = (page) => page.evaluate(() => ({
  open: document.querySelectorAll('dialog.kv-message[open]').length,
  title: document.querySelector('.kv-message-title')?.textContent,
  text: document.querySelector('.kv-message-text')?.textContent,
}));
const mainView = (page) => page.evaluate(() => document.querySelector('canvas').toDataURL());

describe('a help file that cannot be shown', () => {
  for (const c of cases) {
    test(`${c.name}: the message names the file, the topic and the reason; the animation goes on`, async () => {
      const server = await h.serve(h.site, {'/Kestavin.hlp': c.file});
      let page;
      try {
        page = await h.openPage(browser, server.url);
        await page.keyboard.press('F1');
        await page.waitForSelector('dialog.kv-message[open]');
        const expected = (c.prefix ?? prefix)(server.url) + (typeof c.message === 'function' ? c.message(server.url) : c.message);
        assert.deepEqual(await messageState(page), {open: 1, title: 'Справка', text: expected});
        assert.equal(await page.$('.kv-help:not([hidden])'), null, 'no help window');

        // The picture comes back every 121 events: a wait that happens to
        // span a multiple of them (a loaded machine) sees it as it was, and
        // waits once more.
        const before = await mainView(page);
        let changed = false;
        for (let wait = 0; wait < 3 && !changed; ++wait) {
          const events = (await h.timerEvents(page)).length;
          await h.waitFor(page, (n) => globalThis.__kvTimerEvents.length >= n + 20, {timeout: 10000}, events);
          await h.settle(page);
          changed = await mainView(page) !== before;
        }
        assert.ok(changed, 'the timer goes on while the box is up');

        // Modal: the form takes neither clicks nor keys meanwhile; a second F1 makes no second box.
        await page.mouse.click(624, 304 + 19 + 8);
        await page.keyboard.press('F1');
        assert.equal((await messageState(page)).open, 1);
        assert.equal((await page.evaluate(() => globalThis.__kvSnapshot())).labels[1].text, '0');

        await page.keyboard.press('Escape');
        assert.equal((await messageState(page)).open, 0);
        assert.equal(await page.evaluate(() => document.activeElement.textContent), 'alfa -', 'the focus goes back');
        await page.keyboard.press('F1');
        assert.equal((await messageState(page)).text, expected, 'the file is read again at every request');
        await page.click('.kv-message-ok');
        assert.equal((await messageState(page)).open, 0);

        // A missing file is the server's 404, which the browser itself
        // reports; of a file too large the page reads no more than the limit
        // and cancels the rest of the download.
        const expectedProblem = c.file === null ? /404|Kestavin\.hlp/ : /Kestavin\.hlp net::ERR_ABORTED/;
        const problems = (await h.problems(page)).filter((p) => !expectedProblem.test(p));
        assert.deepEqual(problems, []);
      } finally {
        await page?.close();
        await server.close();
      }
    });
  }
});

describe('a help file that tries to reach out', () => {
  test('shows its text: no script runs, nothing is loaded, links lead only to its own topics', async () => {
    const hostile = valid([
      '<script>globalThis.__ran = 1</script>',
      '<img src="http://127.0.0.1:9/x.png" onerror="globalThis.__ran = 2">',
      '![a picture](http://127.0.0.1:9/y.png)',
      '[a page](http://127.0.0.1:9/page) [a script](javascript:globalThis.__ran=3) [a file](file:///etc/passwd)',
      '[another help](Other.hlp#F1) [no topic](#Nowhere) [encoded](#%41bout) [the other topic](#About) <a href="#About" onclick="globalThis.__ran=4">raw</a>',
      '<iframe src="http://127.0.0.1:9/"></iframe> <style>body{display:none}</style>',
    ].join('\n\n'));
    const server = await h.serve(h.site, {'/Kestavin.hlp': hostile});
    let page;
    try {
      page = await h.openPage(browser, server.url);
      const loadedBefore = (await h.loaded(page)).length;
      await page.keyboard.press('F1');
      await page.waitForSelector('.kv-help:not([hidden])');
      const body = await page.evaluate(() => {
        const b = document.querySelector('.kv-help-body');
        return {hrefs: b.querySelectorAll('[href]').length, links: [...b.querySelectorAll('a[data-link]')].map((a) => a.dataset.link),
          elements: [...b.querySelectorAll('*')].map((e) => e.tagName.toLowerCase()).filter((t) => !['h1', 'p', 'a', 'br'].includes(t)),
          handlers: [...b.querySelectorAll('*')].filter((e) => [...e.attributes].some((a) => a.name.startsWith('on'))).length,
          text: b.innerText};
      });
      assert.equal(body.hrefs, 0);
      assert.deepEqual(body.links, ['#About']);
      assert.deepEqual(body.elements, []);
      assert.equal(body.handlers, 0);
      assert.match(body.text, /<script>globalThis.__ran = 1<\/script>/, 'raw HTML shows as text');
      for (const link of ['a page', 'a script', 'a file', 'another help', 'no topic', 'encoded', 'a picture']) {
        const dead = await page.$(`xpath///*[contains(@class,"kv-help-body")]//a[not(@data-link)][text()="${link}"]`);
        if (dead) await dead.click();
      }
      await page.click('xpath///*[contains(@class,"kv-help-body")]//a[@data-link="#About"]');
      assert.equal(await page.$eval('.kv-help-caption', (c) => c.textContent), 'О программе');
      assert.equal(await page.evaluate(() => globalThis.__ran ?? 'nothing ran'), 'nothing ran');
      assert.equal(await h.currentUrl(page), page.openedUrl);
      // The page's own files (its icons) may come late on a slow machine; anything else came from the help.
      const own = (url) => url.startsWith(server.url) && existsSync(join(h.site, decodeURIComponent(new URL(url).pathname)));
      assert.deepEqual((await h.loaded(page)).slice(loadedBefore).filter((url) => !own(url)), [], 'nothing was loaded');
      assert.deepEqual(await h.problems(page), []);
    } finally {
      await page?.close();
      await server.close();
    }
  });
});

describe('a link the help window reports', () => {
  // The page reports whatever link it is made to (a page changed after it
  // loaded, an engine's fault): the program holds each to its rule, "#" and
  // a topic's id of the file shown, and follows nothing else.
  test('leads nowhere unless it is "#" and a topic\'s id of the file', async () => {
    const server = await h.serve(h.site, {'/Kestavin.hlp': valid('Текст.')});
    const page = await h.openPage(browser, server.url);
    try {
      await page.keyboard.press('F1');
      await page.waitForSelector('.kv-help:not([hidden])');
      const caption = () => page.$eval('.kv-help-caption', (c) => c.textContent);
      const report = async (link) => {
        await page.evaluate((l) => {
          const a = document.createElement('a');
          a.className = 'kv-test-link';
          a.textContent = 'ссылка';
          a.dataset.link = l;
          document.querySelector('.kv-help-body').append(a);
        }, link);
        await page.click('.kv-help-body a.kv-test-link');
        await h.settle(page);
        await page.evaluate(() => document.querySelector('.kv-help-body a.kv-test-link')?.remove());
      };
      for (const link of ['xAbout', '/About', '?About', 'About', '#About#', '#about', '# About', '#F1', '#Nowhere']) {
        await report(link);
        assert.equal(await caption(), 'Справка', `${link} was followed`);
      }
      await report('#About');
      assert.equal(await caption(), 'О программе', 'the link the rule allows is followed');
      assert.deepEqual(await h.problems(page), []);
    } finally {
      await page.close();
      await server.close();
    }
  });
});

describe('what a topic may hold', () => {
  const openTopic = async (body) => {
    const server = await h.serve(h.site, {'/Kestavin.hlp': valid(body)});
    let page;
    try {
      page = await h.openPage(browser, server.url);
      await page.keyboard.press('F1');
      await page.waitForSelector('.kv-help:not([hidden])');
      assert.equal(await page.$('dialog.kv-message[open]'), null, 'no message');
      return {page, server};
    } catch (error) {
      // Nothing is left open to keep the run from ending.
      await page?.close();
      await server.close();
      throw error;
    }
  };

  test('nesting up to the limit shows', async () => {
    const {page, server} = await openTopic('>'.repeat(16) + ' внутри');
    try {
      assert.match(await page.$eval('.kv-help-body', (b) => b.innerText), /внутри/);
      assert.deepEqual(await h.problems(page), []);
    } finally {
      await page?.close();
      await server.close();
    }
  });

  test('task lists show their boxes, read-only; list numbers and table alignment stay; raw inputs are text', async () => {
    const {page, server} = await openTopic(['- [ ] открытое\n- [x] сделанное\n- обычный пункт', '3. три\n4. четыре',
      '| a | b |\n|:-:|--:|\n| 1 | 2 |', '<input type="text" value="x">'].join('\n\n'));
    try {
      const read = () => page.evaluate(() => {
        const body = document.querySelector('.kv-help-body');
        const boxes = [...body.querySelectorAll('ul input')];
        return {boxes: boxes.map((b) => [b.type, b.disabled, b.checked]),
          bullets: [...body.querySelectorAll('ul > li')].map((li) => getComputedStyle(li).listStyleType),
          start: body.querySelector('ol')?.getAttribute('start'),
          align: [...body.querySelectorAll('th, td')].map((c) => c.getAttribute('align')),
          inputs: body.querySelectorAll('input').length};
      });
      const seen = await read();
      assert.deepEqual(seen, {boxes: [['checkbox', true, false], ['checkbox', true, true]], bullets: ['none', 'none', 'disc'],
        start: '3', align: ['center', 'right', 'center', 'right'], inputs: 2});
      await (await page.$('.kv-help-body ul input')).click();
      assert.deepEqual((await read()).boxes, seen.boxes, 'a click changes no box');
      assert.match(await page.$eval('.kv-help-body', (b) => b.innerText), /<input type="text" value="x">/);
      assert.deepEqual(await h.problems(page), []);
    } finally {
      await page?.close();
      await server.close();
    }
  });
});

describe('a help file on its way', () => {
  // Headers sent, then nothing more: the body never comes.
  const stalling = (request, response) => {
    response.writeHead(200, {'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': '100000'});
    response.write('#topic F1 Справка\n\n');
  };
  const late = (ms, body) => (request, response) => {
    setTimeout(() => response.writeHead(200, {'Content-Type': 'text/plain; charset=utf-8'}).end(body), ms);
  };

  test('a server that stalls: the program starts and runs; F1 gives its message after a bounded wait', async () => {
    const server = await h.serve(h.site, {'/Kestavin.hlp': stalling});
    let page;
    try {
      page = await h.openPage(browser, server.url);
      await h.waitFor(page, () => globalThis.__kvTimerEvents.length >= 20, {timeout: 5000});
      assert.equal(await page.$('dialog.kv-message[open]'), null);
      const asked = Date.now();
      await page.keyboard.press('F1');
      await page.waitForSelector('dialog.kv-message[open]', {timeout: 20000});
      const waited = Date.now() - asked;
      assert.deepEqual(await messageState(page), {open: 1, title: 'Справка',
        text: `${notFound}сервер не ответил.`});
      assert.ok(waited < 15000, `the message came ${waited} ms after F1`);
    } finally {
      await page?.close();
      await server.close();
    }
  });

  test('a slow one: F1 pressed before it has come opens the help once it is there', async () => {
    const server = await h.serve(h.site, {'/Kestavin.hlp': late(2000, valid('Текст справки.'))});
    let page;
    try {
      page = await h.openPage(browser, server.url);
      await page.keyboard.press('F1');
      await page.waitForSelector('.kv-help:not([hidden])', {timeout: 15000});
      assert.equal(await page.$eval('.kv-help-caption', (c) => c.textContent), 'Справка');
      assert.equal(await page.$('dialog.kv-message[open]'), null, 'no message');
      assert.deepEqual(await h.problems(page), []);
    } finally {
      await page?.close();
      await server.close();
    }
  });
});

// The limit cases of the desktop's tests (tests/vcl/support/HelpLimitCases.h),
// built the same way: refused with the reader's message naming the line and
// the limit, or shown; never a stall.
const table = (columns, rows, cellsPerRow) => '|' + 'h|'.repeat(columns) + '\n|' + '---|'.repeat(columns) + '\n'
  + ('|' + 'a|'.repeat(cellsPerRow) + '\n').repeat(rows);
const COLUMNS = 'таблица шире 64 столбцов';
const CELLS = 'больше 1024 ячеек таблиц (считая пустые ячейки коротких строк)';
const ELEMENTS = 'больше 2048 элементов (абзацев, пунктов, ячеек, выделений, ссылок и разрывов строк)';
const limitCases = [
  // The tables that froze the page's old reader, as they were written: a
  // delimiter row of single dashes, which CommonMark's tables do not take.
  {name: 'the 2 048 × 2 700 table that froze the page', body: '|' + 'a|'.repeat(2048) + '\n|' + '-|'.repeat(2048) + '\n' + '|a\n'.repeat(2700)},
  {name: 'the 200 × 2 500 table that froze the page', body: '|' + 'a|'.repeat(200) + '\n|' + '-|'.repeat(200) + '\n' + '|a\n'.repeat(2500)},
  // Written as a table: every row padded to its 128 columns (the most md4c
  // reads as a table from 0.5.1 on), 320 000 cells.
  {name: '128 columns, 2 500 rows', body: 'Таблица:\n\n' + table(128, 2500, 1), limit: COLUMNS, line: 4},
  {name: 'a table at the column limit', body: table(64, 2, 1)},
  {name: 'a table one column past it', body: 'Текст.\n\n' + table(65, 2, 1), limit: COLUMNS, line: 4},
  {name: 'a table at the cell limit', body: table(64, 15, 1)},
  {name: 'a table one row past it', body: 'Текст.\n\n' + table(64, 16, 1), limit: CELLS, line: 4},
  {name: 'a list at the element limit', body: '-\n'.repeat(2047)},
  {name: 'a list one item past it', body: '-\n'.repeat(2048), limit: ELEMENTS, line: 2049},
];

describe('the limits of a topic', () => {
  for (const c of limitCases) {
    test(`${c.name}: ${c.limit ? 'refused with the line and the limit' : 'shown'}`, async () => {
      const server = await h.serve(h.site, {'/Kestavin.hlp': Buffer.from('#topic F1 Справка\n' + c.body)});
      let page;
      try {
        page = await h.openPage(browser, server.url);
        await page.keyboard.press('F1');
        if (c.limit) {
          await page.waitForSelector('dialog.kv-message[open]', {timeout: 10000});
          assert.equal((await messageState(page)).text,
            prefix(server.url) + `ошибка в строке ${c.line}: в разделе «F1» ${c.limit}.`);
          assert.equal(await page.$('.kv-help:not([hidden])'), null, 'no help window');
        } else {
          await page.waitForSelector('.kv-help:not([hidden])', {timeout: 10000});
          assert.equal(await page.$('dialog.kv-message[open]'), null, 'no message');
        }
        // The animation goes on: the page is not held up.
        const events = (await h.timerEvents(page)).length;
        await h.waitFor(page, (n) => globalThis.__kvTimerEvents.length >= n + 10, {timeout: 10000}, events);
        assert.deepEqual(await h.problems(page), []);
      } finally {
        await page?.close();
        await server.close();
      }
    });
  }
});

// One document, two windows: the structure the desktop's window shows of
// these topics (tests/vcl/HelpViewerTest.cpp reads the same list) is the
// page's too.
describe('the same help as on the desktop', () => {
  const topics = JSON.parse(readFileSync(new URL('../vcl/data/help-structure.json', import.meta.url), 'utf8'));
  for (const topic of topics) {
    test(`${topic.name}: headings, list items, cells and links as the desktop shows them`, async () => {
      const file = `#topic F1 Справка\n${topic.markdown}\n#topic About О программе\nКеставин.\n`;
      const server = await h.serve(h.site, {'/Kestavin.hlp': Buffer.from(file)});
      let page;
      try {
        page = await h.openPage(browser, server.url);
        await page.keyboard.press('F1');
        await page.waitForSelector('.kv-help:not([hidden])');
        const shown = await page.evaluate(() => {
          const text = (node) => node.textContent.replace(/\s+/g, ' ').trim();
          return [...document.querySelectorAll('.kv-help-body :is(h1, h2, h3, h4, h5, h6, li, th, td, a[data-link])')].map((e) => {
            const tag = e.tagName.toLowerCase();
            if (tag === 'a') return `a ${e.dataset.link} ${text(e)}`;
            if (tag === 'li') {
              const box = e.querySelector(':scope > input[type="checkbox"]');
              return `li ${box ? (box.checked ? '[x] ' : '[ ] ') : ''}${text(e)}`;
            }
            return text(e) ? `${tag} ${text(e)}` : tag;
          });
        });
        assert.deepEqual(shown, topic.structure);
      } finally {
        await page?.close();
        await server.close();
      }
    });
  }
});
