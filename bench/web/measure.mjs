// The browser build's figures (make bench-web), in one engine a run, the
// engine the browser tests would use (--engine, else KESTAVIN_ENGINE): the
// site served on loopback as a school's web server would serve it, with the
// tests' page hooks (tests/web/page-hooks.js) in it.
//  - timer events per second while the page is shown: the events the page
//    fires, as the hooks count them, not the browser's timer callbacks
//    (which run several events or none);
//  - the CPU of all the browser's processes (user + system time from /proc
//    over the process tree) for the page, against the floor page
//    (floor.html) in the same browser: the two in turn, over `rounds`
//    rounds whose order alternates, each after the same start-up, so that a
//    change in the machine's load falls on both alike; the ratio is the
//    median of the rounds' ratios;
//  - the WebAssembly frame (one timer event's work) against the native one
//    of kestavin_bench: the page's clock and timers held by the hooks, the
//    timer stepped by hand, every step checked to fire exactly one event;
//    the two taken in turn five times, the ratio the median of the five.
// It prints the engine's figures and, with --out, writes them as JSON for
// --report, which prints every engine's in one table (Markdown).
//
//   node bench/web/measure.mjs --engine chromium --site build-web/site \
//       --native build-release/bench/kestavin_bench [--seconds 10] [--rounds 5] [--out chromium.json]
//   node bench/web/measure.mjs --report chromium.json firefox.json webkit.json
//
// WebKit's MiniBrowser needs a display: run that engine under scripts/with-xvfb.
// An engine that is missing or does not start fails the run.
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {cpus, tmpdir} from 'node:os';
import {basename, join} from 'node:path';
import {parseArgs} from 'node:util';

const {values: args, positionals} = parseArgs({
  allowPositionals: true,
  options: {
    engine: {type: 'string'}, site: {type: 'string'}, native: {type: 'string'}, out: {type: 'string'},
    seconds: {type: 'string', default: '10'}, rounds: {type: 'string', default: '5'}, report: {type: 'boolean'},
  },
});

const ENGINES = {chromium: 'Chromium', firefox: 'Firefox ESR', webkit: 'WebKitGTK'};
const VIEWS = [['StationaryCharge', 'Неподвижный заряд'], ['StationaryField', 'Неподвижное поле']];
const TARGET_RATE = 100;     // timer events a second, within 1 %
const AIM_CPU_RATIO = 1.2;   // page / floor
const TARGET_FRAME_RATIO = 1.5; // WebAssembly / native
const SETTLE_MS = 2000;      // start-up (fonts, the first pictures) is over well before this
const FRAME_TURNS = 5;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const fail = (message) => {
  console.error(`bench-web: FAILED: ${message}`);
  process.exit(1);
};
const f = (x, d = 2) => x.toFixed(d);
const verdict = (ok) => (ok ? 'met' : 'MISSED');
// The floor page must tick as the program's page does, or page / floor
// sets the page's work against less than the same picture needs.
const floorPaced = (s) => Math.abs(s.floorRate - TARGET_RATE) <= TARGET_RATE / 100;
const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

if (args.report) {
  process.exit(report(positionals));
}

// --- processes ------------------------------------------------------------------

const clockTicks = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

function processTable() {
  const table = new Map(); // pid -> {parent, name, ticks}
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      table.set(Number(entry), {parent: Number(fields[1]), name, ticks: Number(fields[11]) + Number(fields[12])});
    } catch { /* gone meanwhile */ }
  }
  return table;
}

function treeOf(table, roots) {
  const found = new Set();
  const visit = (pid) => {
    if (found.has(pid) || !table.has(pid)) return;
    found.add(pid);
    for (const [child, p] of table) if (p.parent === pid) visit(child);
  };
  for (const root of roots) visit(root);
  return found;
}

// What a process is, for the breakdown: Chromium's --type, else its name.
function kindOf(pid, name) {
  try {
    const m = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' '));
    if (m) return m[1];
  } catch { /* gone meanwhile */ }
  return name;
}

// CPU ticks of each process of the trees under `roots` now: pid -> {kind, ticks}.
function cpuSample(roots) {
  const table = processTable();
  const sample = new Map();
  for (const pid of treeOf(table, roots)) {
    const p = table.get(pid);
    sample.set(pid, {kind: kindOf(pid, p.name), ticks: p.ticks});
  }
  return sample;
}

// Seconds of CPU between two samples, in all and by kind; a process that
// started meanwhile counts from zero.
function cpuBetween(before, after) {
  const byKind = {};
  let total = 0;
  for (const [pid, p] of after) {
    const seconds = (p.ticks - (before.get(pid)?.ticks ?? 0)) / clockTicks;
    total += seconds;
    byKind[p.kind] = (byKind[p.kind] || 0) + seconds;
  }
  return {total, byKind};
}

// --- the native frame -------------------------------------------------------------

function nativeFrames(repetitions) {
  const out = mkdtempSync(join(tmpdir(), 'kestavin-bench-'));
  try {
    execFileSync(args.native, ['--benchmark_filter=^Frame/', `--benchmark_repetitions=${repetitions}`,
      `--benchmark_out=${join(out, 'frames.json')}`, '--benchmark_out_format=json'],
    {env: {...process.env, QT_QPA_PLATFORM: 'offscreen'}, stdio: ['ignore', 'ignore', 'pipe']});
    const results = JSON.parse(readFileSync(join(out, 'frames.json'), 'utf8'));
    const frames = {};
    for (const b of results.benchmarks)
      if (b.run_type === 'aggregate' && b.aggregate_name === 'median')
        frames[b.run_name.replace('Frame/', '')] = b.real_time * {ns: 1e-3, us: 1, ms: 1e3}[b.time_unit];
    return frames; // microseconds
  } finally {
    rmSync(out, {recursive: true, force: true});
  }
}

// --- one engine -----------------------------------------------------------------------

if (args.engine) process.env.KESTAVIN_ENGINE = args.engine;
const h = await import('../../tests/web/harness.mjs');
const engine = h.engine;
if (!ENGINES[engine]) fail(`no engine "${engine}": chromium, firefox or webkit`);
if (!args.site || !existsSync(join(args.site, 'index.html'))) fail(`no site at ${args.site} (--site; make web builds it)`);
if (!args.native || !existsSync(args.native)) fail(`no native benchmark at ${args.native} (--native; make bench builds it)`);
const program = h.findEngine();
if (!program || !existsSync(program))
  fail(`no ${ENGINES[engine]} found: install it (scripts/install-deps web), or name it as the browser tests do (tests/web/harness.mjs)`);
if (engine === 'webkit' && !process.env.DISPLAY) fail('WebKit\'s MiniBrowser needs a display: run it under scripts/with-xvfb');
const seconds = Number(args.seconds);
const rounds = Number(args.rounds);
if (!(seconds > 0) || !(rounds >= 1)) fail('--seconds and --rounds must be positive');

const floorHtml = readFileSync(new URL('floor.html', import.meta.url));
const FLOOR_PATH = '/kv-bench-floor.html';
const server = await h.serve(args.site, {[FLOOR_PATH]: floorHtml});
let browser;
try {
  browser = await h.launch();
} catch (error) {
  await server.close();
  fail(`${ENGINES[engine]} (${program}) did not start: ${error.message}`);
}

// The browser's processes for a page: Chromium's and Firefox's under the
// browser process puppeteer started; WebKit's under the page's MiniBrowser
// (its driver, a process of its own for each page, is not the browser).
const browserRoots = (page) => {
  if (engine !== 'webkit') return [browser.process().pid];
  const table = processTable();
  return [...table].filter(([, p]) => p.parent === page.process.pid).map(([pid]) => pid);
};
// The X server WebKit shows its window on, when it is scripts/with-xvfb's:
// a child of the script that started this one. Chromium and Firefox run
// headless and use none.
const xServer = () => {
  if (engine !== 'webkit') return null;
  const table = processTable();
  const found = [...table].find(([, p]) => p.parent === process.ppid && p.name === 'Xvfb');
  return found ? found[0] : null;
};

async function engineVersion(page) {
  if (engine === 'webkit') return String((await page.driver.getCapabilities()).get('browserVersion'));
  return (await browser.version()).replace(/^[^/]*\//, '');
}

// One window of `seconds` on a page that is shown and running: the browser's
// CPU over it, and the times (the page's clock) of the events in `eventsOf`.
async function measureWindow(page, eventsOf) {
  await pause(SETTLE_MS);
  const roots = browserRoots(page);
  const x = xServer();
  const start = await page.evaluate(() => performance.now());
  const cpu0 = cpuSample(roots);
  const x0 = x ? cpuSample([x]) : null;
  const wall0 = process.hrtime.bigint();
  await pause(seconds * 1000);
  const wall = Number(process.hrtime.bigint() - wall0) / 1e9;
  const cpu = cpuBetween(cpu0, cpuSample(roots));
  const xCpu = x ? cpuBetween(x0, cpuSample([x])).total : null;
  const end = await page.evaluate(() => performance.now());
  const times = await page.evaluate(eventsOf, start, end);
  let longest = 0;
  for (let i = 1; i < times.length; ++i) longest = Math.max(longest, times[i] - times[i - 1]);
  const share = {};
  for (const [kind, s] of Object.entries(cpu.byKind)) share[kind] = s / wall;
  return {
    visibility: await page.evaluate(() => document.visibilityState),
    events: times.length, span: (end - start) / 1000, longestGap: longest,
    cpu: cpu.total / wall, byKind: share, xServer: xCpu === null ? null : xCpu / wall,
  };
}

async function measurePage() {
  const page = await h.openPage(browser, server.url);
  try {
    const result = await measureWindow(page,
      (s, e) => globalThis.__kvTimerEvents.filter((t) => t >= s && t < e));
    result.problems = await h.problems(page);
    return result;
  } finally {
    await page.close();
  }
}

async function measureFloor() {
  const page = await h.openPage(browser, new URL(FLOOR_PATH, server.url).href, {ready: false});
  try {
    await h.waitFor(page, () => globalThis.__floorFrames?.() > 0, {timeout: 30000});
    const result = await measureWindow(page, (s, e) => globalThis.__floorTicks.filter((t) => t >= s && t < e));
    // The floor is served without the tests' hooks: the engine's own reports only.
    result.problems = page.browserProblems;
    return result;
  } finally {
    await page.close();
  }
}

// The timer's handler, run by the held clock in steps until `leastMs` of
// real time have gone by: microseconds a step, and how many timer events
// the steps fired. The hooks hold performance.now(); the real one stays on
// the prototype.
const stepFrames = (page, leastMs) => page.evaluate((least) => {
  const now = () => Performance.prototype.now.call(performance);
  const events = globalThis.__kvTimerEvents;
  const before = events.length;
  let steps = 0;
  let elapsed = 0;
  const t0 = now();
  do {
    globalThis.__kvStepTimers(50);
    steps += 50;
    elapsed = now() - t0;
  } while (elapsed < least);
  return {us: elapsed * 1000 / steps, steps, events: events.length - before};
}, leastMs);

async function measureFrames() {
  const page = await h.openPage(browser, server.url, {holdTimers: true});
  try {
    // A menu item of the view, plain or a radio item; one that is not there
    // would leave every figure on the view before.
    const chooseView = async (caption) => {
      const chosen = await page.evaluate((c) => {
        for (const node of document.querySelectorAll('[role="menu"] [role^="menuitem"]'))
          if (node.firstChild?.textContent === c) {
            node.click();
            return true;
          }
        return false;
      }, caption);
      if (!chosen) throw new Error(`the page has no menu item "${caption}"`);
      await h.settle(page);
    };
    const timed = async (leastMs) => {
      const r = await stepFrames(page, leastMs);
      if (r.events !== r.steps) throw new Error(`${r.steps} steps of the held timer fired ${r.events} timer events`);
      return r.us;
    };
    for (const [, caption] of VIEWS) { // warm-up: the engine's optimizing tiers
      await chooseView(caption);
      await timed(300);
    }
    const turns = Object.fromEntries(VIEWS.map(([view]) => [view, []]));
    for (let turn = 0; turn < FRAME_TURNS; ++turn) {
      const native = nativeFrames(5);
      for (const [view, caption] of VIEWS) {
        await chooseView(caption);
        const batches = [];
        for (let k = 0; k < 5; ++k) batches.push(await timed(200));
        turns[view].push({wasm: median(batches), native: native[view]});
      }
    }
    const problems = await h.problems(page);
    if (problems.length) throw new Error(`the page reported: ${problems.join('; ')}`);
    return turns;
  } finally {
    await page.close();
  }
}

const results = {engine, name: ENGINES[engine], date: new Date().toISOString(), cores: cpus().length,
  seconds, rounds, loadBefore: loadAverage()};
try {
  const probe = await h.openPage(browser, 'about:blank', {ready: false});
  results.version = await engineVersion(probe);
  await probe.close();
  results.windows = [];
  for (let round = 0; round < rounds; ++round) {
    const order = round % 2 === 0 ? ['floor', 'page'] : ['page', 'floor'];
    for (const which of order) {
      const w = which === 'page' ? await measurePage() : await measureFloor();
      w.which = which;
      w.round = round + 1;
      results.windows.push(w);
      console.log(`  ${results.name} round ${round + 1} ${which.padEnd(5)} ${f(100 * w.cpu, 1).padStart(6)} % of one core`
        + `${w.xServer === null ? '' : `, X server ${f(100 * w.xServer, 1)} %`}, ${f(w.events / w.span)} ticks a second`
        + ` (${w.visibility})`);
      if (w.visibility !== 'visible') throw new Error(`the ${which} was ${w.visibility}, not shown, while measured`);
      if (w.problems.length) throw new Error(`the ${which} reported: ${w.problems.join('; ')}`);
    }
  }
  results.frames = await measureFrames();
  results.loadAfter = loadAverage();
} catch (error) {
  await browser.close().catch(() => {});
  await server.close();
  fail(`${results.name}: ${error.stack || error.message}`);
}
await browser.close();
await server.close();

const summary = summarize(results);
printEngine(results, summary);
if (args.out) writeFileSync(args.out, JSON.stringify(results, null, 1));

// --- figures ------------------------------------------------------------------------

function summarize(r) {
  const pages = r.windows.filter((w) => w.which === 'page');
  const floors = r.windows.filter((w) => w.which === 'floor');
  const events = pages.reduce((a, w) => a + w.events, 0);
  const span = pages.reduce((a, w) => a + w.span, 0);
  const kinds = (list) => {
    const all = new Set(list.flatMap((w) => Object.keys(w.byKind)));
    return Object.fromEntries([...all].map((k) => [k, median(list.map((w) => w.byKind[k] || 0))]));
  };
  const page = median(pages.map((w) => w.cpu));
  const floor = median(floors.map((w) => w.cpu));
  const ratios = pages.map((p) => p.cpu / floors.find((w) => w.round === p.round).cpu);
  const frames = {};
  for (const [view, turns] of Object.entries(r.frames))
    frames[view] = {
      ratio: median(turns.map((t) => t.wasm / t.native)),
      wasm: median(turns.map((t) => t.wasm)), native: median(turns.map((t) => t.native)),
      wasmRange: [Math.min(...turns.map((t) => t.wasm)), Math.max(...turns.map((t) => t.wasm))],
      nativeRange: [Math.min(...turns.map((t) => t.native)), Math.max(...turns.map((t) => t.native))],
    };
  const x = (list) => (list[0].xServer === null ? null : median(list.map((w) => w.xServer)));
  return {
    rate: events / span, events, span,
    rates: pages.map((w) => w.events / w.span),
    longestGap: Math.max(...pages.map((w) => w.longestGap)),
    floorRate: median(floors.map((w) => w.events / w.span)),
    page, floor, cpuRatio: median(ratios), cpuRatios: [Math.min(...ratios), Math.max(...ratios)],
    pageKinds: kinds(pages), floorKinds: kinds(floors),
    pageX: x(pages), floorX: x(floors),
    frames,
  };
}

function printEngine(r, s) {
  const kinds = (k) => Object.entries(k).filter(([, v]) => v >= 0.005).sort((a, b) => b[1] - a[1])
    .map(([name, v]) => `${name} ${f(100 * v, 1)}`).join(', ');
  console.log(`\n${r.name} ${r.version}, ${r.date.slice(0, 10)}: ${r.rounds} rounds of ${r.seconds} s, page and floor in turn,`
    + ` each after ${SETTLE_MS / 1000} s of start-up (${r.cores} cores, load ${r.loadBefore} before, ${r.loadAfter} after)`);
  console.log(`  timer events      ${f(s.rate)} per second (${s.events} in ${f(s.span, 1)} s; rounds ${f(Math.min(...s.rates))}`
    + ` to ${f(Math.max(...s.rates))}), longest gap ${f(s.longestGap, 1)} ms   target ${TARGET_RATE} within 1 %:`
    + ` ${verdict(Math.abs(s.rate - TARGET_RATE) <= TARGET_RATE / 100)}`);
  console.log(`  CPU, the page     ${f(100 * s.page, 1)} % of one core (median): ${kinds(s.pageKinds)}`);
  console.log(`  CPU, the floor    ${f(100 * s.floor, 1)} % of one core (median): ${kinds(s.floorKinds)}`);
  console.log(`  the floor's tick  ${f(s.floorRate)} per second (median of the rounds')   target ${TARGET_RATE} within 1 %:`
    + ` ${verdict(floorPaced(s))}`);
  console.log(`  page / floor      ${f(s.cpuRatio)} (median of the rounds', ${f(s.cpuRatios[0])} to ${f(s.cpuRatios[1])})`
    + `   aim <= ${AIM_CPU_RATIO}: ${verdict(s.cpuRatio <= AIM_CPU_RATIO)}`);
  if (s.pageX !== null)
    console.log(`  X server          ${f(100 * s.pageX, 1)} % for the page, ${f(100 * s.floorX, 1)} % for the floor (not in the figures above)`);
  console.log(`  one timer event's work (medians of ${FRAME_TURNS} turns; native: kestavin_bench):`);
  for (const [view, v] of Object.entries(s.frames))
    console.log(`    ${view.padEnd(17)} WebAssembly ${f(v.wasmRange[0], 1)} to ${f(v.wasmRange[1], 1)} us,`
      + ` native ${f(v.nativeRange[0], 1)} to ${f(v.nativeRange[1], 1)} us   ratio ${f(v.ratio)}`
      + `   target <= ${TARGET_FRAME_RATIO}: ${verdict(v.ratio <= TARGET_FRAME_RATIO)}`);
}

// --- every engine in one table --------------------------------------------------------

function report(files) {
  const columns = files.map((file) => {
    try {
      const r = JSON.parse(readFileSync(file, 'utf8'));
      return {r, s: summarize(r)};
    } catch {
      return {missing: ENGINES[basename(file, '.json')] || file};
    }
  });
  const ran = columns.filter((c) => c.r);
  const dates = [...new Set(ran.map((c) => c.r.date.slice(0, 10)))].join(', ') || 'no date';
  const head = columns.map((c) => (c.r ? `${c.r.name} ${c.r.version}` : `${c.missing}: did not run`));
  const cell = (fn) => columns.map((c) => (c.r ? fn(c.r, c.s) : 'FAILED'));
  const mark = (text, ok) => (ok ? `${text}: met` : `**${text}: missed**`);
  const rows = [
    ['timer events a second', cell((r, s) => mark(`${f(s.rate)} (rounds ${f(Math.min(...s.rates))} to ${f(Math.max(...s.rates))})`,
      Math.abs(s.rate - TARGET_RATE) <= TARGET_RATE / 100)), `${TARGET_RATE} within 1 %`],
    ['longest gap between timer events', cell((r, s) => `${f(s.longestGap, 1)} ms`), ''],
    ['CPU of the browser\'s processes, the page (median, % of one core)', cell((r, s) => `${f(100 * s.page, 1)} %`), ''],
    ['the same, the floor page', cell((r, s) => `${f(100 * s.floor, 1)} %`), ''],
    ['the floor page\'s ticks a second', cell((r, s) => mark(f(s.floorRate), floorPaced(s))), `${TARGET_RATE} within 1 %`],
    ['page / floor (median of the rounds\')', cell((r, s) => mark(`${f(s.cpuRatio)} (${f(s.cpuRatios[0])} to ${f(s.cpuRatios[1])})`,
      s.cpuRatio <= AIM_CPU_RATIO)), `at most ${AIM_CPU_RATIO}`],
    ['the X server, page and floor (not in the above)', cell((r, s) => (s.pageX === null ? 'none: headless'
      : `${f(100 * s.pageX, 1)} % and ${f(100 * s.floorX, 1)} %`)), ''],
    ...VIEWS.map(([view]) => [`one timer event's work, ${view}`, cell((r, s) => {
      const v = s.frames[view];
      return mark(`${f(v.wasm, 1)} us / ${f(v.native, 1)} us native: ${f(v.ratio)} times`, v.ratio <= TARGET_FRAME_RATIO);
    }), `at most ${TARGET_FRAME_RATIO} times`]),
  ];
  const loads = ran.map((c) => `${c.r.name} ${c.r.loadBefore} to ${c.r.loadAfter}`).join('; ');
  console.log(`\nThe browser build, ${dates}, ${ran[0]?.r.cores ?? '?'} cores; load (1, 5, 15 min) ${loads || 'not measured'};`
    + ` ${ran[0]?.r.rounds ?? '?'} rounds of ${ran[0]?.r.seconds ?? '?'} s:\n`);
  console.log(`| | ${head.join(' | ')} | target |`);
  console.log(`|---|${head.map(() => '---|').join('')}---|`);
  for (const [name, cells, target] of rows) console.log(`| ${name} | ${cells.join(' | ')} | ${target} |`);
  return columns.some((c) => c.missing) ? 1 : 0;
}
