// The page as a user meets it: the form's controls at their places, the
// title and icon, Tab order, Space and Enter on the buttons, the menu bar
// with the mouse and the keyboard (an ARIA menubar), F1 and F10.
import assert from 'node:assert/strict';
import {beforeEach, describe, test} from 'node:test';
import {isDeepStrictEqual} from 'node:util';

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

const snapshot = () => page.evaluate(() => globalThis.__kvSnapshot());
const focusedText = () => page.evaluate(() => document.activeElement?.textContent ?? '');
const helpState = () => page.evaluate(() => {
  const dialog = document.querySelector('.kv-help');
  return {visible: !!dialog && !dialog.hidden, title: dialog?.querySelector('.kv-help-caption')?.textContent ?? '',
    heading: dialog?.querySelector('h1')?.textContent ?? ''};
});
// The help file comes beside the program: a jump asked for before it has
// come opens the window when it comes, so a test that has just pressed F1
// waits for the window.
const helpShown = () => h.waitFor(page, () => !!document.querySelector('.kv-help:not([hidden]) .kv-help-body'), {timeout: 15000});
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
    // A reader may answer an item's change to closed by moving the focus to
    // it: no item the focus is not on says it closed.
    await page.evaluate(() => {
      const closedAway = globalThis.kvClosedAway = [];
      new MutationObserver((records) => {
        for (const r of records) {
          if (r.target.getAttribute('aria-expanded') === 'false' && r.target !== document.activeElement) {
            closedAway.push(`${r.target.textContent}, the focus on ${document.activeElement?.textContent}`);
          }
        }
      }).observe(document.querySelector('[role="menubar"]'), {subtree: true, attributes: true, attributeFilter: ['aria-expanded']});
    });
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
    assert.deepEqual(await page.evaluate(() => globalThis.kvClosedAway), []);
  });

  // Where the keyboard is: the focus ('bar 1', 'menu 0 item 1', or the text
  // of a control outside the bar), the items with the tab stop, the menus
  // shown, the items whose aria-expanded says so, and the view chosen.
  const barState = () => page.evaluate(() => {
    const items = [...document.querySelectorAll('[role="menubar"] > [role="menuitem"]')];
    const menus = items.map((item) => document.getElementById(item.getAttribute('aria-controls')));
    const entries = (menu) => [...menu.querySelectorAll(':scope > [role^="menuitem"]')];
    const at = document.activeElement;
    const menu = menus.findIndex((m) => m.contains(at));
    const which = (list, test) => list.flatMap((x, i) => (test(x) ? [i] : []));
    return {
      focus: items.includes(at) ? `bar ${items.indexOf(at)}`
        : menu >= 0 ? `menu ${menu} item ${entries(menus[menu]).indexOf(at)}` : (at?.textContent ?? '').slice(0, 40),
      tabStop: which(items, (i) => i.getAttribute('tabindex') === '0'),
      open: which(menus, (m) => !m.hidden),
      expanded: which(items, (i) => i.getAttribute('aria-expanded') === 'true'),
      view: which(entries(menus[0]), (e) => e.getAttribute('aria-checked') === 'true'),
    };
  });

  test('every key of the bar and its menus, from either end, with a menu open or not', async () => {
    // From the form, by keys; a menu open with the focus on the bar, as the
    // pointer leaves one open menu for the other item.
    const starts = {
      'bar 0': ['F10'],
      'bar 1': ['F10', 'End'],
      'bar 0, its menu open': ['F10', 'End', 'ArrowDown', {hover: 0}],
      'bar 1, its menu open': ['F10', 'ArrowDown', {hover: 1}],
      'menu 0 item 0': ['F10', 'ArrowDown'],
      'menu 0 item 1': ['F10', 'ArrowDown', 'End'],
      'menu 1 item 0': ['F10', 'End', 'ArrowDown'],
      'menu 1 item 1': ['F10', 'End', 'ArrowDown', 'End'],
    };
    const rows = [
      // from, key: the focus, the open menu and the tab stop after it, and the view where one is chosen
      ['bar 0', 'ArrowLeft', 'bar 1', null, 1], // round the end
      ['bar 0', 'ArrowRight', 'bar 1', null, 1],
      ['bar 1', 'ArrowRight', 'bar 0', null, 0], // round the end
      ['bar 1', 'ArrowLeft', 'bar 0', null, 0],
      ['bar 1', 'Home', 'bar 0', null, 0],
      ['bar 0', 'End', 'bar 1', null, 1],
      ['bar 0', 'ArrowDown', 'menu 0 item 0', 0, 0],
      ['bar 0', 'ArrowUp', 'menu 0 item 1', 0, 0],
      ['bar 1', 'Enter', 'menu 1 item 0', 1, 1],
      ['bar 0', ' ', 'menu 0 item 0', 0, 0],
      ['bar 0', 'Escape', 'alfa -', null, 0], // out of the bar, back where the focus was
      ['bar 1', 'Escape', 'alfa -', null, 1], // the tab stop stays where the user left it
      ['bar 1', 'F10', 'alfa -', null, 1],
      ['bar 0', 'Tab', 'alfa -', null, 0],
      ['bar 0, its menu open', 'ArrowLeft', 'menu 1 item 0', 1, 1],
      ['bar 1, its menu open', 'ArrowRight', 'menu 0 item 0', 0, 0],
      ['bar 1, its menu open', 'Home', 'menu 0 item 0', 0, 0],
      ['bar 0, its menu open', 'End', 'menu 1 item 0', 1, 1],
      ['bar 1, its menu open', 'ArrowDown', 'menu 1 item 0', 1, 1],
      ['bar 1, its menu open', 'Enter', 'menu 1 item 0', 1, 1],
      ['bar 1, its menu open', 'Escape', 'bar 1', null, 1], // the menu closed, the bar kept
      ['menu 0 item 0', 'ArrowUp', 'menu 0 item 1', 0, 0], // round the end
      ['menu 0 item 1', 'ArrowDown', 'menu 0 item 0', 0, 0], // round the end
      ['menu 0 item 0', 'ArrowDown', 'menu 0 item 1', 0, 0],
      ['menu 1 item 1', 'ArrowUp', 'menu 1 item 0', 1, 1],
      ['menu 0 item 1', 'Home', 'menu 0 item 0', 0, 0],
      ['menu 1 item 0', 'End', 'menu 1 item 1', 1, 1],
      ['menu 0 item 1', 'ArrowLeft', 'menu 1 item 0', 1, 1], // round the end, opened
      ['menu 0 item 0', 'ArrowRight', 'menu 1 item 0', 1, 1],
      ['menu 1 item 1', 'ArrowRight', 'menu 0 item 0', 0, 0], // round the end
      ['menu 1 item 0', 'ArrowLeft', 'menu 0 item 0', 0, 0],
      ['menu 0 item 0', 'Escape', 'bar 0', null, 0],
      ['menu 1 item 1', 'Escape', 'bar 1', null, 1],
      ['menu 1 item 0', 'Tab', 'alfa -', null, 1],
      ['menu 1 item 0', 'F10', 'alfa -', null, 1],
      ['menu 0 item 1', 'Enter', 'alfa -', null, 0, 1], // the stationary field
      ['menu 0 item 0', ' ', 'alfa -', null, 0, 0], // the stationary charge again
    ];
    const expect = (focus, open, tabStop, view) => ({focus, tabStop: [tabStop], open: open === null ? [] : [open],
      expanded: open === null ? [] : [open], ...(view !== undefined && {view: [view]})});
    // The state each start names: 'bar 1, its menu open', 'menu 0 item 1'.
    const startState = (name) => {
      const [, place, index] = /^(bar|menu) (\d)/.exec(name);
      const open = place === 'menu' || name.endsWith(', its menu open') ? +index : null;
      return expect(name.replace(/, its menu open$/, ''), open, +index);
    };
    const wrong = [];
    let problems = 0;
    for (const [from, key, ...after] of rows) {
      // Back in the form with the pointer out of the way; the blur closes what is open.
      await page.mouse.move(1000, 750);
      await page.evaluate(() => {
        document.activeElement?.blur();
        [...document.querySelectorAll('.kv-button')].find((b) => b.textContent === 'alfa -').focus();
      });
      for (const step of starts[from]) {
        if (typeof step === 'string') { await page.keyboard.press(step); continue; }
        const [x, y] = await page.evaluate((i) => {
          const r = document.querySelectorAll('[role="menubar"] > [role="menuitem"]')[i].getBoundingClientRect();
          return [r.left + r.width / 2, r.top + r.height / 2];
        }, step.hover);
        await page.mouse.move(Math.round(x), Math.round(y));
      }
      const before = await barState();
      delete before.view;
      assert.deepEqual(before, startState(from), `reaching "${from}"`);
      await page.keyboard.press(key);
      const {view, ...state} = await barState();
      const logged = (await h.problems(page)).slice(problems);
      problems += logged.length;
      const row = `${from}: ${key === ' ' ? 'Space' : key}`;
      const seen = {...state, ...(after[3] !== undefined && {view}), logged};
      const wanted = {...expect(...after), logged: []};
      if (!isDeepStrictEqual(seen, wanted)) wrong.push({row, seen, wanted});
    }
    assert.deepEqual(wrong, [], wrong.map((w) => `${w.row}: ${JSON.stringify(w.seen)}, not ${JSON.stringify(w.wanted)}`).join('\n'));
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
    await helpShown();
    assert.deepEqual(await helpState(), {visible: true, title: 'Заряженная частица в магнитном поле',
      heading: 'Заряженная частица в магнитном поле'});
    await page.click('.kv-label'); // somewhere else in the page
    await page.keyboard.press('F1');
    await helpShown();
    assert.equal((await helpState()).visible, true);
    // Each entry is pushed a task after its keydown; on a busy machine the
    // second may not have come when the help already shows.
    let seen = [];
    for (let tries = 0; tries < 100 && seen.length < 2; tries++) {
      seen = await page.evaluate(() => globalThis.__f1);
      if (seen.length < 2) await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.deepEqual(seen, [true, true], 'F1 is kept from the browser');
    assert.equal(await h.windowCount(page), windows, 'no window of the browser opened');
  });

  test('the menu opens F1 and About; links lead between topics; Back and Escape work', async () => {
    await page.click('xpath///*[@role="menubar"]/*[@role="menuitem"][text()="Справка"]');
    await page.click('xpath///*[@role="menu"]/*[@role="menuitem"][span[text()="О программе"]]');
    await helpShown();
    assert.deepEqual(await helpState(), {visible: true, title: 'О программе', heading: 'О программе'});
    assert.equal(await page.$eval('.kv-help-back', (b) => b.disabled), true);

    await page.click('xpath///*[contains(@class,"kv-help-body")]//a[@data-link="#F1"]');
    assert.equal((await helpState()).title, 'Заряженная частица в магнитном поле');
    assert.equal(await page.$eval('.kv-help-back', (b) => b.disabled), false);
    await page.click('.kv-help-back');
    assert.equal((await helpState()).title, 'О программе');

    await page.click('xpath///*[contains(@class,"kv-help-body")]//a[@data-link="#Lesson"]');
    await page.keyboard.down('Alt');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.up('Alt');
    assert.equal((await helpState()).title, 'О программе', 'Alt+Left goes back, not the browser');
    assert.equal(await h.currentUrl(page), page.openedUrl);

    // The focus comes back while the window is still in the page, and the
    // window leaves it after: a reader hears where the focus went.
    await page.evaluate(() => {
      const dialog = document.querySelector('.kv-help');
      const seen = globalThis.kvClosing = [];
      document.addEventListener('focusin', (e) => seen.push(['focus', e.target.textContent, dialog.hidden]), {once: true});
      new MutationObserver(() => { if (dialog.hidden) seen.push(['gone']); })
        .observe(dialog, {attributes: true, attributeFilter: ['hidden']});
    });
    await page.keyboard.press('Escape');
    await h.waitFor(page, () => document.querySelector('.kv-help').hidden, {timeout: 2000});
    assert.deepEqual(await page.evaluate(() => globalThis.kvClosing), [['focus', 'alfa -', false], ['gone']]);
    assert.equal(await focusedText(), 'alfa -', 'the focus goes back to the form');

    await page.keyboard.press('F1');
    await helpShown();
    assert.equal((await helpState()).title, 'Заряженная частица в магнитном поле');
    assert.equal(await page.$eval('.kv-help-back', (b) => b.disabled), true, 'a new visit starts a new history');
  });

  test('the help page holds no link out of the file, no image and no script', async () => {
    await page.keyboard.press('F1');
    await helpShown();
    const found = await page.evaluate(() => {
      const body = document.querySelector('.kv-help-body');
      return {hrefs: body.querySelectorAll('[href]').length,
        topics: [...body.querySelectorAll('a[data-link]')].map((a) => a.dataset.link.slice(1)),
        other: body.querySelectorAll('img, script, iframe, object, style, form, [style]').length};
    });
    assert.equal(found.hrefs, 0, 'a topic link leads nowhere but to its topic');
    assert.ok(found.topics.length > 0);
    for (const topic of found.topics) assert.match(topic, /^[A-Za-z0-9_-]+$/);
    assert.equal(found.other, 0);
  });
});
