// Starts the program in the page: waits for the web fonts (the first
// picture already writes text), brings the help file into the module's
// file system where the help lookup finds it, then runs the program.
'use strict';

(function () {
  // As in the shared help reader: a file larger than this is refused, so
  // more is never read; one byte more tells the reader it was too large.
  const MAX_HELP_BYTES = 1 << 20;
  const HELP_FILE = 'Kestavin.hlp';
  const HELP_FOLDER = '/kestavin';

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

  // The help file's bytes, at most MAX_HELP_BYTES + 1 of them, or null when
  // there is none to be had (the lookup then reports it missing).
  async function helpBytes() {
    if (embedded) return embedded.help === undefined ? null : decodeBase64(embedded.help);
    let response;
    try {
      response = await fetch(HELP_FILE, {cache: 'no-cache'});
    } catch (e) {
      return null;
    }
    if (!response.ok || !response.body) return null;
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    while (size <= MAX_HELP_BYTES) {
      const {done, value} = await reader.read();
      if (done) break;
      chunks.push(value);
      size += value.length;
    }
    reader.cancel().catch(() => {});
    const bytes = new Uint8Array(Math.min(size, MAX_HELP_BYTES + 1));
    let at = 0;
    for (const chunk of chunks) {
      const part = chunk.subarray(0, bytes.length - at);
      bytes.set(part, at);
      at += part.length;
      if (at === bytes.length) break;
    }
    return bytes;
  }

  async function fontsReady() {
    if (!document.fonts) return;
    await Promise.all([
      document.fonts.load('19px "Liberation Serif"'),
      document.fonts.load('11px "Liberation Sans"'),
    ]).catch(() => {});
  }

  async function start() {
    if (typeof WebAssembly !== 'object' || typeof createKestavin !== 'function') {
      fail('Этот браузер не может запустить Кеставин: нужен браузер с WebAssembly.');
      return;
    }
    const [help] = await Promise.all([helpBytes(), fontsReady()]);
    // The options become the module itself: its exports appear on it as the
    // program starts, before the promise below settles.
    const options = {
      preRun: [(m) => {
        m.FS.mkdirTree(HELP_FOLDER);
        if (help) m.FS.writeFile(HELP_FOLDER + '/' + HELP_FILE, help);
      }],
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    options.page = new KestavinPage(root,
      (callback) => { if (options._kestavin_web_fire) options._kestavin_web_fire(callback); },
      (window, topic) => { if (options.ccall) options.ccall('kestavin_web_help_link', null, ['number', 'string'], [window, topic]); });
    globalThis.kestavin = {page: options.page, module: options};
    if (embedded && embedded.wasm) options.wasmBinary = decodeBase64(embedded.wasm);
    try {
      await createKestavin(options);
    } catch (e) {
      console.error(e);
      fail('Кеставин не запустился: ' + (e && e.message ? e.message : e));
    }
  }

  start();
})();
