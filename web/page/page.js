// page.js — the page around the four programs: the program choice, the terminal the dialogue
// runs in, the chart, the Save PNG button, and the end of a run with the offer to run it again.
//
// Each run is a fresh instance of the program's WebAssembly module. The program reaches the page
// through Module.page, the Run below: it takes typed bytes from the run's queue, waits (the module
// suspends itself) until the queue has bytes, the chart was clicked, or the time is up, and
// writes to the terminal. Links: "#freqchar" opens that program, "#freqchar?input=2%0A..." also
// types the given text into it, line ends as Enter; the rest is typed by hand.
// The explore fields (explore.js) are told what each run does: its start, what it writes, its
// chart, its waits for input and its end; they start runs of their own with an edited input.
// Globals it needs: Terminal (xterm.js), createExplorer (explore.js), programFactories (each
// program's module factory), programs and terminalColours (from the page's assembly), and a
// <script id="wasm-NAME"> per program holding its module in base64.
(() => {
  'use strict';

  const term = new Terminal({
    cols: 80,
    rows: 25,
    convertEol: true,  // a terminal's output processing: a line feed also returns the carriage
    cursorBlink: true,
    fontFamily: 'DejaVu Sans Mono, Menlo, Consolas, monospace',
    fontSize: 14,
    scrollback: 500,
    theme: terminalColours,
  });
  term.open(document.getElementById('terminal'));

  const chart = document.getElementById('chart');
  const chartContext = chart.getContext('2d');
  const saveButton = document.getElementById('save');
  const chartNote = document.getElementById('chart-note');
  const statusLine = document.getElementById('status');
  const encoder = new TextEncoder();
  const explorer = createExplorer({
    chart,
    rerun: (name, input) => start(name, input, { rerun: true }),  // run again with this input
    clearChart: () => chartContext.clearRect(0, 0, chart.width, chart.height),
  });

  // The modules, compiled once each, the first time a program runs.
  const compiled = new Map();
  function compiledModule(name) {
    if (!compiled.has(name)) {
      const base64 = document.getElementById('wasm-' + name).textContent.trim();
      const binary = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      compiled.set(name, WebAssembly.compile(binary));
    }
    return compiled.get(name);
  }

  // One run of one program: what the program sees as its terminal and its chart.
  class Run {
    constructor(name) {
      this.name = name;
      this.queue = [];            // typed bytes the program has not taken yet
      this.wake = null;           // ends the program's current wait
      this.timer = null;          // the time-out of that wait
      this.chartOpen = false;
      this.chartEnter = false;    // a click on the open chart, not yet taken
      this.status = null;         // the exit status once the program has ended
      this.stopped = false;       // replaced by another run: the program is never resumed
      this.module = null;
    }

    // The terminal's keys, as the bytes a terminal sends.
    typed(bytes) {
      if (this.stopped || this.status !== null) return;
      for (const byte of bytes) this.queue.push(byte);
      this.wakeUp();
    }

    wakeUp() {
      const wake = this.wake;
      this.wake = null;
      if (wake) wake();
    }

    // A wait of the program: until input (or a click on the chart) or the time runs out.
    waitFor(timeoutMs, chartToo) {
      if (this.stopped) return new Promise(() => {});
      if (this.queue.length > 0 || (chartToo && this.chartEnter)) return Promise.resolve();
      explorer.programWaits(this.chartOpen);  // the program has read all its input
      return new Promise((resolve) => {
        const timer = timeoutMs >= 0 ? setTimeout(() => { this.wake = null; resolve(); }, timeoutMs) : null;
        this.wake = () => { if (timer !== null) clearTimeout(timer); resolve(); };
        this.timer = timer;
      });
    }

    // Module.page: the calls the program makes.
    takeInput(size) { return Uint8Array.from(this.queue.splice(0, size)); }
    waitForInput(timeoutMs) { return this.waitFor(timeoutMs, false); }
    waitForEvent(timeoutMs) { return this.waitFor(timeoutMs, true); }
    terminalRows() { return term.rows; }
    terminalColumns() { return term.cols; }

    write(stream, bytes) {
      if (this.stopped) return;
      term.write(bytes);
      explorer.programWrote(stream, bytes);
    }

    showChart(rgba, width, height) {
      if (this.stopped) return;
      chartContext.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
      if (!this.chartOpen) {
        this.chartOpen = true;
        this.chartEnter = false;
        chart.classList.remove('closed');
        saveButton.disabled = false;
        chartNote.textContent = 'Enter in the terminal, or a click on the chart, closes it.';
        if (chart.getBoundingClientRect().bottom > innerHeight) chart.scrollIntoView({ block: 'nearest' });  // below the terminal
        if (pageState.firstChartMs === null) pageState.firstChartMs = performance.now();
        pageState.chartsShown += 1;
        explorer.chartShown(rgba, width, height);  // the chart changed
      }
    }

    takeChartEnter() {
      const enter = this.chartEnter;
      this.chartEnter = false;
      return enter;
    }

    closeChart() {
      if (this.stopped || !this.chartOpen) return;
      this.chartOpen = false;
      chart.classList.add('closed');
      saveButton.disabled = true;
      chartNote.textContent = 'The chart is closed.';
    }

    offerFile(name, bytes) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
      link.download = name;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      pageState.saved.push(name);
    }

    // The end of the run, by exit() or by a failure of the module itself.
    ended(status) {
      if (this.stopped) return;
      this.status = status;
      this.closeChart();
      showEnd(`${this.name} ended with exit status ${status}.`);
      explorer.runEnded(status);
    }

    failed(what) {
      if (this.stopped || this.status !== null) return;
      this.status = -1;
      this.closeChart();
      showEnd(`${this.name} stopped: ${what}`);
      explorer.runEnded(-1);
    }

    stop() {
      this.stopped = true;
      this.wake = null;
      if (this.timer !== null) clearTimeout(this.timer);  // not even a time-out resumes it
    }
  }

  let run = null;

  // What the page shows of itself, for whoever looks (the browser tests, the benchmark).
  const pageState = {
    firstChartMs: null,  // performance.now() when the first chart appeared
    chartsShown: 0,
    saved: [],           // names of the PNG files offered for download
    get program() { return run ? run.name : null; },
    get status() { return run ? run.status : null; },
    get queued() { return run ? run.queue.length : 0; },  // typed bytes the program has not taken
    terminal: term,
  };
  window.plotframePage = pageState;

  function showEnd(text) {
    statusLine.textContent = text + ' ';
    const again = document.createElement('button');
    again.type = 'button';
    again.textContent = 'Run again';
    again.addEventListener('click', () => startFromLink(true));
    statusLine.append(again);
  }

  // A run again with an edited input (rerun) keeps the focus where it is and the old chart
  // until the new one replaces it.
  async function start(name, input, { rerun = false } = {}) {
    if (run) run.stop();
    const thisRun = new Run(name);
    run = thisRun;
    explorer.runStarted(name, rerun);
    term.reset();
    if (!rerun) {
      chartContext.clearRect(0, 0, chart.width, chart.height);
      chart.classList.add('closed');
    }
    saveButton.disabled = true;
    chartNote.textContent = 'No chart yet.';
    statusLine.textContent = `${name} is running.`;
    for (const link of document.querySelectorAll('#programs a')) {
      if (link.dataset.program === name) link.setAttribute('aria-current', 'page');
      else link.removeAttribute('aria-current');
    }
    if (!rerun) term.focus();
    let module;
    try {
      const wasm = await compiledModule(name);
      module = await programFactories[name]({
        thisProgram: name,
        page: thisRun,
        instantiateWasm: (imports, done) => {
          WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
          return {};
        },
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        onExit: (status) => thisRun.ended(status),
        onAbort: (what) => thisRun.failed(String(what)),
      });
    } catch (error) {
      thisRun.failed(String(error));
      return;
    }
    if (thisRun.stopped) return;
    thisRun.module = module;
    if (input) thisRun.typed(encoder.encode(input.replace(/\r?\n/g, '\r')));  // typed ahead, Enter for each line end
    // The program runs until its first wait, then on from each wake-up; exit() ends it by an
    // exception, which is the module's way of stopping and no failure.
    try {
      module._web_run_program();
    } catch (error) {
      if (!isExit(error)) thisRun.failed(String(error));
    }
  }

  function isExit(error) { return error && error.name === 'ExitStatus'; }
  // An exit() that ends the program after a wait leaves the module from a promise's callback.
  window.addEventListener('unhandledrejection', (event) => { if (isExit(event.reason)) event.preventDefault(); });
  window.addEventListener('error', (event) => { if (isExit(event.error)) event.preventDefault(); });

  // "#name" or "#name?input=text"; a name the page does not know shows the choice only.
  function startFromLink(again) {
    let hash = location.hash.slice(1).split('?')[0];
    try { hash = decodeURIComponent(hash); } catch { /* a malformed name: no program has it */ }
    const query = location.hash.includes('?') ? location.hash.slice(location.hash.indexOf('?') + 1) : '';
    const input = new URLSearchParams(query).get('input');
    if (programs.some((p) => p.name === hash)) start(hash, input);
    else if (again && run) start(run.name, null);
    else if (!run) statusLine.textContent = 'Choose a program above.';
  }

  // The program choice: each program's name and purpose, as the build lists them.
  const nav = document.getElementById('programs');
  for (const program of programs) {
    const link = document.createElement('a');
    link.href = '#' + program.name;
    link.dataset.program = program.name;
    const name = document.createElement('strong');
    name.textContent = program.name;
    link.append(name, document.createElement('br'), program.purpose);
    link.addEventListener('click', (event) => {
      if (location.hash === '#' + program.name) {  // the same link again: no hashchange comes
        event.preventDefault();
        start(program.name, null);
      }
    });
    nav.append(link);
  }

  term.onData((text) => { if (run) run.typed(encoder.encode(text)); });
  chart.addEventListener('click', () => {
    if (run && run.chartOpen) { run.chartEnter = true; run.wakeUp(); }
  });
  // Keys on the chart itself, as in the window: Enter closes it, Ctrl+S saves it.
  chart.addEventListener('keydown', (event) => {
    if (!run || !run.chartOpen) return;
    if (event.key === 'Enter') {
      run.chartEnter = true;
      run.wakeUp();
    } else if (event.key.toLowerCase() === 's' && event.ctrlKey) {
      event.preventDefault();  // the chart, not the page
      saveChart();
    }
  });
  function saveChart() {
    if (run && run.chartOpen && run.module) run.module._web_save_chart();
  }
  saveButton.addEventListener('click', () => {
    saveChart();
    term.focus();  // Enter goes on closing the chart, not saving it again
  });
  window.addEventListener('hashchange', () => startFromLink(false));

  startFromLink(false);
})();
