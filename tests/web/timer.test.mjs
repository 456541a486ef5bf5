// The animation keeps the program's pace, 100 timer events a second, in
// every engine: the page keeps the timer's schedule against the clock, so
// an interval timer that fires late or a frame that runs long costs no
// events; after a long gap (a hidden tab, a page the engine held) it goes on
// from the present, never with a burst. What is counted is the events the
// page fires (page-hooks.js), not the browser's timer callbacks.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import * as h from './harness.mjs';

h.requireEngine();

const session = h.siteAndBrowser();
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const repeat = (count, ms) => new Array(count).fill(ms);

// Moves the held clock on by each step in turn, the timers called after
// each: the events the page fired at each call.
const eventsPerCall = (page, steps) => page.evaluate((s) => s.map((ms) => {
  const before = globalThis.__kvTimerEvents.length;
  globalThis.__kvRunTimers([ms]);
  return globalThis.__kvTimerEvents.length - before;
}), steps);
const sum = (list) => list.reduce((a, b) => a + b, 0);

describe('the timer keeps its schedule against the clock', () => {
  // steps: the times between the browser's timer callbacks, in ms.
  const cases = [
    {name: 'an interval timer that comes 0.5 ms late every time', steps: repeat(1000, 10.5), events: 1050, most: 2},
    {name: 'one that comes at 92 a second', steps: repeat(920, 1000 / 92), events: 1000, most: 2},
    {name: 'a frame of 45 ms now and then', steps: [...repeat(20, 10), 45, ...repeat(20, 10), 45, ...repeat(20, 10)],
      events: 69, most: 4},
    {name: 'a frame of 90 ms: the events due are made up over the next calls, a few at a time',
      steps: [...repeat(10, 10), 90, ...repeat(10, 10)], events: 29, most: 4},
    {name: 'a gap of 150 ms: what was missed is dropped', steps: [...repeat(10, 10), 150, ...repeat(10, 10)],
      events: 21, most: 1},
    {name: 'a gap of 5 s (a sleeping machine)', steps: [...repeat(10, 10), 5000, ...repeat(10, 10)], events: 21, most: 1},
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const page = await h.openPage(session.browser, session.server.url, {holdTimers: true});
      const counts = await eventsPerCall(page, c.steps);
      assert.ok(Math.abs(sum(counts) - c.events) <= 1, `${sum(counts)} timer events, ${c.events} due`);
      assert.ok(Math.max(...counts) <= c.most, `up to ${Math.max(...counts)} timer events in one call, at most ${c.most} expected`);
      assert.deepEqual(await h.problems(page), []);
      await page.close();
    });
  }
});

// Timer events in the first `ms` milliseconds after `since` (the page's clock).
const eventsAfter = async (page, since, ms) => (await h.timerEvents(page)).filter((t) => t >= since && t < since + ms).length;
const pageNow = (page) => page.evaluate(() => performance.now());

describe('after a pause the animation goes on without a burst', () => {
  test('a hidden tab shown again', async () => {
    const page = await h.openPage(session.browser, session.server.url);
    let other = null;
    if (page.coverWithNewTab) await page.coverWithNewTab();
    else {
      other = await session.browser.newPage();
      await other.bringToFront();
    }
    await pause(1500);
    const hidden = await page.evaluate(() => document.visibilityState).catch(() => 'unknown');
    if (page.uncover) await page.uncover();
    else await page.bringToFront();
    const shown = await pageNow(page);
    await pause(400);
    assert.equal(await page.evaluate(() => document.visibilityState), 'visible');
    // At 10 ms a timer event, 200 ms hold 20; a burst would add the ones missed meanwhile.
    const events = await eventsAfter(page, shown, 200);
    assert.ok(events <= 24, `${events} timer events in the first 200 ms after the tab was shown again (it was ${hidden})`);
    assert.ok(await eventsAfter(page, shown, 400) >= 3, 'the animation goes on');
    assert.deepEqual(await h.problems(page), []);
    await other?.close();
    await page.close();
  });

  test('a page whose engine was busy for a second', async () => {
    const page = await h.openPage(session.browser, session.server.url);
    const resumed = await page.evaluate(() => {
      const start = performance.now();
      while (performance.now() - start < 1000) { /* the engine holds the page */ }
      return performance.now();
    });
    await pause(400);
    const events = await eventsAfter(page, resumed, 100);
    assert.ok(events <= 14, `${events} timer events in the first 100 ms after the page was free again`);
    assert.ok(await eventsAfter(page, resumed, 400) >= 3, 'the animation goes on');
    assert.deepEqual(await h.problems(page), []);
    await page.close();
  });

  test('a page frozen by the browser and resumed (Chromium freezes pages in the background)', {skip: h.engine !== 'chromium'
    && 'only Chromium freezes a page on request'}, async () => {
    const page = await h.openPage(session.browser, session.server.url);
    const cdp = await page.createCDPSession();
    await cdp.send('Page.setWebLifecycleState', {state: 'frozen'});
    await pause(1000);
    await cdp.send('Page.setWebLifecycleState', {state: 'active'});
    const resumed = await pageNow(page);
    await pause(400);
    const events = await eventsAfter(page, resumed - 5, 100);
    assert.ok(events <= 14, `${events} timer events in the first 100 ms after the page was resumed`);
    assert.ok(await eventsAfter(page, resumed - 5, 400) >= 3, 'the animation goes on');
    assert.deepEqual(await h.problems(page), []);
    await page.close();
  });
});
