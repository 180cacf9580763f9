// The web page (build-web/index.html, from scripts/web) in a real browser: each program's dialogue
// typed key by key into the page's terminal, beside the native program (build/bin) typed the same
// keys in a real terminal. The terminal's screen, the exit status and the chart, all 128 000
// pixels, must be those of the native program; transient's report has the documented colours;
// Save PNG gives what Ctrl+S in the window writes; the page's links type their input; the page
// works from file:// and from a web server on 127.0.0.1.
// Run by scripts/test (under Xvfb, for the window's Ctrl+S): node --test tests/web/page_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { TerminalRun, pipedChart, windowSnapshot } from '../support/native_run.mjs';
import { differingPixels, readPng } from '../support/png_pixels.mjs';
import { WebRun, listedPrograms, pagePath, pageUrl, serveFolder, startBrowser } from '../support/web_page.mjs';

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

describe('each program in the page, as in a terminal', { concurrency: 3 }, () => {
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
        await web.idle();
        const screen = await web.screen();
        assert.deepEqual(screen, native.screen());
        if (dialogue.shows) assert.ok(screen.some((row) => dialogue.shows.test(row)), screen.join('\n'));
        const chart = native.png();
        if (chart) await expectChart(web, readPng(chart));
        else assert.equal((await web.state()).charts, 0);
        assert.deepEqual(web.errors, []);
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

test('Save PNG, and Ctrl+S on the chart, give the file Ctrl+S writes in the window, named <program>-<date>-<time>.png',
  { skip: !process.env.DISPLAY && 'no X display (scripts/test runs these tests under Xvfb)' }, async () => {
    const dialogue = '2\n0.5 1.5 2 1 0.3 0.7 1\n';
    const web = await WebRun.open(browser, pageUrl('#freqchar?input=' + encodeURIComponent(dialogue)));
    try {
      await web.idle();
      assert.equal((await web.state()).charts, 1);
      const [download] = await Promise.all([web.page.waitForEvent('download'), web.page.click('#save')]);
      assert.match(download.suggestedFilename(), /^freqchar-\d{8}-\d{6}\.png$/);
      const saved = readPng(readFileSync(await download.path()));
      assert.deepEqual([saved.width, saved.height], [1280, 960], 'the chart as seen, the view');
      const window = await windowSnapshot('freqchar', dialogue);
      assert.equal(differingPixels(saved, readPng(window.bytes)), 0);
      await web.page.focus('#chart');  // Ctrl+S on the chart, as in the window
      const [again] = await Promise.all([web.page.waitForEvent('download'), web.press('Control+S')]);
      assert.equal(differingPixels(readPng(readFileSync(await again.path())), saved), 0);
      await web.page.focus('.xterm-helper-textarea');
      await web.press('Enter');
      assert.equal(await web.exitStatus(), 0);
      assert.equal(await web.page.isDisabled('#save'), true, 'no chart is open to save');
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
      assert.match(await web.page.textContent('#status'), /mikhailov ended with exit status 255/);
      await web.page.click('#status button');
      await web.page.waitForFunction(() => window.plotframePage.status === null);
      await web.idle();
      assert.deepEqual((await web.screen()).slice(0, 2), [prompt, '']);
    } finally {
      await web.close();
    }
    const none = await WebRun.open(browser, pageUrl('#nothing'));
    try {
      assert.equal(await none.page.evaluate(() => window.plotframePage.program), null);
      assert.match(await none.page.textContent('#status'), /Choose a program/);
      assert.deepEqual(await none.page.locator('#programs a strong').allTextContents(),
        ['transient', 'freqchar', 'ampphase', 'mikhailov']);
    } finally {
      await none.close();
    }
  });

  test('the page offers every program of the build\'s list with its purpose, and its link starts it', async () => {
    const listed = listedPrograms();
    assert.ok(listed.length > 0, 'build-web/programs.tsv lists the programs');
    const web = await WebRun.open(browser, pageUrl());
    try {
      const offered = await web.page.locator('#programs a').evaluateAll((links) =>
        links.map((link) => ({ href: link.getAttribute('href'), text: link.innerText })));
      assert.deepEqual(offered, listed.map(({ name, purpose }) => ({ href: `#${name}`, text: `${name}\n${purpose}` })));
    } finally {
      await web.close();
    }
    for (const { name } of listed) {
      const run = await WebRun.open(browser, pageUrl(`#${name}`));
      try {
        assert.equal(await run.page.evaluate(() => window.plotframePage.program), name);
        assert.deepEqual(run.errors, []);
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
        assert.ok(web.page.url().startsWith(origin === 'file' ? 'file://' : 'http://127.0.0.1:'));
        await expectChart(web, pipedChart('ampphase', '\n'));
        await web.press('Enter');
        assert.equal(await web.exitStatus(), 0);
        assert.deepEqual(web.errors, []);
      } finally {
        await web.close();
      }
    });
  }
});
