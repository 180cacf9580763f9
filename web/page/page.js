// page.js — the page around the programs: the program choice, the terminal the dialogue
// runs in, the chart, the Save PNG button, the table behind the chart (Save table, Copy table,
// and the table itself), and the end of a run with the offer to run it again.
//
// Each run is a fresh instance of the program's WebAssembly module. The program reaches the page
// through Module.page, the Run below: it takes typed bytes from the run's queue, waits (the module
// suspends itself) until the queue has bytes, the chart was clicked, or the time is up, and
// writes to the terminal. Links: "#freqchar" opens that program, "#freqchar?input=2%0A..." also
// types the given text into it, line ends as Enter (at most linkInputLimit bytes); the rest is
// typed by hand; the bare address ends the program and shows the choice.
// The page is quick to its first chart because nothing waits for the terminal: the module is
// unpacked, compiled and started at once, and xterm.js, whose start costs more than the program's whole
// run, is evaluated and opened only after that chart is on the screen; what the program wrote
// meanwhile is kept and written then. Nor does it wait for a first picture of the page without
// the chart: the page shows nothing until this script is parsed (index.html's <link rel="expect"
// blocking="render">), which saves a layout and a paint on a slow machine.
// The explore fields (explore.js) are told what each run does: its start, what it writes, its
// chart, its waits for input and its end; they start runs of their own with an edited input.
// Globals it needs: createExplorer (explore.js), programFactories (each program's module
// factory), programs and terminalColours (from the page's assembly), a <script id="wasm-NAME">
// per program holding its module, or its changes from the module of the program its data-base
// names (web/assemble.mjs says how), and <script id="xterm-source"> holding xterm.js, a script
// that defines Terminal; all compressed by raw deflate, in base64.
(() => {
  'use strict';
  const scriptMs = performance.now();

  const chart = document.getElementById('chart');
  const chartDescription = document.getElementById('chart-description');
  const saveButton = document.getElementById('save');
  const saveRefused = document.getElementById('save-refused');
  const chartNote = document.getElementById('chart-note');
  const statusLine = document.getElementById('status');
  const encoder = new TextEncoder();
  const framed = window.self !== window.top;  // on another site's page, in an iframe
  const linkInputLimit = 1 << 20;             // bytes a link may type: 1 MiB

  // ---- The terminal: xterm.js, 80 × 25 as the programs are laid out, its font fitted to the page.

  const terminalElement = document.getElementById('terminal');
  const terminal = {
    term: null,
    pending: [],        // output written before xterm.js was there
    wantsFocus: false,  // to be focused once it is there
    typed: null,        // where its keys go
  };
  const largestFontSize = 14;

  let terminalSource = null;  // xterm.js, while it is unpacked
  function makeTerminal() {
    if (terminalSource || !canUnpack) return;
    const source = document.getElementById('xterm-source');
    terminalSource = unpacked(source).then((bytes) => {
      const script = document.createElement('script');
      script.textContent = new TextDecoder().decode(bytes);  // defines Terminal
      source.remove();
      document.head.append(script);
      openTerminal();
    });
  }
  function openTerminal() {
    const term = new Terminal({
      cols: 80,
      rows: 25,
      convertEol: true,  // a terminal's output processing: a line feed also returns the carriage
      cursorBlink: true,
      fontFamily: 'DejaVu Sans Mono, Menlo, Consolas, monospace',
      fontSize: largestFontSize,
      scrollback: 500,
      theme: terminalColours,
      screenReaderMode: true,  // prompts and answers are read out as they come
    });
    terminal.term = term;
    term.open(terminalElement);
    fitTerminal();
    const textarea = term.textarea;
    textarea.tabIndex = terminal.typed ? 0 : -1;
    textarea.setAttribute('enterkeyhint', 'enter');
    textarea.setAttribute('inputmode', 'decimal');
    term.onData((text) => {
      speakTerminal();
      if (terminal.typed) terminal.typed(encoder.encode(text));
    });
    // In screen-reader mode xterm.js takes text only from key events; a soft keyboard may send
    // it without any (Android keyboards, voice input, a suggestion picked): such input events
    // are typed here. One that follows a key event (a key with code 229 as a composition
    // goes) is xterm.js's.
    let keySinceInput = false;
    textarea.addEventListener('keydown', () => { keySinceInput = true; }, true);
    textarea.addEventListener('input', (event) => {
      const keyless = !keySinceInput;
      keySinceInput = false;
      if (!keyless || event.isComposing || !terminal.typed) return;
      const text = event.inputType === 'insertText' ? event.data : event.inputType === 'insertLineBreak' ? '\r' : null;
      if (!text) return;
      textarea.value = '';
      typeHeldEscape();
      speakTerminal();
      terminal.typed(encoder.encode(text));
    });
    term.onWriteParsed(suitKeyboardToPrompt);
    term.attachCustomKeyEventHandler(terminalKey);
    for (const bytes of terminal.pending) term.write(bytes);
    terminal.pending = [];
    if (terminal.wantsFocus) focusTerminal();
    if (run && run.chartShown) describeChart(run.name);
    if (run && run.chartOpen) revealChart();  // the terminal's rows may have moved it
    pageState.terminalMs = performance.now();
  }

  // Once the first chart is on the screen, or soon in any case (a hidden page has no frames).
  function makeTerminalSoon() {
    requestAnimationFrame(() => setTimeout(makeTerminal, 0));
    setTimeout(makeTerminal, 100);
  }

  // The largest font (at most 14 px) at which 80 columns fit the page's width, and 25 rows its
  // height where that leaves at least 10 px; pinch zoom enlarges it further.
  function fitTerminal() {
    const term = terminal.term;
    if (!term) return;
    const screen = term.element.querySelector('.xterm-screen');
    const main = document.querySelector('main');
    const padding = terminalElement.offsetWidth - terminalElement.clientWidth + 8;  // its border and padding
    const width = main.clientWidth - padding;
    const height = window.innerHeight - document.getElementById('keys').offsetHeight - 16;
    const size = term.options.fontSize;
    const bounds = screen.getBoundingClientRect();
    const widthFit = size * width / bounds.width, heightFit = size * height / bounds.height;
    let wanted = Math.min(largestFontSize, widthFit, Math.max(10, heightFit));
    wanted = Math.floor(wanted * 10) / 10;
    if (Math.abs(wanted - size) < 0.05) return;
    term.options.fontSize = wanted;
    if (screen.getBoundingClientRect().width > width) term.options.fontSize = Math.floor(wanted * 9.7) / 10;
  }
  let fitting = false;
  window.addEventListener('resize', () => {
    if (fitting) return;
    fitting = true;
    requestAnimationFrame(() => { fitting = false; fitTerminal(); });
  });

  // What the program writes, gathered and handed to the terminal once it waits: a key echoed
  // (or a bell rung) for each of a long link's bytes is one write, not a million.
  const output = { bytes: new Uint8Array(4096), length: 0, flushing: false };
  function writeToTerminal(bytes) {
    if (output.length + bytes.length > output.bytes.length) {
      const larger = new Uint8Array(2 * Math.max(output.bytes.length, output.length + bytes.length));
      larger.set(output.bytes.subarray(0, output.length));
      output.bytes = larger;
    }
    output.bytes.set(bytes, output.length);
    output.length += bytes.length;
    if (!output.flushing) {
      output.flushing = true;
      queueMicrotask(flushOutput);
    }
  }
  function flushOutput() {
    output.flushing = false;
    if (output.length === 0) return;
    const bytes = output.bytes.slice(0, output.length);
    output.length = 0;
    if (terminal.term) terminal.term.write(bytes);
    else terminal.pending.push(bytes);
  }

  // xterm.js reads what the program writes out in its live region; a run of the explore fields'
  // own is announced by them, not twice. Keys typed in the terminal make it speak again.
  function muteTerminal(muted) {
    const live = terminal.term && terminal.term.element.querySelector('.live-region');
    if (live) live.setAttribute('aria-live', muted ? 'off' : 'assertive');
  }
  function speakTerminal() { muteTerminal(false); }

  function resetTerminal() {
    output.length = 0;
    if (terminal.term) terminal.term.reset();
    else terminal.pending = [];
  }

  // intoView: also scrolled into view, where the focus comes to it from elsewhere on the page
  // (the chart closed by a click, Save PNG): what waits for the keys is then on the screen.
  function focusTerminal({ intoView = false } = {}) {
    terminal.wantsFocus = !terminal.term;
    if (!terminal.term) return;
    terminal.term.textarea.focus({ preventScroll: true });  // a host page around the page stays where it is
    if (intoView) reveal(terminalElement);
  }

  // The terminal's rows, its scrollback too; trailing blank rows dropped.
  function terminalText(fromRow = 0) {
    const term = terminal.term;
    if (!term) return '';
    const buffer = term.buffer.active;
    const rows = [];
    for (let y = fromRow; y < buffer.length; ++y) rows.push(buffer.getLine(y).translateToString(true));
    while (rows.length > 0 && rows[rows.length - 1] === '') rows.pop();
    return rows.join('\n');
  }
  const screenText = () => (terminal.term ? terminalText(terminal.term.buffer.active.viewportY) : '');

  // A soft keyboard for numbers at number prompts, with letters at mikhailov's (Y/N) question.
  function suitKeyboardToPrompt() {
    const buffer = terminal.term.buffer.active;
    let line = '';
    for (let y = buffer.baseY + buffer.cursorY; y >= 0 && line === ''; --y) line = buffer.getLine(y).translateToString(true).trim();
    const mode = /\(Y\/N\)$/.test(line) ? 'text' : 'decimal';
    if (terminal.term.textarea.inputMode !== mode) terminal.term.textarea.inputMode = mode;
  }

  // Keys the terminal leaves to the page: Esc then Tab (or Shift+Tab), and Shift+Tab alone, move
  // on to the rest of the page (a tab typed alone is a key of the programs, a blank; back-tab is
  // none); Ctrl+C with text selected copies it, without a selection it is Ctrl-C. An Escape is
  // held back until the next key shows whether it leads out, or for escapeWaitMs, then typed.
  const escapeWaitMs = 500;
  let heldEscape = null;
  function typeHeldEscape() {
    if (heldEscape === null) return;
    clearTimeout(heldEscape);
    heldEscape = null;
    if (terminal.typed) terminal.typed(encoder.encode('\x1b'));
  }
  function terminalKey(event) {
    // WebKit follows an Escape's keydown with a keypress, which xterm.js would type at once.
    if (event.type === 'keypress' && event.key === 'Escape') return false;
    if (event.type !== 'keydown') return true;
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    if (event.key === 'Tab' && plain && (event.shiftKey || heldEscape !== null)) {
      clearTimeout(heldEscape);
      heldEscape = null;
      return false;  // the browser moves the focus
    }
    if (event.key === 'Escape' && plain && !event.shiftKey) {
      typeHeldEscape();
      heldEscape = setTimeout(typeHeldEscape, escapeWaitMs);
      return false;
    }
    if (['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) return true;
    typeHeldEscape();
    if (event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'c' && terminal.term.hasSelection()) {
      event.preventDefault();
      copyText(terminal.term.getSelection()).then((copied) => { if (copied) terminal.term.clearSelection(); });
      return false;
    }
    return true;
  }

  // The system's clipboard, or where a page may not use it (not a secure context, a frame
  // without the right), the editing command of a selection.
  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      const focused = document.activeElement;
      const area = document.createElement('textarea');
      area.value = text;
      area.className = 'visually-hidden';
      document.body.append(area);
      area.select();
      const copied = document.execCommand('copy');
      area.remove();
      if (focused) focused.focus({ preventScroll: true });
      return copied;
    }
  }

  const copyButton = document.getElementById('copy-text');
  const terminalHint = document.getElementById('terminal-hint');
  const hint = terminalHint.textContent;
  copyButton.addEventListener('click', async () => {
    const copied = await copyText(terminalText());
    terminalHint.textContent = copied ? 'The whole dialogue is copied.' : 'The browser refused to copy.';
    setTimeout(() => { terminalHint.textContent = hint; }, 4000);
  });

  // The extra keys under the terminal (for soft keyboards): each types its bytes and leaves the
  // focus, and so the soft keyboard, where it was.
  for (const key of document.querySelectorAll('#keys button')) {
    const bytes = encoder.encode(JSON.parse(`"${key.dataset.bytes}"`));
    key.addEventListener('pointerdown', (event) => event.preventDefault());
    key.addEventListener('click', () => {
      if (terminal.typed) terminal.typed(bytes);
      focusTerminal();
    });
  }

  // ---- The chart: the program's 640 × 200 canvas, drawn at the page's device pixels.

  const chartSource = document.createElement('canvas');  // the canvas as the program drew it
  chartSource.width = 640;
  chartSource.height = 200;
  const sourceContext = chartSource.getContext('2d');
  const chartContext = chart.getContext('2d');
  // A canvas that was never drawn on is not cleared: that would only cost the setting up of its
  // first drawing, before the first chart.
  let chartBlank = true;
  function blankChart() {
    if (chartBlank) return;
    sourceContext.clearRect(0, 0, chartSource.width, chartSource.height);
    drawChart();
    chartBlank = true;
  }

  // What the exit statuses of a run-time error, and of Ctrl-C, mean.
  const statusMeanings = {
    106: ['not a number: a number is written as 2, -0.5 or 1.5E-2, with a decimal point, not a comma',
      'не число: число пишется как 2, -0.5 или 1.5E-2, дробная часть через точку, не через запятую'],
    200: ['division by zero', 'деление на ноль'],
    205: ['a result too large for a floating-point number', 'результат слишком велик для числа с плавающей точкой'],
    207: ['an invalid floating-point operation: the square root of a negative number, or a chart coordinate beyond 32 bits',
      'недопустимая операция с плавающей точкой: квадратный корень из отрицательного числа или координата графика вне 32 бит'],
    255: ['ended by Ctrl-C', 'прервана клавишами Ctrl-C'],
  };
  const explorer = createExplorer({
    chart,
    rerun: (name, input) => start(name, input, { rerun: true }),  // run again with this input
    clearChart: blankChart,
    statusMeanings,
  });

  // Each canvas pixel as a block of whole device pixels where the chart is at least 640 device
  // pixels wide, so none is lost; narrower, a device pixel that would show the background
  // shows the most common other colour it covers, so that thin curves stay.
  function drawChart() {
    const { width, height } = chart;
    if (width >= chartSource.width && height >= chartSource.height) {
      chartContext.imageSmoothingEnabled = false;
      chartContext.clearRect(0, 0, width, height);
      chartContext.drawImage(chartSource, 0, 0, width, height);
      return;
    }
    const source = new Uint32Array(sourceContext.getImageData(0, 0, 640, 200).data.buffer);
    const image = chartContext.createImageData(width, height);
    const out = new Uint32Array(image.data.buffer);
    const background = mostCommon(source, 0, 640, 0, 200, null);
    const columns = spans(640, width), rows = spans(200, height);
    let k = 0;
    for (const row of rows) {
      for (const column of columns) {
        let colour = source[row.nearest * 640 + column.nearest];
        if (colour === background && (column.end - column.first > 1 || row.end - row.first > 1))
          colour = mostCommon(source, column.first, column.end, row.first, row.end, background) ?? colour;
        out[k++] = colour;
      }
    }
    chartContext.putImageData(image, 0, 0);
  }
  function spans(source, target) {
    return Array.from({ length: target }, (_, k) => {
      const first = Math.floor(k * source / target);
      return { first, end: Math.max(first + 1, Math.floor((k + 1) * source / target)),
        nearest: Math.min(source - 1, Math.floor((k + 0.5) * source / target)) };
    });
  }
  function mostCommon(pixels, x0, x1, y0, y1, except) {
    const counts = new Map();
    for (let y = y0; y < y1; ++y)
      for (let x = x0; x < x1; ++x) {
        const colour = pixels[y * 640 + x];
        if (colour !== except) counts.set(colour, (counts.get(colour) || 0) + 1);
      }
    let best = null, most = 0;
    for (const [colour, count] of counts) if (count > most) { best = colour; most = count; }
    return best;
  }

  // The canvas's size in device pixels follows its size on the page.
  const chartSize = new ResizeObserver(([entry]) => {
    // The browser's own count where it has one that agrees with the ratio (an emulated device
    // scale gives CSS pixels there).
    const device = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    const estimate = (length) => Math.round(length * devicePixelRatio);
    const agrees = device && Math.abs(device.inlineSize - estimate(entry.contentRect.width)) <= 1;
    const width = agrees ? device.inlineSize : estimate(entry.contentRect.width);
    const height = agrees ? device.blockSize : estimate(entry.contentRect.height);
    if (width > 0 && height > 0 && (width !== chart.width || height !== chart.height)) {
      chart.width = width;
      chart.height = height;
      drawChart();
    }
  });
  try {
    chartSize.observe(chart, { box: 'device-pixel-content-box' });
  } catch {
    chartSize.observe(chart);  // a browser without that box: CSS pixels times the ratio
  }

  // The whole chart (or terminal) into the visual viewport (what a pinch-zoomed phone shows),
  // its top first where it is taller; only this page's own scrolling moves, never a page around it.
  function revealChart() { reveal(chart); }
  function reveal(element) {
    const view = window.visualViewport;
    const rect = element.getBoundingClientRect();
    const top = rect.top - (view ? view.offsetTop : 0);
    const height = view ? view.height : window.innerHeight;
    const margin = Math.max(0, Math.min(8, (height - rect.height) / 2));
    let by = 0;
    if (top < 0 || rect.height > height) by = top;
    else if (top + rect.height > height) by = top + rect.height - height + margin;
    if (by !== 0) window.scrollBy({ top: by, behavior: 'instant' });
  }

  // The chart as an image with a name and, as its text, the dialogue that led to it.
  function describeChart(name) {
    const program = programs.find((p) => p.name === name);
    chart.setAttribute('aria-label', `The chart of ${name}: ${program.purpose}`);
    if (!terminal.term) return;
    terminal.term.write('', () => {
      const dialogue = document.createElement('span');
      dialogue.lang = 'ru';
      dialogue.textContent = screenText().split('\n').filter((row) => row.trim() !== '').join(' / ');
      chartDescription.replaceChildren(dialogue.textContent ? 'Drawn after the dialogue: ' : 'Drawn at the start.', dialogue);
    });
  }

  function clearChart() {
    blankChart();
    chart.tabIndex = -1;  // nothing to close or save there
    chart.classList.add('closed');
    chart.setAttribute('aria-label', 'No chart yet');
    chartDescription.replaceChildren();
    saveButton.disabled = true;
    clearTable();
    saveRefused.hidden = true;
    chartNote.textContent = 'No chart yet.';
  }

  // ---- The modules, compiled once each, the first time a program runs (a small module compiles
  // at once; its functions are compiled as they are first called).

  const compiled = new Map();
  function compiledModule(name) {
    if (!compiled.has(name)) {
      compiled.set(name, moduleBytes(name)
        .then((bytes) => {
          const wasm = new WebAssembly.Module(bytes);
          if (pageState.compiledMs === null) pageState.compiledMs = performance.now();
          return wasm;
        }));
    }
    return compiled.get(name);
  }

  const unpackedModules = new Map();
  function moduleBytes(name) {
    if (!unpackedModules.has(name)) {
      const element = document.getElementById('wasm-' + name);
      const base = element.dataset.base;
      unpackedModules.set(name, base
        ? Promise.all([moduleBytes(base), unpacked(element)]).then(([bytes, changes]) => changed(bytes, changes))
        : unpacked(element));
    }
    return unpackedModules.get(name);
  }

  // A module from another module's bytes and its changes from them: its length, then pairs of new
  // bytes (their count, the bytes) and a run of the base's bytes (its start, its length), the
  // numbers as unsigned LEB128.
  function changed(base, changes) {
    let at = 0;
    const number = () => {
      let value = 0;
      for (let shift = 0; ; shift += 7) {
        if (at >= changes.length) throw new Error('a program\'s module is damaged');
        const byte = changes[at++];
        value += (byte & 0x7f) * 2 ** shift;
        if (byte < 0x80) return value;
      }
    };
    const module = new Uint8Array(number());
    let length = 0;
    const append = (bytes) => {
      if (length + bytes.length > module.length) throw new Error('a program\'s module is damaged');
      module.set(bytes, length);
      length += bytes.length;
    };
    for (;;) {
      const count = number();
      append(changes.subarray(at, at + count));
      at += count;
      if (at >= changes.length) break;
      const from = number();
      append(base.subarray(from, from + number()));
    }
    if (length !== module.length) throw new Error('a program\'s module is damaged');
    return module;
  }

  // The programs and the terminal are stored deflated; a browser unpacks them with
  // DecompressionStream('deflate-raw'), which came in Chrome and Edge 103, Firefox 113 and
  // Safari 16.4. An older one is told so instead of failing on the first program.
  const canUnpack = (() => {
    try {
      new DecompressionStream('deflate-raw');
      return true;
    } catch {
      return false;
    }
  })();
  const unpackingNeeded = [
    'this browser cannot unpack them (it has no DecompressionStream for deflate-raw); they run in ' +
      'Chrome or Edge 103, Firefox 113, Safari 16.4 (iOS 16.4) or later',
    'программы не запускаются в этом браузере: он не может их распаковать (в нём нет DecompressionStream ' +
      'для deflate-raw); они работают в Chrome или Edge 103, Firefox 113, Safari 16.4 (iOS 16.4) и новее',
  ];

  // The bytes an element holds, compressed by raw deflate, in base64. The stream is read here
  // chunk by chunk: that ends in promise callbacks, before the browser goes on with the page,
  // where a Blob's stream or a Response's arrayBuffer() waits behind the page's first layout.
  async function unpacked(element) {
    const inflate = new DecompressionStream('deflate-raw');
    const writer = inflate.writable.getWriter();
    writer.write(bytesOfBase64(element.textContent.trim())).catch(() => {});  // the reader below
    writer.close().catch(() => {});                                          // reports a fault
    const reader = inflate.readable.getReader();
    const chunks = [];
    let length = 0;
    for (let read = await reader.read(); !read.done; read = await reader.read()) {
      chunks.push(read.value);
      length += read.value.length;
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }
  function bytesOfBase64(base64) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let k = 0; k < text.length; ++k) bytes[k] = text.charCodeAt(k);
    return bytes;
  }

  // Typed bytes, oldest first: taken in pieces of what came in, so that a long link's input is
  // handed over in time linear in its length.
  class ByteQueue {
    constructor() {
      this.pieces = [];
      this.first = 0;   // the piece taken from next
      this.offset = 0;  // how far into it
      this.length = 0;  // bytes in the queue
    }

    push(bytes) {
      if (bytes.length === 0) return;
      this.pieces.push(bytes);
      this.length += bytes.length;
    }

    take(size) {  // at most size bytes
      if (this.length === 0) return ByteQueue.none;
      const piece = this.pieces[this.first];
      const taken = piece.subarray(this.offset, Math.min(piece.length, this.offset + size));
      this.offset += taken.length;
      this.length -= taken.length;
      if (this.offset === piece.length) {
        this.pieces[this.first++] = null;
        this.offset = 0;
        if (this.first === this.pieces.length) this.pieces.length = this.first = 0;
      }
      return taken;
    }
  }

  ByteQueue.none = new Uint8Array(0);

  // One run of one program: what the program sees as its terminal and its chart.
  class Run {
    constructor(name) {
      this.name = name;
      this.queue = new ByteQueue();  // typed bytes the program has not taken yet
      this.wake = null;              // ends the program's current wait
      this.timer = null;             // the time-out of that wait
      this.chartOpen = false;
      this.chartShown = false;       // a chart of this run is on the page (Save PNG saves it)
      this.chartEnter = false;       // a click on the open chart, not yet taken
      this.drawing = false;          // its pixels are to be drawn
      this.chartAnnounced = false;   // the explore fields were given its pixels
      this.status = null;            // the exit status once the program has ended
      this.stopped = false;          // replaced by another run: the program is never resumed
      this.module = null;
    }

    // The terminal's keys, as the bytes a terminal sends.
    typed(bytes) {
      if (this.stopped || this.status !== null) return;
      this.queue.push(bytes);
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
      if (!this.chartShown) clearTable();      // a verdict of explore's run: no chart, no table
      return new Promise((resolve) => {
        const timer = timeoutMs >= 0 ? setTimeout(() => { this.wake = null; resolve(); }, timeoutMs) : null;
        this.wake = () => { if (timer !== null) clearTimeout(timer); resolve(); };
        this.timer = timer;
      });
    }

    // Module.page: the calls the program makes. After each wait the page resumes the program
    // itself, so that an exit() there ends it as at its start: by an exception that is caught
    // (left to the browser, it is an unhandled rejection, which Firefox logs).
    resume(wakeUp) {
      try {
        wakeUp();
      } catch (error) {
        if (!isExit(error)) this.failed(String(error));
      }
    }
    takeInput(size) { return this.queue.take(size); }
    waitForInput(timeoutMs) { return this.waitFor(timeoutMs, false); }
    waitForEvent(timeoutMs) { return this.waitFor(timeoutMs, true); }
    terminalRows() { return 25; }
    terminalColumns() { return 80; }

    write(stream, bytes) {
      if (this.stopped) return;
      writeToTerminal(bytes);
      explorer.programWrote(stream, bytes);
    }

    // The chart is open (again: the program shows it before each key it reads); its pixels are
    // drawn once the program waits.
    showChart() {
      if (this.stopped) return;
      if (!this.drawing) {
        this.drawing = true;
        queueMicrotask(() => this.drawChart());
      }
      if (this.chartOpen) return;
      this.chartOpen = true;
      this.chartShown = true;
      this.chartEnter = false;
      chart.classList.remove('closed');
      chart.tabIndex = 0;
      saveButton.disabled = false;
      offerTable(true);
      chartNote.textContent = 'Enter in the terminal, or a click on the chart, closes it.';
      describeChart(this.name);
      requestAnimationFrame(revealChart);
      pageState.chartsShown += 1;
    }

    drawChart() {
      this.drawing = false;
      if (this.stopped) return;
      const pixels = this.module._web_chart_pixels();
      const rgba = new Uint8ClampedArray(this.module.HEAPU8.buffer, pixels, chartSource.width * chartSource.height * 4);
      sourceContext.putImageData(new ImageData(rgba, chartSource.width, chartSource.height), 0, 0);
      drawChart();
      showTableSoon();
      chartBlank = false;
      if (pageState.firstChartMs === null) pageState.firstChartMs = performance.now();
      if (!this.chartAnnounced) {
        this.chartAnnounced = true;
        explorer.chartShown(rgba.slice(), chartSource.width, chartSource.height);  // the chart changed
      }
    }

    takeChartEnter() {
      const enter = this.chartEnter;
      this.chartEnter = false;
      return enter;
    }

    // The chart stays on the page, dimmed, and can still be saved; the keys go to the terminal
    // again (transient's report waits for one).
    closeChart() {
      if (this.stopped || !this.chartOpen) return;
      this.chartOpen = false;
      chart.classList.add('closed');
      chartNote.textContent = 'The chart is closed; Save PNG still saves it.';
      const focused = document.activeElement;
      if (!focused || focused === chart || focused === document.body) focusTerminal({ intoView: true });
    }

    offerFile(name, bytes) {
      const type = name.endsWith('.csv') ? 'text/csv' : 'image/png';
      const url = URL.createObjectURL(new Blob([bytes], { type }));
      const link = document.createElement('a');
      link.href = url;
      link.download = name;
      document.body.append(link);
      link.click();
      link.remove();
      pageState.saved.push(name);
      if (framed && type === 'image/png') offerByHand(name, url);  // a table is there to copy
      else setTimeout(() => URL.revokeObjectURL(url), 60000);
    }

    // The end of the run, by exit() or by a failure of the module itself.
    ended(status) {
      if (this.stopped) return;
      if (!this.chartShown) clearTable();  // a run of explore's that ended without a chart
      this.status = status;
      pageState.endedMs = performance.now();
      this.closeChart();
      showEnd(`${this.name} ended with exit status ${status}`, statusMeanings[status]);
      explorer.runEnded(status);
    }

    failed(what) {
      if (this.stopped || this.status !== null) return;
      if (!this.chartShown) clearTable();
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

  // A frame of another site may refuse downloads (a sandbox without allow-downloads) and the
  // page cannot tell; there the picture is also shown, to be saved by hand.
  let offeredUrl = null;
  function offerByHand(name, url) {
    if (offeredUrl) URL.revokeObjectURL(offeredUrl);
    offeredUrl = url;
    const picture = document.createElement('img');
    picture.src = url;
    picture.alt = `The chart ${name}`;
    // Its address to copy, not a link to a new window: a sandbox that refuses downloads mostly
    // refuses new windows too.
    const address = document.createElement('input');
    address.readOnly = true;
    address.value = location.href;
    address.setAttribute('aria-label', 'The address of this page');
    address.addEventListener('focus', () => address.select());
    saveRefused.replaceChildren(
      `${name}: this page is shown inside another site's page, which may refuse downloads. ` +
      'If no file came, save the picture below (right click or long press, "Save image as"), or open ' +
      'this address in a new tab, where the page is by itself: ', address, picture);
    saveRefused.hidden = false;
  }



  // ---- The table behind the chart: "Save table" (the CSV file Ctrl+T saves in the window), "Copy
  // table" (tab-separated text, which any spreadsheet takes in any locale) and the table itself in
  // a closed disclosure under the chart, which the chart names as its details, for a screen
  // reader. The table is made only while the disclosure is open, after the chart is on the
  // screen, and again whenever the chart's numbers change (explore's runs), once they pause.

  const saveTableButton = document.getElementById('save-table');
  const copyTableButton = document.getElementById('copy-table');
  const numbers = document.getElementById('chart-numbers');
  const numbersTable = document.getElementById('chart-table');
  const numbersCaption = document.getElementById('chart-table-caption');
  let shownTable = null;  // the tab-separated text the table shows
  let tableSoon = null;      // the timer that makes the table once the charts pause
  const tablePauseMs = 100;

  // The run's table, tab-separated, from its module; null before a chart.
  function chartTable() {
    if (!run || !run.chartShown || !run.module) return null;
    const at = run.module._web_chart_table();
    if (!at) return null;
    const heap = run.module.HEAPU8;
    return new TextDecoder().decode(heap.subarray(at, heap.indexOf(0, at)));
  }

  function showTable() {
    if (!numbers.open) return;
    const text = chartTable();
    if (text === shownTable) return;
    shownTable = text;
    const lines = text ? text.split('\n').slice(0, -1) : [];
    if (lines.length === 0) {
      numbersTable.replaceChildren(numbersCaption);
      numbersCaption.textContent = 'No chart yet.';
      return;
    }
    const head = document.createElement('thead');
    const names = document.createElement('tr');
    for (const name of lines[0].split('\t')) {
      const cell = document.createElement('th');
      cell.scope = 'col';
      cell.textContent = name;
      names.append(cell);
    }
    head.append(names);
    const body = document.createElement('tbody');
    // The cells are numbers the program wrote (digits, point, sign, exponent): markup-free.
    body.innerHTML = lines.slice(1).map((line) => `<tr><td>${line.replaceAll('\t', '</td><td>')}</td></tr>`).join('');
    numbersCaption.textContent = `${run.name}: ${lines.length - 1} points, as computed`;
    numbersTable.replaceChildren(numbersCaption, head, body);
  }

  // After the chart is painted, so that the table never delays it, and once the charts pause
  // (a slider dragged in explore brings one after another): making the table costs more than
  // a chart.
  function showTableSoon() {
    if (!numbers.open) return;
    clearTimeout(tableSoon);
    tableSoon = setTimeout(showTable, tablePauseMs);
  }

  function offerTable(offered) {
    saveTableButton.disabled = !offered;
    copyTableButton.disabled = !offered;
  }

  // No chart, so no table; a run again keeps the old one until the new chart replaces it.
  function clearTable() {
    offerTable(false);
    shownTable = null;
    numbersTable.replaceChildren(numbersCaption);
    numbersCaption.textContent = 'No chart yet.';
  }

  numbers.addEventListener('toggle', showTable);
  saveTableButton.addEventListener('click', () => {
    if (run && run.chartShown && run.module) run.module._web_save_table();
    if (run && run.chartOpen) focusTerminal();  // Enter goes on closing the chart
  });
  copyTableButton.addEventListener('click', async () => {
    const text = chartTable();
    if (!text) return;
    const note = chartNote.textContent;
    chartNote.textContent = (await copyText(text)) ? 'The table is copied, tab-separated.' : 'The browser refused to copy.';
    setTimeout(() => { if (chartNote.textContent !== note) chartNote.textContent = note; }, 4000);
  });

  let run = null;

  // What the page shows of itself, for whoever looks (the browser tests, the benchmark).
  const pageState = {
    scriptMs,            // performance.now() when this script began
    compiledMs: null,    // when the first module was compiled
    firstChartMs: null,  // when the first chart was drawn
    terminalMs: null,    // when the terminal was there
    startedMs: null,     // when the last run started, and when it ended
    endedMs: null,
    chartsShown: 0,
    saved: [],           // names of the PNG files offered for download
    get program() { return run ? run.name : null; },
    get status() { return run ? run.status : null; },
    get queued() { return run ? run.queue.length : 0; },  // typed bytes the program has not taken
    get terminal() { return terminal.term; },              // null until it is made
    chartSource,                                           // the chart, 640 × 200, as drawn
  };
  window.plotframePage = pageState;

  // The status line: a sentence, its meaning in English and Russian where it has one, and extra
  // notes; at the end of a run the offer to run it again.
  function showStatus(text, meaning, notes = [], again = false) {
    const parts = [meaning ? `${text}: ${meaning[0]}.` : `${text}.`];
    if (meaning) {
      const russian = document.createElement('span');
      russian.lang = 'ru';
      russian.textContent = `${meaning[1][0].toUpperCase()}${meaning[1].slice(1)}.`;
      parts.push(' ', russian);
    }
    for (const note of notes) parts.push(' ', note);
    statusLine.replaceChildren(...parts);
    if (again) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Run again';
      button.addEventListener('click', () => startFromLink(true));
      statusLine.append(' ', button);
    }
  }
  let notes = [];
  function showEnd(text, meaning) { showStatus(text, meaning, notes, true); }

  // A run again with an edited input (rerun) keeps the focus where it is and the old chart
  // until the new one replaces it.
  function start(name, input, { rerun = false } = {}) {
    if (!canUnpack) {
      showStatus('The programs cannot run in this browser', unpackingNeeded);
      return;
    }
    if (run) run.stop();
    const thisRun = new Run(name);
    run = thisRun;
    explorer.runStarted(name, rerun);
    pageState.startedMs = performance.now();
    pageState.endedMs = null;
    terminal.typed = (bytes) => thisRun.typed(bytes);
    if (terminal.term) terminal.term.textarea.tabIndex = 0;
    resetTerminal();
    muteTerminal(rerun);
    if (rerun) {
      saveButton.disabled = true;
      offerTable(false);
    }
    else clearChart();
    showStatus(`${name} is running`, null, notes);
    for (const link of document.querySelectorAll('#programs a')) {
      if (link.dataset.program === name) link.setAttribute('aria-current', 'page');
      else link.removeAttribute('aria-current');
    }
    if (!rerun) focusTerminal();
    const module = {
      thisProgram: name,
      page: thisRun,
      instantiateWasm: (imports, done) => {
        compiledModule(name)
          .then((wasm) => done(new WebAssembly.Instance(wasm, imports), wasm))
          .catch((error) => thisRun.failed(String(error)));
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onExit: (status) => thisRun.ended(status),
      onAbort: (what) => thisRun.failed(String(what)),
    };
    programFactories[name](module).then(() => {
      if (thisRun.stopped) return;
      thisRun.module = module;
      if (input) thisRun.typed(typedBytes(input));  // typed ahead
      // The program runs until its first wait, then on from each wake-up; exit() ends it by an
      // exception, which is the module's way of stopping and no failure.
      try {
        module._web_run_program();
      } catch (error) {
        if (!isExit(error)) thisRun.failed(String(error));
      }
    }, (error) => thisRun.failed(String(error)));
  }

  // The bare address: no program, the choice.
  function showChoice() {
    if (run) run.stop();
    run = null;
    terminal.typed = null;
    if (terminal.term) terminal.term.textarea.tabIndex = -1;  // on the bare page it takes no keys
    resetTerminal();
    clearChart();
    for (const link of document.querySelectorAll('#programs a')) link.removeAttribute('aria-current');
    showStatus('Choose a program above', null, notes);
  }

  // Text as typed: UTF-8, each line end as Enter.
  function typedBytes(text) { return encoder.encode(text.replace(/\r?\n/g, '\r')); }

  function isExit(error) { return error && error.name === 'ExitStatus'; }

  // "#name" or "#name?input=text"; a name the page does not know shows the choice. The input is
  // typed as it stands, each line end as Enter.
  function startFromLink(again) {
    let hash = location.hash.slice(1).split('?')[0];
    try { hash = decodeURIComponent(hash); } catch { /* a malformed name: no program has it */ }
    const query = location.hash.includes('?') ? location.hash.slice(location.hash.indexOf('?') + 1) : '';
    const text = new URLSearchParams(query).get('input');
    let input = text || null;
    const length = input ? typedBytes(input).length : 0;
    notes = [];
    if (length > linkInputLimit) {
      const russian = document.createElement('span');
      russian.lang = 'ru';
      russian.textContent = `Ссылка набирает не больше ${linkInputLimit} байт (1 МиБ), в этой ${length}: ` +
        'ничего не набрано.';
      notes = [`The link's input is ${length} bytes, more than the ${linkInputLimit} (1 MiB) a link may ` +
        'type: none of it is typed.', ' ', russian];
      input = null;
    }
    if (programs.some((p) => p.name === hash)) start(hash, input);
    else if (again && run) start(run.name, null);
    else showChoice();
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

  function closeChartByClick() {
    if (run && run.chartOpen) { run.chartEnter = true; run.wakeUp(); }
  }
  chart.addEventListener('click', closeChartByClick);
  // Keys on the chart itself, as in the window: Enter closes it, Ctrl+S saves it.
  chart.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      closeChartByClick();
    } else if (event.key.toLowerCase() === 's' && event.ctrlKey) {
      event.preventDefault();  // the chart, not the page
      saveChart();
    }
  });
  function saveChart() {
    if (run && run.chartShown && run.module) run.module._web_save_chart();
  }
  saveButton.addEventListener('click', () => {
    saveChart();
    if (run && run.chartOpen) focusTerminal({ intoView: true });  // Enter goes on closing the chart, not saving it again
  });
  window.addEventListener('hashchange', () => startFromLink(false));

  // Printed: the dialogue as plain text, black on white, with the chart on the same page.
  window.addEventListener('beforeprint', () => {
    document.getElementById('print-text').textContent = screenText();
  });

  startFromLink(false);
  makeTerminalSoon();
})();
