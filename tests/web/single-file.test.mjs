// kestavin.html alone, opened from disk (file://) with no server and no
// network, as from a USB stick: the same pictures, the animation, the help.
import assert from 'node:assert/strict';
import {mkdtempSync, rmSync, statSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import * as h from './harness.mjs';

h.requireEngine();

let browser, folder, url;
before(async () => {
  // A folder of its own, so that the page can lean on nothing beside it;
  // the copy carries the tests' hooks, and nothing else is changed.
  folder = mkdtempSync(join(tmpdir(), 'kestavin-stick-'));
  url = h.singleFileWithHooks(folder);
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
  rmSync(folder, {recursive: true, force: true});
});

describe('the single file', () => {
  test('is under 1.5 MB', () => {
    assert.ok(statSync(h.singleFile).size < 1.5e6, `${statSync(h.singleFile).size} bytes`);
  });

  test('opens from disk and draws the desktop\'s pictures, loading nothing but itself', async () => {
    const page = await h.openPage(browser, url, {holdTimers: true});
    const cells = await h.textCells(page);
    let seen = await h.canvases(page);
    let expected = h.desktopPictures({ticks: 0});
    for (let i = 0; i < 3; ++i) assert.deepEqual(h.differences(seen[i], expected[i], cells[i]), [], `image${i + 1}, first picture`);
    await h.stepTimers(page, 25);
    seen = await h.canvases(page);
    expected = h.desktopPictures({ticks: 25});
    assert.deepEqual(h.differences(seen[0], expected[0], cells[0]), [], 'image1 after 25 timer events');
    assert.equal(await page.evaluate(() => document.title), 'Кеставин1.0');
    assert.ok(await page.evaluate(() => document.fonts.check('19px "Liberation Serif"')), 'the embedded serif is loaded');

    await page.keyboard.press('F1');
    await page.waitForSelector('.kv-help:not([hidden])');
    assert.equal(await page.$eval('.kv-help-caption', (c) => c.textContent), 'Заряженная частица в магнитном поле');
    assert.deepEqual(await h.loaded(page), []);
    assert.deepEqual(await h.problems(page), []);
    await page.close();
  });

  test('runs the animation on the browser\'s timer', async () => {
    const page = await h.openPage(browser, url);
    const first = (await h.canvases(page))[0].pixels.join(',');
    await h.waitFor(page, (b) => document.querySelector('canvas').toDataURL() !== b, {timeout: 10000},
      await page.evaluate(() => document.querySelector('canvas').toDataURL()));
    assert.notEqual((await h.canvases(page))[0].pixels.join(','), first, 'the main view moves');
    assert.deepEqual(await h.problems(page), []);
    await page.close();
  });
});
