// The page's pictures against the desktop program's for the same state
// (kestavin-frames), pixel for pixel outside the text cells "B", "V", "F":
// the first picture, frames after a known number of timer events in both
// views, and the panels after real mouse clicks on the angle buttons.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import * as h from './harness.mjs';

h.requireEngine();

const session = h.siteAndBrowser();

// Image1 only when the timer events since the start all ran at the angle
// the state names, as kestavin-frames runs them; the panels depend on the
// angle alone.
async function expectPictures(page, state, images = ['Image1', 'Image2', 'Image3']) {
  const seen = await h.canvases(page);
  const expected = h.desktopPictures(state);
  const cells = await h.textCells(page);
  ['Image1', 'Image2', 'Image3'].forEach((name, i) => {
    if (images.includes(name))
      assert.deepEqual(h.differences(seen[i], expected[i], cells[i]), [], `${name} at ${JSON.stringify(state)}`);
  });
}

async function labelTexts(page) {
  return (await page.evaluate(() => globalThis.__kvSnapshot())).labels.map((l) => l.text);
}

async function clickButton(page, caption) {
  const buttons = await page.$$('button.kv-button');
  for (const button of buttons)
    if ((await button.evaluate((b) => b.textContent)) === caption) return button.click();
  throw new Error(`no button "${caption}"`);
}

async function chooseMenu(page, top, item) {
  await (await page.waitForSelector(`xpath///*[@role="menubar"]/*[@role="menuitem"][text()="${top}"]`)).click();
  await (await page.waitForSelector(`xpath///*[@role="menu"]/*[starts-with(@role, "menuitem")][span[text()="${item}"]]`, {visible: true})).click();
}

describe('the page draws what the desktop draws', () => {
  test('the first picture: the field scene and the panels, no particle yet', async () => {
    const page = await h.openPage(session.browser, session.server.url, {holdTimers: true});
    await expectPictures(page, {ticks: 0});
    assert.deepEqual(await h.problems(page), []);
    await page.close();
  });

  test('frames after known numbers of timer events in the stationary-charge view', async () => {
    const page = await h.openPage(session.browser, session.server.url, {holdTimers: true});
    let ticks = 0;
    for (const step of [1, 36, 277]) {
      await h.stepTimers(page, step);
      ticks += step;
      await expectPictures(page, {ticks});
    }
    assert.deepEqual(await h.problems(page), []);
    await page.close();
  });

  test('the menu switches the view: frames in the stationary-field view and back', async () => {
    const page = await h.openPage(session.browser, session.server.url, {holdTimers: true});
    await chooseMenu(page, 'Варианты', 'Неподвижное поле');
    await h.stepTimers(page, 50);
    await expectPictures(page, {view: 'field', ticks: 50});
    await h.stepTimers(page, 3950); // past the particle's wrap at the top of the view
    await expectPictures(page, {view: 'field', ticks: 4000});
    await chooseMenu(page, 'Варианты', 'Неподвижный заряд');
    await h.stepTimers(page, 1);
    await expectPictures(page, {view: 'charge', ticks: 4001});
    assert.deepEqual(await h.problems(page), []);
    await page.close();
  });

  test('real clicks on "alfa+" and "alfa -" turn the panels and the label, and the orbit follows', async () => {
    const page = await h.openPage(session.browser, session.server.url, {holdTimers: true});
    for (const caption of ['alfa+', 'alfa+', 'alfa+', 'alfa -']) await clickButton(page, caption);
    await h.settle(page);
    assert.deepEqual(await labelTexts(page), ['alfa=', '20']);
    await expectPictures(page, {alfa: 20, ticks: 0});
    await h.stepTimers(page, 100);
    await expectPictures(page, {alfa: 20, ticks: 100});
    for (let i = 0; i < 5; ++i) await clickButton(page, 'alfa -');
    await h.settle(page);
    assert.deepEqual(await labelTexts(page), ['alfa=', '-30']);
    await expectPictures(page, {alfa: -30}, ['Image2', 'Image3']);
    assert.deepEqual(await h.problems(page), []);
    await page.close();
  });
});
