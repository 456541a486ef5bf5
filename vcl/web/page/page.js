// The page side of the web backend: the DOM that stands for the form, its
// controls, its menu bar, the message box and the help viewer, and the
// browser's text drawing and interval timer. The C++ side (vcl/web/*.cpp)
// calls it through Module.page; what the user does comes back through the
// callbacks given to the constructor. Nothing here knows the program: it
// knows forms, controls, menus and help topics.
'use strict';

(function (global) {

// The faces a form definition names, as the browser is to find them.
// "MS Sans Serif" is a bitmap face no browser draws; the desktop backend
// takes Liberation Sans of the same metrics for it, and so does this one,
// from the web font the page ships. Any other face is asked for by its
// name first, then in the shipped face of the same kind (Liberation Serif
// stands in for "Times New Roman" with the same metrics).
const SHIPPED_SANS = '"Liberation Sans"';
const SHIPPED_SERIF = '"Liberation Serif"';
const DEFAULT_PIXEL_SIZE = 11; // the classic default for Height 0

function quoteFamily(name) {
  return '"' + String(name).replace(/["\\]/g, '') + '"';
}

function familyList(name) {
  if (name === 'MS Sans Serif') return SHIPPED_SANS;
  const serif = /times|serif|roman|georgia|garamond/i.test(name) && !/sans/i.test(name);
  return quoteFamily(name) + ', ' + (serif ? SHIPPED_SERIF + ', serif' : SHIPPED_SANS + ', sans-serif');
}

// font: {name, height, bold, italic, underline, strikeOut, color}
// A negative height is the character height in pixels (the CSS size); a
// positive one is the cell height, internal leading included, scaled as
// the desktop backend does so that ascent + descent comes out as that height.
function cssFont(font, measureContext) {
  const style = (font.italic ? 'italic ' : '') + (font.bold ? 'bold ' : '');
  const family = familyList(font.name);
  let size = DEFAULT_PIXEL_SIZE;
  if (font.height < 0) {
    size = -font.height;
  } else if (font.height > 0) {
    const reference = 100;
    measureContext.font = style + reference + 'px ' + family;
    const m = measureContext.measureText('X');
    const cell = m.fontBoundingBoxAscent + m.fontBoundingBoxDescent;
    size = cell > 0 ? Math.max(1, Math.round(font.height * reference / cell)) : font.height;
  }
  return style + size + 'px ' + family;
}

function rgbCss(rgb) {
  return '#' + (rgb & 0xFFFFFF).toString(16).padStart(6, '0');
}

// Key codes of the classic library (virtual keys) for KeyboardEvent.key,
// for the keys a shortcut may name: F1..F12, letters, digits, and a few more.
function virtualKeyOf(event) {
  const key = event.key;
  let m = /^F([1-9]|1[0-2])$/.exec(key);
  if (m) return 111 + Number(m[1]);
  if (/^[a-zA-Z]$/.test(key)) return key.toUpperCase().charCodeAt(0);
  if (/^[0-9]$/.test(key)) return key.charCodeAt(0);
  switch (key) {
    case 'Backspace': return 8;
    case 'Tab': return 9;
    case 'Enter': return 13;
    case 'Escape': return 27;
    case ' ': return 32;
    case 'Insert': return 45;
    case 'Delete': return 46;
    default: return 0;
  }
}

const SHIFT = 0x2000, CTRL = 0x4000, ALT = 0x8000;

function shortcutOf(event) {
  const vk = virtualKeyOf(event);
  if (!vk) return 0;
  return vk | (event.shiftKey ? SHIFT : 0) | (event.ctrlKey ? CTRL : 0) | (event.altKey ? ALT : 0);
}

function shortcutText(code) {
  if (!code) return '';
  const vk = code & 0xFF;
  let name;
  if (vk >= 112 && vk <= 123) name = 'F' + (vk - 111);
  else if ((vk >= 65 && vk <= 90) || (vk >= 48 && vk <= 57)) name = String.fromCharCode(vk);
  else name = {8: 'Backspace', 9: 'Tab', 13: 'Enter', 27: 'Esc', 32: 'Space', 45: 'Ins', 46: 'Del'}[vk] || '';
  return (code & CTRL ? 'Ctrl+' : '') + (code & ALT ? 'Alt+' : '') + (code & SHIFT ? 'Shift+' : '') + name;
}

function element(tag, className, attributes) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
  return e;
}

// ---------------------------------------------------------------------------
// The menu bar, after the WAI-ARIA menubar pattern: one tab stop for the bar,
// arrows move, Enter and Space choose, Escape closes and gives focus back.

class MenuBar {
  constructor(host, onChoose) {
    this.onChoose = onChoose;
    this.bar = element('div', 'kv-menubar', {role: 'menubar', 'aria-label': 'Главное меню'});
    host.appendChild(this.bar);
    this.tops = [];          // {item, button, menu, entries: [{item, node}]}
    this.openIndex = -1;
    this.returnFocus = null; // where focus goes back to when the bar is left
    this.bar.addEventListener('keydown', (e) => this.onKey(e));
    // A click on the bar focuses it before the click arrives: note where the
    // focus was first, to give it back.
    this.bar.addEventListener('pointerdown', () => {
      if (!this.bar.contains(document.activeElement)) this.returnFocus = document.activeElement;
    }, true);
    this.bar.addEventListener('focusout', (e) => {
      if (!this.bar.contains(e.relatedTarget)) this.close();
    });
    document.addEventListener('pointerdown', (e) => {
      if (!this.bar.contains(e.target)) this.close();
    }, true);
  }

  // items: [{id, caption, shortCut, items: [...]}] for the top level
  build(items) {
    this.bar.textContent = '';
    this.tops = [];
    this.openIndex = -1;
    items.forEach((item, index) => {
      const button = element('div', 'kv-menubar-item', {role: 'menuitem', tabindex: index === 0 ? '0' : '-1'});
      button.textContent = item.caption;
      const top = {item, button, menu: null, entries: []};
      if (item.items.length) {
        button.setAttribute('aria-haspopup', 'menu');
        button.setAttribute('aria-expanded', 'false');
        const menu = element('div', 'kv-menu', {role: 'menu', 'aria-label': item.caption});
        menu.hidden = true;
        for (const child of item.items) {
          const node = element('div', 'kv-menu-item', {role: 'menuitem', tabindex: '-1'});
          const caption = element('span', 'kv-menu-caption');
          caption.textContent = child.caption;
          node.appendChild(caption);
          if (child.shortCut) {
            const keys = shortcutText(child.shortCut);
            node.setAttribute('aria-keyshortcuts', keys.replace(/Ctrl/, 'Control'));
            const hint = element('span', 'kv-menu-shortcut', {'aria-hidden': 'true'});
            hint.textContent = keys;
            node.appendChild(hint);
          }
          node.addEventListener('click', (e) => { e.stopPropagation(); this.choose(child); });
          node.addEventListener('pointerenter', () => node.focus());
          menu.appendChild(node);
          top.entries.push({item: child, node});
        }
        button.appendChild(menu);
      }
      button.addEventListener('click', (e) => {
        if (top.menu && top.menu.contains(e.target)) return;
        if (!top.menu) { this.choose(item); return; }
        if (this.openIndex === index) this.close(); else this.open(index, 0);
      });
      button.addEventListener('pointerenter', () => {
        if (this.openIndex >= 0 && this.openIndex !== index) this.open(index, -1);
      });
      top.menu = button.querySelector('.kv-menu');
      this.bar.appendChild(button);
      this.tops.push(top);
    });
  }

  // F10: into the bar, and out of it again as the classic menu bar does.
  toggleFocus() {
    if (!this.tops.length) return;
    if (this.bar.contains(document.activeElement)) { this.leave(); return; }
    this.returnFocus = document.activeElement;
    this.focusTop(0);
  }

  focusTop(index) {
    this.tops.forEach((t, i) => t.button.setAttribute('tabindex', i === index ? '0' : '-1'));
    this.tops[index].button.focus();
  }

  // entry: index of the item to focus, -1 for none (hover), 'last' for the last
  open(index, entry) {
    if (this.openIndex >= 0 && this.openIndex !== index) this.closeMenu(this.openIndex);
    const top = this.tops[index];
    if (!this.bar.contains(document.activeElement)) this.returnFocus = document.activeElement;
    this.focusTop(index);
    if (!top.menu) { this.openIndex = -1; return; }
    top.menu.hidden = false;
    top.button.setAttribute('aria-expanded', 'true');
    this.openIndex = index;
    if (entry === 'last') entry = top.entries.length - 1;
    if (entry >= 0 && top.entries[entry]) top.entries[entry].node.focus();
  }

  closeMenu(index) {
    const top = this.tops[index];
    if (top && top.menu) {
      top.menu.hidden = true;
      top.button.setAttribute('aria-expanded', 'false');
    }
  }

  close() {
    if (this.openIndex >= 0) this.closeMenu(this.openIndex);
    this.openIndex = -1;
  }

  leave() {
    this.close();
    const back = this.returnFocus;
    this.returnFocus = null;
    if (back && back !== document.body && document.contains(back) && !this.bar.contains(back)) back.focus();
    else if (document.activeElement && this.bar.contains(document.activeElement)) document.activeElement.blur();
  }

  choose(item) {
    this.leave();
    this.onChoose(item);
  }

  onKey(e) {
    const topIndex = this.tops.findIndex((t) => t.button === e.target || t.button.contains(e.target));
    if (topIndex < 0) return;
    const top = this.tops[topIndex];
    const entryIndex = top.entries.findIndex((en) => en.node === e.target);
    const inMenu = entryIndex >= 0;
    const n = this.tops.length;
    let handled = true;
    switch (e.key) {
      case 'ArrowRight':
      case 'ArrowLeft': {
        const next = (topIndex + (e.key === 'ArrowRight' ? 1 : n - 1)) % n;
        if (this.openIndex >= 0) this.open(next, 0); else this.focusTop(next);
        break;
      }
      case 'ArrowDown':
      case 'ArrowUp':
        if (inMenu) {
          const m = top.entries.length;
          const next = (entryIndex + (e.key === 'ArrowDown' ? 1 : m - 1)) % m;
          top.entries[next].node.focus();
        } else if (top.menu) {
          this.open(topIndex, e.key === 'ArrowDown' ? 0 : 'last');
        }
        break;
      case 'Home':
      case 'End':
        if (inMenu) top.entries[e.key === 'Home' ? 0 : top.entries.length - 1].node.focus();
        else this.focusTop(e.key === 'Home' ? 0 : n - 1);
        break;
      case 'Enter':
      case ' ':
        if (inMenu) this.choose(top.entries[entryIndex].item);
        else if (top.menu) this.open(topIndex, 0);
        else this.choose(top.item);
        break;
      case 'Escape':
        if (inMenu) { this.close(); this.focusTop(topIndex); } else { this.leave(); }
        break;
      case 'Tab':
        this.close();
        handled = false;
        break;
      default:
        handled = false;
    }
    if (handled) { e.preventDefault(); e.stopPropagation(); }
  }
}

// ---------------------------------------------------------------------------
// The help viewer's window: an in-page window over the form, not modal. What
// it shows, where its links lead and its history are the shared body's; here
// a page of Markdown is only shown. Markdown goes through marked, the HTML it
// makes through DOMPurify: no script, no style, no image, no form, and no
// link but "#id" to a topic of the same file.

const TOPIC_LINK = /^#[A-Za-z0-9_-]{1,64}$/;

const HELP_TAGS = ['a', 'b', 'blockquote', 'br', 'code', 'del', 'em', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'hr',
  'i', 'input', 'li', 'ol', 'p', 'pre', 's', 'span', 'strong', 'table', 'tbody', 'td', 'th', 'thead', 'tr', 'ul'];

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'}[c]));
}

let markdownRenderer = null;

// GitHub-flavoured Markdown without HTML, as the desktop viewer reads it.
function renderMarkdown(markdown) {
  if (!markdownRenderer) {
    markdownRenderer = new global.marked.Marked({gfm: true, breaks: false, async: false});
    markdownRenderer.use({
      renderer: {
        // Raw HTML is text.
        html(token) { return escapeHtml(token.text); },
        // Images are never loaded; what stands in their place is their text.
        image(token) { return escapeHtml(token.text || ''); },
        // A link that leads nowhere in this file is shown but does nothing.
        link(token) {
          const text = this.parser.parseInline(token.tokens);
          if (TOPIC_LINK.test(token.href)) return '<a href="' + escapeHtml(token.href) + '">' + text + '</a>';
          return '<a class="kv-help-deadlink">' + text + '</a>';
        },
      },
    });
  }
  return sanitize(markdownRenderer.parse(markdown));
}

function sanitize(html) {
  const purify = global.DOMPurify;
  purify.addHook('afterSanitizeAttributes', (node) => {
    if (node.tagName === 'A' && node.hasAttribute('href') && !TOPIC_LINK.test(node.getAttribute('href')))
      node.removeAttribute('href');
    if (node.tagName === 'INPUT') {
      if (node.getAttribute('type') !== 'checkbox') node.remove();
      else node.setAttribute('disabled', '');
    }
  });
  try {
    return purify.sanitize(html, {
      ALLOWED_TAGS: HELP_TAGS,
      ALLOWED_ATTR: ['href', 'class', 'align', 'type', 'checked', 'disabled', 'start'],
      ALLOWED_URI_REGEXP: TOPIC_LINK,
      RETURN_DOM_FRAGMENT: true,
    });
  } finally {
    purify.removeHook('afterSanitizeAttributes');
  }
}

class HelpWindow {
  // onLink(topicId) for a "#id" link chosen, onBack() for the back button.
  constructor(host, onLink, onBack) {
    this.returnFocus = null;
    const dialog = element('div', 'kv-help', {role: 'dialog', 'aria-modal': 'false'});
    dialog.hidden = true;
    const bar = element('div', 'kv-help-bar');
    this.back = element('button', 'kv-help-back', {type: 'button', title: 'Назад (Alt+Влево)'});
    this.back.textContent = '← Назад';
    this.titleNode = element('span', 'kv-help-caption');
    this.titleNode.id = 'kv-help-title-' + (++HelpWindow.count);
    dialog.setAttribute('aria-labelledby', this.titleNode.id);
    const close = element('button', 'kv-help-close', {type: 'button', 'aria-label': 'Закрыть', title: 'Закрыть (Esc)'});
    close.textContent = '×';
    bar.append(this.back, this.titleNode, close);
    this.body = element('div', 'kv-help-body', {tabindex: '0'});
    dialog.append(bar, this.body);
    host.appendChild(dialog);
    this.dialog = dialog;

    this.back.addEventListener('click', () => onBack());
    close.addEventListener('click', () => this.close());
    dialog.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && !e.altKey && !e.ctrlKey && !e.shiftKey) {
        e.preventDefault();
        e.stopPropagation();
        this.close();
      } else if (e.key === 'ArrowLeft' && e.altKey && !e.ctrlKey && !e.shiftKey) {
        // Alt+Left would take the browser back a page, out of the program.
        e.preventDefault();
        e.stopPropagation();
        onBack();
      }
    });
    this.body.addEventListener('click', (e) => {
      const link = e.target.closest('a');
      if (!link) return;
      e.preventDefault();
      const href = link.getAttribute('href');
      if (href && TOPIC_LINK.test(href)) onLink(href.slice(1));
    });
  }

  showPage(title, markdown, canGoBack) {
    const hadFocus = this.dialog.contains(document.activeElement);
    this.titleNode.textContent = title;
    this.body.replaceChildren(renderMarkdown(markdown));
    this.body.scrollTop = 0;
    this.back.disabled = !canGoBack;
    // The link or button that led here may be gone or disabled: the keys stay in the window.
    if (!this.dialog.hidden && (hadFocus || document.activeElement === document.body))
      this.body.focus({preventScroll: true});
  }

  present() {
    if (this.dialog.hidden && !this.dialog.contains(document.activeElement)) this.returnFocus = document.activeElement;
    this.dialog.hidden = false;
    this.body.focus({preventScroll: true});
  }

  get visible() { return !this.dialog.hidden; }

  plainText() { return this.body.innerText; }

  close() {
    if (this.dialog.hidden) return;
    this.dialog.hidden = true;
    const back = this.returnFocus;
    this.returnFocus = null;
    if (back && back !== document.body && document.contains(back)) back.focus({preventScroll: true});
  }

  destroy() { this.dialog.remove(); }
}
HelpWindow.count = 0;

// ---------------------------------------------------------------------------
// The message box: modal, one at a time.

class MessageBox {
  constructor(host) {
    this.dialog = element('dialog', 'kv-message', {'aria-labelledby': 'kv-message-title', 'aria-describedby': 'kv-message-text'});
    const title = element('div', 'kv-message-title', {id: 'kv-message-title'});
    const row = element('div', 'kv-message-row');
    this.icon = element('span', 'kv-message-icon', {'aria-hidden': 'true'});
    const text = element('p', 'kv-message-text', {id: 'kv-message-text'});
    row.append(this.icon, text);
    const buttons = element('div', 'kv-message-buttons');
    const ok = element('button', 'kv-message-ok', {type: 'button'});
    ok.textContent = 'OK';
    ok.addEventListener('click', () => this.dismiss());
    buttons.appendChild(ok);
    this.dialog.append(title, row, buttons);
    host.appendChild(this.dialog);
    this.titleNode = title;
    this.textNode = text;
    this.okButton = ok;
    this.returnFocus = null;
    this.onClosed = null;
    this.waiting = [];
    // Escape closes the box as its OK button does.
    this.dialog.addEventListener('close', () => {
      const back = this.returnFocus;
      const onClosed = this.onClosed;
      this.returnFocus = null;
      this.onClosed = null;
      if (back && document.contains(back)) back.focus({preventScroll: true});
      if (onClosed) onClosed();
      if (this.waiting.length && !this.dialog.open) this.show(...this.waiting.shift());
    });
  }

  get open() { return this.dialog.open; }

  // kind: 'error' or 'warning'; onClosed runs once the user has closed it.
  // A message that comes while one is shown waits for it.
  show(kind, title, text, onClosed) {
    if (this.dialog.open) {
      this.waiting.push([kind, title, text, onClosed]);
      return;
    }
    this.returnFocus = document.activeElement;
    this.onClosed = onClosed;
    this.dialog.dataset.kind = kind;
    this.icon.textContent = kind === 'error' ? '✕' : '!';
    this.titleNode.textContent = title;
    this.textNode.textContent = text;
    this.dialog.showModal();
    this.okButton.focus();
  }

  state() {
    return this.dialog.open ? {open: true, title: this.titleNode.textContent, text: this.textNode.textContent} : {open: false};
  }

  dismiss() { if (this.dialog.open) this.dialog.close(); }
}

// ---------------------------------------------------------------------------
// A form's window: the menu bar on top, the client area below it.

class FormWindow {
  constructor(host, onChoose) {
    this.node = element('div', 'kv-form');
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

class KestavinPage {
  // root: the element the forms are built in. fire(callbackId) runs a
  // callback of the C++ side (a click, a menu choice, a timer tick, a
  // paint); helpLink(windowId, topicId) reports a link the reader chose.
  constructor(root, fire, helpLink) {
    this.root = root;
    this.fire = fire;
    this.helpLink = helpLink;
    this.controls = new Map(); // id -> {kind, node, ...}
    this.forms = new Map();    // id -> FormWindow
    this.menuItems = new Map(); // id -> {id, callback, caption, shortCut, items, parent}
    this.helpWindows = new Map();
    this.timers = new Map();   // id -> interval handle
    this.dirty = new Map();    // image id -> paint callback id
    this.frameRequested = false;
    this.mainForm = null;

    root.textContent = '';
    this.message = new MessageBox(root);
    this.measureContext = new OffscreenCanvas(1, 1).getContext('2d');
    this.cellCanvas = new OffscreenCanvas(64, 32);
    this.cellContext = this.cellCanvas.getContext('2d', {willReadFrequently: true});

    document.addEventListener('keydown', (e) => this.onKeyDown(e), true);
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
  }

  setFormCaption(id, text) {
    const form = this.forms.get(id);
    form.caption = text;
    form.node.setAttribute('aria-label', text);
    if (id === this.mainForm) document.title = text;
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
    // A control given the focus while the form was hidden could not take it.
    if (wasHidden && form.pendingFocus !== undefined) {
      const pending = this.controls.get(form.pendingFocus);
      if (pending) pending.node.focus({preventScroll: true});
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
      entry.node = element('div', 'kv-label');
    } else if (kind === 'button') {
      // A real button: Tab reaches it, Space and Enter click it.
      entry.node = element('button', 'kv-button', {type: 'button'});
      entry.node.addEventListener('click', () => this.fire(callback));
    } else {
      throw new Error('unknown control kind ' + kind);
    }
    this.controls.set(id, entry);
  }

  destroyControl(id) {
    const entry = this.controls.get(id);
    if (!entry) return;
    entry.node.remove();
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
    else entry.node.focus({preventScroll: true});
  }

  setText(id, text) { this.controls.get(id).node.textContent = text; }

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

  // The browser's interval timer. It never fires twice to make up for a
  // time it could not fire (a hidden tab, a busy page): after a pause the
  // events go on at their interval, without a burst.
  startTimer(id, interval, callback) {
    this.stopTimer(id);
    this.timers.set(id, setInterval(() => this.fire(callback), interval));
  }

  stopTimer(id) {
    if (this.timers.has(id)) clearInterval(this.timers.get(id));
    this.timers.delete(id);
  }

  // --- messages and help --------------------------------------------------

  // Modal over the page; `callback` runs once the user has closed it.
  showMessage(kind, title, text, callback) { this.message.show(kind, title, text, () => this.fire(callback)); }

  createHelpWindow(id, backCallback) {
    this.helpWindows.set(id, new HelpWindow(this.root, (topic) => this.helpLink(id, topic), () => this.fire(backCallback)));
  }

  destroyHelpWindow(id) {
    const w = this.helpWindows.get(id);
    if (w) { w.close(); w.destroy(); }
    this.helpWindows.delete(id);
  }

  helpShowPage(id, title, markdown, canGoBack) { this.helpWindows.get(id).showPage(title, markdown, canGoBack); }
  helpPresent(id) { this.helpWindows.get(id).present(); }
  helpVisible(id) { return this.helpWindows.get(id).visible; }
  helpPlainText(id) { return this.helpWindows.get(id).plainText(); }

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

  // --- for tests ------------------------------------------------------------

  // What the page shows of its forms, for the browser tests.
  snapshot() {
    const images = [], labels = [], buttons = [];
    for (const entry of this.controls.values()) {
      const n = entry.node;
      const box = {left: parseInt(n.style.left, 10), top: parseInt(n.style.top, 10),
        width: parseInt(n.style.width, 10), height: parseInt(n.style.height, 10)};
      if (entry.kind === 'image') images.push(box);
      else if (entry.kind === 'label') labels.push({...box, text: n.textContent});
      else buttons.push({...box, text: n.textContent});
    }
    return {title: document.title, images, labels, buttons, message: this.message.state()};
  }
}

KestavinPage.cssFont = cssFont;
global.KestavinPage = KestavinPage;

})(globalThis);
