// webdriver_session.mjs — a browser driven over classic WebDriver (HTTP and JSON), for the browser
// tests in WebKitGTK: Debian's WebKitWebDriver starting the MiniBrowser of libwebkit2gtk. Only the
// commands the tests use: navigation, scripts, keys and pointer actions, window size, screenshots.
//
// Usage:  const session = await WebDriverSession.start({ width: 1500, height: 1000 });
//         await session.navigate(url); await session.execute('return document.title', []);
//         await session.keys(['Control', 'c']); await session.click('#chart'); await session.close();
// Each session has a WebKitWebDriver of its own (a driver serves one session), on a free port.
// The size asked for is the page's viewport; MiniBrowser's window is made larger by its title
// bar, and is never narrower than its toolbar (about 450 px): viewport() says what was got.
// Errors: start throws when the driver or the browser cannot start; every command throws the
// driver's error ("javascript error: ...", "no such element: ...") as an Error.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

const miniBrowser = process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// WebDriver's code points for the keys the tests press, by the names the page's tests use.
const keyCodes = {
  Enter: '\uE007', Backspace: '\uE003', Escape: '\uE00C', Tab: '\uE004', Shift: '\uE008', Control: '\uE009',
  Alt: '\uE00A', ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012', ArrowRight: '\uE014',
  End: '\uE010', Home: '\uE011', Delete: '\uE017',
};
export const webDriverKey = (name) => keyCodes[name] || name;

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.on('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// The drivers still running, ended with the tests' process whatever became of their sessions.
const drivers = new Set();
process.on('exit', () => { for (const driver of drivers) driver.kill(); });

export class WebDriverSession {
  static async start(viewport) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore' });
    driver.unref();  // a session left open does not keep the tests' process alive
    drivers.add(driver);
    driver.on('exit', () => drivers.delete(driver));
    const session = new WebDriverSession(driver, `http://127.0.0.1:${port}`);
    const deadline = Date.now() + 10000;
    for (;;) {
      try {
        await session.command('GET', '/status');
        break;
      } catch (error) {
        if (Date.now() > deadline) { driver.kill(); throw new Error(`WebKitWebDriver did not start: ${error.message}`); }
        await sleep(50);
      }
    }
    const created = await session.command('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] } } },
    });
    session.path = `/session/${created.sessionId}`;
    await session.resize(viewport);
    return session;
  }

  constructor(driver, address) {
    this.driver = driver;
    this.address = address;
    this.path = null;
  }

  async command(method, path, body) {
    const response = await fetch(this.address + path, {
      method, headers: { 'content-type': 'application/json; charset=utf-8' }, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (value && value.error) throw new Error(`${value.error}: ${value.message}`);
    return value;
  }

  session(method, path, body) { return this.command(method, this.path + path, body); }

  // The window made as large as the viewport wanted plus what the browser puts around it.
  async resize({ width, height }) {
    await this.session('POST', '/window/rect', { width, height });
    const inner = await this.execute('return [innerWidth, innerHeight]', []);
    await this.session('POST', '/window/rect', { width: 2 * width - inner[0], height: 2 * height - inner[1] });
  }

  viewport() { return this.execute('return { width: innerWidth, height: innerHeight }', []); }
  navigate(url) { return this.session('POST', '/url', { url }); }
  url() { return this.session('GET', '/url'); }
  back() { return this.session('POST', '/back', {}); }
  forward() { return this.session('POST', '/forward', {}); }
  refresh() { return this.session('POST', '/refresh', {}); }
  // A function body, as WebDriver runs it: arguments[0] ..., a promise it returns is waited for.
  execute(script, args) { return this.session('POST', '/execute/sync', { script, args }); }

  // Keys pressed together and let go in the reverse order (['Control', 'c']); a text typed key by key.
  keys(chord) {
    const codes = chord.map(webDriverKey);
    const actions = [...codes.map((value) => ({ type: 'keyDown', value })), ...codes.reverse().map((value) => ({ type: 'keyUp', value }))];
    return this.perform([{ type: 'key', id: 'keyboard', actions }]);
  }

  type(text) {
    const actions = [];
    for (const character of text) actions.push({ type: 'keyDown', value: character }, { type: 'keyUp', value: character });
    return this.perform([{ type: 'key', id: 'keyboard', actions }]);
  }

  // The element the selector finds, scrolled into view and clicked in its middle.
  async click(selector) {
    const element = await this.session('POST', '/element', { using: 'css selector', value: selector });
    const id = Object.values(element)[0];
    await this.session('POST', `/element/${id}/click`, {});
  }

  // The wheel turned by dy over the viewport's point (x, y).
  wheel(x, y, dy) {
    return this.perform([{ type: 'wheel', id: 'wheel', actions: [{ type: 'scroll', x: Math.round(x), y: Math.round(y), deltaX: 0, deltaY: dy }] }]);
  }

  async perform(actions) {
    await this.session('POST', '/actions', { actions });
    await this.session('DELETE', '/actions');
  }

  async screenshot() { return Buffer.from(await this.session('GET', '/screenshot'), 'base64'); }

  async close() {
    try {
      if (this.path) await this.session('DELETE', '');
    } finally {
      this.driver.kill();
    }
  }
}
