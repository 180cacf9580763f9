// native_run.mjs — the native programs (build/bin, built by scripts/setup) as references for the
// browser tests: in a real terminal (a tmux pane of 80 × 25 of its own, the chart to a PNG file),
// and in a window under X with Ctrl+S pressed in it. The JavaScript side of tmux_session.hpp.
//
// Usage:  const native = await TerminalRun.start('freqchar');
//         await native.idle(); native.type('2'); native.press('Enter'); ...
//         await native.exitStatus();  native.screen();  native.png();  native.close();
//         const snapshot = await windowSnapshot('freqchar', '2\n0.5 1.5 2 1 0.3 0.7 1\n');
//         const chart = pipedChart('mikhailov', '1 2 3 4\n\n');  // { width, height, rgb }
// Keys have the page's names ('Enter', 'Backspace', 'Escape', 'Control+C', 'Control+D',
// 'Control+Z'). idle() waits until the program reads keys (the terminal in key mode) and the
// screen has not changed for a while.
// Errors: throws when tmux or the program cannot start, or a wait runs out of time.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { readPng } from './png_pixels.mjs';

export const programs = resolve(import.meta.dirname, '../../build/bin');
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const tmuxKeys = {
  Enter: 'Enter', Backspace: 'BSpace', Escape: 'Escape', 'Control+C': 'C-c', 'Control+D': 'C-d', 'Control+Z': 'C-z',
};
const quoted = (text) => `'${text.replace(/'/g, `'\\''`)}'`;
let sessions = 0;

export class TerminalRun {
  static async start(program) {
    const run = new TerminalRun(program);
    await run.waitFor(() => existsSync(run.startedFile), 'the program to start');
    return run;
  }

  constructor(program) {
    this.folder = mkdtempSync(join(tmpdir(), 'plotframe-native-'));
    this.pngFile = join(this.folder, 'chart.png');
    this.statusFile = join(this.folder, 'status');
    this.startedFile = join(this.folder, 'started');
    this.socket = `plotframe-web-test-${process.pid}-${++sessions}`;
    // The chart goes to a PNG file (no display); the exit status to a file; the shell then waits
    // silently, so that the pane keeps the program's last screen.
    const command = `touch ${quoted(this.startedFile)}; env -u DISPLAY -u WAYLAND_DISPLAY -u PLOTFRAME_PNG_VIEW ` +
      `PLOTFRAME_PNG=${quoted(this.pngFile)} ${quoted(join(programs, program))}; ` +
      `echo $? > ${quoted(this.statusFile)}; exec sleep 600`;
    // new-session starts the server itself: a server started alone may exit before the session
    // comes, having none. A detached session's window is exactly 80 × 25, status line or not.
    this.tmux('new-session', '-d', '-x', '80', '-y', '25', command);
  }

  tmux(...args) {
    const env = { ...process.env };
    delete env.TMUX;
    return execFileSync('tmux', ['-L', this.socket, '-f', '/dev/null', ...args], { env, encoding: 'utf8' });
  }

  type(text) { this.tmux('send-keys', '-l', '--', text); }
  press(key) { this.tmux('send-keys', tmuxKeys[key]); }
  screen() { return this.tmux('capture-pane', '-p').replace(/\n$/, '').split('\n').map((row) => row.trimEnd()); }

  keyMode() {
    const tty = this.tmux('display-message', '-p', '#{pane_tty}').trim();
    return /(^|\s)-icanon(\s|;|$)/.test(execFileSync('stty', ['-a', '-F', tty], { encoding: 'utf8' }));
  }

  ended() { return existsSync(this.statusFile) && readFileSync(this.statusFile, 'utf8').trim() !== ''; }

  async waitFor(condition, what, limitMs = 10000) {
    const deadline = Date.now() + limitMs;
    while (!condition()) {
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await sleep(20);
    }
  }

  // Until the program waits for a key, or has ended, and the screen has settled.
  async idle(quietMs = 120) {
    let last = null, since = Date.now();
    await this.waitFor(() => {
      const now = this.screen().join('\n');
      if (now !== last) { last = now; since = Date.now(); return false; }
      return Date.now() - since >= quietMs && (this.ended() || this.keyMode());
    }, 'the program to wait for a key');
  }

  async exitStatus() {
    await this.waitFor(() => this.ended(), 'the program to end');
    return Number(readFileSync(this.statusFile, 'utf8'));
  }

  png() { return existsSync(this.pngFile) ? readFileSync(this.pngFile) : null; }

  close() {
    try { this.tmux('kill-server'); } catch { /* already gone */ }
    rmSync(this.folder, { recursive: true, force: true });
  }
}

// The file that Ctrl+S in the program's window writes, for the given dialogue; needs an X
// display (DISPLAY) and xdotool. The window is closed with Enter on standard input afterwards.
export async function windowSnapshot(program, dialogue) {
  const folder = mkdtempSync(join(tmpdir(), 'plotframe-window-'));
  const env = { ...process.env };
  delete env.PLOTFRAME_PNG;
  const child = spawn(join(programs, program), [], { cwd: folder, env, stdio: ['pipe', 'ignore', 'ignore'] });
  try {
    child.stdin.write(dialogue);
    const window = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', `^${program}$`],
      { encoding: 'utf8', timeout: 10000 }).trim().split('\n')[0];
    const saved = () => readdirSync(folder).find((name) => /^.*-\d{8}-\d{6}\.png$/.test(name));
    for (let attempt = 0; attempt < 50 && !saved(); ++attempt) {
      if (attempt % 10 === 0) execFileSync('xdotool', ['key', '--window', window, 'ctrl+s']);
      await sleep(100);
    }
    const name = saved();
    if (!name) throw new Error('Ctrl+S wrote no file');
    await sleep(100);  // the writer names its file only once it is complete; a margin all the same
    const bytes = readFileSync(join(folder, name));
    child.stdin.end('\n');
    await new Promise((done) => child.once('exit', done));
    return { name, bytes };
  } finally {
    if (child.exitCode === null) child.kill('SIGKILL');
    rmSync(folder, { recursive: true, force: true });
  }
}

// The chart of a native run without a terminal: the input piped, the chart to a PNG file, read
// back as its colours.
export function pipedChart(program, input) {
  const folder = mkdtempSync(join(tmpdir(), 'plotframe-chart-'));
  try {
    const env = { ...process.env, PLOTFRAME_PNG: join(folder, 'chart.png') };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    delete env.PLOTFRAME_PNG_VIEW;
    execFileSync(join(programs, program), [], { input, env, stdio: ['pipe', 'ignore', 'ignore'] });
    return readPng(readFileSync(env.PLOTFRAME_PNG));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The table behind the chart of a native run without a terminal (PLOTFRAME_TABLE), as its text.
export function pipedTable(program, input) {
  const folder = mkdtempSync(join(tmpdir(), 'plotframe-table-'));
  try {
    const env = { ...process.env, PLOTFRAME_PNG: '/dev/null', PLOTFRAME_TABLE: join(folder, 'table.csv') };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    execFileSync(join(programs, program), [], { input, env, stdio: ['pipe', 'ignore', 'ignore'] });
    return readFileSync(env.PLOTFRAME_TABLE, 'utf8');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
