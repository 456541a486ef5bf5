// The page where it is put: in a course page's frame it is a good guest
// (it takes the keyboard focus only once the user comes to it, and F1 still
// opens its help); opened the wrong way (the site's page from disk, the site
// in a sandboxed frame without its own origin) it says what to do instead.
import assert from 'node:assert/strict';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {after, before, describe, test} from 'node:test';

import * as h from './harness.mjs';

h.requireEngine();

let browser, server, other;
before(async () => {
  browser = await h.launch();
  server = await h.serve(h.site, {
    '/host.html': (request, response) => {
      // The course page: its own field has the focus when it loads.
      const frame = new URL(request.url, 'http://localhost').searchParams.get('frame');
      response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'}).end(`<!DOCTYPE html><html lang="en">
<head><title>Course page</title></head><body style="margin:0">
<input id="field" autofocus><br>
<iframe src="${frame}" width="720" height="540" style="border:0" allow="fullscreen"></iframe></body></html>`);
    },
    '/sandboxed.html': `<!DOCTYPE html><html lang="en"><head><title>Sandboxed</title></head><body>
<iframe sandbox="allow-scripts" src="/index.html" width="720" height="540"></iframe></body></html>`,
  });
  other = await h.serve(h.site); // another port: another origin
});
after(async () => {
  await browser?.close();
  await server?.close();
  await other?.close();
});

// Waits for `fn` to hold in the frame (which may run in a process of its own).
async function inFrameUntil(page, fn, what, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (!(await h.evaluateInFrame(page, fn))) {
    if (Date.now() > deadline) assert.fail(`no ${what} within ${timeout} ms`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
const frameReady = (page) => inFrameUntil(page,
  () => document.querySelectorAll('canvas').length === 3 && !!globalThis.__kvModule?._kestavin_web_fire, 'program in the frame', 30000);
const hostFocus = (page) => page.evaluate(() => ({id: document.activeElement?.id ?? '', tag: document.activeElement?.tagName ?? ''}));

describe('in a course page\'s frame', () => {
  for (const [origin, frameOf] of [['same origin', () => server.url], ['another origin', () => other.url]]) {
    test(`${origin}: the host's field keeps the focus; a click into the frame brings it there; F1 opens the help`, async () => {
      const page = await h.openPage(browser, `${server.url}host.html?frame=${encodeURIComponent(frameOf())}`, {ready: false});
      await frameReady(page);
      await new Promise((r) => setTimeout(r, 300));
      assert.deepEqual(await hostFocus(page), {id: 'field', tag: 'INPUT'}, 'the course page\'s field has the focus');

      if (h.engine === 'webkit') {
        // WebKit moves the focus into a frame by Tab, not by a click on its empty area.
        await page.keyboard.press('Tab');
        await inFrameUntil(page, () => document.activeElement && document.activeElement !== document.body, 'focus in the frame');
      } else {
        // A click into the form's empty client area, below the panels.
        const box = await page.evaluate(() => { const r = document.querySelector('iframe').getBoundingClientRect(); return [r.left, r.top]; });
        await page.mouse.click(box[0] + 600, box[1] + 420);
        assert.equal((await hostFocus(page)).tag, 'IFRAME');
        await inFrameUntil(page, () => document.activeElement?.textContent === 'alfa -', 'focus on "alfa -"');
      }
      await page.keyboard.press('F1');
      await inFrameUntil(page, () => !!document.querySelector('.kv-help:not([hidden])'), 'F1 opening the help in the frame');
      await page.close();
    });
  }
});

describe('opened the wrong way', () => {
  const loadingText = (page) => page.evaluate(() => document.querySelector('.kv-loading')?.textContent ?? '');

  test('the site\'s page from disk says to open kestavin.html or use a web server', async () => {
    const page = await h.openPage(browser, pathToFileURL(join(h.site, 'index.html')).href, {ready: false});
    // An engine that lets a page from disk read the files beside it runs the program.
    await h.waitFor(page, () => document.querySelectorAll('canvas').length === 3
      || !/Загрузка/.test(document.querySelector('.kv-loading')?.textContent ?? 'Загрузка'), {timeout: 30000});
    if (await page.evaluate(() => document.querySelectorAll('canvas').length === 3)) return page.close();
    const text = await loadingText(page);
    assert.match(text, /kestavin\.html/);
    assert.match(text, /веб-сервер/);
    assert.doesNotMatch(text, /fetch/i);
    await page.close();
  });

  test('the site in a sandboxed frame without its origin says what the frame needs', async () => {
    const page = await h.openPage(browser, `${server.url}sandboxed.html`, {ready: false});
    // WebKit 2.50 admits no script of the site's own in a frame with no
    // origin ('self' is the frame's opaque origin there): what the page says
    // before its scripts run has to do. WebKit 2.54 runs them, as the others do.
    const hint = await h.evaluateInFrame(page, () => document.querySelector('.kv-loading-hint')?.textContent ?? '');
    if (h.engine === 'webkit' && hint) {
      await new Promise((r) => setTimeout(r, 2000)); // its scripts, if they run, replace the hint by then
      const still = await h.evaluateInFrame(page, () => document.querySelector('.kv-loading-hint')?.textContent ?? '');
      if (still) {
        assert.match(still, /kestavin\.html/);
        assert.match(still, /allow-same-origin/);
        return page.close();
      }
    }
    const deadline = Date.now() + 30000;
    let text = '';
    while (!/песочниц/.test(text)) {
      if (Date.now() > deadline) assert.fail(`the framed page shows "${text}"`);
      await new Promise((r) => setTimeout(r, 100));
      text = await h.evaluateInFrame(page, () => document.querySelector('.kv-loading')?.textContent ?? '');
    }
    assert.match(text, /allow-same-origin/);
    assert.doesNotMatch(text, /fetch/i);
    await page.close();
  });
});
