// Starts the program in the page. The module, the web fonts and the help
// file load side by side: the program starts as soon as its module and the
// fonts are there (its first picture already writes text), and never waits
// for the help file, which goes into the module's file system when it has
// come. A request for help made before then waits for it, a bounded time.
'use strict';

(function () {
  // The program refuses a help file larger than its reader's limit, which
  // it hands the page as it starts (page.helpRules): then one byte past the
  // limit, enough to tell the reader the file is too large, is all that is
  // read. The fetch starts before that; until the limit is known it reads
  // no more than this, which only keeps a server from filling the memory.
  const HELP_READ_BOUND = 16 << 20;
  const HELP_FILE = 'Kestavin.hlp';
  const HELP_FOLDER = '/kestavin';
  // How long the help file may take in all; after that it counts as missing.
  const HELP_WAIT_MS = 10000;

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

  // The help file's bytes, at most readLimit() of them, or null when there
  // is none to be had in HELP_WAIT_MS (the lookup then reports it missing).
  // A server that stalls is given up on, headers or body.
  async function helpBytes(readLimit) {
    if (embedded) return embedded.help === undefined ? null : decodeBase64(embedded.help);
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), HELP_WAIT_MS);
    try {
      const response = await fetch(HELP_FILE, {cache: 'no-cache', signal: abort.signal});
      if (!response.ok || !response.body) return null;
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
      return bytes;
    } catch (e) {
      return null;
    } finally {
      clearTimeout(timer);
    }
  }

  // The program's files as the page brings them in (Module.files, which
  // the web backend asks): their web addresses for its messages, and the
  // requests that wait for the help file.
  function programFiles(fire) {
    const waiting = [];
    const files = {
      pending: true,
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

  async function fontsReady() {
    if (!document.fonts) return;
    await Promise.all([
      document.fonts.load('19px "Liberation Serif"'),
      document.fonts.load('11px "Liberation Sans"'),
    ]).catch(() => {});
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
    if (typeof WebAssembly !== 'object' || typeof createKestavin !== 'function') {
      fail('Этот браузер не может запустить Кеставин: нужен браузер с WebAssembly.');
      return;
    }
    const help = helpBytes(() => {
      const rules = options.page.helpRules;
      return rules ? rules.maxFileBytes + 1 : HELP_READ_BOUND;
    });
    const fonts = fontsReady();
    // The options become the module itself: its exports appear on it as the
    // program starts, before the promise below settles.
    const fire = (callback) => { if (options._kestavin_web_fire) options._kestavin_web_fire(callback); };
    const options = {
      preRun: [(m) => {
        m.FS.mkdirTree(HELP_FOLDER);
        m.addRunDependency('fonts');
        fonts.then(() => m.removeRunDependency('fonts'));
      }],
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    options.files = programFiles(fire);
    options.page = new KestavinPage(root, fire,
      (window, topic) => { if (options.ccall) options.ccall('kestavin_web_help_link', null, ['number', 'string'], [window, topic]); });
    if (embedded && embedded.wasm) options.wasmBinary = decodeBase64(embedded.wasm);
    let started;
    try {
      started = createKestavin(options);
      await started;
    } catch (e) {
      const wrongly = openedWrongly();
      if (!wrongly) console.error(e);
      fail(wrongly || 'Кеставин не запустился: ' + (e && e.message ? e.message : e));
      return;
    }
    keepForOffline();
    const bytes = await help;
    if (bytes) options.FS.writeFile(HELP_FOLDER + '/' + HELP_FILE, bytes);
    options.files.arrived();
  }

  start();
})();
