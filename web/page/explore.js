// explore.js — the explore fields beside the chart: once freqchar or mikhailov has read its
// numbers (typed, or from a link), each number stands in a field with its name and a slider;
// changing one runs the same program again with the edited input, typed as a person would (each
// number on a line of its own, as the prompts ask), and its chart, or why there is none, replaces
// the old one. The address always holds the link of what is shown (history.replaceState).
//
// The page (page.js) tells the explorer what each run does through the hooks below, and gives it
// rerun(name, input) to start a run of its own. What the program read is taken from its echo:
// the lines the line editor ended with Enter (stream 3, page_write in
// plotframe/src/platform/web/page_console_io.cpp), grouped by the program's outputs between
// them, as its dialogue reads them (dialogues below). The page computes nothing of the chart:
// every verdict and every error is the program's own, and a run-time error 106 marks the field
// on the line the program was reading.
// Globals it needs: programs (the page's data for each program, from its assembly).
// Usage:  const explorer = createExplorer({ chart, rerun, clearChart, statusMeanings });
//         explorer.runStarted(name, own); explorer.programWrote(stream, bytes);
//         explorer.chartShown(rgba, width, height); explorer.programWaits(chartOpen);
//         explorer.runEnded(status);
//         window.plotframeExplore: its figures (busy, chartsShown, changeToChartMs).
// Limits: one field holds one number (blanks separate numbers, so a field drops them); an empty
// field starts no run. A change made while a run is on its way waits for it; changes that come
// faster than the program runs are run as one, the latest.
const createExplorer = (() => {
  'use strict';

  // The numbers each program's dialogue reads, in the order of its prompts, from the page's data
  // for each program (its reads, from the build's list): a group is read between two outputs of
  // the program (the rest of its last line is skipped); a group without names is a reply that is
  // not explored. A dialogue that repeats starts its groups again. A program without them has a
  // fixed system.
  const dialogues = Object.fromEntries(programs.filter((p) => p.reads).map((p) => [p.name, p.reads]));

  // What the numbers mean, beside their fields (from the build's list), and the slider of a
  // number with a few values.
  const meanings = Object.fromEntries(programs.filter((p) => p.meanings).map((p) => [p.name, p.meanings]));
  const fixedSliders = Object.fromEntries(programs.filter((p) => p.sliders).map((p) => [p.name, p.sliders]));

  const runTimeErrors = [106, 200, 205, 207];  // the exit statuses of the run-time errors

  const blanks = /[\x00-\x20]+/;  // what separates numbers, for the reading as for the fields

  // The last digit of a number's text, one step up or down; the form (decimals, exponent) kept.
  // null for a text that is not a number.
  function stepped(text, direction) {
    const parts = /^([+-]?)(\d*)(?:(\.)(\d*))?([eE][+-]?\d+)?$/.exec(text);
    if (!parts || (parts[2] === '' && !parts[4])) return null;
    const [, sign, whole, point, fraction = '', exponent = ''] = parts;
    const decimals = fraction.length;
    const mantissa = Number(`${sign}${whole || '0'}.${fraction || '0'}`) + direction * 10 ** -decimals;
    let digits = mantissa.toFixed(decimals);
    if (Number(digits) === 0) digits = digits.replace('-', '');  // 0.1 - 0.1 is 0.0, not -0.0
    if (point && decimals === 0) digits += '.';
    return digits + exponent;
  }

  // A slider around a value: from 0 to twice it (-1 to 1 around 0), in a hundred to a thousand
  // steps of a round size (a power of ten).
  function sliderAround(value) {
    const half = Math.abs(value) || 1;
    const step = 10 ** Math.floor(Math.log10(half / 50));
    const decimals = Math.max(0, -Math.floor(Math.log10(step)));
    const round = (x) => Number(x.toFixed(decimals));
    return { min: round(value - half), max: round(value + half), step, decimals };
  }

  return function createExplorer({ chart, rerun, clearChart, statusMeanings }) {
    const host = chart.parentElement;
    host.classList.add('explore-host');

    // Over the chart: the faint copy of the previous chart, and why there is no chart.
    const ghost = document.createElement('canvas');
    ghost.className = 'explore-ghost';
    ghost.hidden = true;
    ghost.setAttribute('aria-hidden', 'true');
    const why = document.createElement('div');
    why.className = 'explore-why';
    why.hidden = true;
    chart.after(ghost, why);

    const panel = document.createElement('section');
    panel.className = 'explore';
    panel.setAttribute('aria-label', 'Explore the coefficients');
    panel.hidden = true;
    const note = document.createElement('p');
    note.className = 'explore-note';
    const fieldList = document.createElement('div');
    fieldList.className = 'explore-fields';
    const controls = document.createElement('p');
    controls.className = 'explore-controls';
    const ghostToggle = document.createElement('input');
    ghostToggle.type = 'checkbox';
    ghostToggle.id = 'explore-ghost';
    const ghostLabel = document.createElement('label');
    ghostLabel.htmlFor = ghostToggle.id;
    ghostLabel.textContent = 'Faint copy of the previous chart';
    const copyButton = document.createElement('button');
    copyButton.type = 'button';
    copyButton.id = 'explore-copy-link';
    copyButton.textContent = 'Copy link';
    controls.append(ghostToggle, ghostLabel, copyButton);
    const announcer = document.createElement('p');
    announcer.className = 'explore-announce';
    announcer.setAttribute('role', 'status');
    announcer.setAttribute('aria-live', 'polite');
    panel.append(note, fieldList, controls, announcer);
    host.append(panel);

    let program = null;      // the program of the fields
    let fields = [];         // { name, input, slider, row } in prompt order
    let run = null;          // what the current run has shown of its dialogue
    let previousChart = null;  // the last chart's pixels (RGBA), for the faint copy
    let inFlight = false;    // a run of the explorer's own has not yet shown its result
    let pendingChange = null;  // performance.now() of the oldest change not yet run
    let announced = '';
    // What the explorer has done, for whoever looks (the browser tests, the benchmark).
    const stats = {
      changeToChartMs: [],  // for each chart of a run of its own: from the oldest change it carries
      chartsShown: 0,
      get busy() { return inFlight || pendingChange !== null; },  // a change not yet shown
    };
    window.plotframeExplore = stats;

    function place(element) {
      element.style.left = chart.offsetLeft + 'px';
      element.style.top = chart.offsetTop + 'px';
      element.style.width = chart.offsetWidth + 'px';
      element.style.height = chart.offsetHeight + 'px';
    }
    new ResizeObserver(() => { place(ghost); place(why); }).observe(chart);

    // lang: 'ru' for the program's own Russian words (the page's are English).
    function announce(text, lang = null) {
      if (text === announced) return;  // a slider's every step would be too much to hear
      announced = text;
      announcer.textContent = text;
      if (lang) announcer.lang = lang;
      else announcer.removeAttribute('lang');
    }

    function showWhy(lines, lang = null) {
      clearChart();
      ghost.hidden = true;
      why.replaceChildren(...lines.map((line) => {
        const p = document.createElement('p');
        p.textContent = line;
        if (lang) p.lang = lang;
        return p;
      }));
      why.hidden = false;
      place(why);
      announce(lines.join(' '), lang);
    }

    // The fields of a program, made once its dialogue has been read.
    function makeFields(name) {
      program = name;
      const dialogue = dialogues[name];
      fieldList.replaceChildren();
      fields = dialogue.groups.flat().map((fieldName) => {
        const id = `explore-${fieldName}`;
        const row = document.createElement('div');
        row.className = 'explore-field';
        const label = document.createElement('label');
        label.htmlFor = id;
        label.textContent = fieldName;
        const input = document.createElement('input');
        input.type = 'text';
        input.id = id;
        // iOS's number pads have no minus: a number that may be negative gets the keyboard that
        // has one; a choice of whole numbers from 1 the digits.
        input.inputMode = fixedSliders[name]?.[fieldName]?.min >= 0 ? 'numeric' : 'text';
        input.autocomplete = 'off';
        input.spellcheck = false;
        input.setAttribute('aria-describedby', id + '-meaning');
        const slider = document.createElement('input');
        slider.type = 'range';
        slider.id = id + '-slider';
        slider.setAttribute('aria-label', `${fieldName}, slider`);
        slider.setAttribute('aria-describedby', id + '-meaning');
        const meaning = document.createElement('span');
        meaning.id = id + '-meaning';
        meaning.className = 'explore-meaning';
        meaning.textContent = meanings[name]?.[fieldName] ?? '';
        row.append(label, input, slider, meaning);
        fieldList.append(row);
        const field = { name: fieldName, input, slider, row, decimals: 0 };

        input.addEventListener('input', () => {
          const kept = input.value.replace(new RegExp(blanks.source, 'g'), '');
          if (kept !== input.value) input.value = kept;
          centreSlider(field);
          changed();
        });
        input.addEventListener('keydown', (event) => {
          if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
          event.preventDefault();
          step(field, event.key === 'ArrowUp' ? 1 : -1);
        });
        input.addEventListener('wheel', (event) => {
          if (document.activeElement !== input || event.deltaY === 0) return;
          event.preventDefault();  // the field, not the page, while it has the focus
          step(field, event.deltaY < 0 ? 1 : -1);
        }, { passive: false });
        slider.addEventListener('input', () => {
          input.value = Number(slider.value).toFixed(field.decimals);
          changed();
        });
        return field;
      });
    }

    function step(field, direction) {
      const next = stepped(field.input.value, direction);
      if (next === null) return;
      field.input.value = next;
      centreSlider(field);
      changed();
    }

    function centreSlider(field) {
      const fixed = fixedSliders[program]?.[field.name];
      const value = Number(field.input.value);
      const range = fixed ? { ...fixed, decimals: 0 } : Number.isFinite(value) ? sliderAround(value) : null;
      field.slider.disabled = !range || field.input.value === '';
      if (!range) return;
      field.slider.min = range.min;
      field.slider.max = range.max;
      field.slider.step = range.step;
      field.slider.value = value;
      field.decimals = range.decimals;
    }

    function setFields(values) {
      for (const field of fields) {
        if (field.input.value === values[field.name]) continue;
        field.input.value = values[field.name];
        centreSlider(field);
      }
      markField(null);
    }

    function markField(marked, reason) {
      for (const field of fields) {
        const bad = field === marked;
        field.row.classList.toggle('explore-marked', bad);
        if (bad) field.input.setAttribute('aria-invalid', 'true');
        else field.input.removeAttribute('aria-invalid');
        field.input.title = bad ? reason : '';
      }
    }

    // The input the fields make: each number on a line of its own, as the prompts ask.
    function fieldInput() {
      return fields.map((field) => field.input.value + '\n').join('');
    }

    function address(name, input) {
      history.replaceState(history.state, '', `#${name}?input=${encodeURIComponent(input)}`);
    }

    // A field changed: the program runs again with the new input as soon as the run before has
    // shown its result (a slider dragged faster than the program runs skips what it overtook).
    function changed() {
      if (pendingChange === null) pendingChange = performance.now();
      if (!inFlight) runFields();
    }

    function runFields() {
      const empty = fields.find((field) => field.input.value === '');
      if (empty) {
        pendingChange = null;
        markField(empty, 'a number is needed');
        // What stood over the chart (an error of the last run) gives way to the field's need.
        if (why.hidden) announce(`${empty.name} needs a number.`);
        else showWhy([`${empty.name} needs a number.`]);
        return;
      }
      markField(null);
      const input = fieldInput();
      address(program, input);
      inFlight = true;
      run = newRun(program, true, pendingChange);
      pendingChange = null;
      rerun(program, input);
    }

    // One run's dialogue as read from its echo: the lines in groups split by the outputs.
    function newRun(name, own, changeMs) {
      return {
        name, own, changeMs,
        line: [], cursor: 0,      // the line being echoed
        groups: [],               // [{ lines, closed }]
        lineCount: 0,
        output: '',               // what the program wrote since the last line it read
        chart: false,
        decoder: new TextDecoder(),
      };
    }

    function closeGroup() {
      const last = run.groups[run.groups.length - 1];
      if (last) last.closed = true;
    }

    // The values of the named groups, the latest of each, once every one has been read; the
    // numbers a group did not get (the input ended) read as 0.
    function valuesRead() {
      const dialogue = dialogues[run.name];
      const values = {};
      run.groups.forEach((group, k) => {
        if (!group.closed || (!dialogue.repeats && k >= dialogue.groups.length)) return;
        const names = dialogue.groups[k % dialogue.groups.length];
        const tokens = group.lines.join(' ').split(blanks).filter(Boolean);
        names.forEach((fieldName, i) => { values[fieldName] = tokens[i] ?? '0'; });
      });
      return dialogue.groups.flat().every((fieldName) => fieldName in values) ? values : null;
    }

    // A run that did not start from the fields: what it read becomes the fields, and the link.
    function takeValuesRead() {
      if (run.own && run.lineCount <= fields.length) return;  // the fields' own input
      const values = valuesRead();
      if (!values) return;
      if (program !== run.name) makeFields(run.name);
      setFields(values);
      panel.hidden = false;
      address(run.name, fieldInput());
    }

    // The explorer's own run has shown its result: the next change may run.
    function settled() {
      if (!run.own || run.settled) return;
      run.settled = true;
      inFlight = false;
      if (pendingChange !== null) runFields();
    }

    // The group read last is one of named numbers, and the program has gone on past it.
    function numbersJustRead() {
      const dialogue = dialogues[run.name];
      const k = run.groups.length - 1;
      if (k < 0 || !run.groups[k].closed || (!dialogue.repeats && k >= dialogue.groups.length)) return false;
      return dialogue.groups[k % dialogue.groups.length].length > 0;
    }

    function drawGhost(rgba, width, height) {
      ghost.hidden = !ghostToggle.checked || !previousChart || previousChart.length !== rgba.length;
      if (ghost.hidden) return;
      const now = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length / 4);
      const before = new Uint32Array(previousChart.buffer, previousChart.byteOffset, previousChart.length / 4);
      const counts = new Map();  // the background: the commonest colour of the new chart
      for (let k = 0; k < now.length; k += 7) counts.set(now[k], (counts.get(now[k]) || 0) + 1);
      const background = [...counts].reduce((a, b) => (b[1] > a[1] ? b : a))[0];
      ghost.width = width;
      ghost.height = height;
      const image = new ImageData(width, height);
      const out = image.data;
      for (let k = 0; k < now.length; ++k) {
        if (now[k] !== background || before[k] === background) continue;  // transparent
        out.set(previousChart.subarray(4 * k, 4 * k + 3), 4 * k);
        out[4 * k + 3] = 110;  // faint
      }
      ghost.getContext('2d').putImageData(image, 0, 0);
      place(ghost);
    }

    ghostToggle.addEventListener('change', () => {
      if (!ghostToggle.checked) ghost.hidden = true;
    });

    copyButton.addEventListener('click', async () => {
      try {
        await navigator.clipboard.writeText(location.href);
        announce('The link is copied.');
      } catch {
        announce(`The link: ${location.href}`);
      }
    });

    return {
      // A run begins: its own (the fields' input) or the page's (a link, a program's choice).
      runStarted(name, own) {
        if (own) return;
        inFlight = false;
        pendingChange = null;
        run = newRun(name, false, null);
        why.hidden = true;
        ghost.hidden = true;
        if (name !== program) previousChart = null;
        // The fields come back once this run has read its numbers; a fixed system says why it
        // has none.
        const fixed = !(name in dialogues);
        panel.hidden = !fixed;
        fieldList.hidden = fixed;
        controls.hidden = fixed;
        note.textContent = fixed
          ? `${name} shows one fixed system and reads no numbers: it has nothing to explore.`
          : 'Change a number (type it, the arrow keys or the wheel for a step of its last digit, or the ' +
            'slider) and the program runs again with it.';
      },

      // What the program writes: stream 3 is the echo of the line being typed.
      programWrote(stream, bytes) {
        if (!run || !(run.name in dialogues) || bytes.length === 0) return;  // empty: a flush
        const text = run.decoder.decode(bytes, { stream: true });
        if (stream !== 3) {
          closeGroup();
          run.output += text;
          return;
        }
        for (const c of text) {
          if (c === '\b') run.cursor = Math.max(0, run.cursor - 1);
          else if (c === '\n') {
            const line = run.line.slice(0, run.cursor).join('');
            const last = run.groups[run.groups.length - 1];
            if (!last || last.closed) run.groups.push({ lines: [line], closed: false });
            else last.lines.push(line);
            run.lineCount += 1;
            run.line = [];
            run.cursor = 0;
            run.output = '';
          } else if (c !== '\r' && c !== '\x07') run.line[run.cursor++] = c;  // not the bell; a tab is a key
        }
      },

      // The chart of this run is on the page (rgba: its width × height pixels).
      chartShown(rgba, width, height) {
        if (!run || run.chart) return;
        run.chart = true;
        closeGroup();
        if (run.name in dialogues) {
          takeValuesRead();
          why.hidden = true;
          drawGhost(rgba, width, height);
          previousChart = rgba;
          if (run.changeMs !== null) stats.changeToChartMs.push(performance.now() - run.changeMs);
          stats.chartsShown += 1;
          announce('The chart is shown.');
        }
        settled();
      },

      // The program waits for input with nothing typed ahead left: after a verdict without a
      // chart (an unstable set), its first line stands where the chart was.
      programWaits(chartOpen) {
        if (!run || chartOpen || !(run.name in dialogues)) return;
        const verdict = run.output.split(/\r?\n/).find((line) => line.trim() !== '');
        if (verdict !== undefined && numbersJustRead() && valuesRead()) {
          takeValuesRead();
          showWhy([verdict], 'ru');  // the program's verdict, "Система неустойчива"
        }
        settled();
      },

      // The end of the run: a run-time error stands where the chart was, with its meaning, and
      // marks the field whose line the program was reading (each field is a line of its own).
      runEnded(status) {
        if (!run || !(run.name in dialogues)) return;
        if (runTimeErrors.includes(status) && !run.chart) {
          const message = run.output.split(/\r?\n/).filter((line) => line.trim() !== '').pop() || `Runtime error ${status}`;
          const field = (run.own && status === 106 && fields[run.lineCount - 1]) || null;
          const meaning = field ? `${field.name} is not a number` : statusMeanings[status][0];
          showWhy([message, meaning]);
          if (field) markField(field, meaning);
        }
        settled();
      },
    };
  };
})();
