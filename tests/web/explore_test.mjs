// The explore fields of the web page (build-web/index.html, from scripts/web) in a real browser:
// the numbers freqchar and mikhailov read stand in named fields beside the chart; a change runs
// the program again, and each chart must be, pixel for pixel, the native program's chart for the
// same input (build/bin, piped); a set that fails, a run-time error and its field, the address
// that holds the link, the faint copy of the previous chart.
// Run by scripts/test: node --test tests/web/explore_test.mjs
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { pipedChart, pipedTable } from '../support/native_run.mjs';
import { differingPixels } from '../support/png_pixels.mjs';
import { WebRun, listedPrograms, pageUrl, startBrowser } from '../support/web_page.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser.close(); });

const fieldValues = (web) =>
  web.page.evaluate(() => [...document.querySelectorAll('.explore input[type="text"]')].map((field) => field.value));

// The input in the page's address, as the numbers it holds.
function addressNumbers(web) {
  const query = new URL(web.page.url()).hash.split('?')[1] || '';
  return (new URLSearchParams(query).get('input') || '').split(/\s+/).filter(Boolean);
}

// Until every change has been run and its result shown.
async function settled(web) {
  await web.page.waitForFunction(() => window.plotframeExplore && !window.plotframeExplore.busy);
}

// A field changed as a person does it (filled, as typed), then the page's result once settled.
async function change(web, name, value) {
  await web.page.getByLabel(name, { exact: true }).fill(value);
  await settled(web);
}

async function expectNativeChart(web, program, numbers) {
  const why = web.page.locator('.explore-why');
  assert.equal(await why.isVisible(), false, 'nothing stands over the chart');
  const expected = pipedChart(program, numbers.join('\n') + '\n\n');
  assert.equal(differingPixels(await web.chartPixels(), expected), 0,
    `pixels of the page's chart that differ from the native chart for ${numbers.join(' ')}`);
}

// The fields are named as the build's list says what each program reads, in its order ("-" an
// answer that is not explored, "..." the dialogue again): the page takes them from there, and
// says beside each what the list says its number is. Each program is opened on its sample run.
test('the fields are the numbers the build lists for the program, in its order, with their meanings and sliders', async () => {
  const reading = listedPrograms().filter((program) => program.reads !== '');
  assert.ok(reading.length > 0, 'no program of the list reads numbers');
  for (const { name, reads, sample, meanings: listed, sliders } of reading) {
    const web = await WebRun.open(browser, pageUrl(`#${name}?input=${encodeURIComponent(sample.map((line) => line + '\n').join(''))}`));
    try {
      const named = reads.split(/[; ]/).filter((item) => item !== '-' && item !== '...');
      assert.deepEqual(await web.page.locator('.explore-field label').allTextContents(), named, name);
      const meanings = await web.page.locator('.explore-meaning').allTextContents();
      const listedMeaning = Object.fromEntries(listed.map((item) => [item.slice(0, item.indexOf('=')), item.slice(item.indexOf('=') + 1)]));
      assert.deepEqual(meanings, named.map((number) => listedMeaning[number]), `${name}: each field says what its number is`);
      for (const slider of sliders) {
        const number = slider.slice(0, slider.indexOf('='));
        const range = await web.page.getByLabel(`${number}, slider`).evaluate((input) => `${input.min} ${input.max} ${input.step}`);
        assert.equal(range, slider.slice(slider.indexOf('=') + 1), `${name}: ${number}'s slider`);
      }
      assert.deepEqual(web.errors, []);
    } finally {
      await web.close();
    }
  }
});

describe('mikhailov', () => {
  test('from a link: the fields, an unstable A3, back to the chart, the address, a reload', async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov?input=1%202%203%204%0A'));
    try {
      assert.deepEqual(await fieldValues(web), ['1', '2', '3', '4']);
      await expectNativeChart(web, 'mikhailov', [1, 2, 3, 4]);
      const historyLength = await web.page.evaluate(() => history.length);

      // A1·A2 = 6 < A0·A3 = 7: unstable. Timed in the page, from the change to the verdict shown.
      const ms = await web.page.evaluate(() => new Promise((done) => {
        const field = document.getElementById('explore-A3');
        const why = document.querySelector('.explore-why');
        const start = performance.now();
        new MutationObserver((_, observer) => {
          if (why.hidden) return;
          observer.disconnect();
          done(performance.now() - start);
        }).observe(why, { attributes: true, childList: true });
        field.value = '7';
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }));
      assert.ok(ms <= 100, `the verdict came ${ms.toFixed(1)} ms after the change`);
      await settled(web);
      assert.equal(await web.page.textContent('.explore-why'), 'Система неустойчива');
      assert.equal(await web.page.textContent('.explore-announce'), 'Система неустойчива');
      const blank = await web.chartPixels();
      assert.ok(blank.rgb.every((value) => value === 0), 'no chart under the verdict');
      assert.deepEqual(addressNumbers(web), ['1', '2', '3', '7']);
      const screen = await web.screen();
      assert.deepEqual(screen.slice(1, 7), ['1', '2', '3', '7', 'Система неустойчива', 'Будете еще вводить коэффициенты?(Y/N)'],
        'the transcript of the new run');

      await change(web, 'A3', '4');
      await expectNativeChart(web, 'mikhailov', [1, 2, 3, 4]);
      assert.deepEqual(addressNumbers(web), ['1', '2', '3', '4']);
      assert.equal(await web.page.evaluate(() => history.length), historyLength, 'a change adds no history entry');
      assert.equal(await web.page.textContent('.explore-announce'), 'The chart is shown.');
      await web.context.grantPermissions(['clipboard-read', 'clipboard-write']);
      await web.page.getByRole('button', { name: 'Copy link' }).click();
      await web.page.waitForFunction(() => document.querySelector('.explore-announce').textContent === 'The link is copied.');
      assert.equal(await web.page.evaluate(() => navigator.clipboard.readText()), web.page.url());

      await web.page.reload();
      await web.page.waitForFunction(() => window.plotframePage && window.plotframePage.chartsShown === 1);
      await web.idle();
      assert.deepEqual(await fieldValues(web), ['1', '2', '3', '4']);
      await expectNativeChart(web, 'mikhailov', [1, 2, 3, 4]);
      assert.deepEqual(web.errors, []);
    } finally {
      await web.close();
    }
  });

  test('the open table goes with the chart under a verdict and comes back with it', async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov?input=1%202%203%204%0A'));
    try {
      await web.page.click('#chart-numbers summary');
      const rows = () => web.page.evaluate(() => document.querySelectorAll('#chart-table tbody tr').length);
      await web.page.waitForFunction(() => document.querySelectorAll('#chart-table tbody tr').length === 130);
      await change(web, 'A3', '7');  // unstable: the verdict, no chart
      assert.equal(await rows(), 0);
      assert.equal(await web.page.textContent('#chart-table caption'), 'No chart yet.');
      assert.equal(await web.page.isDisabled('#save-table'), true);
      await change(web, 'A3', '5');
      await web.page.waitForFunction(() => document.querySelectorAll('#chart-table tbody tr').length === 130);
      const first = await web.page.evaluate(() => [...document.querySelector('#chart-table tbody tr').cells].map((c) => c.textContent));
      assert.deepEqual(first, ['0', '5', '0'], 'w = 0: P = A3, Q = 0');
    } finally {
      await web.close();
    }
  });

  test('typed by hand: the fields hold the set entered last; the arrow keys and the wheel step the last digit', async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov'));
    try {
      assert.equal(await web.page.locator('.explore').isVisible(), false, 'no fields before the numbers are read');
      // The set that passes typed with a Tab between two numbers and a Backspace over a wrong one.
      const keys = [['type', '1 1 1 2'], ['press', 'Enter'], ['type', 'Y'], ['press', 'Enter'], ['type', '1 2'],
        ['press', 'Tab'], ['type', '3 9'], ['press', 'Backspace'], ['type', '1'], ['press', 'Enter']];
      for (const [action, argument] of keys) {
        await web.idle();
        await web[action](argument);
      }
      await web.idle();
      assert.deepEqual(await fieldValues(web), ['1', '2', '3', '1']);
      assert.deepEqual(addressNumbers(web), ['1', '2', '3', '1']);
      await web.page.getByLabel('A3', { exact: true }).focus();
      await web.press('ArrowUp');
      await settled(web);
      assert.deepEqual(await fieldValues(web), ['1', '2', '3', '2']);
      await expectNativeChart(web, 'mikhailov', [1, 2, 3, 2]);
      await web.page.getByLabel('A1', { exact: true }).fill('2.05');
      await settled(web);
      await web.press('ArrowDown');  // the focus stays in the field through the runs
      await settled(web);
      await web.press('ArrowDown');
      await settled(web);
      assert.deepEqual(await fieldValues(web), ['1', '2.03', '3', '2']);
      await expectNativeChart(web, 'mikhailov', [1, 2.03, 3, 2]);
      const a0 = web.page.getByLabel('A0', { exact: true });
      await a0.focus();
      await a0.hover();
      await web.page.mouse.wheel(0, -100);  // the wheel up: one step up
      await settled(web);
      assert.deepEqual(await fieldValues(web), ['2', '2.03', '3', '2']);
      await expectNativeChart(web, 'mikhailov', [2, 2.03, 3, 2]);
      assert.deepEqual(web.errors, []);
    } finally {
      await web.close();
    }
  });
});

describe('freqchar', () => {
  const link = '#freqchar?input=2%0A0.5%201.5%202%201%200.3%200.7%201%0A';

  test('B3 through its slider five times: five charts, each the native one; the choice changes the title only', async () => {
    const web = await WebRun.open(browser, pageUrl(link));
    try {
      assert.deepEqual(await fieldValues(web), ['2', '0.5', '1.5', '2', '1', '0.3', '0.7', '1']);
      const slider = web.page.getByLabel('B3, slider');
      for (const value of ['0.5', '0.8', '1.2', '1.6', '2']) {
        const shown = await web.page.evaluate(() => window.plotframeExplore.chartsShown);
        await slider.fill(value);
        await settled(web);
        assert.equal(await web.page.evaluate(() => window.plotframeExplore.chartsShown), shown + 1);
        const numbers = await fieldValues(web);
        assert.equal(Number(numbers[7]), Number(value));
        await expectNativeChart(web, 'freqchar', numbers);
        assert.deepEqual(addressNumbers(web), numbers);
      }
      const open = await web.chartPixels();
      await change(web, 'choice', '1');
      const closed = await web.chartPixels();
      await expectNativeChart(web, 'freqchar', await fieldValues(web));
      // The title stands at (210, 5) in 8 × 8 glyphs: every pixel that changed is in its rows.
      for (let k = 0; k < open.rgb.length; k += 3) {
        if (open.rgb[k] === closed.rgb[k] && open.rgb[k + 1] === closed.rgb[k + 1] && open.rgb[k + 2] === closed.rgb[k + 2]) continue;
        const y = Math.floor(k / 3 / 640);
        assert.ok(y >= 5 && y < 13, `pixel (${(k / 3) % 640}, ${y}) changed outside the title`);
      }
      assert.deepEqual(web.errors, []);
    } finally {
      await web.close();
    }
  });

  // The table under the chart, open, follows each change: after the chart, the native
  // program's rows for the new numbers.
  test('the open table follows every change, after the chart', async () => {
    const web = await WebRun.open(browser, pageUrl(link));
    try {
      await web.page.click('#chart-numbers summary');
      const shownRows = () => web.page.evaluate(() =>
        [...document.querySelectorAll('#chart-table tbody tr')].map((row) => [...row.cells].map((cell) => cell.textContent)));
      const nativeRows = (numbers) =>
        pipedTable('freqchar', numbers.join('\n') + '\n\n').split('\r\n').slice(1, -1).map((line) => line.split(','));
      for (const [name, value] of [['B3', '2'], ['A3', '0'], ['A0', '0.25']]) {
        const ms = await web.page.evaluate(([field, to]) => new Promise((done) => {
          const shown = window.plotframeExplore.chartsShown;
          const start = performance.now();
          const input = document.getElementById(`explore-${field}`);
          input.value = to;
          input.dispatchEvent(new Event('input', { bubbles: true }));
          const poll = () => (window.plotframeExplore.chartsShown > shown ? done(performance.now() - start) : requestAnimationFrame(poll));
          poll();
        }), [name, value]);
        await settled(web);
        const numbers = await fieldValues(web);
        const expected = nativeRows(numbers);
        await web.page.waitForFunction(([count, first]) => {
          const rows = document.querySelectorAll('#chart-table tbody tr');
          return rows.length === count && [...rows[0].cells].map((cell) => cell.textContent).join() === first;
        }, [expected.length, expected[0].join()]);
        assert.deepEqual(await shownRows(), expected, `the table for ${numbers.join(' ')}`);
        assert.ok(ms <= 100, `the chart came ${ms.toFixed(1)} ms after the change to ${name}`);
      }
      assert.equal((await shownRows()).length, 1000, 'A3 = 0: the sweep from 0.01');
      assert.deepEqual(web.errors, []);
    } finally {
      await web.close();
    }
  });

  test('a letter typed in a field: run-time error 106 and the field marked; fixing it brings the chart back', async () => {
    const web = await WebRun.open(browser, pageUrl(link));
    try {
      const a2 = web.page.getByLabel('A2', { exact: true });
      await a2.focus();
      await web.press('End');
      await web.type('x');
      await settled(web);
      const lines = await web.page.locator('.explore-why p').allTextContents();
      assert.match(lines[0], /^Runtime error 106 at freqchar\/main\.cpp:\d+\.$/);
      assert.equal(lines[1], 'A2 is not a number');
      const marked = await web.page.evaluate(() =>
        [...document.querySelectorAll('.explore input[aria-invalid="true"]')].map((field) => field.id));
      assert.deepEqual(marked, ['explore-A2']);
      assert.deepEqual(addressNumbers(web), ['2', '0.5', '1.5', '2x', '1', '0.3', '0.7', '1']);
      assert.equal(await web.exitStatus(), 106);
      await web.press('Backspace');
      await settled(web);
      await expectNativeChart(web, 'freqchar', ['2', '0.5', '1.5', '2', '1', '0.3', '0.7', '1']);
      assert.equal(await web.page.locator('.explore input[aria-invalid]').count(), 0);
      assert.deepEqual(web.errors, []);
    } finally {
      await web.close();
    }
  });

  // The arithmetic faults, each with the meaning the page gives it; no field is marked, as the
  // program has read them all. Zero coefficients of the denominator: D = 0 at w = 0.01. B3 = 1e12:
  // R near 1e12 at w = 0, 100·R beyond 32 bits. B3 = 1e307: 100·R beyond the range of a double.
  const faults = [
    { numbers: ['2', '0', '0', '0', '0', '0.3', '0.7', '1'], status: 200, meaning: 'division by zero' },
    {
      numbers: ['2', '0.5', '1.5', '2', '1', '0.3', '0.7', '1e12'], status: 207,
      meaning: 'an invalid floating-point operation: the square root of a negative number, or a chart coordinate beyond 32 bits',
    },
    { numbers: ['2', '0.5', '1.5', '2', '1', '0.3', '0.7', '1e307'], status: 205, meaning: 'a result too large for a floating-point number' },
  ];
  test('run-time errors 200, 207 and 205 stand where the chart was, with their meaning', async () => {
    const web = await WebRun.open(browser, pageUrl(link));
    try {
      const names = ['choice', 'A0', 'A1', 'A2', 'A3', 'B1', 'B2', 'B3'];
      for (const fault of faults) {
        const now = await fieldValues(web);
        for (const [k, value] of fault.numbers.entries()) if (now[k] !== value) await change(web, names[k], value);
        assert.equal(await web.exitStatus(), fault.status);
        const lines = await web.page.locator('.explore-why p').allTextContents();
        assert.match(lines[0], new RegExp(`^Runtime error ${fault.status} at freqchar/main\\.cpp:\\d+\\.$`));
        assert.equal(lines[1], fault.meaning);
        assert.equal(await web.page.locator('.explore input[aria-invalid]').count(), 0);
        assert.equal(await web.page.textContent('.explore-announce'), lines.join(' '));
      }
      assert.deepEqual(web.errors, []);
    } finally {
      await web.close();
    }
  });

  test('the faint copy of the previous chart is the page\'s drawing only: the chart stays exact', async () => {
    const web = await WebRun.open(browser, pageUrl(link));
    try {
      await web.page.getByLabel('Faint copy of the previous chart').check();
      await change(web, 'B3', '1.5');
      await expectNativeChart(web, 'freqchar', ['2', '0.5', '1.5', '2', '1', '0.3', '0.7', '1.5']);
      const faint = await web.page.evaluate(() => {
        const ghost = document.querySelector('.explore-ghost');
        const data = ghost.getContext('2d').getImageData(0, 0, ghost.width, ghost.height).data;
        let drawn = 0;
        for (let k = 3; k < data.length; k += 4) if (data[k] > 0 && data[k] < 255) ++drawn;
        return { visible: !ghost.hidden, drawn };
      });
      assert.ok(faint.visible && faint.drawn > 100, `the faint copy: ${JSON.stringify(faint)}`);
      assert.deepEqual(web.errors, []);
    } finally {
      await web.close();
    }
  });
});

test('back and forward move between programs; transient and ampphase have nothing to explore', async () => {
  const web = await WebRun.open(browser, pageUrl('#mikhailov?input=1%202%203%204%0A'));
  try {
    await change(web, 'A2', '5');
    await change(web, 'A2', '6');
    await web.page.click('#programs a[data-program="transient"]');
    await web.idle();
    assert.match(await web.page.textContent('.explore-note'), /transient shows one fixed system .*nothing to explore/);
    assert.equal(await web.page.locator('.explore-fields').isVisible(), false);
    await web.page.goBack();
    await web.page.waitForFunction(() => window.plotframePage.program === 'mikhailov' && window.plotframePage.chartsShown >= 1);
    await web.idle();
    assert.deepEqual(await fieldValues(web), ['1', '2', '6', '4'], 'back: the last change, not a keystroke before it');
    await web.page.goForward();
    await web.page.waitForFunction(() => window.plotframePage.program === 'transient');
    await web.page.click('#programs a[data-program="ampphase"]');
    await web.idle();
    assert.match(await web.page.textContent('.explore-note'), /ampphase shows one fixed system .*nothing to explore/);
    assert.deepEqual(web.errors, []);
  } finally {
    await web.close();
  }
});
