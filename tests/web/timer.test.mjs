// The animation runs on the browser's interval timer. A tab the browser has
// hidden (or frozen) and shows again goes on at the timer's pace: no burst
// of timer events to make up for the time it was away.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import * as h from './harness.mjs';

h.requireChromium();

const session = h.siteAndBrowser();

// The times of the page's timer events, taken by wrapping the browser's
// setInterval before the page's own scripts run.
async function openTimed() {
  const page = await session.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const real = globalThis.setInterval.bind(globalThis);
    globalThis.__ticks = [];
    globalThis.setInterval = (callback, ms) => real(() => { globalThis.__ticks.push(performance.now()); callback(); }, ms);
  });
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(e.message));
  page.problems = problems;
  await page.goto(session.server.url);
  await page.waitForFunction(() => globalThis.__ticks.length > 10);
  return page;
}

// Timer events in the first `ms` milliseconds after `since` (page time).
const eventsAfter = (page, since, ms) => page.evaluate((s, d) => globalThis.__ticks.filter((t) => t >= s && t < s + d).length, since, ms);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

describe('the timer', () => {
  test('a hidden tab shown again goes on without a burst of timer events', async () => {
    const page = await openTimed();
    const other = await session.browser.newPage();
    await other.bringToFront();
    await pause(1500);
    const hidden = await page.evaluate(() => document.visibilityState);
    await page.bringToFront();
    const shown = await page.evaluate(() => performance.now());
    await pause(400);
    assert.equal(await page.evaluate(() => document.visibilityState), 'visible');
    // At 10 ms a timer event, 200 ms hold 20; a burst would add the ones missed meanwhile.
    const events = await eventsAfter(page, shown, 200);
    assert.equal(hidden, 'hidden');
    assert.ok(events <= 24, `${events} timer events in the first 200 ms after the tab was shown again`);
    assert.ok(await eventsAfter(page, shown, 400) >= 3, 'the animation goes on');
    assert.deepEqual(page.problems, []);
    await other.close();
    await page.close();
  });

  test('a frozen page resumed goes on without a burst of timer events', async () => {
    const page = await openTimed();
    const session = await page.createCDPSession();
    await session.send('Page.setWebLifecycleState', {state: 'frozen'});
    await pause(1000);
    await session.send('Page.setWebLifecycleState', {state: 'active'});
    const resumed = await page.evaluate(() => performance.now());
    await pause(400);
    const events = await eventsAfter(page, resumed - 5, 100);
    assert.ok(events <= 14, `${events} timer events in the first 100 ms after the page was resumed`);
    assert.ok(await eventsAfter(page, resumed - 5, 400) >= 3, 'the animation goes on');
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
