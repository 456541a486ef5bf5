// Starts the program in the page. The module, the web fonts and the help
// file load side by side: the program starts as soon as its module and the
// fonts are there (its first picture already writes text) or have had their
// time, and never waits for the help file, which goes into the module's file
// system when it has come. A request for help made before then waits for it,
// a bounded time. Every start ends in the program or in a message that says
// why not.
'use strict';

(function () {
  // The program refuses a help file larger than its reader's limit, which
  // it hands the page as it starts (page.helpRules): then one byte past the
  // limit, enough to tell the reader the file is too large, is all that is
  // read. The fetch starts before that; until the limit is known it reads
  // no more than this, which only keeps a server from filling the memory.
  const HELP_READ_BOUND = 16 << 20;
  // The help file's name (the form's) and the folder the program looks for
  // it in (its own): the build's, written in by package.mjs.
  const BUILD = /* @BUILD@ */ null;
  const HELP_FILE = BUILD.helpFile;
  const HELP_FOLDER = BUILD.helpFolder;
  // How long the help file may take in all; after that the server counts as
  // not answering.
  const HELP_WAIT_MS = 10000;
  // How long the program waits for its web fonts; after that it starts with
  // the fonts the browser has (a label may then measure a little off).
  const FONT_WAIT_MS = 5000;
  // The last help file the program's reader accepted, kept by the page for
  // when the server fails (the service worker keeps only the build's files).
  // Named after the site's folder, as the worker's caches are.
  const HELP_CACHE = `kestavin help ${new URL('.', document.baseURI).href}`;

  const root = document.getElementById('kestavin');
  const embedded = globalThis.KESTAVIN_EMBEDDED || null; // set by the single-file page

  function fail(text) {
    root.textContent = '';
    const p = document.createElement('p');
    p.className = 'kv-loading';
    p.textContent = text;
    root.appendChild(p);
  }

  function decodeBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The help file as the server gives it: {bytes}, at most readLimit() of
  // them, or {trouble, status} when it does not (a server that stalls, in
  // its headers or its body, is given up on after HELP_WAIT_MS).
  async function helpFromServer(readLimit) {
    if (embedded) return embedded.help === undefined ? {trouble: 'status', status: 404} : {bytes: decodeBase64(embedded.help)};
    const abort = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; abort.abort(); }, HELP_WAIT_MS);
    try {
      const response = await fetch(HELP_FILE, {cache: 'no-cache', signal: abort.signal});
      if (!response.ok) {
        response.body?.cancel().catch(() => {});
        return {trouble: 'status', status: response.status};
      }
      if (!response.body) return {bytes: new Uint8Array(await response.arrayBuffer())}; // read whole: no stream to stop
      // Read as it comes, and no further than the limit: a file larger than
      // that is never had whole.
      const reader = response.body.getReader();
      const chunks = [];
      let size = 0;
      while (size < readLimit()) {
        const {done, value} = await reader.read();
        if (done) break;
        chunks.push(value);
        size += value.length;
      }
      reader.cancel().catch(() => {});
      const bytes = new Uint8Array(Math.min(size, readLimit()));
      let at = 0;
      for (const chunk of chunks) {
        const part = chunk.subarray(0, bytes.length - at);
        bytes.set(part, at);
        at += part.length;
        if (at === bytes.length) break;
      }
      return {bytes};
    } catch (e) {
      return {trouble: timedOut ? 'no-answer' : 'unreachable'};
    } finally {
      clearTimeout(timer);
    }
  }

  const helpAddress = () => new URL(HELP_FILE, document.baseURI).href;
  const canKeepHelp = () => !embedded && globalThis.isSecureContext && typeof caches === 'object';

  async function keptHelp() {
    if (!canKeepHelp()) return null;
    const kept = await (await caches.open(HELP_CACHE)).match(helpAddress());
    return kept ? new Uint8Array(await kept.arrayBuffer()) : null;
  }

  async function keepHelp(bytes) {
    if (!canKeepHelp()) return;
    try {
      await (await caches.open(HELP_CACHE)).put(helpAddress(),
        new Response(bytes, {headers: {'Content-Type': 'text/plain; charset=utf-8'}}));
    } catch (e) {
      console.warn('Справка не сохранилась для работы без сети: ' + (e && e.message ? e.message : e));
    }
  }

  // Puts the help file in the module's file system, and says how it came
  // (files.delivery, which the program's messages read): the server's copy
  // when the program's reader accepts it, kept then for later; else the
  // copy kept from an earlier visit, if the reader still accepts that; else
  // whatever the server gave, whose fault the program then names.
  async function deliverHelp(module, files, help) {
    const path = HELP_FOLDER + '/' + HELP_FILE;
    const problem = () => module.ccall('kestavin_web_help_problem', 'string', ['string'], [path]);
    let delivery = {trouble: 'none'};
    try {
      const came = await help;
      if (came.bytes) {
        module.FS.writeFile(path, came.bytes);
        const refused = embedded ? '' : problem();
        if (!refused) {
          await keepHelp(came.bytes);
          return;
        }
        delivery = {trouble: 'rejected', reason: refused};
      } else {
        delivery = came;
      }
      const kept = await keptHelp().catch(() => null);
      if (!kept) return;
      const served = came.bytes ? module.FS.readFile(path) : null;
      module.FS.writeFile(path, kept);
      if (!problem()) {
        delivery = {...delivery, saved: true};
      } else if (served) {
        module.FS.writeFile(path, served);
      } else {
        module.FS.unlink(path);
      }
    } catch (e) {
      console.error(e);
      delivery = {trouble: 'not-stored', reason: e && e.message ? e.message : String(e)};
    } finally {
      files.deliveries.set(path, delivery);
    }
  }

  // The program's files as the page brings them in (Module.files, which
  // the web backend asks): their web addresses for its messages, and the
  // requests that wait for the help file.
  function programFiles(fire) {
    const waiting = [];
    const files = {
      pending: true,
      deliveries: new Map(),
      // How the file at `path` came: {trouble, status, reason, saved}.
      delivery(path) { return files.deliveries.get(path) || null; },
      address(path) {
        if (embedded) return path.startsWith(HELP_FOLDER + '/') ? path.slice(HELP_FOLDER.length + 1) : path;
        if (path === HELP_FOLDER) return new URL('.', document.baseURI).href;
        if (path.startsWith(HELP_FOLDER + '/')) return new URL(path.slice(HELP_FOLDER.length + 1), document.baseURI).href;
        return path;
      },
      // False when nothing is on its way: the caller goes on at once.
      whenArrived(callback) {
        if (!files.pending) return false;
        waiting.push(callback);
        return true;
      },
      arrived() {
        files.pending = false;
        for (const callback of waiting.splice(0)) fire(callback);
      },
    };
    return files;
  }

  // The web fonts, or FONT_WAIT_MS: a font that never comes (a filter on the
  // way, a server that stalls) must not keep the program from starting.
  async function fontsReady() {
    if (!document.fonts) return;
    const faces = ['19px "Liberation Serif"', '11px "Liberation Sans"'];
    const came = new Set();
    let timer;
    await Promise.race([
      Promise.all(faces.map((face) => document.fonts.load(face).then(() => came.add(face)))).catch(() => {}),
      new Promise((resolve) => { timer = setTimeout(resolve, FONT_WAIT_MS); }),
    ]);
    clearTimeout(timer);
    const missing = faces.filter((face) => !came.has(face));
    if (missing.length) console.warn(`Кеставин запускается без шрифтов, которые не пришли за ${FONT_WAIT_MS / 1000} с: ${missing.join(', ')}`);
  }

  // What the page needs of the browser that it lacks, named for the user.
  function missingFeatures() {
    const needs = [
      ['WebAssembly', () => typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function'],
      ['OffscreenCanvas (рисование текста)', () => typeof OffscreenCanvas === 'function'],
      ['окон-диалогов (элемента dialog)', () => typeof HTMLDialogElement === 'function'
        && typeof HTMLDialogElement.prototype.showModal === 'function'],
    ];
    return needs.filter(([, has]) => { try { return !has(); } catch (e) { return true; } }).map(([name]) => name);
  }

  // Why the site's files cannot be fetched, where the page can tell: opened
  // from disk, or in a sandboxed frame that has no origin of its own (a
  // course platform's). Null when neither is the case.
  function openedWrongly() {
    if (embedded) return null;
    if (location.protocol === 'file:')
      return 'Эта страница не открывается прямо с диска. Откройте файл kestavin.html — он работает без сервера, '
        + 'в том числе с флешки, — или выложите эту папку на веб-сервер и откройте её адрес.';
    if (self.origin === 'null')
      return 'Кеставин открыт во фрейме-песочнице без собственного источника, и его файлы не загружаются. '
        + 'Разрешите фрейму сохранить источник (sandbox="allow-scripts allow-same-origin") '
        + 'или откройте страницу по её адресу.';
    return null;
  }

  // The site's service worker (service-worker.js), which keeps its files for
  // the next visit without a network: for a page of its own at an http(s)
  // address that the browser trusts. Neither the single file (a page from
  // disk can have none) nor a guest in a course page's frame (of no use
  // offline there, and kept by the browser apart for each host) registers
  // one. Asked once the program runs, so that its files do not wait behind
  // the worker's.
  function keepForOffline() {
    if (embedded || !globalThis.isSecureContext || !navigator.serviceWorker || window.top !== window) return;
    if (location.protocol !== 'https:' && location.protocol !== 'http:') return;
    navigator.serviceWorker.register('service-worker.js').catch((e) => {
      console.warn('Кеставин не сохранится для работы без сети: ' + (e && e.message ? e.message : e));
    });
  }

  async function start() {
    const missing = missingFeatures();
    if (missing.length) {
      fail(`Этот браузер не может запустить Кеставин: в нём нет ${missing.join(', ')}. `
        + 'Нужен Chrome или Edge 95, Firefox 116, Safari 16.4 или новее.');
      return;
    }
    if (typeof createKestavin !== 'function') {
      fail('Кеставин не запустился: не загрузилась его программа (kestavin.js). Обновите страницу.');
      return;
    }
    // The options become the module itself: its exports appear on it as the
    // program starts, before the promise below settles.
    const options = {};
    const help = helpFromServer(() => {
      const rules = options.page && options.page.helpRules;
      return rules ? rules.maxFileBytes + 1 : HELP_READ_BOUND;
    });
    const fonts = fontsReady();
    try {
      const fire = (callback) => { if (options._kestavin_web_fire) options._kestavin_web_fire(callback); };
      Object.assign(options, {
        preRun: [(m) => {
          m.FS.mkdirTree(HELP_FOLDER);
          m.addRunDependency('fonts');
          fonts.then(() => m.removeRunDependency('fonts'));
        }],
        print: (text) => console.log(text),
        printErr: (text) => console.error(text),
      });
      options.files = programFiles(fire);
      options.page = new KestavinPage(root, fire,
        (window, topic) => { if (options.ccall) options.ccall('kestavin_web_help_link', null, ['number', 'string'], [window, topic]); });
      if (embedded && embedded.wasm) options.wasmBinary = decodeBase64(embedded.wasm);
      await createKestavin(options);
    } catch (e) {
      const wrongly = openedWrongly();
      if (!wrongly) console.error(e);
      fail(wrongly || 'Кеставин не запустился: ' + (e && e.message ? e.message : e));
      return;
    }
    keepForOffline();
    try {
      await deliverHelp(options, options.files, help);
    } finally {
      options.files.arrived();
    }
  }

  start();
})();
