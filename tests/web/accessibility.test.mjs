// The page for every pupil: an accessibility checker (axe) finds nothing in
// any engine, with the page at rest, a menu open, the help open and a
// message box up; the pictures are named from the model and renamed when
// the angle or the view changes, never by the timer; a press and a choice
// of view are answered in words by the page's one polite live region, and
// by nothing else that changes; the views are radio items of their menu. In Chromium
// the same is read where a screen reader reads it, the accessibility tree.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {after, before, describe, test} from 'node:test';

import * as h from './harness.mjs';

h.requireEngine();

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser?.close(); });

/// What axe finds wrong in the page as it is now, one line a rule and node;
/// with it what it could not decide of contrast and of names against the
/// visible text (a gradient face, a symbol for a word), which a pupil meets
/// all the same. The page's policy admits no script of the tests': axe
/// comes in through the driver, as the tests' own functions do.
async function violations(page) {
  if (!await page.evaluate(() => !!globalThis.axe)) {
    if (page.driver) await page.driver.executeScript(axeSource);
    else await page.evaluate(axeSource);
  }
  return page.evaluate(() => globalThis.axe.run(document).then((r) => [
    ...r.violations.flatMap((v) => v.nodes.map((n) => [v, n])),
    ...r.incomplete.filter((v) => ['color-contrast', 'label-content-name-mismatch'].includes(v.id))
      .flatMap((v) => v.nodes.map((n) => [v, n]))
      // axe's stacking order leaves out the top layer: a modal box looks
      // covered by the page under it. Its contrast is measured on its own.
      .filter(([, n]) => !(n.any.some((c) => c.data?.messageKey === 'bgOverlap')
        && document.querySelector(n.target[0])?.closest('dialog[open]'))),
  ].map(([v, n]) => `${v.id} (${v.impact}): ${n.target.join(' ')}: ${n.failureSummary}`)));
}

/// The text colour of each of these elements against the face it lies on.
const textContrasts = (page, selectors) => page.evaluate((list) => list.map((selector) => {
  const e = document.querySelector(selector);
  let face = 'rgb(255, 255, 255)';
  for (let n = e; n; n = n.parentElement) {
    const c = getComputedStyle(n).backgroundColor;
    if (c && !/rgba\(.*,\s*0\)$/.test(c) && c !== 'transparent') { face = c; break; }
  }
  return {selector, color: getComputedStyle(e).color, face};
}), selectors);

async function withPage(overrides, run, {expectProblems = false} = {}) {
  const server = await h.serve(h.site, overrides);
  const page = await h.openPage(browser, server.url, {holdTimers: true});
  try {
    await run(page);
    if (!expectProblems) assert.deepEqual(await h.problems(page), [], 'the page logged no error');
  } finally {
    await page.close();
    await server.close();
  }
}

const openMenu = async (page, caption) => {
  await page.click(`xpath///*[@role="menubar"]/*[@role="menuitem"][text()="${caption}"]`);
  await page.waitForSelector('.kv-menu:not([hidden])', {visible: true});
};
const chooseView = async (page, caption) => {
  await openMenu(page, 'Варианты');
  await page.click(`xpath///*[@role="menu"]/*[starts-with(@role, "menuitem")][span[text()="${caption}"]]`);
};
/// Waits for the page's announcement to read so (polling: the page's
/// policy leaves a driver's own waiting functions out in some engines).
const announced = async (page, pattern) => {
  const deadline = Date.now() + 5000;
  const said = () => page.evaluate((source) =>
    [...document.querySelectorAll('[aria-live]')].some((n) => new RegExp(source).test(n.textContent)), pattern.source);
  while (!await said()) {
    if (Date.now() > deadline) throw new Error(`nothing announced as ${pattern}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
};
const clickAlfaPlus = async (page, times) => {
  for (let i = 0; i < times; ++i) await page.click('xpath///button[text()="alfa+"]');
};

/// The page's own word for each control as ARIA gives it: what a screen
/// reader gets in every engine.
const ariaState = (page) => page.evaluate(() => {
  const describedBy = (e) => (e.getAttribute('aria-describedby') || '').split(' ').filter(Boolean)
    .map((id) => document.getElementById(id)?.textContent ?? `<no ${id}>`).join(' ');
  return {
    heading: document.querySelector('h1')?.textContent ?? '',
    images: [...document.querySelectorAll('canvas')].map((c) => ({role: c.getAttribute('role'),
      name: c.getAttribute('aria-label'), description: describedBy(c)})),
    labels: [...document.querySelectorAll('.kv-label')].map((l) => l.textContent),
    live: [...document.querySelectorAll('[aria-live]')].map((n) =>
      `${n.getAttribute('aria-live')} ${n.getAttribute('aria-atomic')} ${n.textContent}`),
    buttons: [...document.querySelectorAll('.kv-button')].map((b) => `${b.textContent} | ${describedBy(b)}`),
    views: [...document.querySelectorAll('.kv-menu [role="menuitemradio"]')].map((i) => `${i.textContent} ${i.getAttribute('aria-checked')}`),
  };
});

const atStart = {
  heading: 'Кеставин1.0',
  images: [
    {role: 'img', name: 'Неподвижный заряд, 0 градусов, прямая вдоль поля',
      description: 'Угол между скоростью и полем 0 градусов. Заряд движется по прямой вдоль поля, вверх.'},
    {role: 'img', name: 'Скорость, 0 градусов к полю', description: 'Вектор скорости направлен вдоль поля, вверх.'},
    {role: 'img', name: 'Сила Лоренца, 0 процентов от наибольшей',
      description: 'Длина полосы показывает модуль силы Лоренца при угле в 0 градусов к полю, 0 процентов от '
        + 'наибольшей, которая бывает при угле в 90 градусов.'},
  ],
  labels: ['alfa=', '0'],
  live: ['polite true '],
  buttons: ['alfa - | Уменьшает угол на 10 градусов', 'alfa+ | Увеличивает угол на 10 градусов'],
  views: ['Неподвижный заряд true', 'Неподвижное поле false'],
};

describe('a checker finds nothing', () => {
  test('with the page at rest', () => withPage({}, async (page) => {
    assert.deepEqual(await violations(page), []);
  }));

  test('with a menu open', () => withPage({}, async (page) => {
    await openMenu(page, 'Варианты');
    assert.deepEqual(await violations(page), []);
    await page.keyboard.press('ArrowRight');
    await page.waitForSelector('xpath///*[@role="menu"][@aria-label="Справка"][not(@hidden)]');
    assert.deepEqual(await violations(page), []);
  }));

  test('with the help open, at a topic with links below the fold', () => withPage({}, async (page) => {
    await page.keyboard.press('F1');
    await page.waitForSelector('.kv-help:not([hidden])', {visible: true});
    assert.deepEqual(await violations(page), []);
  }));

  test('with a message box up', () => withPage({'/Kestavin.hlp': null}, async (page) => {
    await page.keyboard.press('F1');
    await page.waitForSelector('dialog.kv-message[open]');
    assert.deepEqual(await violations(page), []);
    for (const t of await textContrasts(page, ['.kv-message-title', '.kv-message-text', '.kv-message-ok']))
      assert.ok(contrast(t.color, t.face) >= 4.5, `${t.selector}: ${t.color} on ${t.face}`);
  }, {expectProblems: true})); // the missing file's 404
});

describe('the page says what it shows', () => {
  test('the pictures, the angle and the view, from the start and after each change, not by the timer', () => withPage({}, async (page) => {
    assert.deepEqual(await ariaState(page), atStart);

    await clickAlfaPlus(page, 3);
    await announced(page, /^Угол 30 /);
    const at30 = await ariaState(page);
    assert.deepEqual(at30.images.map((i) => i.name), ['Неподвижный заряд, 30 градусов, винтовая линия',
      'Скорость, 30 градусов к полю', 'Сила Лоренца, 50 процентов от наибольшей']);
    assert.equal(at30.images[0].description, 'Угол между скоростью и полем 30 градусов. Заряд движется по винтовой '
      + 'линии, радиус 50 пикселей, шаг 544 пикселя, вдоль поля, вверх.');
    assert.deepEqual(at30.labels, ['alfa=', '30']);
    assert.deepEqual(at30.live, ['polite true Угол 30 градусов, винтовая линия, радиус 50 пикселей, шаг 544 пикселя, '
      + 'вдоль поля, вверх.'], 'the press is answered once, by the one live region');
    assert.deepEqual(at30.buttons, atStart.buttons, "a press changes nothing said of the focused button");

    // The timer moves the particle, not the words: no change to announce.
    await page.evaluate(() => {
      globalThis.__kvChanges = 0;
      new MutationObserver((records) => { globalThis.__kvChanges += records.length; })
        .observe(document.body, {subtree: true, attributes: true, characterData: true, childList: true,
          attributeFilter: ['aria-label', 'aria-describedby', 'aria-checked']});
      for (const holder of document.querySelectorAll('.kv-descriptions > *'))
        new MutationObserver((records) => { globalThis.__kvChanges += records.length; })
          .observe(holder, {subtree: true, characterData: true, childList: true});
    });
    await h.stepTimers(page, 50);
    await h.settle(page);
    assert.equal(await page.evaluate(() => globalThis.__kvChanges), 0, 'the timer changed what a screen reader reads');
    assert.deepEqual(await ariaState(page), at30);

    await chooseView(page, 'Неподвижное поле');
    await announced(page, /^Неподвижное поле$/);
    const field = await ariaState(page);
    assert.equal(field.images[0].name, 'Неподвижное поле, 30 градусов, винтовая линия');
    assert.match(field.images[0].description, /шаг 272 пикселя/, 'the field view moves the particle half as far a turn');
    assert.deepEqual(field.views, ['Неподвижный заряд false', 'Неподвижное поле true']);
  }));
});

/// The accessibility tree as Chromium gives it to a screen reader: each
/// node's role, name, description and the properties asked for.
async function axTree(page) {
  const client = await page.createCDPSession();
  try {
    const {nodes} = await client.send('Accessibility.getFullAXTree');
    return nodes.filter((n) => !n.ignored).map((n) => {
      const property = (name) => n.properties?.find((p) => p.name === name)?.value?.value;
      return {id: n.nodeId, children: n.childIds ?? [], role: n.role?.value, name: n.name?.value ?? '',
        description: n.description?.value ?? '', live: property('live'), atomic: property('atomic'),
        checked: property('checked')};
    });
  } finally {
    await client.detach();
  }
}

describe('the accessibility tree', {skip: h.engine !== 'chromium' && 'Chromium gives its tree to the tests'}, () => {
  test('holds the pictures with their words, the angle as a live region and the chosen view', () => withPage({}, async (page) => {
    const images = (tree) => tree.filter((n) => n.role === 'image' || n.role === 'img');
    const start = await axTree(page);
    assert.deepEqual(images(start).map((n) => [n.name, n.description]),
      atStart.images.map((i) => [i.name, i.description]));
    assert.equal(start.filter((n) => n.role === 'heading' && n.name === 'Кеставин1.0').length, 1);
    assert.ok(start.some((n) => n.role === 'button' && n.name === 'alfa+'
      && n.description === 'Увеличивает угол на 10 градусов'));

    await clickAlfaPlus(page, 3);
    const at30 = await axTree(page);
    const names = images(at30).map((n) => `${n.name} | ${n.description}`);
    assert.notDeepEqual(names, images(start).map((n) => `${n.name} | ${n.description}`));
    for (const text of names) assert.match(text, /30 градусов/);
    assert.match(names[2], /^Сила Лоренца, 50 процентов от наибольшей/);
    await announced(page, /^Угол 30 /);
    const tree = await axTree(page);
    const said = (region) => region.children.map((id) => tree.find((n) => n.id === id)?.name ?? '').join('');
    assert.deepEqual(tree.filter((n) => n.live === 'polite' && n.atomic === true).map(said),
      ['Угол 30 градусов, винтовая линия, радиус 50 пикселей, шаг 544 пикселя, вдоль поля, вверх.'],
      'the one live region says the angle');

    const views = async () => {
      await openMenu(page, 'Варианты');
      const tree = await axTree(page);
      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
      return tree.filter((n) => n.role === 'menuitemradio').map((n) => `${n.name} ${n.checked}`);
    };
    assert.deepEqual(await views(), ['Неподвижный заряд true', 'Неподвижное поле false']);
    const tops = at30.filter((n) => n.role === 'menuitem' && n.name.startsWith('Справка')).map((n) => n.name);
    assert.deepEqual(tops, ['Справка'], 'a menu bar item is named by its caption alone');
    await chooseView(page, 'Неподвижное поле');
    assert.deepEqual(await views(), ['Неподвижный заряд false', 'Неподвижное поле true']);
    assert.match(images(await axTree(page))[0].name, /^Неподвижное поле, 30 градусов/);
  }));
});

// --- the focus ring ---------------------------------------------------------

/// The ring round the focused control as the engine draws it, and the
/// colour it is drawn against: the control's own face when the ring lies
/// inside its box, else what lies round the control.
const focusRing = (page) => page.evaluate(() => {
  const e = document.activeElement;
  const backgroundOf = (node) => {
    for (let n = node; n && n.nodeType === 1; n = n.parentElement) {
      const c = getComputedStyle(n).backgroundColor;
      if (c && c !== 'transparent' && !/rgba\(.*,\s*0\)$/.test(c)) return c;
    }
    return 'rgb(255, 255, 255)';
  };
  const s = getComputedStyle(e);
  const inside = parseFloat(s.outlineOffset) < 0;
  const control = e.matches('.kv-help-body') ? 'kv-help-body' : e.getAttribute('aria-label') || e.textContent;
  return {control: control.trim().slice(0, 24),
    style: s.outlineStyle, width: parseFloat(s.outlineWidth), color: s.outlineColor,
    against: inside ? backgroundOf(e) : backgroundOf(e.parentElement)};
});

function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, b] = css.match(/[\d.]+/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

function assertRing(ring, control) {
  assert.match(ring.control, new RegExp('^' + control.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')), `the focus is on ${control}`);
  assert.notEqual(ring.style, 'none', `${control}: a ring is drawn`);
  assert.ok(ring.width >= 2, `${control}: the ring is ${ring.width} px wide`);
  const ratio = contrast(ring.color, ring.against);
  assert.ok(ratio >= 3, `${control}: the ring ${ring.color} on ${ring.against} is ${ratio.toFixed(2)}:1`);
}

/// :focus matches only in a window that has the focus, which WebKitGTK's
/// on a display without a window manager never has.
const windowHasFocus = (page) => page.evaluate(() => document.hasFocus());
const noFocusHere = 'the browser window has no focus on this display, so no engine would draw a ring';

describe('the focus is always in sight', () => {
  test('on the menu bar, its menus, the buttons, the help text, its links and buttons', (t) => withPage({}, async (page) => {
    if (!await windowHasFocus(page)) { t.skip(noFocusHere); return; }
    const rings = [];
    const ring = async (control) => { const r = await focusRing(page); rings.push(r); assertRing(r, control); };
    // The program starts with the focus on "alfa -".
    await page.keyboard.press('Tab');
    await ring('alfa+');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await ring('alfa -');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    await ring('Варианты');
    await page.keyboard.press('ArrowDown');
    await ring('Неподвижный заряд');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');

    await page.keyboard.press('F1');
    await page.waitForSelector('.kv-help:not([hidden])', {visible: true});
    await ring('kv-help-body');
    await page.keyboard.press('Tab');
    await ring('');  // the topic's first link, whatever its text
    assert.ok(await page.evaluate(() => !!document.activeElement.dataset.link), 'Tab goes from the text to its first link');
    await page.keyboard.press('Enter');
    await h.waitFor(page, () => !document.querySelector('.kv-help-back').disabled);
    await page.evaluate(() => document.querySelector('.kv-help-body').focus());
    await page.keyboard.press('Tab');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await ring('Закрыть');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    await ring('← Назад');
  }));

  test('on the message box', (t) => withPage({'/Kestavin.hlp': null}, async (page) => {
    if (!await windowHasFocus(page)) { t.skip(noFocusHere); return; }
    await page.keyboard.press('F1');
    await page.waitForSelector('dialog.kv-message[open]');
    // The box takes the focus itself, after a key: it shows the ring.
    await h.waitFor(page, () => document.activeElement?.classList.contains('kv-message-ok'));
    assertRing(await focusRing(page), 'OK');
  }, {expectProblems: true}));
});

// --- forced colours -----------------------------------------------------------

describe('in forced colours', {skip: h.engine !== 'chromium' && 'Chromium emulates forced colours for the tests'}, () => {
  test('the controls take the system colours and stay readable; the pictures keep theirs', () => withPage({}, async (page) => {
    const shown = () => Promise.all([1, 2, 3].map((n) => h.screenPixels(page, `canvas.kv-image:nth-of-type(${n})`)));
    const before = await shown();
    // Over the protocol itself: puppeteer's own call knows fewer media features.
    const client = await page.createCDPSession();
    const forced = (value) => client.send('Emulation.setEmulatedMedia', {features: [{name: 'forced-colors', value}]});
    await forced('active');
    try {
      assert.equal(await page.evaluate(() => matchMedia('(forced-colors: active)').matches), true);
      const after = await shown();
      assert.ok(after.every((shot, i) => JSON.stringify(shot) === JSON.stringify(before[i])), 'the pictures show as drawn');
      await openMenu(page, 'Варианты');
      const seen = await page.evaluate(() => {
        const look = (e) => {
          const s = getComputedStyle(e);
          return {text: e.textContent.trim().slice(0, 20), color: s.color, background: s.backgroundColor,
            border: `${s.borderTopStyle} ${s.borderTopColor}`, adjust: s.forcedColorAdjust};
        };
        return {
          images: [...document.querySelectorAll('canvas')].map((c) => getComputedStyle(c).forcedColorAdjust),
          buttons: [...document.querySelectorAll('.kv-button')].map(look),
          labels: [...document.querySelectorAll('.kv-label')].map(look),
          menu: [...document.querySelectorAll('.kv-menubar-item, .kv-menu:not([hidden]) .kv-menu-item')].map(look),
          page: getComputedStyle(document.body).backgroundColor,
        };
      });
      assert.deepEqual(seen.images, ['none', 'none', 'none']);
      const face = (c) => (/rgba\(.*,\s*0\)$/.test(c) || c === 'transparent' ? seen.page : c);
      for (const control of [...seen.buttons, ...seen.labels, ...seen.menu]) {
        const ratio = contrast(control.color, face(control.background));
        assert.ok(ratio >= 4.5, `"${control.text}": ${control.color} on ${face(control.background)} is ${ratio.toFixed(2)}:1`);
      }
      for (const button of seen.buttons) {
        assert.match(button.border, /^solid /, `"${button.text}" keeps its border`);
        assert.ok(contrast(button.border.replace(/^solid /, ''), seen.page) >= 3, `"${button.text}": its border shows`);
      }
      assert.equal(seen.menu.length, 4, 'the bar and the open menu');
    } finally {
      await forced('');
      await client.detach();
    }
  }));
});
