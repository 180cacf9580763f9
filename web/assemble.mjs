// assemble.mjs — writes the page: one self-contained HTML file with the terminal (xterm.js), the
// programs' module factory and their WebAssembly modules inlined, so that it works opened from
// disk as well as from any web server. The modules and xterm.js are stored compressed (raw
// deflate, in base64), which the page unpacks with DecompressionStream: the browser reads the
// whole file before it runs the first script, and they are most of it. For the same reason only
// the largest module is stored whole, each other one as its changes from it; the scripts are
// minified (terser); and the file is all ASCII, every other character written as an escape
// (JavaScript, HTML or CSS, as its place needs): the browser decodes a file of ASCII alone into
// one-byte text, some four times as fast, and one Russian letter anywhere makes the whole file
// two-byte text.
//
// Usage:  node web/assemble.mjs OUT.html XTERM_DIR PROGRAMS.tsv PALETTE.json BIN_DIR
// The programs, what each shows, the numbers its dialogue reads and what they mean, and the
// help's item on each come from the build's programs.tsv (a line each, its fields separated by
// tabs, see the top-level CMakeLists.txt); the terminal's 16 colours and the styles' --palette-N
// from palette.json (written by palette_json from palette.hpp). The modules' factories are the
// same script for every program when they import the same functions; the page then holds it once.
// Errors: a missing input, a list without programs, a program whose numbers share a name, a
// palette of another form, a script that terser cannot read, or inlined text that would end its
// <script> early: a message and exit status 1.
import { readFileSync, writeFileSync } from 'node:fs';
import { minify } from 'terser';
import { deflateRawSync } from 'node:zlib';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function fail(message) {
  console.error(`assemble.mjs: ${message}`);
  process.exit(1);
}

const [out, xtermDir, programsPath, palettePath, binDir] = process.argv.slice(2);
if (!out || !xtermDir || !programsPath || !palettePath || !binDir)
  fail('usage: assemble.mjs OUT.html XTERM_DIR PROGRAMS.tsv PALETTE.json BIN_DIR');

function read(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch (error) {
    fail(`cannot read ${path}: ${error.message}`);
  }
}

// Text that goes inside <script> or <style> must not close it, nor open an HTML comment there.
function inlined(what, text) {
  if (/<\/(script|style)/i.test(text) || text.includes('<!--')) fail(`${what} cannot be inlined as it is`);
  return text;
}

// A script minified, in ASCII: terser writes each other character as a \u escape. The names at
// its top level are kept, for the page's scripts share them.
async function minified(what, source) {
  try {
    return inlined(what, (await minify(source, { ecma: 2020, format: { ascii_only: true } })).code);
  } catch (error) {
    fail(`${what} cannot be minified: ${error.message}`);
  }
}

// JSON in ASCII: outside ASCII there are only characters of its strings, where \u escapes read as them.
function jsonInAscii(value) {
  return JSON.stringify(value).replace(/[^\x00-\x7f]/g, (unit) => `\\u${unit.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

// Markup and styles in ASCII: each other character as the escape that its language reads as it.
function htmlInAscii(text) {
  return text.replace(/[^\x00-\x7f]/gu, (character) => `&#x${character.codePointAt(0).toString(16)};`);
}
function styleInAscii(text) {
  return text.replace(/[^\x00-\x7f]/gu, (character) => `\\${character.codePointAt(0).toString(16)} `);
}

// What a program's dialogue reads, for the explore fields: "A0 A1 A2 A3;-;..." is a group of four
// named numbers, an answer that is not explored, and the same again; nothing (null) for a
// program with a fixed system.
function dialogueRead(answers) {
  if (answers === '') return null;
  const items = answers.split(';');
  const repeats = items[items.length - 1] === '...';
  if (repeats) items.pop();
  const groups = items.map((item) => (item === '-' ? [] : item.split(' ')));
  const names = groups.flat();
  if (new Set(names).size !== names.length) fail(`${programsPath}: "${answers}" names a number twice`);
  return { groups, repeats };
}

// What the numbers mean, beside their fields: "A0=of s³;A1=of s²" as { A0: 'of s³', A1: 'of s²' };
// null where nothing is said.
function numberMeanings(items) {
  if (items === '') return null;
  return Object.fromEntries(items.split(';').map((item) => [item.slice(0, item.indexOf('=')), item.slice(item.indexOf('=') + 1)]));
}

// The sliders of numbers with a few values: "choice=1 2 1" as { choice: { min: 1, max: 2, step: 1 } };
// null where there are none.
function fixedSliders(items) {
  if (items === '') return null;
  return Object.fromEntries(items.split(';').map((item) => {
    const [min, max, step] = item.slice(item.indexOf('=') + 1).split(' ').map(Number);
    return [item.slice(0, item.indexOf('=')), { min, max, step }];
  }));
}

// "mikhailov<TAB>Hurwitz test ...<TAB>A0 A1 A2 A3;-;...<TAB>...": the name, what the program shows,
// what it reads, its sample run and whether a report follows its chart (not the page's), what its
// numbers mean, and the help on it in English and Russian.
const programs = read(programsPath).split('\n').filter((line) => line !== '').map((line) => {
  const [name, purpose, answers, , , meanings, help, helpRu, sliders] = line.split('\t');
  if (!name || !purpose || answers === undefined || meanings === undefined || !help || !helpRu || sliders === undefined)
    fail(`${programsPath}: "${line}" is not a name, a purpose, what it reads, its sample, its report, ` +
      'what its numbers mean, its help in English and Russian and its sliders, separated by tabs');
  return {
    name, purpose, reads: dialogueRead(answers), meanings: numberMeanings(meanings), sliders: fixedSliders(sliders), help, helpRu,
  };
});
if (programs.length === 0) fail(`${programsPath} lists no program`);
const names = programs.map((program) => program.name);

// The palette in the PC order of colour numbers, and the terminal's order of its 8 base colours.
let palette;
try {
  palette = JSON.parse(read(palettePath));
} catch (error) {
  fail(`${palettePath}: ${error.message}`);
}
const rgb = palette.palette, ansiOfPc = palette.ansi_colour_index;
if (!Array.isArray(rgb) || rgb.length !== 16 || !Array.isArray(ansiOfPc) || ansiOfPc.length !== 8)
  fail(`${palettePath} does not hold the 16 colours and the terminal's order of 8`);
const ansiNames = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
// The palette for the page's styles: --palette-N is colour N.
const paletteProperties = `:root { ${rgb.map((colour, number) => `--palette-${number}: ${colour};`).join(' ')} }\n`;
const terminalColours = { foreground: rgb[7], background: rgb[0], cursor: rgb[7] };  // attribute 7: light grey on black
for (let pc = 0; pc < 8; ++pc) {
  const name = ansiNames[ansiOfPc[pc]];
  terminalColours[name] = rgb[pc];
  terminalColours['bright' + name[0].toUpperCase() + name.slice(1)] = rgb[pc + 8];
}

// The factories: each names its own .wasm file, which the page never loads (it hands over the
// module itself), so two that differ only there are the same script.
const factories = names.map((name) =>
  read(join(binDir, `${name}.js`)).replace(`"${name}.wasm"`, '"program.wasm"'));
let factoryScript;
if (factories.every((text) => text === factories[0])) {
  factoryScript = `${factories[0]}\nconst programFactories = {${names.map((n) => `${JSON.stringify(n)}: createProgram`).join(', ')}};`;
} else {
  factoryScript = 'const programFactories = {};\n' +
    factories.map((text, k) => `${text}\nprogramFactories[${JSON.stringify(names[k])}] = createProgram;`).join('\n');
}

// Base64 holds no '<', so it never ends its element early.
const packed = (bytes) => deflateRawSync(bytes, { level: 9 }).toString('base64');

const modules = names.map((name) => {
  try {
    return readFileSync(join(binDir, `${name}.wasm`));
  } catch (error) {
    fail(`cannot read ${join(binDir, `${name}.wasm`)}: ${error.message}`);
  }
});

// The programs are built on the same library, so most of one module is runs of another's bytes:
// the largest module is stored whole, each other one as its changes from it. Those changes are
// the module's length, then pairs of bytes that are new (their count, then the bytes) and a run
// of the base's bytes (where it starts, its length) until the module is complete, the numbers as
// unsigned LEB128; runs shorter than 16 bytes are not looked for. Raw deflate then packs them as
// it packs a whole module: all of them together (four when this was measured) are half as long
// as each packed alone.
function changesFrom(base, module) {
  const runLength = 16;
  const starts = new Map();  // the first place in the base of each 16 bytes
  for (let at = 0; at + runLength <= base.length; ++at) {
    const key = base.toString('latin1', at, at + runLength);
    if (!starts.has(key)) starts.set(key, at);
  }
  const out = [];
  const number = (value) => {
    do {
      out.push((value & 0x7f) | (value > 0x7f ? 0x80 : 0));
      value >>>= 7;
    } while (value > 0);
  };
  const newBytes = (first, end) => {
    number(end - first);
    for (let k = first; k < end; ++k) out.push(module[k]);
  };
  number(module.length);
  let fresh = 0;  // where the new bytes not yet written begin
  let at = 0;
  while (at < module.length) {
    const from = at + runLength <= module.length ? starts.get(module.toString('latin1', at, at + runLength)) : undefined;
    if (from === undefined) {
      ++at;
      continue;
    }
    let length = runLength;
    while (at + length < module.length && from + length < base.length && module[at + length] === base[from + length]) ++length;
    newBytes(fresh, at);
    number(from);
    number(length);
    at += length;
    fresh = at;
  }
  newBytes(fresh, at);
  return Buffer.from(out);
}
const baseIndex = modules.reduce((largest, module, k) => (module.length > modules[largest].length ? k : largest), 0);
const binaries = names.map((name, k) => {
  if (k === baseIndex) return `<script type="application/wasm;deflate-raw;base64" id="wasm-${name}">${packed(modules[k])}</script>`;
  return `<script type="application/wasm-changes;deflate-raw;base64" id="wasm-${name}" data-base="${names[baseIndex]}">` +
    `${packed(changesFrom(modules[baseIndex], modules[k]))}</script>`;
}).join('\n');

// xterm.js as an ES module ends by exporting Terminal; here it becomes a script that defines it.
const xtermModule = read(join(xtermDir, 'lib/xterm.mjs'));
const exported = xtermModule.match(/export\s*\{\s*([\w$]+)\s+as\s+Terminal\s*\};?/);
if (!exported) fail('xterm.mjs no longer ends by exporting Terminal');
const xtermScript = `const Terminal = (() => {'use strict';\n${xtermModule.replace(exported[0], '')}\nreturn ${exported[1]};\n})();`
  .replace(/\/\/# sourceMappingURL=\S+/g, '');

// The help's item on each program: its name, then what it asks (plain text, checked by the build).
function helpItems(language) {
  return htmlInAscii(programs.map((program) => `<li><strong>${program.name}</strong> ${program[language]}</li>`)
    .join('\n          '));
}

const parts = {
  '@XTERM_CSS@': styleInAscii(inlined('xterm.css', read(join(xtermDir, 'css/xterm.css')))),
  '@PAGE_CSS@': styleInAscii(paletteProperties + inlined('page.css', read(join(here, 'page/page.css')))),
  '@XTERM_JS@': packed(Buffer.from(xtermScript)),
  '@PROGRAM_FACTORY@': await minified('the module factory', factoryScript),
  '@PROGRAM_BINARIES@': binaries,
  '@PROGRAMS@': inlined('the program list', jsonInAscii(programs.map(({ help, helpRu, ...data }) => data))),
  '@PROGRAMS_HELP@': helpItems('help'),
  '@PROGRAMS_HELP_RU@': helpItems('helpRu'),
  '@TERMINAL_COLOURS@': JSON.stringify(terminalColours),
  '@PAGE_JS@': await minified('page.js', read(join(here, 'page/page.js'))),
  '@EXPLORE_CSS@': styleInAscii(inlined('explore.css', read(join(here, 'page/explore.css')))),
  '@EXPLORE_JS@': await minified('explore.js', read(join(here, 'page/explore.js'))),
};
let page = htmlInAscii(read(join(here, 'page/index.html')).replace(/<!-- The page template:[^>]*-->\n/, ''));
for (const [mark, text] of Object.entries(parts)) {
  if (!page.includes(mark)) fail(`the template has no ${mark}`);
  page = page.split(mark).join(text);
}
if (/[^\x00-\x7f]/.test(page)) fail('the page is not all ASCII');
try {
  writeFileSync(out, page);
} catch (error) {
  fail(`cannot write ${out}: ${error.message}`);
}
