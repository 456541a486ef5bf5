// Test support, never shipped: the browser tests' harness puts this script
// first into the page it serves (and into its copy of the single file), so
// that it runs before any script of the page, in every engine alike; WebKit's
// driver has no other way in before the page starts. It
//  - collects the page's errors (console.error, uncaught exceptions,
//    rejected promises) in __kvProblems;
//  - notes the time of every timer event the page fires (not the browser's
//    timer callbacks, which may run several events or none) in __kvTimerEvents;
//  - with "kv-hold-timers" in the page's query, holds the page's clock and
//    interval timers: __kvStepTimers(n) moves the clock on by n intervals,
//    one at a time, calling the held timers at each, so that the page runs
//    a known number of timer events; __kvRunTimers(steps) moves it on by
//    the given milliseconds, a call of the timers after each step.
'use strict';

(function () {
  const realNow = performance.now.bind(performance);
  const problems = [];
  globalThis.__kvProblems = problems;
  const text = (value) => (value && value.stack) || (value && value.message) || String(value);
  const consoleError = console.error.bind(console);
  console.error = (...args) => {
    problems.push(`console error: ${args.map(text).join(' ')}`);
    consoleError(...args);
  };
  addEventListener('error', (e) => { if (e.error || e.message) problems.push(`uncaught: ${e.message || text(e.error)}`); });
  addEventListener('unhandledrejection', (e) => problems.push(`uncaught: ${text(e.reason)}`));

  // The page's timer events: the fires of the callbacks it started a timer for.
  const events = [];
  globalThis.__kvTimerEvents = events;
  let kestavin;
  Object.defineProperty(globalThis, 'kestavin', {
    configurable: true,
    get: () => kestavin,
    set(value) {
      kestavin = value;
      const page = value && value.page;
      if (!page) return;
      const timerCallbacks = new Set();
      const startTimer = page.startTimer.bind(page);
      page.startTimer = (id, interval, callback) => { timerCallbacks.add(callback); return startTimer(id, interval, callback); };
      const fire = page.fire;
      page.fire = (callback) => {
        if (timerCallbacks.has(callback)) events.push(realNow());
        return fire(callback);
      };
    },
  });

  if (!new URLSearchParams(location.search).has('kv-hold-timers')) return;
  let clock = realNow();
  performance.now = () => clock;
  const held = new Map(); // id -> {callback, interval}
  let last = 0;
  const clearInterval = globalThis.clearInterval.bind(globalThis);
  globalThis.setInterval = (callback, interval) => { held.set(++last, {callback, interval: Number(interval) || 0}); return last; };
  globalThis.clearInterval = (id) => { if (!held.delete(id)) clearInterval(id); };
  const callAll = () => { for (const timer of [...held.values()]) timer.callback(); };
  globalThis.__kvRunTimers = (steps) => {
    for (const ms of steps) {
      clock += ms;
      callAll();
    }
  };
  globalThis.__kvStepTimers = (count) => {
    const interval = Math.min(...[...held.values()].map((t) => t.interval));
    if (!Number.isFinite(interval)) throw new Error('no timer is running');
    for (let i = 0; i < count; ++i) {
      clock += interval;
      callAll();
    }
  };
})();
