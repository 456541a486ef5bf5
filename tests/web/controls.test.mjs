// The page as a user meets it: the form's controls at their places, the
// title and icon, Tab order, Space and Enter on the buttons, the menu bar
// with the mouse and the keyboard (an ARIA menubar), F1 and F10.
import assert from 'node:assert/strict';
import {beforeEach, describe, test} from 'node:test';

import * as h from './harness.mjs';

h.requireEngine();

const session = h.siteAndBrowser();
let page;
beforeEach(async () => {
  if (page) {
    assert.deepEqual(await h.problems(page), [], 'the page logged no error');
    await page.close();
  }
  page = await h.openPage(session.browser, session.server.url, {holdTimers: true});
});

const snapshot = () => page.evaluate(() => globalThis.kestavin.page.snapshot());
const focusedText = () => page.evaluate(() => document.activeElement?.textContent ?? '');
const helpState = () => page.evaluate(() => {
  const dialog = document.querySelector('.kv-help');
  return {visible: !!dialog && !dialog.hidden, title: dialog?.querySelector('.kv-help-caption')?.textContent ?? '',
    heading: dialog?.querySelector('h1')?.textContent ?? ''};
});
// Each item's menu is the one it controls.
const menuState = () => page.evaluate(() => [...document.querySelectorAll('[role="menubar"] > [role="menuitem"]')].map((item) => ({
  caption: item.firstChild.textContent, expanded: item.getAttribute('aria-expanded'), tabindex: item.getAttribute('tabindex'),
  open: !document.getElementById(item.getAttribute('aria-controls')).hidden,
  items: [...document.getElementById(item.getAttribute('aria-controls')).querySelectorAll(':scope > [role^="menuitem"]')].map((i) => i.textContent),
})));

async function mainViewIsField() {
  // The stationary-field view has one plane: far fewer blue pixels than the seven planes of the other.
  await h.stepTimers(page, 1);
  const [image1] = await h.canvases(page);
  return image1.pixels.filter((p) => p === 0x0000ff).length < 1500;
}

describe('the form in the page', () => {
  test('the caption is the title, the icon the favicon, every control at its place', async () => {
    const s = await snapshot();
    assert.equal(s.title, 'Кеставин1.0');
    const icon = await page.evaluate(() => document.querySelector('link[rel="icon"]').href);
    assert.match(icon, /^data:image\/png;base64,/);
    assert.deepEqual(s.images, [
      {left: 8, top: 8, width: 441, height: 400}, {left: 472, top: 24, width: 180, height: 140},
      {left: 472, top: 176, width: 180, height: 33}]);
    assert.deepEqual(s.buttons, [
      {left: 488, top: 288, width: 65, height: 33, text: 'alfa -'}, {left: 592, top: 288, width: 65, height: 33, text: 'alfa+'}]);
    // Sized to their text in the 19-pixel serif, as on the desktop.
    const [label1, label2] = s.labels;
    assert.deepEqual([label1.left, label1.top, label1.text, label2.left, label2.top, label2.text], [536, 248, 'alfa=', 592, 248, '0']);
    assert.ok(Math.abs(label1.width - 37) <= 3 && Math.abs(label1.height - 21) <= 1, JSON.stringify(label1));
    assert.ok(Math.abs(label2.width - 9) <= 1 && Math.abs(label2.height - 21) <= 1, JSON.stringify(label2));
    const font = await page.evaluate(() => getComputedStyle(document.querySelector('.kv-label')).font);
    assert.match(font, /^19px( \/ 2[12]px)? "?Times New Roman"?, "?Liberation Serif"?/);
    assert.ok(await page.evaluate(() => document.fonts.check('19px "Liberation Serif"')), 'the shipped serif is loaded');
  });

  test('the canvases stay crisp at any device pixel ratio: whole blocks of device pixels, never smoothed', async () => {
    const rendering = await page.evaluate(() => [...document.querySelectorAll('canvas')].map((c) => getComputedStyle(c).imageRendering));
    assert.deepEqual(rendering, ['pixelated', 'pixelated', 'pixelated']);
    // WebKit takes its pixel ratio from the screen when it starts, and its
    // screen's ratio is whole. In a 1024 x 768 viewport both ratios give
    // 2 x 2 device pixels a bitmap pixel: at 1.5 the form is 4/3 as large.
    const ratios = h.engine === 'webkit' ? [2] : [2, 1.5];
    for (const ratio of ratios) {
      let shown = page, browser = null;
      if (h.engine === 'webkit') {
        browser = await h.launch({deviceScaleFactor: ratio});
        shown = await h.openPage(browser, session.server.url, {holdTimers: true});
      } else {
        await page.setViewport({width: 1024, height: 768, deviceScaleFactor: ratio});
      }
      try {
        await h.stepTimers(shown, 1);
        assert.equal(await shown.evaluate(() => devicePixelRatio), ratio);
        const box = await shown.evaluate(() => { const r = document.querySelector('canvas').getBoundingClientRect(); return [r.width, r.height]; });
        assert.deepEqual(box.map((v) => Math.round(v * ratio)), [882, 800], 'two device pixels to a bitmap pixel');
        const [bitmap] = await h.canvases(shown);
        const shot = await h.screenPixels(shown, 'canvas');
        // Smoothing would blend neighbours into colours the bitmap does not hold.
        const palette = new Set(bitmap.pixels);
        const foreign = shot.pixels.filter((p) => !palette.has(p));
        assert.equal(foreign.length, 0, `${foreign.length} blended pixels at a device pixel ratio of ${ratio}`);
        const at = (x, y) => shot.pixels[y * shot.width + x];
        assert.equal(shot.width, 882);
        for (let y = 0; y < 400; ++y)
          for (let x = 0; x < 441; ++x)
            if (at(2 * x, 2 * y) !== bitmap.pixels[y * 441 + x] || at(2 * x + 1, 2 * y + 1) !== bitmap.pixels[y * 441 + x])
              assert.fail(`bitmap pixel (${x},${y}) is not a 2 x 2 block on the screen`);
      } finally {
        // A browser of its own, closed whatever the outcome, or node would wait for it.
        if (browser) await browser.close();
      }
    }
  });
});

describe('keyboard', () => {
  test('focus starts on "alfa -"; Tab goes to "alfa+"; Space and Enter click the focused button', async () => {
    assert.equal(await focusedText(), 'alfa -');
    await page.keyboard.press('Tab');
    assert.equal(await focusedText(), 'alfa+');
    await page.keyboard.press(' ');
    assert.equal((await snapshot()).labels[1].text, '10');
    await page.keyboard.press('Enter');
    assert.equal((await snapshot()).labels[1].text, '20');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focusedText(), 'alfa -');
    await page.keyboard.press(' ');
    assert.equal((await snapshot()).labels[1].text, '10');
  });
});

describe('the menu bar', () => {
  test('is an ARIA menubar with one tab stop; a click opens a menu, a click on an item chooses it', async () => {
    let menus = await menuState();
    assert.deepEqual(menus.map((m) => [m.caption, m.expanded, m.tabindex, m.open]),
      [['Варианты', 'false', '0', false], ['Справка', 'false', '-1', false]]);
    assert.deepEqual(menus[0].items, ['Неподвижный заряд', 'Неподвижное поле']);
    assert.deepEqual(menus[1].items, ['СправкаF1', 'О программе']);
    assert.equal(await page.$eval('[role="menu"] [aria-keyshortcuts]', (e) => e.getAttribute('aria-keyshortcuts')), 'F1');

    await page.click('xpath///*[@role="menubar"]/*[@role="menuitem"][text()="Варианты"]');
    menus = await menuState();
    assert.deepEqual([menus[0].open, menus[0].expanded], [true, 'true']);
    await page.click('xpath///*[@role="menu"]/*[starts-with(@role, "menuitem")][span[text()="Неподвижное поле"]]');
    assert.equal((await menuState())[0].open, false, 'choosing closes the menu');
    assert.ok(await mainViewIsField(), 'the next timer event draws the stationary-field view');
    assert.equal(await focusedText(), 'alfa -', 'the focus goes back where it was');
  });

  test('F10 reaches it; arrows move, Enter chooses, Escape closes and gives the focus back', async () => {
    await page.keyboard.press('F10');
    assert.equal(await focusedText(), 'Варианты', 'the item is its caption: its menu lies beside the bar');
    await page.keyboard.press('ArrowDown');
    assert.equal(await focusedText(), 'Неподвижный заряд');
    await page.keyboard.press('ArrowDown');
    assert.equal(await focusedText(), 'Неподвижное поле');
    await page.keyboard.press('Enter');
    assert.ok(await mainViewIsField());
    assert.equal(await focusedText(), 'alfa -');

    await page.keyboard.press('F10');
    await page.keyboard.press('ArrowRight');
    assert.equal((await menuState())[1].tabindex, '0', 'the tab stop moves with the focus');
    await page.keyboard.press('Enter');
    assert.equal((await menuState())[1].open, true);
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual((await menuState()).map((m) => m.open), [true, false], 'Left opens the menu beside it');
    await page.keyboard.press('Escape');
    assert.deepEqual((await menuState()).map((m) => m.open), [false, false]);
    await page.keyboard.press('Escape');
    assert.equal(await focusedText(), 'alfa -');

    await page.keyboard.press('F10');
    await page.keyboard.press('ArrowUp'); // opens on the last item
    assert.equal(await focusedText(), 'Неподвижное поле');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press(' ');
    assert.equal(await mainViewIsField(), false, 'back to the stationary-charge view');
  });
});

describe('help', () => {
  test('F1 anywhere runs the help at F1, and the browser does not open its own help', async () => {
    await page.evaluate(() => {
      globalThis.__f1 = [];
      // Read once the event has gone through the whole page.
      addEventListener('keydown', (e) => {
        if (e.key === 'F1') setTimeout(() => globalThis.__f1.push(e.defaultPrevented));
      }, true);
    });
    const windows = await h.windowCount(page);
    await page.keyboard.press('F1');
    assert.deepEqual(await helpState(), {visible: true, title: 'Заряженная частица в магнитном поле',
      heading: 'Заряженная частица в магнитном поле'});
    await page.click('.kv-label'); // somewhere else in the page
    await page.keyboard.press('F1');
    assert.equal((await helpState()).visible, true);
    assert.deepEqual(await page.evaluate(() => globalThis.__f1), [true, true], 'F1 is kept from the browser');
    assert.equal(await h.windowCount(page), windows, 'no window of the browser opened');
  });

  test('the menu opens F1 and About; links lead between topics; Back and Escape work', async () => {
    await page.click('xpath///*[@role="menubar"]/*[@role="menuitem"][text()="Справка"]');
    await page.click('xpath///*[@role="menu"]/*[@role="menuitem"][span[text()="О программе"]]');
    assert.deepEqual(await helpState(), {visible: true, title: 'О программе', heading: 'О программе'});
    assert.equal(await page.$eval('.kv-help-back', (b) => b.disabled), true);

    await page.click('xpath///*[contains(@class,"kv-help-body")]//a[@data-topic="F1"]');
    assert.equal((await helpState()).title, 'Заряженная частица в магнитном поле');
    assert.equal(await page.$eval('.kv-help-back', (b) => b.disabled), false);
    await page.click('.kv-help-back');
    assert.equal((await helpState()).title, 'О программе');

    await page.click('xpath///*[contains(@class,"kv-help-body")]//a[@data-topic="Lesson"]');
    await page.keyboard.down('Alt');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.up('Alt');
    assert.equal((await helpState()).title, 'О программе', 'Alt+Left goes back, not the browser');
    assert.equal(await h.currentUrl(page), page.openedUrl);

    await page.keyboard.press('Escape');
    assert.equal((await helpState()).visible, false);
    assert.equal(await focusedText(), 'alfa -', 'the focus goes back to the form');

    await page.keyboard.press('F1');
    assert.equal((await helpState()).title, 'Заряженная частица в магнитном поле');
    assert.equal(await page.$eval('.kv-help-back', (b) => b.disabled), true, 'a new visit starts a new history');
  });

  test('the help page holds no link out of the file, no image and no script', async () => {
    await page.keyboard.press('F1');
    const found = await page.evaluate(() => {
      const body = document.querySelector('.kv-help-body');
      return {hrefs: body.querySelectorAll('[href]').length,
        topics: [...body.querySelectorAll('a[data-topic]')].map((a) => a.dataset.topic),
        other: body.querySelectorAll('img, script, iframe, object, style, form, [style]').length};
    });
    assert.equal(found.hrefs, 0, 'a topic link leads nowhere but to its topic');
    assert.ok(found.topics.length > 0);
    for (const topic of found.topics) assert.match(topic, /^[A-Za-z0-9_-]+$/);
    assert.equal(found.other, 0);
  });
});
