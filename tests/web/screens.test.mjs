// Every screen, from a whiteboard to a phone: the form at the largest whole
// number of device pixels per bitmap pixel that fits the viewport, every
// bitmap pixel an exact square block, the pictures those of the desktop
// program; shrunk, smoothly, where the viewport is smaller than the form;
// clicks and taps reaching the controls at every scale; the help window
// placed beside the controls, moved by its title bar, kept in the viewport
// and closed by Escape from anywhere.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import * as h from './harness.mjs';

h.requireEngine();

let server;
before(async () => { server = await h.serve(h.site); });
after(async () => { await server?.close(); });

// blocks: device pixels per bitmap pixel, or 'shrunk'.
const screens = [
  {width: 3840, height: 2160, ratio: 1, blocks: 4},
  {width: 1920, height: 1080, ratio: 1, blocks: 2},
  {width: 1366, height: 768, ratio: 1, blocks: 1},
  {width: 1024, height: 600, ratio: 1, blocks: 1},
  // The form with no room for its margin (a course page's frame of its size): crisp, not shrunk.
  {width: 703, height: 470, ratio: 1, blocks: 1},
  {width: 640, height: 360, ratio: 1, blocks: 'shrunk'},
  {width: 360, height: 640, ratio: 1, blocks: 'shrunk'},
  {width: 3840, height: 2160, ratio: 2, blocks: 9},
  {width: 1920, height: 1080, ratio: 2, blocks: 4},
  {width: 1366, height: 768, ratio: 2, blocks: 3},
  {width: 1024, height: 600, ratio: 2, blocks: 2},
  {width: 640, height: 360, ratio: 2, blocks: 1},
  {width: 360, height: 640, ratio: 2, blocks: 1},
  // Odd sizes, where centring alone puts the form on half pixels.
  {width: 1365, height: 767, ratio: 1, blocks: 1},
  {width: 1365, height: 767, ratio: 2, blocks: 3},
];

// The test display for WebKit is 3840 x 2400 device pixels, and its
// MiniBrowser's window is not made narrower than its tool bar.
const fitsTheDisplay = (s) => h.engine !== 'webkit' || (s.width * s.ratio <= 3840 && s.height * s.ratio <= 2300 && s.width >= 480);

// A page at the screen's size and pixel ratio: in WebKit a browser started
// at that ratio, elsewhere the one browser with its viewport set.
const browsers = new Map();
async function pageOn(screen) {
  const key = h.engine === 'webkit' ? screen.ratio : 1;
  if (!browsers.has(key)) browsers.set(key, await h.launch({deviceScaleFactor: h.engine === 'webkit' ? screen.ratio : 1}));
  const page = await h.openPage(browsers.get(key), server.url, {holdTimers: true});
  await page.setViewport({width: screen.width, height: screen.height,
    ...(h.engine === 'webkit' ? {} : {deviceScaleFactor: screen.ratio, hasTouch: h.engine === 'chromium'})});
  await h.whenReady(page); // Chromium reloads a page given a touch screen
  await h.stepTimers(page, 1); // a frame, in which the page sees the new pixel ratio
  return page;
}
after(async () => { for (const b of browsers.values()) await b.close(); });

const layout = (page) => page.evaluate(() => {
  const box = (e) => { const r = e.getBoundingClientRect(); return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width}; };
  const view = document.documentElement;
  return {form: box(document.querySelector('.kv-form')), canvas: box(document.querySelector('canvas')),
    rendering: getComputedStyle(document.querySelector('canvas')).imageRendering,
    scrolls: view.scrollWidth > view.clientWidth || view.scrollHeight > view.clientHeight,
    view: [view.clientWidth, view.clientHeight], ratio: devicePixelRatio};
});

describe('the form fills the screen, crisply', () => {
  for (const screen of screens) {
    const name = `${screen.width} x ${screen.height} at a pixel ratio of ${screen.ratio}: `
      + (screen.blocks === 'shrunk' ? 'shrunk to fit, smoothly' : `${screen.blocks} x ${screen.blocks} device pixels a bitmap pixel`);
    test(name, {skip: !fitsTheDisplay(screen) && 'beyond what WebKit\'s test display and window can be'}, async () => {
      const page = await pageOn(screen);
      try {
        const seen = await layout(page);
        assert.equal(seen.ratio, screen.ratio);
        assert.deepEqual(seen.view, [screen.width, screen.height]);
        assert.equal(seen.scrolls, false, 'the page does not scroll');
        const inside = seen.form.left >= 0 && seen.form.top >= 0 && seen.form.right <= screen.width + 0.01
          && seen.form.bottom <= screen.height + 0.01;
        assert.ok(inside, `the form ${JSON.stringify(seen.form)} lies inside the viewport`);
        if (screen.blocks === 'shrunk') {
          assert.ok(seen.canvas.width * screen.ratio < 441, `Image1 is ${seen.canvas.width} CSS pixels wide`);
          assert.notEqual(seen.rendering, 'pixelated', 'a shrunk picture is filtered');
          return;
        }
        assert.equal(seen.rendering, 'pixelated');
        const k = screen.blocks;
        assert.ok(Math.abs(seen.canvas.width * screen.ratio - 441 * k) < 0.01, `Image1 is ${seen.canvas.width * screen.ratio} device pixels wide`);
        // On whole device pixels, every bitmap pixel a uniform k x k block,
        // the bitmap the desktop program's (text cells aside).
        for (const side of ['left', 'top'])
          assert.ok(Math.abs(seen.canvas[side] * screen.ratio - Math.round(seen.canvas[side] * screen.ratio)) < 0.01,
            `Image1's ${side} is at ${seen.canvas[side] * screen.ratio} device pixels`);
        const [bitmap] = await h.canvases(page);
        const [expected] = h.desktopPictures({ticks: 1});
        assert.deepEqual(h.differences(bitmap, expected, (await h.textCells(page))[0]), []);
        // A screenshot of a box of fractional CSS size may take one device pixel more.
        const shot = await h.screenPixels(page, 'canvas');
        assert.ok(shot.width - 441 * k <= 1 && shot.width >= 441 * k && shot.height - 400 * k <= 1 && shot.height >= 400 * k,
          `the shot is ${shot.width} x ${shot.height}`);
        for (let y = 0; y < 400; ++y)
          for (let x = 0; x < 441; ++x) {
            const want = bitmap.pixels[y * 441 + x];
            for (let dy = 0; dy < k; ++dy)
              for (let dx = 0; dx < k; ++dx)
                if (shot.pixels[(y * k + dy) * shot.width + x * k + dx] !== want)
                  assert.fail(`bitmap pixel (${x},${y}) is not a uniform ${k} x ${k} block`);
          }
      } finally {
        await page.close();
      }
    });
  }
});

const angle = async (page) => (await page.evaluate(() => [...document.querySelectorAll('.kv-label')].map((l) => l.textContent)))[1];
const centre = (page, selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];
}, selector);
const buttonCentre = (page, caption) => page.evaluate((c) => {
  const b = [...document.querySelectorAll('button.kv-button')].find((e) => e.textContent === c);
  const r = b.getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];
}, caption);

describe('the controls at every scale', () => {
  for (const screen of [screens[5], screens[11], screens[1], screens[0]]) {
    test(`${screen.width} x ${screen.height} at ${screen.ratio}: a ${h.engine === 'chromium' ? 'tap' : 'click'} on "alfa+" turns the angle, F1 opens the help`,
      {skip: !fitsTheDisplay(screen) && 'beyond what WebKit\'s test display and window can be'}, async () => {
        const page = await pageOn(screen);
        try {
          const [x, y] = await buttonCentre(page, 'alfa+');
          if (h.engine === 'chromium') await page.touchscreen.tap(x, y);
          else await page.mouse.click(x, y);
          assert.equal(await angle(page), '10');
          await page.keyboard.press('F1');
          await page.waitForSelector('.kv-help:not([hidden])');
          const help = await page.evaluate(() => { const r = document.querySelector('.kv-help').getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; });
          assert.ok(help[0] >= 0 && help[1] >= 0 && help[2] <= screen.width && help[3] <= screen.height,
            `the help window ${help} lies inside the viewport`);
          assert.deepEqual(await h.problems(page), []);
        } finally {
          await page.close();
        }
      });
  }
});

describe('the help window as a window', () => {
  test('opens where it covers the fewest controls, moves by its title bar, stays in the viewport, Escape closes it', async () => {
    const page = await pageOn({width: 1366, height: 768, ratio: 1});
    try {
      await page.keyboard.press('F1');
      await page.waitForSelector('.kv-help:not([hidden])');
      const covered = () => page.evaluate(() => {
        const help = document.querySelector('.kv-help').getBoundingClientRect();
        const hits = (r) => Math.min(help.right, r.right) > Math.max(help.left, r.left) && Math.min(help.bottom, r.bottom) > Math.max(help.top, r.top);
        return [...document.querySelectorAll('.kv-client > *')].filter((e) => hits(e.getBoundingClientRect()))
          .map((e) => e.textContent || e.tagName.toLowerCase());
      });
      const hidden = await covered();
      assert.ok(hidden.length <= 1, `it covers ${JSON.stringify(hidden)}`);
      assert.ok(!hidden.includes('alfa+') && !hidden.includes('alfa -'), 'both buttons stay in view');

      const before = await page.evaluate(() => { const r = document.querySelector('.kv-help').getBoundingClientRect(); return [r.left, r.top]; });
      const [x, y] = await centre(page, '.kv-help-caption');
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + 40, y + 30);
      await page.mouse.move(x + 80, y + 60);
      await page.mouse.up();
      const moved = await page.evaluate(() => { const r = document.querySelector('.kv-help').getBoundingClientRect(); return [r.left, r.top]; });
      const expected = [Math.min(before[0] + 80, 1366 - 8 - (await page.evaluate(() => document.querySelector('.kv-help').offsetWidth))),
        Math.min(before[1] + 60, 768 - 8 - (await page.evaluate(() => document.querySelector('.kv-help').offsetHeight)))];
      assert.deepEqual(moved.map(Math.round), expected.map(Math.round), 'moved by the drag, within the viewport');

      // A smaller viewport: the window stays inside it.
      // (With the touch screen kept: Chromium reloads a page whose touch screen changes.)
      await page.setViewport({width: 640, height: 360, ...(h.engine === 'webkit' ? {} : {deviceScaleFactor: 1, hasTouch: h.engine === 'chromium'})});
      await h.stepTimers(page, 1);
      const inView = await page.evaluate(() => { const r = document.querySelector('.kv-help').getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; });
      assert.ok(inView[0] >= 0 && inView[1] >= 0 && inView[2] <= 640 && inView[3] <= 360, `the help window ${inView} in a 640 x 360 viewport`);

      // Then a phone's screen, turned back: the window shrinks to fit it, and
      // has its own size again once the viewport has room for it.
      const helpBox = () => page.evaluate(() => { const r = document.querySelector('.kv-help').getBoundingClientRect(); return [r.width, r.height]; });
      const keepingTouch = h.engine === 'webkit' ? {} : {deviceScaleFactor: 1, hasTouch: h.engine === 'chromium'};
      await page.setViewport({width: 1280, height: 720, ...keepingTouch});
      await h.stepTimers(page, 1);
      const own = await helpBox();
      // WebKit's window is not made narrower than its tool bar.
      const small = h.engine === 'webkit' ? {width: 480, height: 300} : {width: 300, height: 200};
      await page.setViewport({...small, ...keepingTouch});
      await h.stepTimers(page, 1);
      const squeezed = await helpBox();
      assert.ok(squeezed[0] < own[0] && squeezed[0] <= small.width && squeezed[1] <= small.height,
        `the window ${squeezed} in ${small.width} x ${small.height}`);
      await page.setViewport({width: 1280, height: 720, ...keepingTouch});
      await h.stepTimers(page, 1);
      assert.deepEqual(await helpBox(), own, 'its own size again');

      // Escape with the focus on a button of the form, not in the window.
      await page.evaluate(() => document.querySelector('button.kv-button').focus());
      await page.keyboard.press('Escape');
      await h.waitFor(page, () => document.querySelector('.kv-help').hidden, {timeout: 2000});
      assert.deepEqual(await h.problems(page), []);
    } finally {
      await page.close();
    }
  });
});
