// The browser build's figures (make bench): the page in headless Chromium,
// served on loopback as a school's web server would serve it.
//  - timer events per second while the page is shown, and the longest gap;
//  - the WebAssembly frame (one timer event's work, stepped by hand many
//    times in a row) against the native frame of kestavin_bench, both on
//    this machine, taken in turn five times so that a busy spell of the
//    machine falls on both alike; the ratio is the median of the five;
//  - the share of a core the page's renderer process takes (and, beside it,
//    the browser's GPU process, which shows the frames).
//
//   node bench/web/measure.mjs --site build-web/site --native build-release/bench/kestavin_bench [--seconds 10]
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, readdirSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {parseArgs} from 'node:util';

import * as h from '../../tests/web/harness.mjs';

const {values: args} = parseArgs({options: {site: {type: 'string'}, native: {type: 'string'}, seconds: {type: 'string', default: '10'}}});
if (!args.site || !args.native) throw new Error('measure.mjs: --site and --native are needed');
const seconds = Number(args.seconds);
if (!h.findChromium()) {
  console.log('bench-web: no Chromium found; nothing measured');
  process.exit(0);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// --- processes ------------------------------------------------------------------

const clockTicks = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  const found = [];
  const visit = (p) => { for (const c of children.get(p) || []) { found.push(c); visit(c); } };
  visit(pid);
  return found;
}

function processType(pid) {
  try {
    const m = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' '));
    return m ? m[1] : 'browser';
  } catch {
    return null;
  }
}

// CPU seconds (user + system) of each process type under the browser.
function cpuByType(browserPid) {
  const totals = {};
  for (const pid of [browserPid, ...descendants(browserPid)]) {
    const type = processType(pid);
    if (!type) continue;
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      totals[type] = (totals[type] || 0) + (Number(fields[11]) + Number(fields[12])) / clockTicks;
    } catch { /* gone meanwhile */ }
  }
  return totals;
}

// --- the native frame ---------------------------------------------------------------

function nativeFrames(repetitions) {
  const out = mkdtempSync(join(tmpdir(), 'kestavin-bench-'));
  try {
    execFileSync(args.native, ['--benchmark_filter=^Frame/', `--benchmark_repetitions=${repetitions}`,
      `--benchmark_out=${join(out, 'frames.json')}`, '--benchmark_out_format=json'],
    {env: {...process.env, QT_QPA_PLATFORM: 'offscreen'}, stdio: ['ignore', 'ignore', 'pipe']});
    const report = JSON.parse(readFileSync(join(out, 'frames.json'), 'utf8'));
    const result = {};
    for (const b of report.benchmarks)
      if (b.run_type === 'aggregate' && b.aggregate_name === 'median')
        result[b.run_name.replace('Frame/', '')] = b.real_time * {ns: 1e-3, us: 1, ms: 1e3}[b.time_unit];
    return result; // microseconds
  } finally {
    rmSync(out, {recursive: true, force: true});
  }
}

// --- the page -----------------------------------------------------------------------

const server = await h.serve(args.site);
const browser = await h.launch();
const browserPid = browser.process().pid;
try {
  // Timer events and CPU while the page is shown, on the browser's own timer.
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const real = globalThis.setInterval.bind(globalThis);
    globalThis.__ticks = [];
    globalThis.setInterval = (callback, ms) => real(() => { globalThis.__ticks.push(performance.now()); callback(); }, ms);
  });
  await page.goto(server.url);
  await page.waitForFunction(() => globalThis.__ticks.length > 0);
  await pause(2000); // start-up settles
  const start = await page.evaluate(() => performance.now());
  const cpuBefore = cpuByType(browserPid);
  const wallBefore = process.hrtime.bigint();
  await pause(seconds * 1000);
  const wall = Number(process.hrtime.bigint() - wallBefore) / 1e9;
  const cpuAfter = cpuByType(browserPid);
  const end = await page.evaluate(() => performance.now());
  const ticks = await page.evaluate((s, e) => globalThis.__ticks.filter((t) => t >= s && t < e), start, end);
  let longest = 0;
  for (let i = 1; i < ticks.length; ++i) longest = Math.max(longest, ticks[i] - ticks[i - 1]);
  const rate = ticks.length / ((end - start) / 1000);
  const share = (type) => ((cpuAfter[type] || 0) - (cpuBefore[type] || 0)) / wall;
  await page.close();

  // The WebAssembly frame: the timer's handler run by hand, many times in a row.
  const framed = await browser.newPage();
  await framed.evaluateOnNewDocument(() => {
    const held = [];
    globalThis.setInterval = (callback) => { held.push(callback); return held.length; };
    globalThis.__frames = (count) => {
      const t0 = performance.now();
      for (let i = 0; i < count; ++i) for (const callback of held) callback();
      return (performance.now() - t0) * 1000 / count; // microseconds a frame
    };
  });
  await framed.goto(server.url);
  await framed.waitForFunction(() => globalThis.kestavin?.module?._kestavin_web_fire && document.querySelectorAll('canvas').length === 3);
  const views = [['StationaryCharge', 'Неподвижный заряд'], ['StationaryField', 'Неподвижное поле']];
  const chooseView = (caption) => framed.evaluate((c) => {
    for (const node of document.querySelectorAll('[role="menu"] [role="menuitem"]'))
      if (node.firstChild.textContent === c) node.click();
  }, caption);
  for (const [, caption] of views) { // warm-up: the engine's optimizing tiers
    await chooseView(caption);
    await framed.evaluate(() => globalThis.__frames(2000));
  }
  const turns = {StationaryCharge: [], StationaryField: []};
  for (let turn = 0; turn < 5; ++turn) {
    const native = nativeFrames(5);
    for (const [view, caption] of views) {
      await chooseView(caption);
      const rounds = [];
      for (let k = 0; k < 5; ++k) rounds.push(await framed.evaluate(() => globalThis.__frames(1000)));
      turns[view].push({wasm: median(rounds), native: native[view]});
    }
  }
  await framed.close();

  const f = (x, d = 2) => x.toFixed(d);
  console.log(`\nThe page in headless Chromium (${await browser.version()}), ${seconds} s after 2 s of start-up:`);
  console.log(`  timer events          ${f(rate)} per second (${ticks.length} in ${f((end - start) / 1000)} s), longest gap ${f(longest, 1)} ms`
    + `   target 100 within 1 %: ${Math.abs(rate - 100) <= 1 ? 'met' : 'MISSED'}`);
  console.log(`  renderer process      ${f(100 * share('renderer'), 1)} % of one core`);
  console.log(`  GPU process           ${f(100 * share('gpu-process'), 1)} % of one core (showing the frames)`);
  console.log(`  browser process       ${f(100 * share('browser'), 1)} % of one core`);
  console.log('\nOne timer event\'s work (medians; native: kestavin_bench; five turns of each in turn):');
  for (const [view] of views) {
    const t = turns[view];
    const ratio = median(t.map((x) => x.wasm / x.native));
    const range = (key) => `${f(Math.min(...t.map((x) => x[key])), 1)} to ${f(Math.max(...t.map((x) => x[key])), 1)}`;
    console.log(`  ${view.padEnd(17)} WebAssembly ${range('wasm')} us   native ${range('native')} us`
      + `   ratio ${f(ratio)}   target <= 1.5: ${ratio <= 1.5 ? 'met' : 'MISSED'}`);
  }
} finally {
  await browser.close();
  await server.close();
}
