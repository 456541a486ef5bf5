// The browser tests' harness: a static server on loopback for the built
// site, Debian's Chromium started headless through puppeteer-core, the
// page's console watched, and the desktop program's pictures to compare with.
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, normalize, sep} from 'node:path';
import {fileURLToPath} from 'node:url';
import {inflateSync} from 'node:zlib';

import {after, before} from 'node:test';

import puppeteer from 'puppeteer-core';

// CTest's SKIP_RETURN_CODE for these tests: without a browser they cannot run.
export const SKIP = 77;

// What CTest passes; by hand, the folders make web and make build use.
const root = fileURLToPath(new URL('../..', import.meta.url));
export const site = process.env.KESTAVIN_SITE || join(root, 'build-web', 'site');
export const singleFile = process.env.KESTAVIN_SINGLE_FILE || join(root, 'build-web', 'kestavin.html');
export const framesProgram = process.env.KESTAVIN_FRAMES || join(root, 'build', 'tools', 'kestavin-frames');

/// The browser: KESTAVIN_CHROMIUM, else chromium or chromium-browser on PATH.
export function findChromium() {
  if (process.env.KESTAVIN_CHROMIUM) return process.env.KESTAVIN_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      if (folder && existsSync(candidate) && statSync(candidate).isFile()) return candidate;
    }
  }
  return null;
}

/// Ends the test as skipped, with the reason, when there is no browser.
export function requireChromium() {
  const chromium = findChromium();
  if (!chromium) {
    console.log('SKIPPED: no Chromium found (install Debian\'s chromium, or set KESTAVIN_CHROMIUM)');
    process.exit(SKIP);
  }
  for (const [name, value] of [['KESTAVIN_SITE', site], ['KESTAVIN_SINGLE_FILE', singleFile]])
    if (!value || !existsSync(value)) throw new Error(`${name} (${value}) is not built: run make web`);
  return chromium;
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.woff2': 'font/woff2', '.png': 'image/png', '.hlp': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

/// Serves `folder` on 127.0.0.1 at a free port. `overrides` maps a path
/// ("/Kestavin.hlp") to the bytes to send instead, or to null for a 404.
export async function serve(folder, overrides = {}) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const name = path === '/' ? '/index.html' : path;
    if (Object.hasOwn(overrides, name)) {
      const body = overrides[name];
      if (body === null) { response.writeHead(404).end(); return; }
      response.writeHead(200, {'Content-Type': types[extname(name)] || 'application/octet-stream'}).end(body);
      return;
    }
    const file = normalize(join(folder, name));
    if (!file.startsWith(normalize(folder) + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream'}).end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r))};
}

/// Chromium, headless, with a profile of its own and nothing that reaches
/// out to the network; --no-sandbox only where it must (as root).
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'kestavin-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps', '--disable-extensions',
    '--mute-audio', `--user-data-dir=${profile}`, '--window-size=1024,768'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args,
    defaultViewport: {width: 1024, height: 768}});
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); rmSync(profile, {recursive: true, force: true}); };
  return browser;
}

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

/// A new page whose console errors and uncaught exceptions are collected.
/// With `holdTimers` the page's interval timers never fire by themselves:
/// stepTimers fires them, the way the browser would, a known number of
/// times (the page's own code is unchanged; only the browser's setInterval
/// is replaced, before any script of the page runs).
export async function openPage(browser, url, {holdTimers = false} = {}) {
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()} ${request.failure()?.errorText}`));
  page.problems = problems;
  if (holdTimers) {
    await page.evaluateOnNewDocument(() => {
      const held = new Map();
      let last = 0;
      const clear = globalThis.clearInterval.bind(globalThis);
      globalThis.setInterval = (callback) => { held.set(++last, callback); return last; };
      globalThis.clearInterval = (id) => { if (!held.delete(id)) clear(id); };
      globalThis.__kestavinStepTimers = (count) => {
        for (let i = 0; i < count; ++i) for (const callback of [...held.values()]) callback();
      };
    });
  }
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForFunction(() => globalThis.kestavin?.module?._kestavin_web_fire && document.querySelectorAll('canvas').length === 3,
    {timeout: 30000});
  await settle(page);
  return page;
}

/// Fires the held timers `count` times (see openPage).
export async function stepTimers(page, count) {
  await page.evaluate((n) => globalThis.__kestavinStepTimers(n), count);
  await settle(page);
}

/// The text cells of the pictures, which the two backends draw in their own
/// text drawing: "B" in the main view, "V" and "F" in the panels, in the
/// canvas's default font, at the places the renderers write them.
export async function textCells(page) {
  const cell = (text, left, top) => page.evaluate((t, l, u) => {
    const size = globalThis.kestavin.page.measureText(globalThis.kestavin.page.fontOf('MS Sans Serif', -11, 0, 0), t);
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
    execFileSync(framesProgram, ['--alfa', String(alfa), '--view', view, '--ticks', String(ticks), '--out', out],
      {env: {...process.env, QT_QPA_PLATFORM: 'offscreen'}, stdio: ['ignore', 'ignore', 'inherit']});
    return [1, 2, 3].map((n) => decodePng(readFileSync(join(out, `image${n}.png`))));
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
