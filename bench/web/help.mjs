// How long the page's help takes to open the heaviest topics the help's
// limits admit (bench/HelpTopics.h has the same list for the desktop's
// bench/HelpBench.cpp), in one engine a run (--engine, else KESTAVIN_ENGINE):
// from F1 pressed to the help window shown with its page built and laid
// out (the file checked and the topic rendered by the program, its document
// sanitized and put in the page), then to the next frame painted. Each
// topic is the F1 of a help file of its own, opened `rounds` times in one
// page (Escape in between); the figure is the median. The target is under
// 100 ms to the page laid out.
//
//   node bench/web/help.mjs --engine chromium --site build-web/site [--rounds 7] [--out chromium-help.json]
//   node bench/web/help.mjs --report chromium-help.json firefox-help.json webkit-help.json
//
// WebKit's MiniBrowser needs a display: run that engine under scripts/with-xvfb.
import {existsSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {parseArgs} from 'node:util';

const {values: args, positionals} = parseArgs({
  allowPositionals: true,
  options: {engine: {type: 'string'}, site: {type: 'string'}, out: {type: 'string'},
    rounds: {type: 'string', default: '7'}, report: {type: 'boolean'}},
});
const TARGET_MS = 100;
const ENGINES = {chromium: 'Chromium', firefox: 'Firefox ESR', webkit: 'WebKitGTK'};
const fail = (message) => {
  console.error(`bench-web help: FAILED: ${message}`);
  process.exit(1);
};
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

if (args.report) {
  const runs = positionals.map((file) => JSON.parse(readFileSync(file, 'utf8')));
  const names = runs[0].topics.map((t) => t.name);
  console.log(`| help topic (F1 to laid out / painted, median, ms) | ${runs.map((r) => ENGINES[r.engine]).join(' | ')} |`);
  console.log(`|---|${runs.map(() => '---|').join('')}`);
  for (const name of names)
    console.log(`| ${name} | ${runs.map((r) => {
      const t = r.topics.find((x) => x.name === name);
      return `${t.shown.toFixed(1)} / ${t.painted.toFixed(1)}`;
    }).join(' | ')} |`);
  const met = runs.every((r) => r.topics.every((t) => t.shown < TARGET_MS));
  console.log(`\nhelp opens in under ${TARGET_MS} ms in every engine: ${met ? 'met' : 'MISSED'}`);
  process.exit(met ? 0 : 1);
}

// The limits, as bench/HelpTopics.h takes them from vcl/HelpDocument.h.
const header = readFileSync(new URL('../../vcl/HelpDocument.h', import.meta.url), 'utf8');
const limit = (name) => Number(header.match(new RegExp(`${name} = (\\d+)`))[1]);
const [columns, cells, elements, nesting] = ['kMaxTableColumns', 'kMaxTopicCells', 'kMaxTopicElements', 'kMaxTopicNesting'].map(limit);
const table = (c, rows) => '|' + 'h|'.repeat(c) + '\n|' + '---|'.repeat(c) + '\n' + ('|' + 'a|'.repeat(c) + '\n').repeat(rows);
const rows = cells / columns - 1;
const program = readFileSync(new URL('../../help/Kestavin.hlp', import.meta.url), 'utf8');
const topics = [
  ['CellLimitOneTable', table(columns, rows)],
  ['CellLimitOneTableEmptyCells', '|' + 'h|'.repeat(columns) + '\n|' + '---|'.repeat(columns) + '\n' + '|a|\n'.repeat(rows)],
  ['CellLimitTwoTables', table(columns, rows >> 1) + '\nТекст.\n\n' + table(columns, rows - (rows >> 1) - 1)],
  ['ElementLimitList', '-\n'.repeat(elements - 1)],
  ['ElementsOfText', '*а* **б** `в` [г](#F1) '.repeat(500)],
  ['NestingLimitQuotes', ('>'.repeat(nesting - 1) + ' *цитата* текст\n\n').repeat(120)],
  ['PlainText', 'Текст справки без разметки. '.repeat(300) + '\n'],
  ['ProgramHelpF1', program.slice(program.indexOf('\n', program.indexOf('#topic F1')) + 1, program.indexOf('#topic', program.indexOf('#topic F1') + 1))],
];

if (args.engine) process.env.KESTAVIN_ENGINE = args.engine;
const h = await import('../../tests/web/harness.mjs');
if (!ENGINES[h.engine]) fail(`no engine "${h.engine}": chromium, firefox or webkit`);
if (!args.site || !existsSync(join(args.site, 'index.html'))) fail(`no site at ${args.site} (--site; make web builds it)`);
if (h.engine === 'webkit' && !process.env.DISPLAY) fail('WebKit\'s MiniBrowser needs a display: run it under scripts/with-xvfb');
const rounds = Number(args.rounds);

const browser = await h.launch();
const results = [];
let met = true;
try {
  for (const [name, body] of topics) {
    const server = await h.serve(args.site, {'/Kestavin.hlp': Buffer.from(`#topic F1 Справка\n${body}`)});
    const page = await h.openPage(browser, server.url);
    try {
      const shown = [];
      const painted = [];
      for (let round = 0; round < rounds; ++round) {
        await page.evaluate(() => {
          globalThis.__kvHelpOpen = new Promise((resolve) => {
            let pressed = null;
            const onKey = (e) => { if (e.key === 'F1' && pressed === null) pressed = performance.now(); };
            addEventListener('keydown', onKey, {capture: true});
            const observer = new MutationObserver(() => {
              const body = document.querySelector('.kv-help:not([hidden]) .kv-help-body');
              if (pressed === null || !body || !body.firstChild) return;
              observer.disconnect();
              removeEventListener('keydown', onKey, {capture: true});
              body.getBoundingClientRect();
              void document.body.offsetHeight; // laid out
              const laidOut = performance.now();
              requestAnimationFrame(() => setTimeout(() => resolve({shown: laidOut - pressed, painted: performance.now() - pressed})));
            });
            observer.observe(document.body, {subtree: true, childList: true, attributes: true});
          });
        });
        await page.keyboard.press('F1');
        const times = await page.evaluate(() => globalThis.__kvHelpOpen);
        if (await page.$('dialog.kv-message[open]')) throw new Error(`${name}: refused`);
        shown.push(times.shown);
        painted.push(times.painted);
        await page.keyboard.press('Escape');
        await h.waitFor(page, () => !document.querySelector('.kv-help:not([hidden])'));
      }
      const figure = {name, shown: median(shown), painted: median(painted), max: Math.max(...shown)};
      met = met && figure.shown < TARGET_MS;
      results.push(figure);
      console.log(`${ENGINES[h.engine]}: ${name.padEnd(30)} ${figure.shown.toFixed(1).padStart(6)} ms laid out, ${figure.painted.toFixed(1).padStart(6)} ms painted (max ${figure.max.toFixed(1)})${figure.shown < TARGET_MS ? '' : ' MISSED'}`);
    } finally {
      await page.close();
      await server.close();
    }
  }
} finally {
  await browser.close();
}
if (args.out) writeFileSync(args.out, JSON.stringify({engine: h.engine, topics: results}, null, 2));
console.log(`${ENGINES[h.engine]}: help opens in under ${TARGET_MS} ms: ${met ? 'met' : 'MISSED'}`);
process.exit(met ? 0 : 1);
