// The web page (build-web/index.html, from scripts/web) in a real browser: each program's dialogue
// typed key by key into the page's terminal, beside the native program (build/bin) typed the same
// keys in a real terminal. The terminal's screen, the exit status and the chart, all 128 000
// pixels, must be those of the native program; transient's report has the documented colours;
// Save PNG gives what Ctrl+S in the window writes, Save table and Copy table the table the native
// program writes; the page's links type their input; the page
// works from file:// and from a web server on 127.0.0.1.
// Also what wide screens, old browsers, paper, frames, the keyboard and soft keyboards need.
// Run by scripts/test (under Xvfb, for the window's Ctrl+S) in each engine:
//   PLOTFRAME_BROWSER=chromium|firefox|webkit node --test tests/web/page_test.mjs
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { TerminalRun, pipedChart, pipedTable, windowSnapshot } from '../support/native_run.mjs';
import { differingPixels, readPng } from '../support/png_pixels.mjs';
import { WebRun, engine, listedPrograms, onlyIn, pagePath, pageUrl, pagesAtOnce, root, serveFolder, startBrowser } from '../support/web_page.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser.close(); });

async function expectChart(web, expected) {
  const shown = await web.chartPixels();
  assert.equal(shown.width, 640);
  assert.equal(shown.height, 200);
  assert.equal(differingPixels(shown, expected), 0, 'pixels of the page\'s chart that differ from the native chart');
}

// Keys: ['type', text], ['press', key], or ['click'] on the page's chart (the native chart is a
// file, whose wait for Enter ends with the input).
const dialogues = [
  {
    name: 'transient: the chart, Enter, the report, a key',
    program: 'transient', keys: [['press', 'Enter'], ['type', 'x']], status: 0,
  },
  {
    name: 'freqchar: the open system, typed with Backspace and Escape',
    program: 'freqchar',
    keys: [['type', '3'], ['press', 'Backspace'], ['type', '2'], ['press', 'Enter'], ['type', '9 9'],
      ['press', 'Escape'], ['type', '0.5 1.5 2 1'], ['press', 'Enter'], ['type', '0.3 0.7 1'], ['press', 'Enter'],
      ['press', 'Enter']],
    status: 0,
  },
  { name: 'ampphase: the chart, Enter', program: 'ampphase', keys: [['press', 'Enter']], status: 0 },
  {
    name: 'mikhailov: an unstable system, Y, then one that passes and its hodograph',
    program: 'mikhailov',
    keys: [['type', '1 1 1 2'], ['press', 'Enter'], ['type', 'Y'], ['press', 'Enter'], ['type', '1 2 3 1'],
      ['press', 'Enter'], ['press', 'Enter']],
    status: 0,
  },
  {
    name: 'mikhailov: an unstable system, N ends on the console',
    program: 'mikhailov', keys: [['type', '1 1 1 2'], ['press', 'Enter'], ['type', 'N'], ['press', 'Enter']], status: 0,
  },
  {
    name: 'freqchar: "1,5" is not a number: run-time error 106',
    program: 'freqchar', keys: [['type', '2'], ['press', 'Enter'], ['type', '0.5 1,5'], ['press', 'Enter']], status: 106,
    shows: /^Runtime error 106 at freqchar\/main\.cpp:\d+\.$/,
  },
  {
    name: 'mikhailov: Ctrl-D ends the input (A3 reads as 0); a click closes the chart',
    program: 'mikhailov', keys: [['type', '1 2 3'], ['press', 'Control+D'], ['click']], status: 0,
  },
  {
    name: 'freqchar: Ctrl-Z ends the input; a click closes the chart',
    program: 'freqchar',
    keys: [['type', '1'], ['press', 'Enter'], ['type', '0 0 1 1 0 0 1'], ['press', 'Control+Z'], ['click']],
    status: 0,
  },
  {
    name: 'mikhailov: Ctrl-C at a prompt prints ^C and ends with 255',
    program: 'mikhailov', keys: [['type', '1 2'], ['press', 'Control+C']], status: 255, shows: /^1 2\^C$/,
  },
  {
    name: 'freqchar: Ctrl-C while the chart waits for Enter',
    program: 'freqchar',
    keys: [['type', '1'], ['press', 'Enter'], ['type', '0 0 1 1 0 0 1'], ['press', 'Enter'], ['press', 'Control+C']],
    status: 255, shows: /\^C$/,
  },
  {
    name: 'transient: Ctrl-C while the report waits for a key',
    program: 'transient', keys: [['press', 'Enter'], ['press', 'Control+C']], status: 255, shows: /\^C/,
  },
];

describe('each program in the page, as in a terminal', { concurrency: pagesAtOnce }, () => {
  for (const dialogue of dialogues) {
    test(dialogue.name, async () => {
      const web = await WebRun.open(browser, pageUrl('#' + dialogue.program));
      const native = await TerminalRun.start(dialogue.program);
      try {
        for (const [action, argument] of dialogue.keys) {
          await Promise.all([web.idle(), native.idle()]);
          if (action === 'type') {
            await web.type(argument);
            native.type(argument);
          } else if (action === 'press') {
            await web.press(argument);
            native.press(argument);
          } else {
            await web.clickChart();
          }
        }
        assert.equal(await native.exitStatus(), dialogue.status, 'the native program\'s status');
        assert.equal(await web.exitStatus(), dialogue.status, 'the page\'s status');
        // Both screens settled: the last of the program's output (the terminal's echo of ^C) may
        // reach tmux after the exit status.
        await Promise.all([web.idle(), native.idle()]);
        const screen = await web.screen();
        assert.deepEqual(screen, native.screen());
        if (dialogue.shows) assert.ok(screen.some((row) => dialogue.shows.test(row)), screen.join('\n'));
        const chart = native.png();
        if (chart) await expectChart(web, readPng(chart));
        else assert.equal((await web.state()).charts, 0);
        assert.deepEqual(await web.errors(), []);
      } finally {
        native.close();
        await web.close();
      }
    });
  }
});

// The report's window: columns 20 to 60, rows 5 to 20. Cleared in attribute 0x17 (light grey on
// blue), written in 0x1F (white on blue) after high_intensity, the eps line in 95 = 0x5F (white
// on magenta); its two line ends on the bottom row scroll the window up twice, each time with a
// new bottom row in 0x5F. Colours are the terminal's numbers: white 15, light grey 7, blue 4,
// magenta 5; -1 the terminal's own.
test('transient: the report in its colours, with the documented values', async () => {
  const web = await WebRun.open(browser, pageUrl('#transient'));
  try {
    await web.press('Enter');
    await web.idle();
    const rows = await web.screen();
    const at = (column, row) => web.cell(column - 1, row - 1);  // 1-based screen cells
    assert.equal(rows[6].slice(28, 35), 'Данные!');
    const samples = ['0.1060', '0.4678', '0.8912', '1.1909', '1.2989', '1.2453', '1.1168', '0.9929', '0.9204', '0.9073'];
    samples.forEach((x1, k) => {
      const t = k + 1;
      assert.equal(rows[7 + k].slice(19).trimEnd(), `   t=${t}   X1[${t}]=${x1}   X0=1.0`);
    });
    assert.equal(rows[18].slice(19).trimEnd(), '   eps=0.092891');
    const white_on_blue = { fg: 15, bg: 4 }, grey_on_blue = { fg: 7, bg: 4 }, white_on_magenta = { fg: 15, bg: 5 };
    const expected = [
      [29, 7, 'Д', white_on_blue], [20, 8, ' ', white_on_blue], [23, 8, 't', white_on_blue],
      [60, 8, ' ', grey_on_blue], [20, 5, ' ', grey_on_blue], [60, 18, ' ', grey_on_blue],
      [23, 19, 'e', white_on_magenta], [60, 19, ' ', white_on_magenta], [20, 20, ' ', white_on_magenta],
      [60, 20, ' ', white_on_magenta], [19, 8, ' ', { fg: -1, bg: -1 }], [61, 19, ' ', { fg: -1, bg: -1 }],
      [20, 4, ' ', { fg: -1, bg: -1 }], [20, 21, ' ', { fg: -1, bg: -1 }],
    ];
    for (const [column, row, char, colours] of expected)
      assert.deepEqual(await at(column, row), { char, ...colours }, `cell ${column}, ${row}`);
    await web.type('x');
    assert.equal(await web.exitStatus(), 0);
  } finally {
    await web.close();
  }
});

test('Save PNG, and Ctrl+S on the chart, give the file Ctrl+S writes in the window, named <program>-<date>-<time>.png, also once the chart has closed',
  { skip: onlyIn('chromium', 'playwright\'s downloads') || (!process.env.DISPLAY && 'no X display (scripts/test runs these tests under Xvfb)') },
  async () => {
    const dialogue = '2\n0.5 1.5 2 1 0.3 0.7 1\n';
    const web = await WebRun.open(browser, pageUrl('#freqchar?input=' + encodeURIComponent(dialogue)));
    try {
      await web.idle();
      assert.equal((await web.state()).charts, 1);
      const [download] = await Promise.all([web.page.waitForEvent('download'), web.click('#save')]);
      assert.match(download.suggestedFilename(), /^freqchar-\d{8}-\d{6}\.png$/);
      const saved = readPng(readFileSync(await download.path()));
      assert.deepEqual([saved.width, saved.height], [1280, 960], 'the chart as seen, the view');
      const window = await windowSnapshot('freqchar', dialogue);
      assert.equal(differingPixels(saved, readPng(window.bytes)), 0);
      await web.focus('#chart');  // Ctrl+S on the chart, as in the window
      const [again] = await Promise.all([web.page.waitForEvent('download'), web.press('Control+S')]);
      assert.equal(differingPixels(readPng(readFileSync(await again.path())), saved), 0);
      await web.focus('.xterm-helper-textarea');
      await web.press('Enter');
      assert.equal(await web.exitStatus(), 0);
      // The closed chart stays on the page, and so does the button that saves it.
      const [after] = await Promise.all([web.page.waitForEvent('download'), web.click('#save')]);
      assert.equal(differingPixels(readPng(readFileSync(await after.path())), saved), 0, 'saved after the chart closed');
    } finally {
      await web.close();
    }
  });

describe('links', () => {
  test('#freqchar?input= types the dialogue; Enter typed by hand closes the chart', async () => {
    const input = '2\n0.5 1.5 2 1 0.3 0.7 1\n';
    const web = await WebRun.open(browser, pageUrl('#freqchar?input=2%0A0.5%201.5%202%201%200.3%200.7%201%0A'));
    try {
      const rows = await web.screen();
      assert.deepEqual(rows.slice(0, 6), ['Выберите систему:', '1.Замкнутая', '2.Разомкнутая', '2',
        'Введите коэффициенты A0,A1,A2,A3,B1,B2,B3 - по одному коэф. на строчке', '0.5 1.5 2 1 0.3 0.7 1']);
      await expectChart(web, pipedChart('freqchar', input + '\n'));
      await web.press('Enter');
      assert.equal(await web.exitStatus(), 0);
    } finally {
      await web.close();
    }
  });

  test('#mikhailov opens the program; Run again starts it afresh; an unknown name starts nothing', async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov'));
    try {
      const prompt = 'Введите коэффициенты A0,A1,A2,A3 - по одному коэф. на строчке';
      assert.equal((await web.screen())[0], prompt);
      await web.press('Control+C');
      assert.equal(await web.exitStatus(), 255);
      assert.match(await web.text('#status'), /mikhailov ended with exit status 255/);
      await web.click('#status button');
      await web.waitFor(() => window.plotframePage.status === null);
      await web.idle();
      assert.deepEqual((await web.screen()).slice(0, 2), [prompt, '']);
    } finally {
      await web.close();
    }
    const none = await WebRun.open(browser, pageUrl('#nothing'));
    try {
      assert.equal(await none.evaluate(() => window.plotframePage.program), null);
      assert.match(await none.text('#status'), /Choose a program/);
      assert.deepEqual(await none.texts('#programs a strong'), listedPrograms().map(({ name }) => name));
    } finally {
      await none.close();
    }
  });

  test('the page offers every program of the build\'s list with its purpose, and its link starts it', async () => {
    const listed = listedPrograms();
    assert.ok(listed.length > 0, 'build-web/programs.tsv lists the programs');
    const web = await WebRun.open(browser, pageUrl());
    try {
      const offered = await web.evaluate(() => [...document.querySelectorAll('#programs a')].map((link) =>
        ({ href: link.getAttribute('href'), text: link.innerText })));
      assert.deepEqual(offered, listed.map(({ name, purpose }) => ({ href: `#${name}`, text: `${name}\n${purpose}` })));
    } finally {
      await web.close();
    }
    for (const { name } of listed) {
      const run = await WebRun.open(browser, pageUrl(`#${name}`));
      try {
        assert.equal(await run.evaluate(() => window.plotframePage.program), name);
        assert.deepEqual(await run.errors(), []);
      } finally {
        await run.close();
      }
    }
  });
});

describe('the page from disk and from a web server', () => {
  let server;
  before(async () => { server = await serveFolder(dirname(pagePath)); });
  after(async () => { await server.close(); });
  for (const origin of ['file', 'http']) {
    test(`${origin}: ampphase's chart, then Enter`, async () => {
      const url = origin === 'file' ? pageUrl('#ampphase') : `${server.url}index.html#ampphase`;
      const web = await WebRun.open(browser, url);
      try {
        assert.ok((await web.url()).startsWith(origin === 'file' ? 'file://' : 'http://127.0.0.1:'));
        await expectChart(web, pipedChart('ampphase', '\n'));
        await web.press('Enter');
        assert.equal(await web.exitStatus(), 0);
        assert.deepEqual(await web.errors(), []);
      } finally {
        await web.close();
      }
    });
  }
});

// ---- The page on every screen, by keyboard only, with a screen reader, on a course site.

const screens = [
  { name: 'phone, 390 × 844 at 3 device pixels a pixel, touch',
    device: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
  { name: 'tablet, 820 × 1180', device: { viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true } },
  { name: 'small laptop, 1280 × 590', device: { viewport: { width: 1280, height: 590 } } },
  { name: 'desktop, 1920 × 1080', device: { viewport: { width: 1920, height: 1080 } } },
  { name: 'narrowest phone, 320 × 568 at 2 device pixels a pixel (608 for the chart)',
    device: { viewport: { width: 320, height: 568 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true } },
];
const hodograph = '#mikhailov?input=' + encodeURIComponent('1 2 3 1\n');

// The chart on the screen, read back from a screenshot in device pixels: for each of the
// canvas's 640 × 200 pixels, the colour at the middle of the block of device pixels it covers.
// { lost: pixels shown in another colour, redShown: curve pixels (colour 4) with some red shown
// at their place (within a device pixel), red: curve pixels }. The canvas's place is found to
// the device pixel (±1).
async function chartOnScreen(web) {
  const place = await web.evaluate(() => {
    const canvas = document.getElementById('chart');
    const rect = canvas.getBoundingClientRect();
    return { left: rect.left, top: rect.top, ratio: devicePixelRatio, width: canvas.width, height: canvas.height };
  });
  const shot = readPng(await web.screenshot());
  const source = await web.chartPixels();
  const isRed = (rgb, k) => rgb[k] === 0xaa && rgb[k + 1] === 0 && rgb[k + 2] === 0;
  // The device pixels a canvas pixel covers, and one more on each side.
  const block = (k, size, total) => [Math.floor(k * total / size) - 1, Math.ceil((k + 1) * total / size) + 1];
  let best = null;
  for (const dy of [-1, 0, 1]) {
    for (const dx of [-1, 0, 1]) {
      const x0 = Math.round(place.left * place.ratio) + dx, y0 = Math.round(place.top * place.ratio) + dy;
      const at = (x, y) => 3 * ((y0 + y) * shot.width + x0 + x);
      let lost = 0, red = 0, redShown = 0;
      for (let y = 0; y < 200; ++y) {
        const cy = Math.floor((y + 0.5) * place.height / 200);
        for (let x = 0; x < 640; ++x) {
          const s = 3 * (y * 640 + x), d = at(Math.floor((x + 0.5) * place.width / 640), cy);
          if (source.rgb[s] !== shot.rgb[d] || source.rgb[s + 1] !== shot.rgb[d + 1] || source.rgb[s + 2] !== shot.rgb[d + 2]) ++lost;
          if (!isRed(source.rgb, s)) continue;
          ++red;
          const [xa, xb] = block(x, 640, place.width), [ya, yb] = block(y, 200, place.height);
          let shown = false;
          for (let by = ya; by < yb && !shown; ++by) for (let bx = xa; bx < xb && !shown; ++bx) shown = isRed(shot.rgb, at(bx, by));
          if (shown) ++redShown;
        }
      }
      if (!best || lost < best.lost) best = { lost, red, redShown, deviceWidth: place.width };
    }
  }
  return best;
}

describe('the page on every screen', { concurrency: pagesAtOnce }, () => {
  for (const screen of screens) {
    test(`${screen.name}: no sideways scrolling, 80 columns, the chart whole in view and every pixel of it shown`, async () => {
      const web = await WebRun.open(browser, pageUrl(hodograph), screen.device);
      try {
        await web.sleep(200);  // the chart was scrolled to on the frame after it opened
        const layout = await web.evaluate(() => {
          const view = window.visualViewport;
          const chart = document.getElementById('chart').getBoundingClientRect();
          const terminal = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
          return {
            pageWidth: document.documentElement.scrollWidth, viewWidth: document.documentElement.clientWidth,
            columns: window.plotframePage.terminal.cols, terminalRight: terminal.right,
            chart: { left: chart.left - view.offsetLeft, top: chart.top - view.offsetTop, right: chart.right - view.offsetLeft,
              bottom: chart.bottom - view.offsetTop },
            view: { width: view.width, height: view.height },
          };
        });
        assert.ok(layout.pageWidth <= layout.viewWidth, `the page is ${layout.pageWidth} px wide in a ${layout.viewWidth} px view`);
        assert.equal(layout.columns, 80);
        assert.ok(layout.terminalRight <= layout.viewWidth, `the terminal ends at ${layout.terminalRight}`);
        const { chart, view } = layout;
        assert.ok(chart.left >= 0 && chart.top >= 0 && chart.right <= view.width + 0.5 && chart.bottom <= view.height + 0.5,
          `the chart at ${JSON.stringify(chart)} in the visual viewport ${JSON.stringify(view)}`);
        const shown = await chartOnScreen(web);
        assert.ok(shown.red > 100, 'the hodograph has its points');
        if (shown.deviceWidth >= 640) assert.equal(shown.lost, 0, `canvas pixels lost at ${shown.deviceWidth} device pixels`);
        // Below 640 device pixels some canvas pixels must go, 1 in 20 at 608; the curve's stay,
        // but for a few that share their device pixel with the frame.
        else assert.ok(shown.redShown >= 0.99 * shown.red, `${shown.red - shown.redShown} of ${shown.red} curve points dropped`);
        await web.press('Enter');
        assert.equal(await web.exitStatus(), 0);
        assert.deepEqual(await web.errors(), []);
      } finally {
        await web.close();
      }
    });
  }

  test('phone: a whole mikhailov run by taps on the extra keys and digits from the soft keyboard',
    { skip: onlyIn('chromium', 'touch') }, async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov'), screens[0].device);
    const native = await TerminalRun.start('mikhailov');
    const keys = { ' ': 'space', '-': 'minus', '.': 'point', '\r': 'Enter', Y: 'Y' };
    try {
      await web.page.tap('#terminal');
      assert.equal(await web.evaluate(() => document.activeElement.className), 'xterm-helper-textarea', 'a tap on the terminal focuses it');
      assert.equal(await web.attribute('.xterm-helper-textarea', 'enterkeyhint'), 'enter');
      assert.equal(await web.attribute('.xterm-helper-textarea', 'inputmode'), 'decimal');
      for (const line of ['1 -1 1 2\r', 'Y\r', '1 2 3 .5\r', '\r']) {
        for (const character of line) {
          await Promise.all([web.idle(), native.idle()]);
          if (keys[character]) {
            await web.page.locator('#keys').getByRole('button', { name: keys[character], exact: true }).tap();
            if (character === '\r') native.press('Enter');
            else native.type(character);
          } else {
            await web.type(character);
            native.type(character);
          }
        }
        if (line === '1 -1 1 2\r') {
          await web.idle();
          assert.equal(await web.attribute('.xterm-helper-textarea', 'inputmode'), 'text', 'letters for (Y/N)');
        }
      }
      assert.equal(await native.exitStatus(), 0);
      assert.equal(await web.exitStatus(), 0);
      await web.idle();
      assert.deepEqual(await web.screen(), native.screen());
      await expectChart(web, readPng(native.png()));
      assert.equal(await web.evaluate(() => document.activeElement.className), 'xterm-helper-textarea',
        'the keys leave the focus, and the soft keyboard, on the terminal');
    } finally {
      native.close();
      await web.close();
    }
  });
});

describe('keyboard and focus', { concurrency: pagesAtOnce }, () => {
  test('transient: its chart closed by a click, the report then takes a key: status 0', async () => {
    const web = await WebRun.open(browser, pageUrl('#transient'));
    try {
      await web.clickChart();
      await web.idle();
      assert.equal(await web.evaluate(() => document.activeElement.className), 'xterm-helper-textarea');
      await web.type('x');
      assert.equal(await web.exitStatus(), 0);
    } finally {
      await web.close();
    }
  });

  test('Esc then Tab, and Shift+Tab, leave the terminal, as the hint beside it says; Esc alone and Tab alone are typed', async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov'));
    try {
      assert.match(await web.text('#terminal-hint'), /Esc then Tab leaves the terminal/);
      assert.ok(await web.visible('#terminal-hint'));
      const focused = () => web.evaluate(() => document.activeElement.id || document.activeElement.className ||
        document.activeElement.tagName);
      await web.type('1 2');
      await web.press('Escape');
      await web.press('Tab');
      assert.equal(await focused(), 'copy-text', 'the next thing on the page');
      await web.press('Shift+Tab');
      assert.equal(await focused(), 'xterm-helper-textarea');
      await web.press('Shift+Tab');
      assert.equal(await focused(), 'SUMMARY', 'the help, above the terminal');
      await web.focus('.xterm-helper-textarea');
      await web.idle();
      assert.equal((await web.screen())[1], '1 2', 'the Escape that led out was not typed');
      await web.press('Escape');  // alone: the line is cleared
      await web.idle(700);
      assert.equal((await web.screen())[1], '');
      await web.type('1');
      await web.press('Tab');
      await web.type('2 3 1');
      await web.press('Enter');
      await web.idle();
      assert.equal(await focused(), 'xterm-helper-textarea');
      assert.equal((await web.state()).charts, 1, 'the tab separated two numbers');
      await web.press('Enter');
      assert.equal(await web.exitStatus(), 0);
    } finally {
      await web.close();
    }
  });
});

describe('the page on a web server: copying, frames of a course site', { skip: onlyIn('chromium', 'clipboard permissions and frames') }, () => {
  let server;
  before(async () => { server = await serveFolder(dirname(pagePath)); });
  after(async () => { await server.close(); });

  test('Ctrl+C with text selected copies it, without a selection it is Ctrl-C; Copy text copies the dialogue', async () => {
    const web = await WebRun.open(browser, `${server.url}index.html#freqchar`);
    try {
      await web.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url.replace(/\/$/, '') });
      await web.evaluate(() => window.plotframePage.terminal.select(0, 0, 17));
      await web.press('Control+C');
      const clipboard = () => web.evaluate(() => navigator.clipboard.readText());
      await web.waitFor(() => !window.plotframePage.terminal.hasSelection());
      assert.equal(await clipboard(), 'Выберите систему:');
      assert.equal((await web.state()).status, null, 'the program still runs');
      await web.click('#copy-text');
      await web.waitFor(() => /copied/.test(document.getElementById('terminal-hint').textContent));
      assert.equal(await clipboard(), 'Выберите систему:\n1.Замкнутая\n2.Разомкнутая');
      await web.focus('.xterm-helper-textarea');
      await web.press('Control+C');
      assert.equal(await web.exitStatus(), 255);
    } finally {
      await web.close();
    }
  });

  // The table behind the chart: Save table is the CSV file PLOTFRAME_TABLE writes; Copy table
  // the same rows tab-separated; the table itself waits in a closed disclosure that the chart
  // names as its details, is made only when opened, and holds every row.
  test('Save table and Copy table give the native program\'s table; the table under the chart is made when opened', async () => {
    const dialogue = '2\n0.5 1.5 2 1 0.3 0.7 1\n';
    const web = await WebRun.open(browser, `${server.url}index.html#freqchar?input=${encodeURIComponent(dialogue)}`);
    try {
      await web.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url.replace(/\/$/, '') });
      await web.idle();
      const native = pipedTable('freqchar', dialogue + '\n');
      const rows = native.split('\r\n').slice(0, -1).map((line) => line.split(','));
      assert.equal(rows.length, 1002, 'a header and 1001 points');
      assert.deepEqual(await web.page.evaluate(() => ({
        details: chart.getAttribute('aria-details'),
        open: document.getElementById('chart-numbers').open,
        cells: document.querySelectorAll('#chart-table td').length,
      })), { details: 'chart-numbers', open: false, cells: 0 }, 'closed, and nothing made yet');

      const [download] = await Promise.all([web.page.waitForEvent('download'), web.page.click('#save-table')]);
      assert.match(download.suggestedFilename(), /^freqchar-\d{8}-\d{6}\.csv$/);
      assert.equal(readFileSync(await download.path(), 'utf8'), native);
      await web.page.click('#copy-table');
      await web.page.waitForFunction(() => /copied/.test(document.getElementById('chart-note').textContent));
      assert.equal(await web.page.evaluate(() => navigator.clipboard.readText()),
        rows.map((row) => row.join('\t')).join('\n') + '\n');

      await web.page.click('#chart-numbers summary');
      await web.page.waitForFunction(() => document.querySelectorAll('#chart-table tbody tr').length === 1001);
      const shown = await web.page.evaluate(() => ({
        header: [...document.querySelectorAll('#chart-table thead th')].map((cell) => cell.textContent),
        rows: [...document.querySelectorAll('#chart-table tbody tr')].map((row) => [...row.cells].map((cell) => cell.textContent)),
      }));
      assert.deepEqual(shown.header, rows[0]);
      assert.deepEqual(shown.rows, rows.slice(1));

      // Once the program has ended, the table of the chart left on the page is still there.
      await web.page.focus('.xterm-helper-textarea');
      await web.press('Enter');
      assert.equal(await web.exitStatus(), 0);
      const [after] = await Promise.all([web.page.waitForEvent('download'), web.page.click('#save-table')]);
      assert.equal(readFileSync(await after.path(), 'utf8'), native, 'saved after the program ended');
    } finally {
      await web.close();
    }
  });

  // A course site's page (another origin: its own server) with the page in a frame 1500 px
  // down, below the fold.
  async function hostPage(sandbox) {
    const folder = mkdtempSync(join(tmpdir(), 'plotframe-course-'));
    writeFileSync(join(folder, 'host.html'), `<!doctype html><title>Course</title><div style="height:1500px">The course</div>
      <iframe ${sandbox ? 'sandbox="allow-scripts"' : ''} src="${server.url}index.html${hodograph}" style="width:900px;height:500px"></iframe>
      <div style="height:2000px"></div>`);
    const site = await serveFolder(folder);
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 }, acceptDownloads: true });
    const close = async () => {
      await context.close();
      await site.close();
      rmSync(folder, { recursive: true, force: true });
    };
    const page = await context.newPage();
    await page.goto(site.url + 'host.html');
    const frame = page.frames().find((f) => f !== page.mainFrame());
    // Polled by time: a frame out of view gets no animation frames.
    await frame.waitForFunction(() => window.plotframePage && window.plotframePage.terminal && window.plotframePage.chartsShown === 1,
      null, { polling: 100 });
    await page.waitForTimeout(300);
    return { close, page, frame };
  }

  test('in a frame: the host page does not scroll when the program starts and its chart opens', async () => {
    const { close, page, frame } = await hostPage(false);
    try {
      assert.equal(await page.evaluate(() => window.scrollY), 0);
      assert.equal(await frame.evaluate(() => window.plotframePage.program), 'mikhailov');
    } finally {
      await close();
    }
  });

  test('in a sandboxed frame without downloads: Save PNG says so, with the picture to save by hand', async () => {
    const { close, frame } = await hostPage(true);
    try {
      await frame.click('#save');
      await frame.waitForFunction(() => !document.getElementById('save-refused').hidden, null, { polling: 100 });
      assert.match(await frame.textContent('#save-refused'), /^mikhailov-\d{8}-\d{6}\.png: .*may refuse downloads/);
      const picture = await frame.evaluate(async () => {
        const image = document.querySelector('#save-refused img');
        await image.decode();
        return [image.naturalWidth, image.naturalHeight];
      });
      assert.deepEqual(picture, [1280, 960]);
      // A sandbox without allow-popups blocks a link to a new window: the address is there to copy.
      const address = await frame.evaluate(() => {
        const field = document.querySelector('#save-refused input');
        return field && { value: field.value, readOnly: field.readOnly };
      });
      assert.deepEqual(address, { value: frame.url(), readOnly: true }, 'the address that opens the page by itself');
      assert.equal(await frame.locator('#save-refused a[target="_blank"]').count(), 0, 'no link that the sandbox blocks');
    } finally {
      await close();
    }
  });
});

describe('what the page says', { concurrency: pagesAtOnce }, () => {
  const endings = [
    { program: 'freqchar', input: '2\n0,5\n', status: 106, en: /not a number: .*with a decimal point, not a comma/, ru: /через точку, не через запятую/ },
    { program: 'freqchar', input: '1\n0 0 0 0 0 0 0\n', status: 200, en: /division by zero/, ru: /деление на ноль/i },
    { program: 'freqchar', input: '1\n1e200 1e200 1e200 1e200 1e200 1e200 1e200\n', status: 205, en: /too large/, ru: /слишком велик/ },
    { program: 'freqchar', input: '1\n1 1 1 1 1e15 1e15 1e15\n', status: 207, en: /square root of a negative number, or a chart coordinate beyond 32 bits/, ru: /квадратный корень/ },
    { program: 'mikhailov', input: '1 2\u0003', status: 255, en: /ended by Ctrl-C/, ru: /Ctrl-C/ },
  ];
  for (const ending of endings) {
    test(`status ${ending.status} in words, in English and Russian`, async () => {
      const web = await WebRun.open(browser, pageUrl(`#${ending.program}?input=${encodeURIComponent(ending.input)}`));
      try {
        assert.equal(await web.exitStatus(), ending.status);
        const status = await web.text('#status');
        assert.match(status, new RegExp(`${ending.program} ended with exit status ${ending.status}: `));
        assert.match(status, ending.en);
        assert.match(await web.text('#status [lang="ru"]'), ending.ru);
      } finally {
        await web.close();
      }
    });
  }

  test('help in English and Russian: what each program asks, the decimal point, Enter, Ctrl-C, links', async () => {
    const web = await WebRun.open(browser, pageUrl(''));
    try {
      await web.click('#help summary');
      const english = await web.text('#help section:not([lang])');
      const russian = await web.text('#help section[lang="ru"]');
      for (const text of [english, russian]) {
        for (const { name } of listedPrograms()) assert.ok(text.includes(name), name);
        for (const words of ['0.5', '0,5', '106', 'Enter', 'Ctrl-C', '#freqchar?input=']) assert.ok(text.includes(words), words);
      }
      assert.match(english, /decimal point, not a comma/);
      assert.match(russian, /через точку, не запятую/);
    } finally {
      await web.close();
    }
  });

  test('a link of 1 MB is typed in well under a second; a longer one is refused with a message',
    { skip: onlyIn('chromium', 'an address of over 1 MiB (Firefox refuses one; WebKitGTK takes over 10 s to load it)') }, async () => {
    // mikhailov's chart waits for Enter and passes over every other key: the million keys are
    // all read, one at a time, and the Enter after them ends the program.
    const keys = 'x'.repeat(1000000);
    const web = await WebRun.open(browser, pageUrl('#mikhailov?input=' + encodeURIComponent(`1 2 3 1\n${keys}\n`)));
    try {
      assert.equal(await web.exitStatus(), 0);
      const ms = await web.evaluate(() => window.plotframePage.endedMs - window.plotframePage.startedMs);
      assert.ok(ms < 1000, `${ms} ms from the program's start to its end`);
      assert.deepEqual((await web.screen()).slice(2, 4), ['x'.repeat(80), 'x'.repeat(46)], 'the keys echoed up to the line\'s 126');
    } finally {
      await web.close();
    }
    const tooLong = await WebRun.open(browser, pageUrl('#mikhailov?input=' + 'x'.repeat((1 << 20) + 1)));
    try {
      assert.match(await tooLong.text('#status'),
        /The link's input is 1048577 bytes, more than the 1048576 \(1 MiB\) a link may type: none of it is typed\./);
      assert.deepEqual((await tooLong.screen()).slice(0, 2), ['Введите коэффициенты A0,A1,A2,A3 - по одному коэф. на строчке', '']);
      assert.equal((await tooLong.state()).status, null);
    } finally {
      await tooLong.close();
    }
  });

  test('back to the bare address ends the program and shows the choice', async () => {
    const web = await WebRun.open(browser, pageUrl(''));
    try {
      await web.click('#programs a[data-program="mikhailov"]');
      await web.waitFor(() => window.plotframePage.program === 'mikhailov');
      await web.idle();
      await web.goBack();
      await web.waitFor(() => window.plotframePage.program === null);
      assert.match(await web.text('#status'), /Choose a program above/);
      assert.deepEqual((await web.screen()).filter((row) => row !== ''), []);
    } finally {
      await web.close();
    }
  });

  test('printed: the dialogue black on white and the chart on one A4 page', { skip: onlyIn('chromium', 'printing to PDF') }, async () => {
    const web = await WebRun.open(browser, pageUrl(hodograph));
    try {
      await web.page.emulateMedia({ media: 'print' });
      const pdf = await web.page.pdf({ format: 'A4' });
      assert.equal((pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length, 1, 'pages');
      const text = await web.evaluate(() => {
        window.dispatchEvent(new Event('beforeprint'));
        const element = document.getElementById('print-text');
        const style = getComputedStyle(element);
        return { content: element.textContent, colour: style.color, display: style.display };
      });
      assert.deepEqual(text, { content: 'Введите коэффициенты A0,A1,A2,A3 - по одному коэф. на строчке\n1 2 3 1', colour: 'rgb(0, 0, 0)', display: 'block' });
    } finally {
      await web.close();
    }
  });

  test('without JavaScript the page says what it needs; its icon is inline', { skip: onlyIn('chromium', 'JavaScript turned off') }, async () => {
    const context = await browser.newContext({ javaScriptEnabled: false });
    try {
      const page = await context.newPage();
      await page.goto(pageUrl('#freqchar'));
      assert.ok(await page.isVisible('.noscript'));
      assert.match(await page.textContent('.noscript'), /JavaScript/);
      assert.match(await page.getAttribute('link[rel="icon"]', 'href'), /^data:image\/png;base64,/);
    } finally {
      await context.close();
    }
  });
});

// axe-core's checks in five states of the page: the choice, a prompt, a chart, the end of a run
// with its status in words, and the phone's layout with the help open.
describe('accessibility', { concurrency: pagesAtOnce, skip: onlyIn('chromium', 'axe-core run once') }, () => {
  const axeSource = join(root, 'node_modules/axe-core/axe.min.js');
  const states = [
    { name: 'the choice', link: '' },
    { name: 'a prompt', link: '#freqchar' },
    { name: 'a chart', link: hodograph },
    { name: 'the end of a run in words', link: '#freqchar?input=' + encodeURIComponent('2\n0,5\n'), status: 106 },
    { name: 'the phone with the help open', link: '#mikhailov', device: screens[0].device, help: true },
  ];
  for (const state of states) {
    test(`axe-core finds no violations: ${state.name}`, async () => {
      const web = await WebRun.open(browser, pageUrl(state.link), state.device);
      try {
        if (state.status) assert.equal(await web.exitStatus(), state.status);
        if (state.help) await web.click('#help summary');
        if (state.link === hodograph) {
          const chart = await web.evaluate(() => ({
            role: chart.getAttribute('role'), name: chart.getAttribute('aria-label'),
            text: document.getElementById('chart-description').textContent,
          }));
          assert.deepEqual(chart, { role: 'img', name: 'The chart of mikhailov: Hurwitz test of A0·s³ + A1·s² + A2·s + A3, then its Mikhailov hodograph',
            text: 'Drawn after the dialogue: Введите коэффициенты A0,A1,A2,A3 - по одному коэф. на строчке / 1 2 3 1' });
        }
        await web.page.addScriptTag({ path: axeSource });
        const violations = await web.evaluate(async () =>
          (await window.axe.run(document, { resultTypes: ['violations'] })).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(', ')}`));
        assert.deepEqual(violations, []);
      } finally {
        await web.close();
      }
    });
  }
});

// The chart's colours on the page come from the programs' palette (palette.hpp, as the build
// writes it to palette.json): the styles name them as --palette-N, which the assembly defines,
// and write no other colour of the palette by hand but black and white. (The favicon is drawn
// from the palette by tools/icongen; web/tests/favicon_test.cpp holds the page to it.)
test('the page takes the chart\'s colours from the programs\' palette', async () => {
  const palette = JSON.parse(readFileSync(join(root, 'build-web/web/palette.json'), 'utf8')).palette;
  assert.equal(palette.length, 16);
  const long = (hex) => (hex.length === 4 ? '#' + [...hex.slice(1)].map((digit) => digit + digit).join('') : hex).toLowerCase();
  for (const sheet of ['page.css', 'explore.css']) {
    const literals = (readFileSync(join(root, 'web/page', sheet), 'utf8').match(/#[0-9a-fA-F]{6}\b|#[0-9a-fA-F]{3}\b/g) || []).map(long);
    const byHand = literals.filter((colour) => palette.includes(colour) && colour !== palette[0] && colour !== palette[15]);
    assert.deepEqual(byHand, [], `${sheet} writes palette colours by hand instead of var(--palette-N)`);
  }

  const web = await WebRun.open(browser, pageUrl('#ampphase'));
  try {
    const shown = await web.evaluate(() => {
      const style = getComputedStyle(document.documentElement);
      return Array.from({ length: 16 }, (_, number) => style.getPropertyValue(`--palette-${number}`).trim());
    });
    assert.deepEqual(shown, palette, 'the page\'s --palette-N');
    const current = await web.evaluate(() => getComputedStyle(document.querySelector('nav a[aria-current="page"]')).borderTopColor);
    const [r, g, b] = [1, 3, 5].map((at) => parseInt(palette[1].slice(at, at + 2), 16));
    assert.equal(current, `rgb(${r}, ${g}, ${b})`, 'the chosen program\'s border, colour 1');
  } finally {
    await web.close();
  }
});

// ---- Wide screens, old browsers, paper, frames and keyboards: what each of them broke.

describe('two columns (from 1408 CSS px): a long status line wraps in the console column', { concurrency: pagesAtOnce }, () => {
  const good = '2\n0.5 1.5 2 1 0.3 0.7 1\n';
  const cases = [
    { name: 'error 106 typed, at 1408 px', width: 1408, link: '#freqchar?input=' + encodeURIComponent('2\n0,5\n'), status: 106 },
    { name: 'error 106 typed, at 1920 px', width: 1920, link: '#freqchar?input=' + encodeURIComponent('2\n0,5\n'), status: 106 },
    { name: 'error 106 from an explore field, at 2560 px', width: 2560, link: '#freqchar?input=' + encodeURIComponent(good), field: ['#explore-A2', '2x'], status: 106 },
    { name: 'exit status 255, at 1500 px', width: 1500, link: '#mikhailov?input=' + encodeURIComponent('1 2\u0003'), status: 255 },
    { name: 'the notice of a link over 1 MiB, at 1500 px', width: 1500, link: '#mikhailov?input=' + 'x'.repeat((1 << 20) + 1),
      skip: onlyIn('chromium', 'an address of over 1 MiB') },
  ];
  for (const { name, width, link, field, status, skip } of cases) {
    test(name, { skip }, async () => {
      const web = await WebRun.open(browser, pageUrl(link), { viewport: { width, height: 1000 } });
      try {
        if (field) {
          await web.fill(...field);
          await web.waitFor(() => window.plotframeExplore && !window.plotframeExplore.busy);
        }
        if (status) assert.equal(await web.exitStatus(), status);
        await web.sleep(100);
        const layout = await web.evaluate(() => {
          const box = (selector) => {
            const { width, height, right } = document.querySelector(selector).getBoundingClientRect();
            return { width, height, right };
          };
          return { pageWidth: document.documentElement.scrollWidth, viewWidth: document.documentElement.clientWidth,
            console: box('#console').width, terminal: box('#terminal').width, chart: box('#chart'), status: box('#status').height };
        });
        assert.ok(layout.pageWidth <= layout.viewWidth, `the page is ${layout.pageWidth} px wide in ${layout.viewWidth}`);
        assert.ok(layout.console <= layout.terminal + 1, `the console column is ${layout.console} px for a terminal of ${layout.terminal}`);
        // Beside a terminal of at most 690 px, what is left for the chart at 1408 px is 670.
        assert.ok(layout.chart.width >= 640 && layout.chart.right <= layout.viewWidth, `the chart: ${JSON.stringify(layout.chart)}`);
        assert.ok(layout.status > 0);
      } finally {
        await web.close();
      }
    });
  }
});

test('a browser without DecompressionStream: which browsers run the programs, in English and Russian',
  { skip: engine === 'webkit' && 'WebDriver runs no script before the page\'s own' }, async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov'), undefined,
      { beforeLoad: () => { delete window.DecompressionStream; }, ready: false });
    try {
      await web.waitFor(() => document.getElementById('status').textContent !== '');
      await web.sleep(300);
      const english = await web.text('#status');
      const russian = await web.text('#status [lang="ru"]');
      // The first versions with DecompressionStream('deflate-raw'): Chrome and Edge 103,
      // Firefox 113, Safari 16.4.
      for (const text of [english, russian]) assert.match(text, /Chrome.*103.*Firefox 113.*Safari 16\.4/, text);
      assert.match(english, /this browser/i);
      assert.match(russian, /браузер/);
      assert.doesNotMatch(english, /Error|stopped/);
      assert.deepEqual(await web.errors(), []);
    } finally {
      await web.close();
    }
  });

test('printed after the program ended: the chart at full strength, no explore fields, sliders or buttons',
  { skip: onlyIn('chromium', 'print media') }, async () => {
    const web = await WebRun.open(browser, pageUrl('#freqchar?input=' + encodeURIComponent('2\n0.5 1.5 2 1 0.3 0.7 1\n\n')));
    try {
      assert.equal(await web.exitStatus(), 0);
      await web.page.emulateMedia({ media: 'print' });
      const printed = await web.evaluate(() => ({
        chart: getComputedStyle(document.getElementById('chart')).opacity,
        controls: [...document.querySelectorAll('.explore input, .explore button, .explore label')]
          .filter((element) => element.getClientRects().length > 0).map((element) => element.id || element.textContent),
      }));
      assert.deepEqual(printed, { chart: '1', controls: [] });
      // The chart's background on paper is the program's light cyan, 85, 255, 255.
      const shot = readPng(await web.page.screenshot({ fullPage: true }));
      const corner = await web.evaluate(() => {
        const rect = document.getElementById('chart').getBoundingClientRect();
        return { x: Math.round(rect.left + 3), y: Math.round(rect.top + window.scrollY + 3) };
      });
      const k = 3 * (corner.y * shot.width + corner.x);
      assert.deepEqual([...shot.rgb.subarray(k, k + 3)], [85, 255, 255]);
    } finally {
      await web.close();
    }
  });

// One at a time: a browser's window behind another (WebKit's) has no focus to show.
describe('keyboard', () => {
  // Tab pressed from the top of the page, each element it reaches in turn.
  async function tabWalk(web, presses) {
    await web.evaluate(() => { document.activeElement.blur(); window.getSelection().removeAllRanges(); });
    const reached = [];
    for (let k = 0; k < presses; ++k) {
      await web.press('Tab');
      reached.push(await web.focused());
    }
    return reached;
  }

  test('the bare page: Tab passes over the terminal and the empty chart to the end of the page', async () => {
    const web = await WebRun.open(browser, pageUrl(''));
    try {
      const reached = await tabWalk(web, 10);
      assert.ok(!reached.includes('xterm-helper-textarea') && !reached.includes('chart'), reached.join(', '));
      assert.ok(reached.includes('copy-text'), `the walk goes on past the terminal: ${reached.join(', ')}`);
    } finally {
      await web.close();
    }
  });

  test('the terminal shows that it has the focus, and that it has not', async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov'));
    try {
      const outline = () => web.evaluate(() => {
        const style = getComputedStyle(document.getElementById('terminal'));
        return { style: style.outlineStyle, width: parseFloat(style.outlineWidth) };
      });
      assert.equal(await web.focused(), 'xterm-helper-textarea');
      const focused = await outline();
      assert.ok(focused.style !== 'none' && focused.width >= 2, `focused: ${JSON.stringify(focused)}`);
      await web.focus('#copy-text');
      assert.equal((await outline()).style, 'none', 'not focused');
    } finally {
      await web.close();
    }
  });

  test('a chart shown is a Tab stop, before Save PNG', async () => {
    const web = await WebRun.open(browser, pageUrl(hodograph));
    try {
      await web.focus('#save');
      await web.press('Shift+Tab');
      assert.equal(await web.focused(), 'chart');
    } finally {
      await web.close();
    }
  });

  // 1366 × 768, one column: the terminal above, the chart below it, the page scrolled to it.
  const laptop = { viewport: { width: 1366, height: 768 } };
  const terminalInView = (web) => web.evaluate(() => {
    const rect = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
    return rect.top >= 0 && rect.bottom <= window.innerHeight ? true : { top: rect.top, bottom: rect.bottom, view: window.innerHeight };
  });

  test('1366 × 768: transient\'s chart closed by a click, the report that waits for a key is in view', async () => {
    const web = await WebRun.open(browser, pageUrl('#transient'), laptop);
    try {
      await web.clickChart();
      await web.idle();
      await web.sleep(100);
      assert.equal((await web.screen())[6].trim(), 'Данные!');
      assert.equal(await terminalInView(web), true);
      assert.equal(await web.focused(), 'xterm-helper-textarea');
    } finally {
      await web.close();
    }
  });

  test('1366 × 768: Save PNG by Enter, the terminal it gives the focus to is in view',
    { skip: onlyIn('chromium', 'playwright\'s downloads') }, async () => {
      const web = await WebRun.open(browser, pageUrl('#freqchar?input=' + encodeURIComponent('2\n0.5 1.5 2 1 0.3 0.7 1\n')), laptop);
      try {
        await web.focus('#save');
        await Promise.all([web.page.waitForEvent('download'), web.press('Enter')]);
        await web.sleep(100);
        assert.equal(await web.focused(), 'xterm-helper-textarea');
        assert.equal(await terminalInView(web), true);
      } finally {
        await web.close();
      }
    });
});

// A phone's keyboard types by input events, some with no key event at all: Android keyboards'
// insertText, voice input, a word from the suggestions. What the page must not lose.
test('soft keyboards: text that comes without key events reaches the program',
  { skip: onlyIn('chromium', 'input without key events (the DevTools protocol\'s insertText)') }, async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov'), screens[0].device);
    try {
      await web.focus('.xterm-helper-textarea');
      // Text inserted as it is, and a number composed first (as a keyboard's suggestion is)
      // and then committed.
      const devtools = await web.context.newCDPSession(web.page);
      for (const number of ['1', '2', '3', '1']) {
        if (number === '3') {
          await devtools.send('Input.imeSetComposition', { text: number, selectionStart: 1, selectionEnd: 1 });
          await devtools.send('Input.insertText', { text: number });
        } else {
          await web.page.keyboard.insertText(number);
        }
        await web.idle();
        await web.page.keyboard.insertText(' ');
      }
      await web.idle();
      assert.equal((await web.screen())[1], '1 2 3 1', 'each number once, and the blanks between them');
      await web.press('Enter');
      await web.idle();
      assert.equal((await web.state()).charts, 1);
    } finally {
      await web.close();
    }
  });
