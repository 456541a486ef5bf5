// The browser tests' harness: a static server on loopback for the built
// site, the engine named by KESTAVIN_ENGINE (chromium, firefox or webkit)
// started headless (WebKit's MiniBrowser on the display the test was given),
// and the desktop program's pictures to compare with. Chromium and Firefox
// are driven by puppeteer-core; WebKit by its WebKitWebDriver, through a page
// object (webkit.mjs) that answers the part of puppeteer's page that the tests
// use. The server puts the tests' page hooks (page-hooks.js) into every page,
// unless told to serve the page as it ships.
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, normalize, sep} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {inflateSync} from 'node:zlib';

import {after, before} from 'node:test';

import puppeteer from 'puppeteer-core';

import {launchWebKit} from './webkit.mjs';

// What CTest passes; by hand, the folders make web and make build use.
const root = fileURLToPath(new URL('../..', import.meta.url));
export const site = process.env.KESTAVIN_SITE || join(root, 'build-web', 'site');
export const singleFile = process.env.KESTAVIN_SINGLE_FILE || join(root, 'build-web', 'kestavin.html');
export const framesProgram = process.env.KESTAVIN_FRAMES || join(root, 'build', 'tools', 'kestavin-frames');
export const engine = process.env.KESTAVIN_ENGINE || 'chromium';
const hooksFile = fileURLToPath(new URL('page-hooks.js', import.meta.url));
const HOOKS_PATH = '/__kv-page-hooks.js';

const engines = {
  chromium: {variable: 'KESTAVIN_CHROMIUM', names: ['chromium', 'chromium-browser'], package: 'chromium'},
  firefox: {variable: 'KESTAVIN_FIREFOX', names: ['firefox-esr', 'firefox'], package: 'firefox-esr'},
  webkit: {variable: 'KESTAVIN_WEBKIT_DRIVER', names: ['WebKitWebDriver'], package: 'webkit2gtk-driver'},
};

function onPath(names) {
  for (const folder of (process.env.PATH || '').split(':'))
    for (const name of names) {
      const candidate = join(folder, name);
      if (folder && existsSync(candidate) && statSync(candidate).isFile()) return candidate;
    }
  return null;
}

/// The engine's program: its variable, else its names on PATH.
export function findEngine(name = engine) {
  const e = engines[name];
  if (!e) throw new Error(`KESTAVIN_ENGINE is ${name}: chromium, firefox or webkit`);
  return process.env[e.variable] || onPath(e.names);
}

/// Fails the test file, with what to do, when the engine or the build is
/// missing: a browser test that cannot run is a failure, never a skip.
export function requireEngine() {
  const program = findEngine();
  if (!program || !existsSync(program)) {
    const e = engines[engine];
    console.error(`FAILED: no ${engine} found: install Debian's ${e.package} (scripts/install-deps web), or set ${e.variable}`);
    process.exit(1);
  }
  for (const [name, value] of [['KESTAVIN_SITE', site], ['KESTAVIN_SINGLE_FILE', singleFile]])
    if (!value || !existsSync(value)) {
      console.error(`FAILED: ${name} (${value}) is not built: run make web`);
      process.exit(1);
    }
  return program;
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.woff2': 'font/woff2', '.png': 'image/png', '.hlp': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

// The page with the hooks' script first in its head, before any script of its own.
function withHooks(html, script) {
  const at = html.indexOf('<title>');
  if (at < 0) throw new Error('the page has no <title> to put the hooks before');
  return html.slice(0, at) + script + '\n' + html.slice(at);
}

const portsServed = new Set();

/// Serves `folder` on 127.0.0.1 at a free port, its pages with the tests'
/// hooks (with `hooks: false`, as they are). `overrides` maps a path
/// ("/Kestavin.hlp") to the bytes to send instead, to null for a 404, or to
/// a function (request, response) that answers itself.
export async function serve(folder, overrides = {}, {hooks = true} = {}) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const name = path === '/' ? '/index.html' : path;
    if (Object.hasOwn(overrides, name)) {
      const body = overrides[name];
      if (typeof body === 'function') { body(request, response); return; }
      if (body === null) { response.writeHead(404).end(); return; }
      response.writeHead(200, {'Content-Type': types[extname(name)] || 'application/octet-stream'}).end(body);
      return;
    }
    if (hooks && name === HOOKS_PATH) {
      response.writeHead(200, {'Content-Type': types['.js']}).end(readFileSync(hooksFile));
      return;
    }
    const file = normalize(join(folder, name));
    if (!file.startsWith(normalize(folder) + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    let body = readFileSync(file);
    if (hooks && extname(file) === '.html') body = withHooks(body.toString('utf8'), `<script src="${HOOKS_PATH}"></script>`);
    response.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream'}).end(body);
  });
  const sockets = new Set();
  server.on('connection', (socket) => { sockets.add(socket); socket.on('close', () => sockets.delete(socket)); });
  // The browser's profile lives for the whole file, and what a page kept
  // (its worker, caches) belongs to its origin: a port an earlier server of
  // this run had would hand that server's state to a test that must start
  // with none.
  for (;;) {
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    if (!portsServed.has(server.address().port)) break;
    await new Promise((resolve) => server.close(resolve));
  }
  portsServed.add(server.address().port);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const end = () => { for (const s of sockets) s.destroy(); server.close(); };
  return kept({url, close: () => new Promise((r) => { for (const s of sockets) s.destroy(); server.close(r); })},
    `the server at ${url}`, end);
}

/// A copy of the single file with the hooks inline (their hash added to its
/// policy), in a folder of its own: its file: address.
export function singleFileWithHooks(folder) {
  const hooks = readFileSync(hooksFile, 'utf8');
  const hash = `'sha256-${createHash('sha256').update(hooks, 'utf8').digest('base64')}'`;
  let html = readFileSync(singleFile, 'utf8');
  if (!html.includes('script-src ')) throw new Error('the single file has no script-src policy');
  html = withHooks(html.replace('script-src ', `script-src ${hash} `), `<script>${hooks}</script>`);
  const path = join(folder, 'kestavin.html');
  writeFileSync(path, html);
  return pathToFileURL(path).href;
}

/// How a browser's folders are removed: its last child processes may still
/// be writing there a moment after it closed.
export const gone = {recursive: true, force: true, maxRetries: 20, retryDelay: 100};

/// The environment for a browser whose home is `folder`: what it keeps
/// beyond its profile (caches, settings, a downloads folder, crash reports)
/// goes there and with it, not into the user's home.
export function homeIn(folder) {
  const home = join(folder, 'home');
  mkdirSync(home, {recursive: true});
  // No shader cache: WebKit's web process, which outlives its driver by a
  // moment, went on writing one there as the folder was being removed.
  return {...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_CACHE_HOME: join(home, '.cache'),
    XDG_DATA_HOME: join(home, '.local', 'share'), XDG_STATE_HOME: join(home, '.local', 'state'),
    MESA_SHADER_CACHE_DISABLE: 'true', MESA_GLSL_CACHE_DISABLE: 'true'};
}

/// The engine, headless, with a profile of its own and nothing that reaches
/// out to the network. `deviceScaleFactor` sets the screen's pixel ratio
/// from the start (WebKit cannot change it later). Every page openPage opens
/// in it is given `browser.viewport` itself, and checked to be at it.
export async function launch({deviceScaleFactor = 1} = {}) {
  const program = findEngine();
  const viewport = {width: 1024, height: 768, deviceScaleFactor};
  if (engine === 'webkit') {
    const browser = await launchWebKit(program, {...viewport, miniBrowser: process.env.KESTAVIN_MINIBROWSER}, {homeIn, gone});
    browser.viewport = viewport;
    return kept(browser, `WebKit (${program})`, () => browser.kill());
  }
  const profile = mkdtempSync(join(tmpdir(), `kestavin-${engine}-`));
  const env = homeIn(profile);
  let browser;
  try {
    if (engine === 'firefox') {
      browser = await puppeteer.launch({browser: 'firefox', executablePath: program, headless: true, userDataDir: profile,
        env, defaultViewport: viewport,
        extraPrefsFirefox: {'network.dns.disableIPv6': true, 'app.update.enabled': false}});
    } else {
      const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--disable-default-apps', '--disable-extensions',
        '--mute-audio', `--user-data-dir=${profile}`, '--window-size=1024,768'];
      if (process.getuid?.() === 0) args.push('--no-sandbox');
      browser = await puppeteer.launch({executablePath: program, headless: true, args, env, defaultViewport: viewport});
    }
  } catch (error) {
    rmSync(profile, gone);
    throw error;
  }
  browser.viewport = viewport;
  const child = browser.process();
  return kept(browser, `${engine} (${program}, process ${child?.pid})`, () => {
    child?.kill('SIGKILL');
    rmSync(profile, gone);
  }, () => rmSync(profile, gone));
}

// --- a test file ends, in bounded time -------------------------------------
//
// A browser or server a failing test leaves open keeps node waiting for
// ever after its last test. Each is kept here until it is closed; a close
// that does not come back in time ends the browser's process. Once the
// tests are done, whatever is still open is named and ended and the file
// fails; and a file that runs longer than it ever should is ended so, with
// its reason printed, well before CTest's limit.
const open = new Map(); // what -> end it
const CLOSE_SECONDS = 15;
// CTest's limit for a file is a minute above this (tests/web/CMakeLists.txt).
const FILE_SECONDS = Number(process.env.KESTAVIN_WEB_FILE_SECONDS) || 180;

function kept(thing, what, end, closed = () => {}) {
  open.set(what, end);
  const close = thing.close.bind(thing);
  thing.close = async () => {
    let timer;
    const late = new Promise((resolve) => { timer = setTimeout(() => resolve('late'), CLOSE_SECONDS * 1000); });
    try {
      const outcome = await Promise.race([close().then(() => 'closed'), late]);
      if (outcome === 'late') {
        console.error(`# ${what} did not close in ${CLOSE_SECONDS} s: ended`);
        end();
      } else {
        closed();
      }
    } finally {
      clearTimeout(timer);
      open.delete(what);
    }
  };
  return thing;
}

function endEverything(why) {
  const left = [...open.keys()];
  console.error(`# FAILED: ${why}${left.length ? `; still open, now ended: ${left.join('; ')}` : ''}`);
  console.error(`# node's handles: ${process.getActiveResourcesInfo().join(', ')}`);
  for (const end of open.values()) {
    try { end(); } catch (error) { console.error(`# ${error.message}`); }
  }
  process.exit(1);
}

setTimeout(() => endEverything(`the test file ran over ${FILE_SECONDS} s`), FILE_SECONDS * 1000).unref();
// This hook may run before the file's own after() hooks, which close what
// the file opened (a close not back in CLOSE_SECONDS ends its browser):
// whatever holds node once they have had their time is named and ended.
after(() => {
  setTimeout(() => endEverything('node was still held after the last test'), (CLOSE_SECONDS + 10) * 1000).unref();
});

/// The site served and a browser launched for the tests of one file, both
/// taken down after them: `session.server.url`, `session.browser`.
export function siteAndBrowser() {
  const session = {};
  before(async () => {
    session.server = await serve(site);
    session.browser = await launch();
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
  });
  return session;
}

/// A new page whose errors are collected (problems()). With `holdTimers` the
/// page's clock and interval timers stand still: stepTimers fires them, the
/// way the browser would, a known number of times (page-hooks.js). With
/// `hooks: false` the page is one served without the hooks: it is ready
/// once it shows what it draws.
export async function openPage(browser, url, {holdTimers = false, ready = true, hooks = true} = {}) {
  const page = checkingViewport(await browser.newPage(), browser);
  await page.setViewport(browser.viewport);
  const problems = [];
  if (page.on) {
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
    page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()} ${request.failure()?.errorText}`));
  }
  page.browserProblems = problems;
  page.withHooks = hooks;
  const address = new URL(url);
  if (holdTimers) address.searchParams.set('kv-hold-timers', '');
  page.openedUrl = address.href;
  await page.goto(address.href, {waitUntil: 'load'});
  if (ready) await whenReady(page, {hooks});
  return page;
}

// Puppeteer's defaultViewport does not reach Firefox's first page (one
// there showed 1366 x 682): every page is given its viewport itself, and a
// page that is not at the size and pixel ratio it was given fails the test
// that gave it.
function checkingViewport(page, browser) {
  const set = page.setViewport.bind(page);
  page.setViewport = async (viewport) => {
    // Puppeteer sends a screen orientation with every viewport, a command
    // Firefox ESR 140 does not know; the size and ratio, sent beside it,
    // take there all the same, as the check below makes sure.
    await set(viewport).catch((error) => {
      if (!/unknown command emulation\.setScreenOrientationOverride/.test(error.message)) throw error;
    });
    const wanted = [viewport.width, viewport.height,
      viewport.deviceScaleFactor ?? (engine === 'webkit' ? browser.viewport.deviceScaleFactor : 1)];
    let seen = [];
    try {
      await waitFor(page, (w, h, r) => innerWidth === w && innerHeight === h && devicePixelRatio === r,
        {timeout: 5000}, ...wanted);
    } catch (error) {
      seen = await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio]).catch(() => ['?', '?', '?']);
      throw new Error(`the page is at ${seen[0]} x ${seen[1]} CSS pixels and a pixel ratio of ${seen[2]}, `
        + `not the ${wanted[0]} x ${wanted[1]} at ${wanted[2]} it was given (${error.message})`);
    }
  };
  return page;
}

// A page that is loading another document has no context to evaluate in
// for a moment (Chromium reloads a page given a touch screen).
const navigating = /context was destroyed|Cannot find context|navigat|detached|no such (frame|window)|DiscardedBrowsingContext/i;

/// Waits until `fn(...args)`, run in the page, gives a true value, and gives
/// it; fails once `timeout` ms have gone by, with what it waited for.
/// Puppeteer's waitForFunction makes its poller in the page with
/// Function(), which the page's content security policy refuses in Firefox
/// ESR 140; a function handed to evaluate is not compiled by the page.
export async function waitFor(page, fn, {timeout = 30000} = {}, ...args) {
  const deadline = Date.now() + timeout;
  for (;;) {
    try {
      const value = await page.evaluate(fn, ...args);
      if (value) return value;
    } catch (error) {
      if (!navigating.test(error.message) || Date.now() > deadline) throw error;
    }
    if (Date.now() > deadline) throw new Error(`waited ${timeout} ms in vain for ${fn}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/// Waits until the program runs in the page and has drawn its pictures
/// (without the hooks, until the page shows them).
export async function whenReady(page, {hooks = true} = {}) {
  await waitFor(page, (withHooks) => (!withHooks || globalThis.__kvModule?._kestavin_web_fire)
    && document.querySelectorAll('canvas').length === 3, {timeout: 30000}, hooks);
  await settle(page);
}

/// What went wrong in the page: its own errors as the hooks saw them (on a
/// page with them), and where the engine reports them, its console's errors
/// and failed requests (the hooks' console errors come again there, and are
/// left out).
export async function problems(page) {
  const seen = page.withHooks === false ? [] : await page.evaluate(() => globalThis.__kvProblems ?? ['the page hooks are missing']);
  if (!page.on) return seen;
  // The program puts its own icon in place of the page's while the browser
  // may still be fetching the page's: that fetch is called off, harmlessly.
  const iconCalledOff = (p) => /^request failed: \S+\/kestavin\.png (NS_BINDING_ABORTED|net::ERR_ABORTED)$/.test(p);
  return [...seen.filter((p) => !p.startsWith('console error: ')), ...page.browserProblems.filter((p) => !iconCalledOff(p))];
}

/// The addresses the page has loaded since it opened, data: ones aside.
export async function loaded(page) {
  return page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name).filter((n) => !n.startsWith('data:')));
}

/// The page's address now.
export async function currentUrl(page) {
  return page.currentUrl ? page.currentUrl() : page.url();
}

/// Fires the held timers `count` times (see openPage).
export async function stepTimers(page, count) {
  await page.evaluate((n) => globalThis.__kvStepTimers(n), count);
  await settle(page);
}

/// The times (the page's real clock, ms) of the timer events the page has fired.
export async function timerEvents(page) {
  return page.evaluate(() => globalThis.__kvTimerEvents.slice());
}

/// The pixels of the element `selector` as the screen shows them,
/// {width, height, pixels} in device pixels.
export async function screenPixels(page, selector) {
  if (page.screenPixels) return page.screenPixels(selector);
  // A clip of whole CSS pixels round the element, then the element's own
  // device pixels cut out of it: a clip of fractional CSS pixels may be
  // rounded a device pixel off.
  const box = await page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; });
  const clip = {x: Math.floor(box[0]), y: Math.floor(box[1])};
  clip.width = Math.ceil(box[2]) - clip.x;
  clip.height = Math.ceil(box[3]) - clip.y;
  return cropShot(decodePng(Buffer.from(await page.screenshot({clip}))), clip, box);
}

/// The device pixels of the box [left, top, right, bottom] (CSS pixels) out
/// of a shot of the area `from` ({x, y, width} in CSS pixels).
export function cropShot(shot, from, box) {
  const scale = shot.width / from.width;
  const left = Math.round((box[0] - from.x) * scale), top = Math.round((box[1] - from.y) * scale);
  const width = Math.round((box[2] - box[0]) * scale), height = Math.round((box[3] - box[1]) * scale);
  const pixels = new Array(width * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) pixels[y * width + x] = shot.pixels[(top + y) * shot.width + left + x];
  return {width, height, pixels};
}

/// The text cells of the pictures, which the two backends draw in their own
/// text drawing: "B" in the main view, "V" and "F" in the panels, in the
/// canvas's default font, at the places the renderers write them.
export async function textCells(page) {
  const cell = (text, left, top) => page.evaluate((t, l, u) => {
    const size = globalThis.__kvPage.measureText(globalThis.__kvPage.fontOf('MS Sans Serif', -11, 0, 0), t);
    return {left: l, top: u, width: size.width, height: size.height};
  }, text, left, top);
  return [[await cell('B', 30, 200)], [await cell('V', 10, 70)], [await cell('F', 10, 10)]];
}

/// Waits until the page has shown what its bitmaps hold (two frames of the page).
export async function settle(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

/// The pixels of the page's canvases (Image1, Image2, Image3 in the form's
/// order) as {width, height, pixels: [0xRRGGBB...]}.
export async function canvases(page) {
  return page.evaluate(() => [...document.querySelectorAll('canvas.kv-image')].map((canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const pixels = new Array(canvas.width * canvas.height);
    for (let i = 0; i < pixels.length; ++i) pixels[i] = (data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2];
    return {width: canvas.width, height: canvas.height, pixels};
  }));
}

// --- the desktop program's pictures -------------------------------------------

/// Decodes an 8-bit RGB or RGBA PNG without interlace (what kestavin-frames
/// writes) into {width, height, pixels: [0xRRGGBB...]}.
export function decodePng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504E47) throw new Error('not a PNG');
  let at = 8, width = 0, height = 0, depth = 0, colour = 0, interlace = 0, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      depth = body[8]; colour = body[9]; interlace = body[12];
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour];
  if (depth !== 8 || interlace !== 0 || !channels) throw new Error(`PNG of depth ${depth}, colour type ${colour}, interlace ${interlace}`);
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = value & 0xFF;
    }
  }
  const pixels = new Array(width * height);
  for (let i = 0; i < pixels.length; ++i) {
    const o = i * channels;
    if (colour === 3) pixels[i] = (palette[3 * rows[o]] << 16) | (palette[3 * rows[o] + 1] << 8) | palette[3 * rows[o] + 2];
    else if (channels >= 3) pixels[i] = (rows[o] << 16) | (rows[o + 1] << 8) | rows[o + 2];
    else pixels[i] = rows[o] * 0x010101;
  }
  return {width, height, pixels};
}

/// The desktop program's three pictures for a state, from kestavin-frames.
export function desktopPictures({alfa = 0, view = 'charge', ticks = 0}) {
  if (!framesProgram || !existsSync(framesProgram)) throw new Error(`KESTAVIN_FRAMES (${framesProgram}) is not built`);
  const out = mkdtempSync(join(tmpdir(), 'kestavin-frames-'));
  try {
    // A runtime folder of its own where the session has none, as Qt wants one.
    const env = {...process.env, QT_QPA_PLATFORM: 'offscreen'};
    if (!env.XDG_RUNTIME_DIR) {
      env.XDG_RUNTIME_DIR = join(out, 'runtime');
      mkdirSync(env.XDG_RUNTIME_DIR, {mode: 0o700});
    }
    mkdirSync(join(out, 'frames'));
    execFileSync(framesProgram, ['--alfa', String(alfa), '--view', view, '--ticks', String(ticks), '--out', join(out, 'frames')],
      {env, stdio: ['ignore', 'ignore', 'inherit']});
    return [1, 2, 3].map((n) => decodePng(readFileSync(join(out, 'frames', `image${n}.png`))));
  } finally {
    rmSync(out, {recursive: true, force: true});
  }
}

/// Where two pictures differ, text cells aside: [] when they are equal.
/// `cells` are {left, top, width, height} boxes left out of the comparison.
export function differences(seen, expected, cells = []) {
  if (seen.width !== expected.width || seen.height !== expected.height)
    return [`size ${seen.width}x${seen.height}, expected ${expected.width}x${expected.height}`];
  const inCell = (x, y) => cells.some((c) => x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height);
  const found = [];
  for (let y = 0; y < seen.height; ++y)
    for (let x = 0; x < seen.width; ++x) {
      const i = y * seen.width + x;
      if (seen.pixels[i] !== expected.pixels[i] && !inCell(x, y)) {
        if (found.length < 5)
          found.push(`(${x},${y}) 0x${seen.pixels[i].toString(16).padStart(6, '0')} in the page, 0x${expected.pixels[i].toString(16).padStart(6, '0')} on the desktop`);
        else { found.push('...'); return found; }
      }
    }
  return found;
}

/// How many windows and tabs the page's browser has open.
export async function windowCount(page) {
  if (page.windowCount) return page.windowCount();
  return (await page.browser().pages()).length;
}

/// `fn` run in the document of the page's first frame, whatever its origin.
export async function evaluateInFrame(page, fn, ...args) {
  if (page.evaluateInFrame) return page.evaluateInFrame(fn, ...args);
  const frame = await (await page.$('iframe')).contentFrame();
  return frame.evaluate(fn, ...args);
}
