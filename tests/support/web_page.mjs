// web_page.mjs — the web page (build-web/index.html) in a real browser, for the browser tests and
// the benchmark: Debian's chromium driven by playwright-core, keys typed into the page's
// terminal one by one, the terminal's screen and the chart's pixels read back.
//
// Usage:  const browser = await startBrowser();
//         const run = await WebRun.open(browser, pageUrl('#freqchar'));
//         await run.type('2'); await run.press('Enter'); await run.idle();
//         run.screen();  await run.chartPixels();  await run.exitStatus();  await run.close();
// The browser is the chromium on PATH, or the one CHROMIUM names; playwright-core downloads none.
// pageUrl() gives the page as a file:// address; serveFolder() serves a folder on 127.0.0.1;
// listedPrograms() the programs the page was built from.
// Errors: startBrowser throws when no chromium is found; waits throw when their time is up.
import { existsSync, readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { delimiter, extname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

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

export function startBrowser() {
  return chromium.launch({ executablePath: findChromium() });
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
  // device: a screen of playwright's context options (viewport, deviceScaleFactor, isMobile,
  // hasTouch); a desktop window of 1500 × 1000 by default.
  static async open(browser, url, device = { viewport: { width: 1500, height: 1000 } }) {
    const context = await browser.newContext({ acceptDownloads: true, ...device });
    const page = await context.newPage();
    const run = new WebRun(context, page);
    page.on('pageerror', (error) => run.errors.push(error.message));
    await page.goto(url);
    await run.ready();
    return run;
  }

  // Until the page's terminal is there (it comes after the first chart) and the program waits.
  async ready() {
    await this.page.waitForFunction(() => window.plotframePage && window.plotframePage.terminal);
    await this.idle();
  }

  constructor(context, page) {
    this.context = context;
    this.page = page;
    this.errors = [];  // uncaught errors in the page
  }

  // Keys as a person types them, into the terminal (which has the focus after a program starts).
  async type(text) { await this.page.keyboard.type(text, { delay: 5 }); }
  async press(key) { await this.page.keyboard.press(key); }  // 'Enter', 'Backspace', 'Control+C', ...
  async clickChart() { await this.page.click('#chart'); }

  state() {
    return this.page.evaluate(() => {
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
    return this.page.evaluate(() => {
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
    return this.page.evaluate(([x, y]) => {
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
    const { width, height, base64 } = await this.page.evaluate(() => {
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
    const handle = await this.page.waitForFunction(() => window.plotframePage.status !== null, null, { timeout: limitMs });
    await handle.dispose();
    return (await this.state()).status;
  }

  async close() { await this.context.close(); }
}
