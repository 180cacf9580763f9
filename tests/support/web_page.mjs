// web_page.mjs — the web page (build-web/index.html) in a real browser, for the browser tests and
// the benchmark: one of three engines, keys typed into the page's terminal one by one, the
// terminal's screen and the chart's pixels read back.
//
// Usage:  const browser = await startBrowser();            // the engine PLOTFRAME_BROWSER names
//         const run = await WebRun.open(browser, pageUrl('#freqchar'));
//         await run.type('2'); await run.press('Enter'); await run.idle();
//         run.screen();  await run.chartPixels();  await run.exitStatus();  await run.close();
//         await run.text('#status');  await run.click('#save');  await run.evaluate(() => innerWidth);
// The engines, all Debian's: 'chromium' (the default; driven by playwright-core), 'firefox'
// (firefox-esr, by puppeteer-core over WebDriver BiDi) and 'webkit' (WebKitGTK's MiniBrowser, by
// WebKitWebDriver over classic WebDriver, webdriver_session.mjs). A suite runs in one engine per
// process: PLOTFRAME_BROWSER=firefox node --test ...; onlyIn() skips what one engine's driver
// alone can do (downloads, printing to PDF, touch, clipboard permissions, frames). WebRun's own
// calls work in every engine; run.page is the engine's own page, for those tests only.
// pagesAtOnce is a group's concurrency. CHROMIUM may name the chromium to run; playwright-core
// and puppeteer-core download no browser.
// pageUrl() gives the page as a file:// address; serveFolder() serves a folder on 127.0.0.1;
// listedPrograms() the programs the page was built from.
// Errors: startBrowser throws when the engine is not installed; waits throw when their time is up.
// Limits: in WebKit the page's errors are caught from the page's load on (not during it), the
// viewport is at least MiniBrowser's narrowest window (about 450 px), at 1 pixel a CSS pixel;
// in Firefox there is no touch (puppeteer's isMobile and hasTouch are not Firefox's).
import { existsSync, readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { delimiter, extname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';

import { WebDriverSession } from './webdriver_session.mjs';

export const root = resolve(import.meta.dirname, '../..');
export const pagePath = join(root, 'build-web/index.html');
// The programs the page is built from, as the build lists them (build-web/programs.tsv): each
// one's name, purpose, what its dialogue reads (the answers as a CMake list, "" for a fixed
// system), its sample run (the answers typed before its chart, a line each), what its numbers
// mean ("name=meaning" each) and the sliders of those with a few values ("name=least greatest
// step"), in the list's order.
export function listedPrograms() {
  return readFileSync(join(root, 'build-web/programs.tsv'), 'utf8')
    .split('\n').filter((line) => line !== '').map((line) => {
      const [name, purpose, reads, sample, , meanings, , , sliders] = line.split('\t');
      return {
        name, purpose, reads,
        sample: sample === '' ? [] : sample.split(';'),
        meanings: meanings === '' ? [] : meanings.split(';'),
        sliders: sliders === '' ? [] : sliders.split(';'),
      };
    });
}

export const engines = ['chromium', 'firefox', 'webkit'];
export const engine = process.env.PLOTFRAME_BROWSER || 'chromium';
if (!engines.includes(engine)) throw new Error(`PLOTFRAME_BROWSER=${engine}: not one of ${engines.join(', ')}`);

// How many pages a suite's group of tests may have open at once: in WebKit one, as MiniBrowser's
// windows share one X screen, and a page whose window is covered by another is not drawn and
// its timers are held back (seen as a page that did not come up in 10 s).
export const pagesAtOnce = engine === 'webkit' ? 1 : 3;

// A test's skip option: false in that engine, elsewhere why the test runs there only.
export const onlyIn = (name, why) => engine !== name && `${why}: ${name} only`;

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (scripts/web installs it; CHROMIUM may name one)');
}

// A browser of the engine: open(device) gives a tab of its own (its own cookies and storage), in
// the driver's neutral calls below; close() ends the browser.
export async function startBrowser(name = engine) {
  if (name === 'chromium') {
    const browser = await chromium.launch({ executablePath: findChromium() });
    return {
      engine: name,
      newContext: (options) => browser.newContext(options),  // playwright's own, for the benchmark
      async open(device) { return playwrightTab(await browser.newContext({ acceptDownloads: true, ...device })); },
      close: () => browser.close(),
    };
  }
  if (name === 'firefox') {
    const browser = await puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true });
    // Keys go to the tab in front, whose document has the focus: in a tab behind, Firefox
    // delivers a key's keydown without the rest. So each input brings its tab to the front
    // first. That, and opening and closing tabs (Firefox may lose a tab being brought to the
    // front while another closes: "no such frame"), are done one at a time.
    let queue = Promise.resolve();
    const oneAtATime = (act) => {
      const done = queue.then(act);
      queue = done.catch(() => {});
      return done;
    };
    const inputInFront = (page, act) => oneAtATime(async () => { await page.bringToFront(); await act(); });
    return {
      engine: name,
      open: (device) => oneAtATime(async () => {
        const context = await browser.createBrowserContext();
        // A window each: a tab behind another in its window is not drawn, nor are its resize
        // observers told anything, until it comes to the front.
        const page = await context.newPage({ type: 'window' });
        await page.setViewport({ ...device.viewport, deviceScaleFactor: device.deviceScaleFactor || 1,
          isMobile: !!device.isMobile, hasTouch: !!device.hasTouch });
        return puppeteerTab(context, page, inputInFront, () => oneAtATime(() => context.close()));
      }),
      close: () => browser.close(),
    };
  }
  return {
    engine: name,
    async open(device) { return webDriverTab(await WebDriverSession.start(device.viewport)); },
    close: async () => {},
  };
}

// Each engine's page behind the same calls: goto, url, reload, back, forward, evaluate(function,
// argument, truthy), type(text), press('Control+C'), click(selector), wheel(x, y, dy), screenshot() (a
// PNG in device pixels), errors() (uncaught in the page), close().
async function playwrightTab(context) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  return {
    page, context,
    goto: (url) => page.goto(url), url: async () => page.url(), reload: () => page.reload(),
    back: () => page.goBack(), forward: () => page.goForward(),
    beforeLoad: (fn) => page.addInitScript(fn),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    type: (text) => page.keyboard.type(text, { delay: 5 }),
    press: (keys) => page.keyboard.press(keys),
    click: (selector) => page.click(selector),
    async wheel(x, y, dy) { await page.mouse.move(x, y); await page.mouse.wheel(0, dy); },
    screenshot: () => page.screenshot({ scale: 'device' }),
    errors: async () => errors.slice(),
    close: () => context.close(),
  };
}

const chordKeys = (keys) => keys.split('+').map((key) => (key.length === 1 ? key.toLowerCase() : key));

function puppeteerTab(context, page, inputInFront, close) {
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  const input = (act) => inputInFront(page, act);
  return {
    page, context,
    goto: (url) => page.goto(url), url: async () => page.url(), reload: () => page.reload(),
    // By the page's history: puppeteer's goBack waits for a load that a move within the page never has.
    back: () => page.evaluate(() => history.back()), forward: () => page.evaluate(() => history.forward()),
    beforeLoad: (fn) => page.evaluateOnNewDocument(fn),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    type: (text) => input(() => page.keyboard.type(text, { delay: 5 })),
    press: (keys) => input(async () => {
      const chord = keys.includes('+') && keys.length > 1 ? chordKeys(keys) : [keys];
      for (const key of chord) await page.keyboard.down(key);
      for (const key of chord.reverse()) await page.keyboard.up(key);
    }),
    click: (selector) => input(() => page.click(selector)),
    wheel: (x, y, dy) => input(async () => { await page.mouse.move(x, y); await page.mouse.wheel({ deltaY: dy }); }),
    screenshot: async () => Buffer.from(await page.screenshot()),
    errors: async () => errors.slice(),
    close,
  };
}

// WebDriver has no events: the page's uncaught errors are gathered in the page once it has
// loaded, those the page itself handles (its defaultPrevented) left out.
const gatherErrors = `if (!window.pageErrorsSeen) {
  window.pageErrorsSeen = [];
  addEventListener('error', (event) => { if (!event.defaultPrevented) pageErrorsSeen.push(event.message); });
  addEventListener('unhandledrejection', (event) => { if (!event.defaultPrevented) pageErrorsSeen.push(String(event.reason)); });
}`;

function webDriverTab(session) {
  // truthy: only whether the result is, as a page's objects (the terminal) do not serialize.
  const run = (fn, arg, truthy) => session.execute(`return ${truthy ? '!!' : ''}(${fn})(arguments[0]);`, [arg === undefined ? null : arg]);
  const loaded = async () => { await session.execute(gatherErrors, []); };
  const errors = [];
  const keepErrors = async () => {
    try { errors.push(...await session.execute('const seen = window.pageErrorsSeen || []; window.pageErrorsSeen = []; return seen;', [])); }
    catch { /* a page on its way */ }
  };
  return {
    page: session,
    async goto(url) { await keepErrors(); await session.navigate(url); await loaded(); },
    url: () => session.url(),
    beforeLoad: async () => { throw new Error('WebDriver runs no script before the page\'s own'); },
    async reload() { await keepErrors(); await session.refresh(); await loaded(); },
    async back() { await session.back(); await loaded(); },
    async forward() { await session.forward(); await loaded(); },
    evaluate: run,
    type: (text) => session.type(text),
    press: (keys) => session.keys(keys.includes('+') && keys.length > 1 ? chordKeys(keys) : [keys]),
    click: (selector) => session.click(selector),
    wheel: (x, y, dy) => session.wheel(x, y, dy),
    screenshot: () => session.screenshot(),
    async errors() { await keepErrors(); return errors.slice(); },
    close: () => session.close(),
  };
}

export function pageUrl(hash = '') {
  return pathToFileURL(pagePath).href + hash;
}

// A static web server for one folder on 127.0.0.1 (a free port); close() stops it.
export async function serveFolder(folder) {
  const types = { '.html': 'text/html; charset=utf-8', '.png': 'image/png' };
  const server = createServer(async (request, response) => {
    const path = join(folder, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    try {
      const body = await readFile(path.endsWith('/') ? join(path, 'index.html') : path);
      response.writeHead(200, { 'content-type': types[extname(path)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((done) => server.close(done)) };
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// One page with one program in it.
export class WebRun {
  // device: a screen as playwright's context options say it (viewport, deviceScaleFactor,
  // isMobile, hasTouch); a desktop window of 1500 × 1000 by default. Each engine takes of it
  // what it can (above).
  // beforeLoad: a function run in the page before its own scripts (not in WebKit: WebDriver
  // has no way); ready: false for a page that is not to come up.
  // WebKitGTK's MiniBrowser now and then never runs the page it was sent to (one load in some
  // hundreds here, on an idle machine too, in any test; the same page comes up in a new window):
  // there a page that does not come up is opened once more.
  static async open(browser, url, device = { viewport: { width: 1500, height: 1000 } }, options = {}) {
    try {
      return await WebRun.openOnce(browser, url, device, options);
    } catch (error) {
      if (browser.engine !== 'webkit' || !String(error && error.message).startsWith('timed out waiting')) throw error;
      return WebRun.openOnce(browser, url, device, options);
    }
  }

  static async openOnce(browser, url, device, { beforeLoad = null, ready = true } = {}) {
    const run = new WebRun(await browser.open(device), browser.engine);
    try {
      if (beforeLoad) await run.tab.beforeLoad(beforeLoad);
      await run.tab.goto(url);
      if (ready) await run.ready();
    } catch (error) {
      await run.close();
      throw error;
    }
    return run;
  }

  // Until the page's terminal is there (it comes after the first chart) and the program waits.
  async ready() {
    await this.waitFor(() => window.plotframePage && window.plotframePage.terminal);
    await this.idle();
  }

  constructor(tab, engine) {
    this.tab = tab;
    this.engine = engine;
    this.page = tab.page;        // the engine's own page (playwright's, puppeteer's, the WebDriver session)
    this.context = tab.context;  // playwright's browser context, in chromium
  }

  // Keys as a person types them, into the terminal (which has the focus after a program starts).
  async type(text) { await this.tab.type(text); }
  async press(key) { await this.tab.press(key); }  // 'Enter', 'Backspace', 'Control+C', 'Shift+Tab', ...
  async clickChart() { await this.click('#chart'); }
  async click(selector) { await this.tab.click(selector); }

  // A function run in the page with one argument that JSON can carry, and its result.
  evaluate(fn, arg) { return this.tab.evaluate(fn, arg); }
  async waitFor(fn, arg, limitMs = 10000) {
    const deadline = Date.now() + limitMs;
    for (;;) {
      if (await this.tab.evaluate(fn, arg, true)) return;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${fn}`);
      await sleep(25);
    }
  }

  // The page's elements by CSS selector: the first one's text, attribute, whether it is shown
  // (it has a box and is not visibility: hidden); every one's text.
  text(selector) { return this.evaluate((s) => { const e = document.querySelector(s); return e && e.textContent; }, selector); }
  texts(selector) { return this.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent), selector); }
  attribute(selector, name) {
    return this.evaluate(([s, n]) => { const e = document.querySelector(s); return e && e.getAttribute(n); }, [selector, name]);
  }
  visible(selector) {
    return this.evaluate((s) => {
      const e = document.querySelector(s);
      return !!e && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
    }, selector);
  }
  focus(selector) { return this.evaluate((s) => document.querySelector(s).focus(), selector); }
  // What has the focus: its id, else its class, else its tag.
  focused() { return this.evaluate(() => document.activeElement.id || document.activeElement.className || document.activeElement.tagName); }
  // A field given a new value at once, as a paste does: focused, the value set, its input event.
  fill(selector, value) {
    return this.evaluate(([s, v]) => {
      const field = document.querySelector(s);
      field.focus();
      field.value = v;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new Event('change', { bubbles: true }));
    }, [selector, value]);
  }
  // The wheel turned over the middle of an element (negative: up, away from the reader).
  async wheel(selector, dy) {
    const { x, y } = await this.evaluate((s) => {
      const rect = document.querySelector(s).getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    }, selector);
    await this.tab.wheel(x, y, dy);
  }
  url() { return this.tab.url(); }
  async reload() { await this.tab.reload(); }
  async goBack() { await this.tab.back(); }
  async goForward() { await this.tab.forward(); }
  screenshot() { return this.tab.screenshot(); }
  errors() { return this.tab.errors(); }  // the page's uncaught errors so far, as messages
  sleep(ms) { return sleep(ms); }

  state() {
    return this.evaluate(() => {
      const p = window.plotframePage;
      return { status: p.status, queued: p.queued, charts: p.chartsShown, saved: p.saved.slice() };
    });
  }

  // Until the program has taken every key and its terminal has not changed for a while: it
  // waits for the next key (or has ended).
  async idle(quietMs = 120, limitMs = 10000) {
    const deadline = Date.now() + limitMs;
    let last = null, since = Date.now();
    for (;;) {
      const now = JSON.stringify([await this.screen(), (await this.state()).queued]);
      if (now !== last) { last = now; since = Date.now(); }
      else if (JSON.parse(now)[1] === 0 && Date.now() - since >= quietMs) return;
      if (Date.now() > deadline) throw new Error('the page did not settle');
      await sleep(20);
    }
  }

  // The visible rows of the terminal, trailing blanks dropped (coloured ones too, as tmux does).
  screen() {
    return this.evaluate(() => {
      const term = window.plotframePage.terminal;
      if (!term) return [];
      const buffer = term.buffer.active;
      const rows = [];
      for (let y = 0; y < term.rows; ++y) rows.push(buffer.getLine(buffer.viewportY + y).translateToString(true).trimEnd());
      return rows;
    });
  }

  // One cell of the visible screen (0-based): its character and its colours as palette numbers
  // of the terminal (-1: the terminal's default colour).
  cell(column, row) {
    return this.evaluate(([x, y]) => {
      const term = window.plotframePage.terminal;
      const buffer = term.buffer.active;
      const cell = buffer.getLine(buffer.viewportY + y).getCell(x);
      return {
        char: cell.getChars() || ' ',
        fg: cell.isFgDefault() ? -1 : cell.getFgColor(),
        bg: cell.isBgDefault() ? -1 : cell.getBgColor(),
      };
    }, [column, row]);
  }

  // The chart as the program drew it, 640 × 200: { width, height, rgb } like readPng().
  async chartPixels() {
    const { width, height, base64 } = await this.evaluate(() => {
      const canvas = window.plotframePage.chartSource;
      const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      let binary = '';
      for (let k = 0; k < image.data.length; k += 0x8000)
        binary += String.fromCharCode.apply(null, image.data.subarray(k, k + 0x8000));
      return { width: image.width, height: image.height, base64: btoa(binary) };
    });
    const rgba = Buffer.from(base64, 'base64');
    const rgb = new Uint8Array(width * height * 3);
    for (let k = 0, out = 0; k < rgba.length; k += 4, out += 3) rgb.set(rgba.subarray(k, k + 3), out);
    return { width, height, rgb };
  }

  async exitStatus(limitMs = 10000) {
    await this.waitFor(() => window.plotframePage.status !== null, null, limitMs);
    return (await this.state()).status;
  }

  async close() { await this.tab.close(); }
}
