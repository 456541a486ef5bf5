// Puts the browser build together (`make web`):
//  - a folder for any static web server: index.html, the scripts, the
//    WebAssembly module, the help file, the fonts, the icons; an installable
//    web app, with its manifest and a service worker that keeps its files
//    for when there is no network;
//  - kestavin.html, the same page with everything in it, which runs from
//    a USB stick by double-click, with no server and no network.
// Both pages carry a content security policy that lets them run their own
// scripts and the module and load nothing from anywhere else.
import {createHash} from 'node:crypto';
import {copyFileSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync} from 'node:fs';
import {dirname, join, relative, sep} from 'node:path';
import {parseArgs} from 'node:util';

const {values: args} = parseArgs({
  options: {
    source: {type: 'string'},
    program: {type: 'string'},
    'program-name': {type: 'string'},
    'help-file': {type: 'string'},
    fonts: {type: 'string'},
    'font-licence': {type: 'string'},
    site: {type: 'string'},
    single: {type: 'string'},
  },
});
for (const name of ['source', 'program', 'program-name', 'help-file', 'fonts', 'font-licence', 'site', 'single'])
  if (!args[name]) throw new Error(`package.mjs: --${name} is missing`);

const src = (...parts) => join(args.source, ...parts);
// The help file's name, the form's, and the folder the program looks for it
// in, its own: both the build's (CMakeLists.txt), written into the page's start.
const helpFile = args['help-file'];
const bootBuild = {helpFolder: `/${args['program-name']}`, helpFile};
if (!/^[A-Za-z0-9._-]+$/.test(helpFile) || !/^[a-z0-9_-]+$/.test(args['program-name']))
  throw new Error('package.mjs: the program\'s name and its help file\'s must be plain names');
const files = {
  'purify.min.js': src('node_modules', 'dompurify', 'dist', 'purify.min.js'),
  'basics.js': src('vcl', 'web', 'page', 'basics.js'),
  'menubar.js': src('vcl', 'web', 'page', 'menubar.js'),
  'windows.js': src('vcl', 'web', 'page', 'windows.js'),
  'page.js': src('vcl', 'web', 'page', 'page.js'),
  'page.css': src('vcl', 'web', 'page', 'page.css'),
  'boot.js': src('web', 'boot.js'),
  'kestavin.js': join(args.program, 'kestavin.js'),
  'kestavin.wasm': join(args.program, 'kestavin.wasm'),
  [helpFile]: src('help', helpFile),
  'kestavin.png': src('packaging', 'icons', 'hicolor', '32x32', 'kestavin.png'),
  'service-worker.js': src('web', 'service-worker.js'),
  'LiberationSerif-Regular.woff2': join(args.fonts, 'LiberationSerif-Regular.woff2'),
  'LiberationSans-Regular.woff2': join(args.fonts, 'LiberationSans-Regular.woff2'),
};
// The icon in the sizes a browser chooses from for the web app: a tab's and
// a shelf's, and the 192 and 512 pixels it wants of an app to install.
const icons = {32: 'kestavin.png'};
for (const size of [16, 48, 64, 128, 192, 256, 512]) {
  icons[size] = `icons/kestavin-${size}.png`;
  files[icons[size]] = size === 192 || size === 512 ? src('packaging', 'icons', 'web', `kestavin-${size}.png`)
    : src('packaging', 'icons', 'hicolor', `${size}x${size}`, 'kestavin.png');
}
const read = (name) => readFileSync(files[name]);
// The files the build writes itself into: their text with it in.
const written = {
  'boot.js': ['/* @BUILD@ */ null', JSON.stringify(bootBuild)],
};
const text = (name) => {
  const code = read(name).toString('utf8');
  if (!written[name]) return code;
  const [mark, value] = written[name];
  if (!code.includes(mark)) throw new Error(`package.mjs: ${name} has no ${mark}`);
  return code.replace(mark, () => value);
};

const fontLicence = 'The fonts Liberation Serif and Liberation Sans come unchanged from the system\'s\n'
  + 'font package (Debian\'s fonts-liberation2), compressed to WOFF2. Their copyright and licence:\n\n'
  + readFileSync(args['font-licence'], 'utf8');

// In the order the page runs them.
const pageScripts = ['purify.min.js', 'basics.js', 'menubar.js', 'windows.js', 'page.js', 'kestavin.js', 'boot.js'];
const template = readFileSync(src('web', 'index.html'), 'utf8');
const scriptTag = (name) => `<script src="${name}"></script>`;
const manifestTag = '<link rel="manifest" href="manifest.webmanifest">';
for (const tag of ['<!-- @CSP@ -->', '<link rel="stylesheet" href="page.css">', '<link rel="icon" type="image/png" href="kestavin.png">',
  manifestTag, ...pageScripts.map(scriptTag)])
  if (!template.includes(tag)) throw new Error(`package.mjs: index.html has no ${tag}`);

function policy(directives) {
  return `<meta http-equiv="Content-Security-Policy" content="${directives.join('; ')}">`;
}

// Written next to the final place and moved there whole, so that no page is
// ever left half written.
function writeWhole(path, data) {
  writeFileSync(path + '.part', data);
  renameSync(path + '.part', path);
}

// --- the folder ---------------------------------------------------------------

rmSync(args.site, {recursive: true, force: true});
mkdirSync(args.site, {recursive: true});
for (const [name, path] of Object.entries(files)) {
  if (name === 'service-worker.js') continue; // written last, with the build in it
  mkdirSync(dirname(join(args.site, name)), {recursive: true});
  if (written[name]) writeFileSync(join(args.site, name), text(name));
  else copyFileSync(path, join(args.site, name));
}
writeFileSync(join(args.site, 'LICENSE-fonts.txt'), fontLicence);
// Its colours are the page's: the white it lies on, the grey of its menu bar.
// Its id is its start, for good: the browser knows the installed app by it
// whatever else in the manifest changes.
writeFileSync(join(args.site, 'manifest.webmanifest'), JSON.stringify({
  id: '.',
  name: 'Кеставин',
  short_name: 'Кеставин',
  description: 'Заряженная частица в однородном магнитном поле',
  lang: 'ru',
  dir: 'ltr',
  start_url: '.',
  scope: '.',
  display: 'standalone',
  background_color: '#ffffff',
  theme_color: '#f0f0f0',
  categories: ['education'],
  icons: Object.entries(icons).map(([size, name]) => ({src: name, sizes: `${size}x${size}`, type: 'image/png'})),
}, null, 2) + '\n');
writeWhole(join(args.site, 'index.html'), template.replace('<!-- @CSP@ -->', policy([
  "default-src 'none'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "style-src 'self'",
  "font-src 'self'",
  "img-src 'self' data:",
  "connect-src 'self'",
  "worker-src 'self'",
  "manifest-src 'self'",
  "base-uri 'none'",
  "form-action 'none'",
])));

// The service worker, with the site's files in it and the build they make:
// a hash of them all, so that any change to the site is a new build, which
// browsers that kept the old one fetch whole. Each file, the page too,
// carries its digest, which the worker checks as it fetches them. The help
// file is none of the worker's: a teacher may put another in its place, and
// the page keeps the last one the program's reader accepted.
const siteFiles = (function walk(folder) {
  return readdirSync(folder, {withFileTypes: true}).flatMap((entry) => (entry.isDirectory()
    ? walk(join(folder, entry.name)) : [relative(args.site, join(folder, entry.name)).split(sep).join('/')]));
})(args.site).sort();
const build = createHash('sha256');
const kept = {};
for (const name of siteFiles) {
  const bytes = readFileSync(join(args.site, name));
  build.update(`${name}\0${bytes.length}\0`).update(bytes);
  if (name !== helpFile) kept[name] = `sha256-${createHash('sha256').update(bytes).digest('base64')}`;
}
const workerTemplate = text('service-worker.js');
if (!workerTemplate.includes('/* @SITE@ */ null')) throw new Error('package.mjs: service-worker.js has no /* @SITE@ */ null');
writeWhole(join(args.site, 'service-worker.js'),
  workerTemplate.replace('/* @SITE@ */ null', () => JSON.stringify({build: build.digest('hex').slice(0, 20), files: kept})));

// --- the single file ----------------------------------------------------------

const dataUri = (type, bytes) => `data:${type};base64,${bytes.toString('base64')}`;
const sha256 = (content) => `'sha256-${createHash('sha256').update(content, 'utf8').digest('base64')}'`;
// Inline, "</script" and "<!--" would end or upset the element; in the
// scripts here they can only stand in strings and regular expressions,
// where "<\/" and "\x3C!--" mean the same.
const inlineSafe = (code) => code.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '\\x3C!--');

const css = text('page.css')
  .replace('url("LiberationSerif-Regular.woff2")', `url("${dataUri('font/woff2', read('LiberationSerif-Regular.woff2'))}")`)
  .replace('url("LiberationSans-Regular.woff2")', `url("${dataUri('font/woff2', read('LiberationSans-Regular.woff2'))}")`);
if (css.includes('.woff2"')) throw new Error('package.mjs: page.css names a font the single file does not embed');

const embedded = 'globalThis.KESTAVIN_EMBEDDED = '
  + JSON.stringify({wasm: read('kestavin.wasm').toString('base64'), help: read(helpFile).toString('base64')}) + ';';

const scripts = Object.fromEntries(pageScripts.map((name) => [name, text(name)]));
scripts['kestavin.js'] = embedded + '\n' + scripts['kestavin.js'];
for (const name of Object.keys(scripts)) scripts[name] = inlineSafe(scripts[name]);

// The fonts' licence goes in as a comment at the end, before the scripts
// come in (whose text may hold "</html>" too).
let single = template
  .replace(manifestTag + '\n', '')
  .replace('</html>', () => `<!--\n${fontLicence.replace(/--/g, '- -')}\n-->\n</html>`)
  .replace('<!-- @CSP@ -->', policy([
    "default-src 'none'",
    `script-src ${Object.values(scripts).map(sha256).join(' ')} 'wasm-unsafe-eval'`,
    `style-src ${sha256(css)}`,
    'font-src data:',
    'img-src data:',
    "connect-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ]))
  .replace('<link rel="stylesheet" href="page.css">', () => `<style>${css}</style>`)
  .replace('<link rel="icon" type="image/png" href="kestavin.png">',
    () => `<link rel="icon" type="image/png" href="${dataUri('image/png', read('kestavin.png'))}">`);
for (const [name, code] of Object.entries(scripts)) single = single.replace(scriptTag(name), () => `<script>${code}</script>`);
// A page from disk can have neither a manifest nor a service worker.
if (single.includes(manifestTag)) throw new Error('package.mjs: the single file would link the site\'s manifest');
writeWhole(args.single, single);

const size = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
console.log(`web: ${args.single} ${size(Buffer.byteLength(single))}; ${args.site}/ (kestavin.wasm ${size(read('kestavin.wasm').length)})`);
