// The page as it ships, opened without the tests' hooks: the site served and
// the single file from disk add to the window only the globals their
// scripts need to find one another, and the page's object has nothing for
// a test to call. A test entry left in a shipped script shows up here.
import assert from 'node:assert/strict';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {after, before, describe, test} from 'node:test';

import * as h from './harness.mjs';

h.requireEngine();

// The window's own globals on a page that adds none, to subtract from the page's.
const BLANK = '<!DOCTYPE html><html lang="ru"><head><meta charset="utf-8"><title>Blank</title></head><body></body></html>';

// What the page's scripts leave for one another: the help's sanitiser, the
// page's parts and its page, Emscripten's factory of
// the program; the single file adds the program and the help it carries.
const SITE_GLOBALS = ['DOMPurify', 'KestavinPage', 'KestavinParts', 'createKestavin'];
const SINGLE_FILE_GLOBALS = [...SITE_GLOBALS, 'KESTAVIN_EMBEDDED'];

// What the tests once reached into the page for: none of it may ship.
const TEST_METHODS = ['snapshot'];

let browser, server, folder;
before(async () => {
  browser = await h.launch();
  server = await h.serve(h.site, {'/blank.html': BLANK}, {hooks: false});
  folder = mkdtempSync(join(tmpdir(), 'kestavin-shipped-'));
  writeFileSync(join(folder, 'blank.html'), BLANK);
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (folder) rmSync(folder, {recursive: true, force: true});
});

const ownGlobals = (page) => page.evaluate(() => Object.getOwnPropertyNames(globalThis));

// The globals `url` adds to the window over those of `blankUrl` (a page of
// the same kind of address: a file: page may lack what a server's has).
async function addedGlobals(url, blankUrl) {
  const blank = await h.openPage(browser, blankUrl, {ready: false, hooks: false});
  // Waited on as the page is, so that what the driver puts into a page it
  // waits on (puppeteer's query helpers) is in both.
  await h.waitFor(blank, () => document.readyState === 'complete', {timeout: 10000});
  await h.settle(blank);
  const base = new Set(await ownGlobals(blank));
  await blank.close();
  const page = await h.openPage(browser, url, {hooks: false});
  const added = (await ownGlobals(page)).filter((name) => !base.has(name)).sort();
  return {page, added};
}

// The methods of the page's object, its class's and its bases' alike.
const pageMethods = (page) => page.evaluate(() => {
  const names = [];
  for (let p = globalThis.KestavinPage.prototype; p && p !== Object.prototype; p = Object.getPrototypeOf(p))
    names.push(...Object.getOwnPropertyNames(p));
  return names;
});

describe('the page as it ships', () => {
  for (const [what, open, expected] of [
    ['the site', () => addedGlobals(server.url, `${server.url}blank.html`), SITE_GLOBALS],
    ['the single file', () => addedGlobals(pathToFileURL(h.singleFile).href, pathToFileURL(join(folder, 'blank.html')).href),
      SINGLE_FILE_GLOBALS],
  ]) {
    test(`${what} adds only the globals its scripts share, and its page has no method for tests`, async () => {
      const {page, added} = await open();
      assert.deepEqual(added, [...expected].sort(), 'the globals the page adds to the window');
      const methods = await pageMethods(page);
      assert.ok(methods.includes('startTimer'), `the page's methods are read: ${methods.join(', ')}`);
      for (const name of TEST_METHODS) assert.ok(!methods.includes(name), `the page has a method ${name}()`);
      assert.deepEqual(await h.problems(page), [], 'what went wrong in the page');
      await page.close();
    });
  }
});
