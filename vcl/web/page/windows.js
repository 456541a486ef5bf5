// The page side of the web backend (see page.js): the help viewer's window
// and the message box.
'use strict';

(function (parts) {

const {element} = parts;

// ---------------------------------------------------------------------------
// The help viewer's window: an in-page window over the form, not modal. What
// it shows, where its links lead and its history are the shared body's; here
// a page is only shown. The body sends the topic as a document of its own
// (vcl/HelpDocument.h): a few tags, every text escaped, no raw HTML. It still
// goes through DOMPurify, a second fence: no script, no style, no image, no
// form, and no link but those the body says lead to a topic (the page's
// `links`, each as its author wrote it). Such a link leads to a topic, not to
// a place in the page, so it keeps no href (a screen reader would call it a
// link within the page, and no element has its id): it is a link by its
// role, reached by Tab, followed by a click or Enter, its destination in
// data-link. Every other link is shown as one and leads nowhere, as on the
// desktop. A task list item ("checked" or "unchecked") gets its box here.

const HELP_TAGS = ['a', 'blockquote', 'br', 'code', 'em', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'hr',
  'li', 'ol', 'p', 'pre', 's', 'strong', 'table', 'tbody', 'td', 'th', 'thead', 'tr', 'ul'];

// A value the sanitizer lets through in no URL attribute but a live link's.
const TOPIC_LINK = /^#[A-Za-z0-9_-]+$/;

function renderDocument(html, links) {
  const live = new Set(links);
  const page = globalThis.DOMPurify.sanitize(html, {
    ALLOWED_TAGS: HELP_TAGS,
    ALLOWED_ATTR: ['class', 'align', 'start', 'href'],
    ALLOWED_URI_REGEXP: TOPIC_LINK,
    // DOMPurify holds the value of every attribute not named here to the
    // URL pattern above: a table cell would lose its alignment and a list
    // its first number.
    ADD_URI_SAFE_ATTR: ['align', 'start'],
    RETURN_DOM_FRAGMENT: true,
  });
  for (const a of page.querySelectorAll('a')) {
    const href = a.getAttribute('href');
    a.removeAttribute('href');
    if (href !== null && live.has(href)) {
      a.dataset.link = href;
      a.setAttribute('role', 'link');
      a.setAttribute('tabindex', '0');
    } else {
      a.classList.add('kv-help-deadlink');
    }
  }
  for (const item of page.querySelectorAll('li.checked, li.unchecked')) {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.disabled = true;
    box.checked = item.classList.contains('checked');
    item.classList.add('kv-help-task');
    item.prepend(box);
  }
  return page;
}

// Where a window of the page may go: inside the viewport, this far from its edges.
const EDGE = 8;

// How much of `box` the rectangle r covers.
function overlap(box, r) {
  const w = Math.min(box.right, r.right) - Math.max(box.left, r.left);
  const h = Math.min(box.bottom, r.bottom) - Math.max(box.top, r.top);
  return w > 0 && h > 0 ? w * h : 0;
}

class HelpWindow {
  // onLink(link) for one of the page's links chosen, onBack() for the back button;
  // controls() the boxes on screen of the controls it should leave in view;
  // announce(text) has a screen reader say the text once.
  constructor(host, onLink, onBack, controls, announce = () => {}) {
    this.returnFocus = null;
    this.controls = controls;
    this.announce = announce;
    this.placed = false;
    this.leaving = null; // the window closed, not yet out of the page (see close)
    const dialog = element('div', 'kv-help', {role: 'dialog', 'aria-modal': 'false'});
    dialog.hidden = true;
    const bar = element('div', 'kv-help-bar');
    this.back = element('button', 'kv-help-back', {type: 'button', title: 'Назад (Alt+Влево)'});
    this.back.textContent = '← Назад';
    this.titleNode = element('span', 'kv-help-caption');
    this.titleNode.id = 'kv-help-title-' + (++HelpWindow.count);
    dialog.setAttribute('aria-labelledby', this.titleNode.id);
    const close = element('button', 'kv-help-close', {type: 'button', 'aria-label': 'Закрыть', title: 'Закрыть (Esc)'});
    // A cross drawn, not a letter: the button's name is its word alone, with
    // no text beside it that a checker or a speech user would match it to.
    const svg = 'http://www.w3.org/2000/svg';
    const cross = document.createElementNS(svg, 'svg');
    for (const [k, v] of Object.entries({viewBox: '0 0 10 10', width: '10', height: '10', 'aria-hidden': 'true',
      focusable: 'false', class: 'kv-help-cross'})) cross.setAttribute(k, v);
    const path = document.createElementNS(svg, 'path');
    path.setAttribute('d', 'M1 1 L9 9 M9 1 L1 9');
    cross.appendChild(path);
    close.appendChild(cross);
    bar.append(this.back, this.titleNode, close);
    // A region to a screen reader, named by the window's title: the keys it
    // reads with then go through it line by line, heading by heading and its
    // table cell by cell; a plain focused block would be read out whole, its
    // table left out. Not a document: a reader that takes a focused document
    // for the whole page (Orca 48 in Chromium) puts its caret back where it
    // was in the page, and Down never reaches the help.
    this.body = element('div', 'kv-help-body', {tabindex: '0', role: 'region', 'aria-labelledby': this.titleNode.id});
    dialog.append(bar, this.body);
    host.appendChild(dialog);
    this.dialog = dialog;

    this.back.addEventListener('click', () => onBack());
    close.addEventListener('click', () => this.close());
    this.dragByBar(bar);
    // Resized by its corner (CSS resize): kept inside the viewport.
    if (globalThis.ResizeObserver) new ResizeObserver(() => { if (!this.dialog.hidden) this.keepInView(); }).observe(dialog);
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
    const follow = (e) => {
      const link = e.target.closest('a');
      if (!link) return;
      e.preventDefault();
      // Only the page's links keep data-link through the sanitizer.
      if (link.dataset.link) onLink(link.dataset.link);
    };
    this.body.addEventListener('click', follow);
    this.body.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && !e.altKey && !e.ctrlKey && !e.shiftKey && !e.metaKey && e.target.closest('a[data-link]')) follow(e);
    });
  }

  // `html`: the body's document of the topic; `links`: the destinations, as
  // written, of the links that lead somewhere.
  showPage(title, html, links, canGoBack) {
    const hadFocus = this.dialog.contains(document.activeElement);
    this.titleNode.textContent = title;
    this.body.replaceChildren(renderDocument(html, links));
    this.body.scrollTop = 0;
    this.back.disabled = !canGoBack;
    // The link or button that led here may be gone or disabled: the keys stay in the window.
    if (this.visible && (hadFocus || document.activeElement === document.body)) {
      this.body.focus({preventScroll: true});
      // A reader says nothing of a document it is already in: the new topic by its title.
      this.announce(title);
    }
  }

  present() {
    const wasHidden = this.stayIfLeaving() || this.dialog.hidden;
    if (wasHidden && !this.dialog.contains(document.activeElement)) this.returnFocus = document.activeElement;
    this.dialog.hidden = false;
    if (wasHidden && !this.placed) this.placeBesideControls();
    this.keepInView();
    this.body.focus({preventScroll: true});
    // Nor of one the focus went into: the window by its title, once it opens.
    if (wasHidden) this.announce(this.titleNode.textContent);
  }

  // The first time it opens: where it covers the fewest controls, beside the
  // form where there is room; of equal places, the one that covers least of
  // them, then the first of: right of the form, left, below, above, the
  // viewport's corners.
  placeBesideControls() {
    const view = {width: document.documentElement.clientWidth, height: document.documentElement.clientHeight};
    const size = this.dialog.getBoundingClientRect();
    const boxes = this.controls();
    if (!boxes.length) return;
    const form = boxes.reduce((a, b) => ({left: Math.min(a.left, b.left), top: Math.min(a.top, b.top),
      right: Math.max(a.right, b.right), bottom: Math.max(a.bottom, b.bottom)}));
    const clampX = (x) => Math.max(EDGE, Math.min(x, view.width - size.width - EDGE));
    const clampY = (y) => Math.max(EDGE, Math.min(y, view.height - size.height - EDGE));
    const places = [
      [form.right + EDGE, form.top], [form.left - size.width - EDGE, form.top],
      [form.left, form.bottom + EDGE], [form.left, form.top - size.height - EDGE],
      [view.width, 0], [0, 0], [view.width, view.height], [0, view.height],
    ].map(([x, y]) => [clampX(x), clampY(y)]);
    let best = null;
    for (const [left, top] of places) {
      const box = {left, top, right: left + size.width, bottom: top + size.height};
      const covered = boxes.filter((b) => overlap(box, b) > 0);
      const score = [covered.length, covered.reduce((sum, b) => sum + overlap(box, b), 0)];
      if (!best || score[0] < best.score[0] || (score[0] === best.score[0] && score[1] < best.score[1])) best = {left, top, score};
    }
    this.moveTo(best.left, best.top);
    this.placed = true;
  }

  moveTo(left, top) {
    this.dialog.style.left = Math.round(left) + 'px';
    this.dialog.style.top = Math.round(top) + 'px';
    this.dialog.style.right = 'auto';
  }

  // Whatever the viewport does (a resize, a phone turned), the window stays
  // inside it, smaller if it must; and back at its own size (the style's,
  // or the one its reader gave it by its corner) once there is room again.
  keepInView() {
    if (this.dialog.hidden) return;
    const d = this.dialog.style;
    if (this.squeezed) {
      // Unless its reader has resized it since.
      const {own, set} = this.squeezed;
      if (d.width === set.width) d.width = own.width;
      if (d.height === set.height) d.height = own.height;
      this.squeezed = null;
    }
    const view = {width: document.documentElement.clientWidth, height: document.documentElement.clientHeight};
    const box = this.dialog.getBoundingClientRect();
    const own = {width: d.width, height: d.height};
    if (box.width > view.width - 2 * EDGE) d.width = Math.max(120, view.width - 2 * EDGE) + 'px';
    if (box.height > view.height - 2 * EDGE) d.height = Math.max(80, view.height - 2 * EDGE) + 'px';
    if (d.width !== own.width || d.height !== own.height) this.squeezed = {own, set: {width: d.width, height: d.height}};
    const now = this.dialog.getBoundingClientRect();
    const left = Math.max(EDGE, Math.min(now.left, view.width - now.width - EDGE));
    const top = Math.max(EDGE, Math.min(now.top, view.height - now.height - EDGE));
    if (left !== now.left || top !== now.top) this.moveTo(left, top);
  }

  // Moved by its title bar, with the mouse, a pen or a finger.
  dragByBar(bar) {
    let grab = null;
    bar.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || e.target.closest('button')) return;
      const box = this.dialog.getBoundingClientRect();
      grab = {id: e.pointerId, dx: e.clientX - box.left, dy: e.clientY - box.top};
      bar.setPointerCapture(e.pointerId);
      e.preventDefault();
    });
    bar.addEventListener('pointermove', (e) => {
      if (!grab || e.pointerId !== grab.id) return;
      this.moveTo(e.clientX - grab.dx, e.clientY - grab.dy);
      this.keepInView();
    });
    const release = (e) => { if (grab && e.pointerId === grab.id) grab = null; };
    bar.addEventListener('pointerup', release);
    bar.addEventListener('pointercancel', release);
  }

  get visible() { return !this.dialog.hidden && !this.leaving; }

  close() {
    if (!this.visible) return;
    const back = this.returnFocus;
    this.returnFocus = null;
    if (back && back !== document.body && document.contains(back)) back.focus({preventScroll: true});
    // The window leaves the screen now and the page two frames later: a
    // browser reports the focus given back and the window gone together, the
    // window first (Chromium does), and a reader whose focus was in the window
    // then finds the new focus by itself and says nothing of it (Orca 48).
    // A page that draws no frames (a tab in the background) lets it go by
    // the clock.
    this.dialog.classList.add('kv-help-leaving');
    const gone = () => {
      if (this.leaving !== gone) return;
      this.leaving = null;
      this.dialog.classList.remove('kv-help-leaving');
      this.dialog.hidden = true;
    };
    this.leaving = gone;
    requestAnimationFrame(() => requestAnimationFrame(gone));
    setTimeout(gone, 250);
  }

  // A window opened again before it has left stays.
  stayIfLeaving() {
    if (!this.leaving) return false;
    this.leaving = null;
    this.dialog.classList.remove('kv-help-leaving');
    return true;
  }

  destroy() { this.leaving = null; this.dialog.remove(); }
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

  dismiss() { if (this.dialog.open) this.dialog.close(); }
}

Object.assign(parts, {HelpWindow, MessageBox});

})(globalThis.KestavinParts ??= {});
