// Test support, never shipped: the browser tests' harness puts this script
// first into the page it serves (and into its copy of the single file), so
// that it runs before any script of the page, in every engine alike; WebKit's
// driver has no other way in before the page starts. It
//  - collects the page's errors (console.error, uncaught exceptions,
//    rejected promises) in __kvProblems;
//  - catches the page's own objects as its scripts define them, since the
//    page keeps them to itself: the page (page.js's KestavinPage) in
//    __kvPage, the program's module (the options boot.js gives Emscripten's
//    factory, createKestavin) in __kvModule; __kvSnapshot() is what the
//    page shows of its forms;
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

  // A global of the page's, caught as its script sets it (a `var` of a
  // classic script too sets the property that is there already): `wrap`
  // makes what the page will see in its place.
  const trap = (name, wrap) => {
    let value;
    Object.defineProperty(globalThis, name, {
      configurable: true,
      enumerable: true,
      get: () => value,
      set(v) { value = typeof v === 'function' ? wrap(v) : v; },
    });
  };

  // The page's timer events: the fires of the callbacks it started a timer for.
  const events = [];
  globalThis.__kvTimerEvents = events;
  const watchTimers = (page) => {
    const timerCallbacks = new Set();
    const startTimer = page.startTimer.bind(page);
    page.startTimer = (id, interval, callback) => { timerCallbacks.add(callback); return startTimer(id, interval, callback); };
    const fire = page.fire;
    page.fire = (callback) => {
      if (timerCallbacks.has(callback)) events.push(realNow());
      return fire(callback);
    };
  };
  trap('KestavinPage', (Page) => class extends Page {
    constructor(...args) {
      super(...args);
      globalThis.__kvPage = this;
      watchTimers(this);
    }
  });
  trap('createKestavin', (create) => function (options, ...rest) {
    globalThis.__kvModule = options;
    return create.call(this, options, ...rest);
  });

  // What the page shows of its forms: each control's box (and text) by kind,
  // the title, the message box.
  globalThis.__kvSnapshot = () => {
    const page = globalThis.__kvPage;
    const images = [], labels = [], buttons = [];
    for (const entry of page.controls.values()) {
      const n = entry.node;
      const box = {left: parseInt(n.style.left, 10), top: parseInt(n.style.top, 10),
        width: parseInt(n.style.width, 10), height: parseInt(n.style.height, 10)};
      if (entry.kind === 'image') images.push(box);
      else if (entry.kind === 'label') labels.push({...box, text: n.textContent});
      else buttons.push({...box, text: n.textContent});
    }
    const dialog = document.querySelector('dialog.kv-message');
    const message = dialog?.open ? {open: true, title: document.getElementById('kv-message-title').textContent,
      text: document.getElementById('kv-message-text').textContent} : {open: false};
    return {title: document.title, images, labels, buttons, message};
  };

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
