// The page side of the web backend: the DOM that stands for the forms and
// their controls, the browser's text drawing and interval timer; with
// basics.js (fonts, keys), menubar.js (the menu bar) and windows.js (the help
// viewer's window, the message box), loaded before it in that order. The C++
// side (vcl/web/*.cpp) calls it through Module.page; what the user does
// comes back through the callbacks given to the constructor. Nothing here
// knows the program: it knows forms, controls, menus and help topics.
'use strict';

(function (global, parts) {

const {cssFont, rgbCss, shortcutOf, element, MenuBar, HelpWindow, MessageBox} = parts;

// ---------------------------------------------------------------------------
// A form's window: the menu bar on top, the client area below it.

class FormWindow {
  constructor(host, onChoose) {
    // A group named by the form's caption, as a window is by its title.
    this.node = element('div', 'kv-form', {role: 'group'});
    this.node.hidden = true;
    this.menuHost = element('div', 'kv-menu-host');
    this.menuHost.hidden = true;
    this.client = element('div', 'kv-client');
    this.node.append(this.menuHost, this.client);
    host.appendChild(this.node);
    this.menuBar = new MenuBar(this.menuHost, onChoose);
    this.menuItems = [];  // the top-level items' data
    this.shortcuts = new Map(); // shortcut code -> item data
    this.caption = '';
  }

  rebuildMenu() {
    this.shortcuts.clear();
    const visit = (list) => {
      for (const item of list) {
        if (item.shortCut && !this.shortcuts.has(item.shortCut)) this.shortcuts.set(item.shortCut, item);
        visit(item.items);
      }
    };
    visit(this.menuItems);
    this.menuBar.build(this.menuItems);
    this.menuHost.hidden = this.menuItems.length === 0;
  }
}

// ---------------------------------------------------------------------------
// A timer at the program's own pace. Browsers fire interval timers late
// (about half a millisecond an interval in some engines) and a long frame
// holds them up further; one event a call, the animation would fall behind
// by a tenth or more. So the timer keeps its schedule against the clock and
// each call of the browser's timer runs the events that are due by now, a
// few at most, so that a slow stretch is made up without a jump. After a
// long gap (a hidden tab, a sleeping machine, a page the engine held) what
// was missed is dropped and the schedule starts again from the present: a
// burst of events would only make the animation leap ahead.

const MOST_EVENTS_A_CALL = 4;
const LONGEST_GAP_MS = 100;

class PacedTimer {
  constructor(interval, onEvent) {
    this.interval = Math.max(1, interval);
    this.onEvent = onEvent;
    this.due = performance.now() + this.interval;
    // The browser's timer only wakes the schedule; asked for the interval
    // itself, it wakes it at least as often as events fall due.
    this.handle = setInterval(() => this.run(), this.interval);
  }

  run() {
    const now = performance.now();
    if (now - this.due > LONGEST_GAP_MS) this.due = now;
    // An event may stop its own timer (the program changes its interval).
    for (let n = 0; n < MOST_EVENTS_A_CALL && this.due <= now && !this.stopped; ++n) {
      this.due += this.interval;
      this.onEvent();
    }
  }

  stop() {
    this.stopped = true;
    clearInterval(this.handle);
  }
}

// The white space kept round a form, in its own pixels.
const FORM_MARGIN = 8;

class KestavinPage {
  // root: the element the forms are built in. fire(callbackId) runs a
  // callback of the C++ side (a click, a menu choice, a timer tick, a
  // paint); helpLink(windowId, link) reports a link the reader chose.
  constructor(root, fire, helpLink) {
    this.root = root;
    this.fire = fire;
    this.helpLink = helpLink;
    this.controls = new Map(); // id -> {kind, node, ...}
    this.forms = new Map();    // id -> FormWindow
    this.menuItems = new Map(); // id -> {id, callback, caption, shortCut, items, parent}
    this.helpWindows = new Map();
    this.helpRules = null;     // the help reader's limits, once the program has said them
    this.timers = new Map();   // id -> PacedTimer
    this.dirty = new Map();    // image id -> paint callback id
    this.frameRequested = false;
    this.mainForm = null;

    root.textContent = '';
    // The page's heading, for those who find their way by headings: the
    // main form's caption, as the title bar would show it.
    this.heading = element('h1', 'kv-visually-hidden');
    root.appendChild(this.heading);
    // The controls' descriptions, which their aria-describedby point to.
    this.descriptions = element('div', 'kv-descriptions');
    this.descriptions.hidden = true;
    root.appendChild(this.descriptions);
    // What the program says once after a command (announce): a polite live
    // region, present from the start, since a reader watches only regions
    // that were there before their text changed; seen by no one.
    this.announcements = element('div', 'kv-visually-hidden', {'aria-live': 'polite', 'aria-atomic': 'true'});
    root.appendChild(this.announcements);
    this.message = new MessageBox(root);
    this.measureContext = new OffscreenCanvas(1, 1).getContext('2d');
    this.cellCanvas = new OffscreenCanvas(64, 32);
    this.cellContext = this.cellCanvas.getContext('2d', {willReadFrequently: true});

    document.addEventListener('keydown', (e) => this.onKeyDown(e), true);
    this.guest = global.self !== global.top;
    this.waitingFocus = null;
    global.addEventListener('focus', () => this.onFrameFocused());

    // The form follows the viewport: a resize, full screen, a phone turned,
    // and a new pixel ratio (a window moved to another screen, the browser's zoom).
    global.addEventListener('resize', () => this.fitForms());
    this.watchPixelRatio();
  }

  watchPixelRatio() {
    // A new ratio changes the stage's size in device pixels, where the
    // engine can say so; the others tell by a media query.
    if (global.ResizeObserver && !this.ratioObserver) {
      try {
        this.ratioObserver = new ResizeObserver(() => this.fitForms());
        this.ratioObserver.observe(this.root, {box: 'device-pixel-content-box'});
        return;
      } catch (e) {
        this.ratioObserver = null;
      }
    }
    if (!global.matchMedia) return;
    const query = global.matchMedia(`(resolution: ${global.devicePixelRatio}dppx)`);
    const changed = () => {
      query.removeEventListener('change', changed);
      this.fitForms();
      this.watchPixelRatio();
    };
    query.addEventListener('change', changed);
  }

  // --- the form on the screen ---------------------------------------------

  // Each form is shown at the largest whole number of device pixels per
  // pixel of its own that fits the viewport with a margin round it, so that
  // every bitmap pixel is an exact square block of device pixels (crisp on a
  // whiteboard), and placed in the middle on whole device pixels. Where not
  // even one block fits with the margin, the margin gives way first: a form
  // that fits whole without it is shown crisp, edge to edge (a course page's
  // frame made just the form's size). A viewport smaller than the form
  // itself shrinks it until all of it shows; there whole blocks cannot be
  // had and the pictures are filtered smoothly instead, so that no one-pixel
  // line drops out. Labels, buttons and menus scale with it, and the browser
  // maps clicks and taps through the scale.
  fitForms() {
    for (const form of this.forms.values()) if (!form.node.hidden) this.fitForm(form);
  }

  fitForm(form) {
    const ratio = global.devicePixelRatio || 1;
    const view = document.documentElement;
    const width = form.node.offsetWidth, height = form.node.offsetHeight;
    if (!width || !height) return;
    const fit = (margin) => Math.min(view.clientWidth / (width + 2 * margin), view.clientHeight / (height + 2 * margin));
    let blocks = Math.floor(fit(FORM_MARGIN) * ratio + 1e-9);
    if (blocks < 1) blocks = Math.floor(fit(0) * ratio + 1e-9);
    const scale = blocks >= 1 ? blocks / ratio : fit(FORM_MARGIN);
    const onDevicePixels = (css) => Math.round(css * ratio) / ratio;
    const left = onDevicePixels(Math.max(0, (view.clientWidth - width * scale) / 2));
    const top = onDevicePixels(Math.max(0, (view.clientHeight - height * scale) / 2));
    form.node.style.transform = `translate(${left}px, ${top}px) scale(${scale})`;
    form.node.classList.toggle('kv-shrunk', blocks < 1);
    form.scale = scale;
    this.fittedRatio = ratio;
    for (const w of this.helpWindows.values()) w.keepInView();
  }

  // A font as the C++ side passes it: style bits 1 bold, 2 italic,
  // 4 underline, 8 strike-out; the colour as 0x00RRGGBB.
  fontOf(name, height, style, rgb) {
    return {name, height, bold: !!(style & 1), italic: !!(style & 2), underline: !!(style & 4),
      strikeOut: !!(style & 8), colorRgb: rgb >>> 0};
  }

  setIcon(bytes) {
    const blob = new Blob([bytes], {type: 'image/png'});
    const reader = new FileReader();
    // A data: address, which the page's policy admits for images.
    reader.onload = () => {
      let link = document.querySelector('link[rel="icon"]');
      if (!link) {
        link = element('link', '', {rel: 'icon', type: 'image/png'});
        document.head.appendChild(link);
      }
      link.href = reader.result;
    };
    reader.readAsDataURL(blob);
  }

  // --- forms --------------------------------------------------------------

  createForm(id) {
    const form = new FormWindow(this.root, (item) => this.fire(item.callback));
    this.forms.set(id, form);
    if (this.mainForm === null) this.mainForm = id;
  }

  destroyForm(id) {
    const form = this.forms.get(id);
    if (!form) return;
    form.node.remove();
    this.forms.delete(id);
    if (this.mainForm === id) this.mainForm = null;
  }

  setFormSize(id, clientWidth, clientHeight) {
    const form = this.forms.get(id);
    form.client.style.width = clientWidth + 'px';
    form.client.style.height = clientHeight + 'px';
    form.node.style.width = clientWidth + 'px';
    if (!form.node.hidden) this.fitForm(form);
  }

  setFormCaption(id, text) {
    const form = this.forms.get(id);
    form.caption = text;
    if (!form.accessibleName) form.node.setAttribute('aria-label', text);
    if (id === this.mainForm) {
      document.title = text;
      this.heading.textContent = text;
    }
  }

  setFormAccessibleText(id, name, description) {
    const form = this.forms.get(id);
    form.accessibleName = name;
    form.node.setAttribute('aria-label', name || form.caption);
    this.describe(form.node, 'kv-form-description-' + id, description);
  }

  setFormColor(id, rgb) { this.forms.get(id).client.style.backgroundColor = rgbCss(rgb); }

  showMenuBar(id, itemIds) {
    const form = this.forms.get(id);
    form.menuItems = itemIds.map((i) => this.menuItems.get(i));
    form.rebuildMenu();
  }

  hideMenuBar(id) { this.showMenuBar(id, []); }

  addControl(formId, controlId, left, top, width, height) {
    const entry = this.controls.get(controlId);
    entry.form = formId;
    this.forms.get(formId).client.appendChild(entry.node);
    this.place(controlId, left, top, width, height);
  }

  // Tab visits the controls in this order; the others keep their place.
  setTabOrder(formId, ids) {
    const client = this.forms.get(formId).client;
    for (const id of ids) client.appendChild(this.controls.get(id).node);
  }

  showForm(id) {
    const form = this.forms.get(id);
    const wasHidden = form.node.hidden;
    form.node.hidden = false;
    this.fitForm(form);
    // A control given the focus while the form was hidden could not take it.
    if (wasHidden && form.pendingFocus !== undefined) {
      const pending = this.controls.get(form.pendingFocus);
      if (pending) this.takeFocus(pending.node);
    }
    form.pendingFocus = undefined;
  }

  closeForm(id) { this.forms.get(id).node.hidden = true; }
  formVisible(id) { return !this.forms.get(id).node.hidden; }

  // --- menus --------------------------------------------------------------

  createMenuItem(id, callback) {
    this.menuItems.set(id, {id, callback, caption: '', shortCut: 0, items: [], parent: null});
  }

  destroyMenuItem(id) {
    const item = this.menuItems.get(id);
    if (!item) return;
    if (item.parent) item.parent.items = item.parent.items.filter((i) => i !== item);
    this.menuItems.delete(id);
    this.menuChanged();
  }

  setMenuCaption(id, text) { this.menuItems.get(id).caption = text; this.menuChanged(); }
  setMenuShortcut(id, code) { this.menuItems.get(id).shortCut = code; this.menuChanged(); }

  // One of a set of choices, checked or not: said, not drawn.
  setMenuChecked(id, checked) {
    const item = this.menuItems.get(id);
    if (item.checked === checked) return;
    item.checked = checked;
    for (const form of this.forms.values()) form.menuBar.setChecked(item, checked);
  }

  addMenuChild(id, childId) {
    const item = this.menuItems.get(id);
    const child = this.menuItems.get(childId);
    child.parent = item;
    item.items.push(child);
    this.menuChanged();
  }

  menuChanged() {
    for (const form of this.forms.values()) if (form.menuItems.length) form.rebuildMenu();
  }

  // --- controls -----------------------------------------------------------

  createControl(id, kind, callback) {
    const entry = {kind, node: null, form: null};
    if (kind === 'image') {
      entry.node = element('canvas', 'kv-image');
      entry.node.width = 0;
      entry.node.height = 0;
    } else if (kind === 'label') {
      // Not a live region: what a command changed is said once, by the
      // program's announcement (announce), not by every label it touched.
      entry.node = element('div', 'kv-label');
    } else if (kind === 'button') {
      // A real button: Tab reaches it, Space and Enter click it.
      entry.node = element('button', 'kv-button', {type: 'button'});
      entry.node.addEventListener('click', () => this.fire(callback));
    } else {
      throw new Error('unknown control kind ' + kind);
    }
    entry.node.id = 'kv-control-' + id;
    this.controls.set(id, entry);
  }

  destroyControl(id) {
    const entry = this.controls.get(id);
    if (!entry) return;
    entry.node.remove();
    document.getElementById('kv-description-' + id)?.remove();
    this.controls.delete(id);
    this.dirty.delete(id);
  }

  place(id, left, top, width, height) {
    const entry = this.controls.get(id);
    const s = entry.node.style;
    s.left = left + 'px';
    s.top = top + 'px';
    s.width = width + 'px';
    s.height = height + 'px';
    if (entry.kind === 'label') s.lineHeight = height + 'px';
  }

  focus(id) {
    const entry = this.controls.get(id);
    const form = entry.form === null ? null : this.forms.get(entry.form);
    if (form && form.node.hidden) form.pendingFocus = id;
    else this.takeFocus(entry.node);
  }

  // A page in another page's frame (a course page) is a guest there: it
  // moves the keyboard focus only once the user has come to the frame, by a
  // click or by Tab, and never takes it from the host's own fields. Until
  // then the control waits, and takes the focus when the frame gets it, if
  // the user's way in has not put it somewhere already.
  takeFocus(node) {
    if (this.guest && !document.hasFocus()) {
      this.waitingFocus = node;
      return;
    }
    this.waitingFocus = null;
    node.focus({preventScroll: true});
  }

  // Once the click or key that brought the focus here has done its part (a
  // click on the form's empty area puts the focus on the page's body).
  onFrameFocused() {
    const node = this.waitingFocus;
    this.waitingFocus = null;
    if (!node) return;
    setTimeout(() => {
      if (node.isConnected && (!document.activeElement || document.activeElement === document.body))
        node.focus({preventScroll: true});
    });
  }

  setText(id, text) { this.controls.get(id).node.textContent = text; }

  // The region's old text goes first, so that the same sentence twice (the
  // same view chosen again) is a change, and said again. The new text waits
  // for the page's next task: a reader that sees both changes in one go may
  // say neither.
  announce(text) {
    const region = this.announcements;
    region.textContent = '';
    clearTimeout(this.announceTimer);
    this.announceTimer = setTimeout(() => { region.textContent = text; }, 50);
  }

  // What a screen reader says for a control: an image with a name is a
  // picture named so (a canvas says nothing by itself); an empty name
  // leaves a button or label its text. The description is read after it.
  setAccessibleText(id, name, description) {
    const entry = this.controls.get(id);
    const node = entry.node;
    if (name) node.setAttribute('aria-label', name);
    else node.removeAttribute('aria-label');
    if (entry.kind === 'image') {
      if (name) node.setAttribute('role', 'img');
      else node.removeAttribute('role');
    }
    this.describe(node, 'kv-description-' + id, description);
  }

  describe(node, descriptionId, description) {
    let holder = document.getElementById(descriptionId);
    if (!description) {
      holder?.remove();
      node.removeAttribute('aria-describedby');
      return;
    }
    if (!holder) {
      holder = element('div', '');
      holder.id = descriptionId;
      this.descriptions.appendChild(holder);
    }
    holder.textContent = description;
    node.setAttribute('aria-describedby', descriptionId);
  }

  // font: {name, height, bold, italic, underline, strikeOut, colorRgb}
  setFont(id, font) {
    const entry = this.controls.get(id);
    const s = entry.node.style;
    s.font = cssFont(font, this.measureContext);
    if (entry.kind === 'label' && s.height) s.lineHeight = s.height; // the shorthand reset it
    s.color = rgbCss(font.colorRgb);
    s.textDecoration = [font.underline ? 'underline' : '', font.strikeOut ? 'line-through' : ''].join(' ').trim() || 'none';
  }

  // --- images -------------------------------------------------------------

  // The image's bitmap changed: like a window system's repaint request, the
  // paint waits for the page's next frame, however often it was asked for
  // meanwhile; then `callback` hands the pixels over (putPixels).
  invalidate(id, callback) {
    this.dirty.set(id, callback);
    if (!this.frameRequested) {
      this.frameRequested = true;
      requestAnimationFrame(() => this.paint());
    }
  }

  paint() {
    this.frameRequested = false;
    if (global.devicePixelRatio !== this.fittedRatio) this.fitForms(); // missed by both watchers

    const dirty = [...this.dirty.values()];
    this.dirty.clear();
    for (const callback of dirty) this.fire(callback);
  }

  // `rgba` is a view of width * height pixels in the canvas's byte order.
  putPixels(id, rgba, width, height) {
    const entry = this.controls.get(id);
    const canvas = entry.node;
    if (canvas.width !== width || canvas.height !== height || !entry.context) {
      canvas.width = width;
      canvas.height = height;
      entry.context = canvas.getContext('2d', {alpha: false});
    }
    entry.context.putImageData(new ImageData(rgba, width, height), 0, 0);
  }

  // Without a bitmap an image shows the background.
  clearImage(id, width, height, rgb) {
    const entry = this.controls.get(id);
    const canvas = entry.node;
    canvas.width = width;
    canvas.height = height;
    entry.context = canvas.getContext('2d', {alpha: false});
    entry.context.fillStyle = rgbCss(rgb);
    entry.context.fillRect(0, 0, width, height);
  }

  // --- text ---------------------------------------------------------------

  // The cell of `text` in `font` as the desktop backend sizes it: the
  // advance of the text wide, ascent + descent of the font high.
  measureText(font, text) {
    const context = this.measureContext;
    context.font = cssFont(font, context);
    const m = context.measureText(text);
    const ascent = Math.round(m.fontBoundingBoxAscent);
    const descent = Math.round(m.fontBoundingBoxDescent);
    return {width: Math.round(m.width), height: ascent + descent, ascent};
  }

  // Draws `text` in its cell with the browser's text drawing and writes the
  // cell's pixels (0xFFRRGGBB) into `target`, a view of width * height
  // pixels. Glyph pixels at least half covered take the text colour, the
  // others the background: the bitmap holds only the colours drawn, as
  // without antialiasing.
  renderText(font, text, textRgb, backRgb, target, width, height) {
    const cell = this.measureText(font, text);
    const canvas = this.cellCanvas;
    if (canvas.width < width || canvas.height < height) {
      canvas.width = Math.max(canvas.width, width);
      canvas.height = Math.max(canvas.height, height);
    }
    const c = this.cellContext;
    c.clearRect(0, 0, width, height);
    c.font = cssFont(font, this.measureContext);
    c.fillStyle = '#000';
    c.textBaseline = 'alphabetic';
    c.fillText(text, 0, cell.ascent);
    const coverage = c.getImageData(0, 0, width, height).data;
    const ink = (0xFF000000 | textRgb) >>> 0;
    const back = (0xFF000000 | backRgb) >>> 0;
    for (let i = 0; i < width * height; ++i) target[i] = coverage[4 * i + 3] >= 128 ? ink : back;
  }

  // --- timers -------------------------------------------------------------

  startTimer(id, interval, callback) {
    this.stopTimer(id);
    this.timers.set(id, new PacedTimer(interval, () => this.fire(callback)));
  }

  stopTimer(id) {
    if (this.timers.has(id)) this.timers.get(id).stop();
    this.timers.delete(id);
  }

  // --- messages and help --------------------------------------------------

  // Modal over the page; `callback` runs once the user has closed it.
  showMessage(kind, title, text, callback) { this.message.show(kind, title, text, () => this.fire(callback)); }

  // The shared help reader's limits, from the web backend as the program
  // starts: {maxFileBytes}.
  setHelpRules(rules) { this.helpRules = rules; }

  createHelpWindow(id, backCallback) {
    this.helpWindows.set(id, new HelpWindow(this.root, (link) => this.helpLink(id, link), () => this.fire(backCallback),
      () => this.controlBoxes(), (text) => this.announce(text)));
  }

  destroyHelpWindow(id) {
    const w = this.helpWindows.get(id);
    if (w) { w.close(); w.destroy(); }
    this.helpWindows.delete(id);
  }

  helpShowPage(id, title, html, links, canGoBack) { this.helpWindows.get(id).showPage(title, html, links, canGoBack); }
  helpPresent(id) { this.helpWindows.get(id).present(); }
  helpVisible(id) { return this.helpWindows.get(id).visible; }

  // Where the shown forms' controls and menu bars are on the screen.
  controlBoxes() {
    const boxes = [];
    for (const form of this.forms.values()) {
      if (form.node.hidden) continue;
      for (const node of [form.menuHost, ...form.client.children])
        if (!node.hidden) boxes.push(node.getBoundingClientRect());
    }
    return boxes.filter((b) => b.width > 0 && b.height > 0);
  }

  // --- keys ---------------------------------------------------------------

  activeForm() {
    const focused = document.activeElement;
    for (const form of this.forms.values()) if (!form.node.hidden && form.node.contains(focused)) return form;
    const main = this.forms.get(this.mainForm);
    return main && !main.node.hidden ? main : null;
  }

  onKeyDown(e) {
    if (e.key === 'F1' || e.key === 'F10') e.preventDefault(); // never the browser's help or menu
    if (this.message.open) return; // modal: the forms take no keys meanwhile
    const form = this.activeForm();
    // Escape closes an open help window from anywhere in the page, unless it
    // is closing a menu of the focused form's.
    if (e.key === 'Escape' && !e.altKey && !e.ctrlKey && !e.shiftKey && !e.metaKey
        && !(form && form.menuBar.contains(document.activeElement))) {
      const open = [...this.helpWindows.values()].find((w) => w.visible);
      if (open) {
        e.preventDefault();
        e.stopPropagation();
        open.close();
        return;
      }
    }
    if (!form) return;
    if (e.key === 'F10' && !e.shiftKey && !e.ctrlKey && !e.altKey) {
      e.stopPropagation();
      form.menuBar.toggleFocus();
      return;
    }
    const code = shortcutOf(e);
    const item = code ? form.shortcuts.get(code) : undefined;
    if (item) {
      e.preventDefault();
      e.stopPropagation();
      form.menuBar.close();
      this.fire(item.callback);
    }
  }
}

global.KestavinPage = KestavinPage;

})(globalThis, globalThis.KestavinParts);
