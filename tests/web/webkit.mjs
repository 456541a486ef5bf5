// WebKitGTK for the browser tests: its MiniBrowser, driven by its
// WebKitWebDriver over classic WebDriver (selenium-webdriver), behind the part
// of puppeteer's browser and page that the tests use, so that one test runs
// in every engine. The driver holds one session at a time, so every page is
// a driver and a MiniBrowser of its own, ended together by process id. It has
// nothing to run a script before the page's own: the harness's server puts
// the hooks into the page instead. Its element screenshots are shifted, so an
// element's pixels are cut out of the viewport's.
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import webdriver from 'selenium-webdriver';

const {Builder, By, Key} = webdriver;

const keys = {
  Tab: Key.TAB, Enter: Key.ENTER, Space: ' ', Escape: Key.ESCAPE, Shift: Key.SHIFT, Alt: Key.ALT, Control: Key.CONTROL,
  ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
  Home: Key.HOME, End: Key.END, F1: Key.F1, F10: Key.F10, F11: Key.F11,
};
const keyOf = (name) => {
  if (Object.hasOwn(keys, name)) return keys[name];
  if (name.length === 1) return name;
  throw new Error(`webkit.mjs: no key "${name}"`);
};

const locator = (selector) => (selector.startsWith('xpath/') ? By.xpath(selector.slice('xpath/'.length)) : By.css(selector));
// A function of the tests, run in the page with its arguments; a promise it
// returns is awaited by the driver.
const call = (fn) => `return (${fn}).apply(null, arguments);`;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

class WebKitElement {
  constructor(page, element) { this.page = page; this.element = element; }
  // As puppeteer clicks: the mouse at the element's centre, whatever lies
  // on top (the driver's own click refuses an element under another).
  async click() {
    const [x, y] = await this.evaluate((e) => {
      e.scrollIntoView({block: 'nearest', inline: 'nearest'});
      // A link broken over two lines is the middle of its first line box.
      const r = e.getClientRects()[0] ?? e.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });
    await this.page.mouse.click(Math.floor(x), Math.floor(y));
  }
  evaluate(fn, ...args) { return this.page.driver.executeScript(call(fn), this.element, ...args); }
}

class WebKitPage {
  constructor(browser, driver, process) {
    this.browser = browser;
    this.driver = driver;
    this.process = process;
    this.keyboard = {
      down: (key) => this.driver.actions().keyDown(keyOf(key)).perform(),
      up: (key) => this.driver.actions().keyUp(keyOf(key)).perform(),
      press: (key) => this.driver.actions().keyDown(keyOf(key)).keyUp(keyOf(key)).perform(),
    };
    const at = (x, y) => ({x: Math.round(x), y: Math.round(y), origin: 'viewport'});
    this.mouse = {
      click: (x, y) => this.driver.actions().move(at(x, y)).click().perform(),
      move: (x, y) => this.driver.actions().move(at(x, y)).perform(),
      down: () => this.driver.actions().press().perform(),
      up: () => this.driver.actions().release().perform(),
    };
  }

  async goto(url) { await this.driver.get(url); }
  currentUrl() { return this.driver.getCurrentUrl(); }
  evaluate(fn, ...args) { return this.driver.executeScript(call(fn), ...args); }

  async waitForFunction(fn, options = {}, ...args) {
    const deadline = Date.now() + (options.timeout ?? 30000);
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`waitForFunction timed out: ${fn}`);
      await pause(20);
    }
  }

  async $(selector) {
    const [found] = await this.driver.findElements(locator(selector));
    return found ? new WebKitElement(this, found) : null;
  }

  async $$(selector) {
    return (await this.driver.findElements(locator(selector))).map((e) => new WebKitElement(this, e));
  }

  async $eval(selector, fn, ...args) {
    const found = await this.$(selector);
    if (!found) throw new Error(`no element ${selector}`);
    return found.evaluate(fn, ...args);
  }

  async click(selector) {
    const found = await this.$(selector);
    if (!found) throw new Error(`no element ${selector}`);
    await found.click();
  }

  async waitForSelector(selector, {visible = false, timeout = 30000} = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      for (const found of await this.driver.findElements(locator(selector)))
        if (!visible || await found.isDisplayed()) return new WebKitElement(this, found);
      if (Date.now() > deadline) throw new Error(`waitForSelector timed out: ${selector}`);
      await pause(20);
    }
  }

  // The viewport at this size in CSS pixels; the pixel ratio is the screen's,
  // set when the browser starts.
  async setViewport({width, height, deviceScaleFactor}) {
    if (deviceScaleFactor !== undefined && deviceScaleFactor !== this.browser.deviceScaleFactor)
      throw new Error('WebKit sets its pixel ratio when it starts: launch({deviceScaleFactor})');
    for (let tries = 0; tries < 5; ++tries) {
      const [innerWidth, innerHeight] = await this.evaluate(() => [innerWidth, innerHeight]);
      if (innerWidth === width && innerHeight === height) return;
      const rect = await this.driver.manage().window().getRect();
      await this.driver.manage().window().setRect({width: rect.width + width - innerWidth, height: rect.height + height - innerHeight});
      await pause(50);
    }
    throw new Error(`WebKit's viewport did not take ${width} x ${height}`);
  }

  // The element's pixels, cut out of a screenshot of the viewport.
  async screenPixels(selector) {
    const box = await this.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; });
    const {decodePng, cropShot} = await import('./harness.mjs');
    const shot = decodePng(Buffer.from(await this.driver.takeScreenshot(), 'base64'));
    return cropShot(shot, {x: 0, y: 0, width: await this.evaluate(() => innerWidth)}, box);
  }

  // A page of the same browser on top of this one: this one is hidden.
  async coverWithNewTab() {
    this.mainWindow = await this.driver.getWindowHandle();
    await this.driver.switchTo().newWindow('tab');
  }

  async uncover() {
    const handles = await this.driver.getAllWindowHandles();
    for (const handle of handles)
      if (handle !== this.mainWindow) {
        await this.driver.switchTo().window(handle);
        await this.driver.close();
      }
    await this.driver.switchTo().window(this.mainWindow);
  }

  // `fn` run in the document of the page's first frame.
  async evaluateInFrame(fn, ...args) {
    const [frame] = await this.driver.findElements(By.css('iframe'));
    if (!frame) throw new Error('the page has no frame');
    await this.driver.switchTo().frame(frame);
    try {
      return await this.evaluate(fn, ...args);
    } finally {
      await this.driver.switchTo().defaultContent();
    }
  }

  async windowCount() { return (await this.driver.getAllWindowHandles()).length; }

  async close() {
    this.browser.pagesOpen.delete(this);
    try {
      await this.driver.quit();
    } catch {
      // The driver is ended below in any case.
    }
    this.process.kill('SIGTERM');
    await new Promise((resolve) => (this.process.exitCode !== null ? resolve() : this.process.once('exit', resolve)));
  }
}

class WebKitBrowser {
  constructor(driverPath, {width, height, deviceScaleFactor, miniBrowser}, {homeIn, gone}) {
    // A home of its own, gone with it (harness.mjs, homeIn).
    this.folder = mkdtempSync(join(tmpdir(), 'kestavin-webkit-'));
    this.gone = gone;
    this.environment = homeIn(this.folder);
    this.driverPath = driverPath;
    this.viewport = {width, height};
    this.deviceScaleFactor = deviceScaleFactor;
    this.miniBrowser = miniBrowser;
    this.pagesOpen = new Set();
  }

  async newPage() {
    const port = await freePort();
    const env = {...this.environment, GDK_SCALE: String(this.deviceScaleFactor)};
    if (this.withoutDmabuf) env.WEBKIT_DISABLE_DMABUF_RENDERER = '1';
    delete env.WAYLAND_DISPLAY;
    const driverProcess = spawn(this.driverPath, [`--port=${port}`], {env, stdio: ['ignore', 'ignore', 'inherit']});
    const options = {args: ['--automation']};
    if (this.miniBrowser) options.binary = this.miniBrowser;
    let driver;
    // A browser that cannot start (no display, say) leaves the driver
    // waiting for ever: it is given up on, and the test fails, in time.
    const inTime = (promise, what) => Promise.race([promise,
      new Promise((resolve, reject) => setTimeout(() => reject(new Error(`WebKit: ${what} took over 30 s`)), 30000).unref())]);
    for (let tries = 0; ; ++tries) {
      try {
        driver = await inTime(new Builder().usingServer(`http://127.0.0.1:${port}`)
          .withCapabilities({browserName: 'MiniBrowser', 'webkitgtk:browserOptions': options}).build(), 'starting MiniBrowser');
        break;
      } catch (error) {
        // The driver may not be listening yet.
        if (tries > 100 || driverProcess.exitCode !== null || /took over/.test(error.message)) {
          driverProcess.kill();
          throw error;
        }
        await pause(50);
      }
    }
    const page = new WebKitPage(this, driver, driverProcess);
    // WebKitGTK 2.52 and later (Debian 13's 2.54) hand their pictures to
    // the screen in DMA-BUF buffers, which on a display without a GPU come
    // out smoothed at a pixel ratio of 2; their shared-memory renderer shows
    // them as drawn. 2.50 (Debian 12's) has only the latter, and its driver
    // hangs on a screenshot when told to leave out the former.
    if (this.withoutDmabuf === undefined) {
      const [major, minor] = String((await driver.getCapabilities()).get('browserVersion')).split('.').map(Number);
      this.withoutDmabuf = major > 2 || (major === 2 && minor >= 52);
      if (this.withoutDmabuf) {
        this.pagesOpen.add(page);
        await page.close();
        return this.newPage();
      }
    }
    this.pagesOpen.add(page);
    await page.goto('about:blank');
    await page.setViewport(this.viewport);
    return page;
  }

  async close() {
    for (const page of [...this.pagesOpen]) await page.close();
    rmSync(this.folder, this.gone);
  }

  // Every page's driver ended at once, for a browser that does not close;
  // its MiniBrowser goes with the display.
  kill() {
    for (const page of this.pagesOpen) page.process.kill('SIGKILL');
    rmSync(this.folder, this.gone);
  }
}

export async function launchWebKit(driverPath, options, folders) {
  return new WebKitBrowser(driverPath, options, folders);
}
