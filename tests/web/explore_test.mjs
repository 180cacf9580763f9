// The explore fields of the web page (build-web/index.html, from scripts/web) in a real browser:
// the numbers freqchar and mikhailov read stand in named fields beside the chart; a change runs
// the program again, and each chart must be, pixel for pixel, the native program's chart for the
// same input (build/bin, piped); a set that fails, a run-time error and its field, the address
// that holds the link, the faint copy of the previous chart.
// Run by scripts/test in each engine: PLOTFRAME_BROWSER=chromium|firefox|webkit node --test tests/web/explore_test.mjs
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { pipedChart, pipedTable } from '../support/native_run.mjs';
import { differingPixels } from '../support/png_pixels.mjs';
import { WebRun, engine, listedPrograms, pageUrl, startBrowser } from '../support/web_page.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser.close(); });

const fieldValues = (web) =>
  web.evaluate(() => [...document.querySelectorAll('.explore input[type="text"]')].map((field) => field.value));

// The input in the page's address, as the numbers it holds.
async function addressNumbers(web) {
  const query = new URL(await web.url()).hash.split('?')[1] || '';
  return (new URLSearchParams(query).get('input') || '').split(/\s+/).filter(Boolean);
}

// Until every change has been run and its result shown.
async function settled(web) {
  await web.waitFor(() => window.plotframeExplore && !window.plotframeExplore.busy);
}

// A field (by the name it is labelled with) changed at once, as a paste does, then the page's
// result once settled.
async function change(web, name, value) {
  await web.fill(`#explore-${name}`, value);
  await settled(web);
}

async function expectNativeChart(web, program, numbers) {
  assert.equal(await web.visible('.explore-why'), false, 'nothing stands over the chart');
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
      assert.deepEqual(await web.texts('.explore-field label'), named, name);
      const meanings = await web.texts('.explore-meaning');
      const listedMeaning = Object.fromEntries(listed.map((item) => [item.slice(0, item.indexOf('=')), item.slice(item.indexOf('=') + 1)]));
      assert.deepEqual(meanings, named.map((number) => listedMeaning[number]), `${name}: each field says what its number is`);
      for (const slider of sliders) {
        const number = slider.slice(0, slider.indexOf('='));
        const range = await web.evaluate((id) => {
          const input = document.getElementById(id);
          return `${input.min} ${input.max} ${input.step}`;
        }, `explore-${number}-slider`);
        assert.equal(range, slider.slice(slider.indexOf('=') + 1), `${name}: ${number}'s slider`);
      }
      assert.deepEqual(await web.errors(), []);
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
      const historyLength = await web.evaluate(() => history.length);

      // A1·A2 = 6 < A0·A3 = 7: unstable. Timed in the page, from the change to the verdict shown.
      const ms = await web.evaluate(() => new Promise((done) => {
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
      assert.equal(await web.text('.explore-why'), 'Система неустойчива');
      assert.equal(await web.text('.explore-announce'), 'Система неустойчива');
      const blank = await web.chartPixels();
      assert.ok(blank.rgb.every((value) => value === 0), 'no chart under the verdict');
      assert.deepEqual(await addressNumbers(web), ['1', '2', '3', '7']);
      const screen = await web.screen();
      assert.deepEqual(screen.slice(1, 7), ['1', '2', '3', '7', 'Система неустойчива', 'Будете еще вводить коэффициенты?(Y/N)'],
        'the transcript of the new run');

      await change(web, 'A3', '4');
      await expectNativeChart(web, 'mikhailov', [1, 2, 3, 4]);
      assert.deepEqual(await addressNumbers(web), ['1', '2', '3', '4']);
      assert.equal(await web.evaluate(() => history.length), historyLength, 'a change adds no history entry');
      assert.equal(await web.text('.explore-announce'), 'The chart is shown.');
      if (engine === 'chromium') {  // the only driver here that grants the clipboard
        await web.context.grantPermissions(['clipboard-read', 'clipboard-write']);
        await web.click('#explore-copy-link');
        await web.waitFor(() => document.querySelector('.explore-announce').textContent === 'The link is copied.');
        assert.equal(await web.evaluate(() => navigator.clipboard.readText()), await web.url());
      }

      await web.reload();
      await web.waitFor(() => window.plotframePage && window.plotframePage.chartsShown === 1);
      await web.idle();
      assert.deepEqual(await fieldValues(web), ['1', '2', '3', '4']);
      await expectNativeChart(web, 'mikhailov', [1, 2, 3, 4]);
      assert.deepEqual(await web.errors(), []);
    } finally {
      await web.close();
    }
  });

  test('the open table goes with the chart under a verdict and comes back with it', async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov?input=1%202%203%204%0A'));
    try {
      await web.click('#chart-numbers summary');
      const rows = () => web.evaluate(() => document.querySelectorAll('#chart-table tbody tr').length);
      await web.waitFor(() => document.querySelectorAll('#chart-table tbody tr').length === 130);
      await change(web, 'A3', '7');  // unstable: the verdict, no chart
      assert.equal(await rows(), 0);
      assert.equal(await web.text('#chart-table caption'), 'No chart yet.');
      assert.equal(await web.evaluate(() => document.getElementById('save-table').disabled), true);
      await change(web, 'A3', '5');
      await web.waitFor(() => document.querySelectorAll('#chart-table tbody tr').length === 130);
      const first = await web.evaluate(() => [...document.querySelector('#chart-table tbody tr').cells].map((c) => c.textContent));
      assert.deepEqual(first, ['0', '5', '0'], 'w = 0: P = A3, Q = 0');
    } finally {
      await web.close();
    }
  });

  test('typed by hand: the fields hold the set entered last; the arrow keys and the wheel step the last digit', async () => {
    const web = await WebRun.open(browser, pageUrl('#mikhailov'));
    try {
      assert.equal(await web.visible('.explore'), false, 'no fields before the numbers are read');
      // The set that passes typed with a Tab between two numbers and a Backspace over a wrong one.
      const keys = [['type', '1 1 1 2'], ['press', 'Enter'], ['type', 'Y'], ['press', 'Enter'], ['type', '1 2'],
        ['press', 'Tab'], ['type', '3 9'], ['press', 'Backspace'], ['type', '1'], ['press', 'Enter']];
      for (const [action, argument] of keys) {
        await web.idle();
        await web[action](argument);
      }
      await web.idle();
      assert.deepEqual(await fieldValues(web), ['1', '2', '3', '1']);
      assert.deepEqual(await addressNumbers(web), ['1', '2', '3', '1']);
      await web.focus('#explore-A3');
      await web.press('ArrowUp');
      await settled(web);
      assert.deepEqual(await fieldValues(web), ['1', '2', '3', '2']);
      await expectNativeChart(web, 'mikhailov', [1, 2, 3, 2]);
      await web.fill('#explore-A1', '2.05');
      await settled(web);
      await web.press('ArrowDown');  // the focus stays in the field through the runs
      await settled(web);
      await web.press('ArrowDown');
      await settled(web);
      assert.deepEqual(await fieldValues(web), ['1', '2.03', '3', '2']);
      await expectNativeChart(web, 'mikhailov', [1, 2.03, 3, 2]);
      await web.focus('#explore-A0');
      await web.wheel('#explore-A0', -100);  // the wheel up: one step up
      await settled(web);
      assert.deepEqual(await fieldValues(web), ['2', '2.03', '3', '2']);
      await expectNativeChart(web, 'mikhailov', [2, 2.03, 3, 2]);
      assert.deepEqual(await web.errors(), []);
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
      for (const value of ['0.5', '0.8', '1.2', '1.6', '2']) {
        const shown = await web.evaluate(() => window.plotframeExplore.chartsShown);
        await web.fill('#explore-B3-slider', value);
        await settled(web);
        assert.equal(await web.evaluate(() => window.plotframeExplore.chartsShown), shown + 1);
        const numbers = await fieldValues(web);
        assert.equal(Number(numbers[7]), Number(value));
        await expectNativeChart(web, 'freqchar', numbers);
        assert.deepEqual(await addressNumbers(web), numbers);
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
      assert.deepEqual(await web.errors(), []);
    } finally {
      await web.close();
    }
  });

  // The table under the chart, open, follows each change: after the chart, the native
  // program's rows for the new numbers.
  test('the open table follows every change, after the chart', async () => {
    const web = await WebRun.open(browser, pageUrl(link));
    try {
      await web.click('#chart-numbers summary');
      const shownRows = () => web.evaluate(() =>
        [...document.querySelectorAll('#chart-table tbody tr')].map((row) => [...row.cells].map((cell) => cell.textContent)));
      const nativeRows = (numbers) =>
        pipedTable('freqchar', numbers.join('\n') + '\n\n').split('\r\n').slice(1, -1).map((line) => line.split(','));
      for (const [name, value] of [['B3', '2'], ['A3', '0'], ['A0', '0.25']]) {
        const ms = await web.evaluate(([field, to]) => new Promise((done) => {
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
        await web.waitFor(([count, first]) => {
          const rows = document.querySelectorAll('#chart-table tbody tr');
          return rows.length === count && [...rows[0].cells].map((cell) => cell.textContent).join() === first;
        }, [expected.length, expected[0].join()]);
        assert.deepEqual(await shownRows(), expected, `the table for ${numbers.join(' ')}`);
        assert.ok(ms <= 100, `the chart came ${ms.toFixed(1)} ms after the change to ${name}`);
      }
      assert.equal((await shownRows()).length, 1000, 'A3 = 0: the sweep from 0.01');
      assert.deepEqual(await web.errors(), []);
    } finally {
      await web.close();
    }
  });

  test('a letter typed in a field: run-time error 106 and the field marked; fixing it brings the chart back', async () => {
    const web = await WebRun.open(browser, pageUrl(link));
    try {
      await web.focus('#explore-A2');
      await web.press('End');
      await web.type('x');
      await settled(web);
      const lines = await web.texts('.explore-why p');
      assert.match(lines[0], /^Runtime error 106 at freqchar\/main\.cpp:\d+\.$/);
      assert.equal(lines[1], 'A2 is not a number');
      const marked = await web.evaluate(() =>
        [...document.querySelectorAll('.explore input[aria-invalid="true"]')].map((field) => field.id));
      assert.deepEqual(marked, ['explore-A2']);
      assert.deepEqual(await addressNumbers(web), ['2', '0.5', '1.5', '2x', '1', '0.3', '0.7', '1']);
      assert.equal(await web.exitStatus(), 106);
      await web.press('Backspace');
      await settled(web);
      await expectNativeChart(web, 'freqchar', ['2', '0.5', '1.5', '2', '1', '0.3', '0.7', '1']);
      assert.equal((await web.texts('.explore input[aria-invalid]')).length, 0);
      assert.deepEqual(await web.errors(), []);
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
        const lines = await web.texts('.explore-why p');
        assert.match(lines[0], new RegExp(`^Runtime error ${fault.status} at freqchar/main\\.cpp:\\d+\\.$`));
        assert.equal(lines[1], fault.meaning);
        assert.equal((await web.texts('.explore input[aria-invalid]')).length, 0);
        assert.equal(await web.text('.explore-announce'), lines.join(' '));
      }
      assert.deepEqual(await web.errors(), []);
    } finally {
      await web.close();
    }
  });

  test('the faint copy of the previous chart is the page\'s drawing only: the chart stays exact', async () => {
    const web = await WebRun.open(browser, pageUrl(link));
    try {
      await web.click('#explore-ghost');
      await change(web, 'B3', '1.5');
      await expectNativeChart(web, 'freqchar', ['2', '0.5', '1.5', '2', '1', '0.3', '0.7', '1.5']);
      const faint = await web.evaluate(() => {
        const ghost = document.querySelector('.explore-ghost');
        const data = ghost.getContext('2d').getImageData(0, 0, ghost.width, ghost.height).data;
        let drawn = 0;
        for (let k = 3; k < data.length; k += 4) if (data[k] > 0 && data[k] < 255) ++drawn;
        return { visible: !ghost.hidden, drawn };
      });
      assert.ok(faint.visible && faint.drawn > 100, `the faint copy: ${JSON.stringify(faint)}`);
      assert.deepEqual(await web.errors(), []);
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
    await web.click('#programs a[data-program="transient"]');
    await web.idle();
    assert.match(await web.text('.explore-note'), /transient shows one fixed system .*nothing to explore/);
    assert.equal(await web.visible('.explore-fields'), false);
    await web.goBack();
    await web.waitFor(() => window.plotframePage.program === 'mikhailov' && window.plotframePage.chartsShown >= 1);
    await web.idle();
    assert.deepEqual(await fieldValues(web), ['1', '2', '6', '4'], 'back: the last change, not a keystroke before it');
    await web.goForward();
    await web.waitFor(() => window.plotframePage.program === 'transient');
    await web.click('#programs a[data-program="ampphase"]');
    await web.idle();
    assert.match(await web.text('.explore-note'), /ampphase shows one fixed system .*nothing to explore/);
    assert.deepEqual(await web.errors(), []);
  } finally {
    await web.close();
  }
});

test('mikhailov\'s verdict is Russian where explore shows it, and is announced once', async () => {
  const web = await WebRun.open(browser, pageUrl('#mikhailov?input=1%202%203%204%0A'));
  try {
    // Every live region that is given the verdict while the new run shows it.
    await web.evaluate(() => {
      window.verdictRegions = new Set();
      new MutationObserver((records) => {
        for (const record of records) {
          const element = record.target.nodeType === Node.ELEMENT_NODE ? record.target : record.target.parentElement;
          const region = element && element.closest('[aria-live], [role="status"], [role="alert"], [role="log"]');
          if (region && region.getAttribute('aria-live') !== 'off' && region.textContent.includes('Система неустойчива'))
            window.verdictRegions.add(region.className || region.id);
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await change(web, 'A3', '7');
    await web.sleep(300);
    const shown = await web.evaluate(() => [...document.querySelectorAll('.explore-why p, .explore-announce')]
      .map((element) => [element.textContent, element.closest('[lang]').lang]));
    assert.deepEqual(shown, [['Система неустойчива', 'ru'], ['Система неустойчива', 'ru']]);
    assert.deepEqual(await web.evaluate(() => [...window.verdictRegions]), ['explore-announce']);
  } finally {
    await web.close();
  }
});

test('a field emptied: what stands over the chart says so, as the announcement does', async () => {
  const web = await WebRun.open(browser, pageUrl('#freqchar?input=2%0A0.5%201.5%202%201%200.3%200.7%201%0A'));
  try {
    await change(web, 'A2', '2x');
    assert.match((await web.texts('.explore-why p'))[0], /^Runtime error 106/);
    await change(web, 'A1', '');
    assert.deepEqual(await web.texts('.explore-why p'), ['A1 needs a number.']);
    assert.equal(await web.text('.explore-announce'), 'A1 needs a number.');
  } finally {
    await web.close();
  }
});

// iOS's decimal pad has no minus: a field whose number may be negative asks for the keyboard
// that has one; the choice (1 or 2) keeps the pad.
test('the soft keyboard of each field has a minus where its number may be negative', async () => {
  const web = await WebRun.open(browser, pageUrl('#freqchar?input=2%0A0.5%201.5%202%201%200.3%200.7%201%0A'));
  try {
    const modes = await web.evaluate(() => Object.fromEntries([...document.querySelectorAll('.explore input[type="text"]')]
      .map((field) => [field.id.replace('explore-', ''), field.inputMode])));
    assert.deepEqual(modes, { choice: 'numeric', A0: 'text', A1: 'text', A2: 'text', A3: 'text', B1: 'text', B2: 'text', B3: 'text' });
  } finally {
    await web.close();
  }
});
