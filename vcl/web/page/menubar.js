// The page side of the web backend (see page.js): a form's menu bar.
'use strict';

(function (parts) {

const {element, shortcutText} = parts;

// ---------------------------------------------------------------------------
// The menu bar, after the WAI-ARIA menubar pattern: one tab stop for the bar,
// arrows move, Enter and Space choose, Escape closes and gives focus back.
// The menus lie beside the bar, not inside their items, so that an item is
// named by its own caption and not by its menu's as well.

class MenuBar {
  constructor(host, onChoose) {
    this.onChoose = onChoose;
    this.bar = element('div', 'kv-menubar', {role: 'menubar', 'aria-label': 'Главное меню'});
    this.menus = element('div', 'kv-menus');
    host.append(this.bar, this.menus);
    this.tops = [];          // {item, button, menu, entries: [{item, node}]}
    this.openIndex = -1;
    this.returnFocus = null; // where focus goes back to when the bar is left
    for (const part of [this.bar, this.menus]) {
      part.addEventListener('keydown', (e) => this.onKey(e));
      // A click on the bar focuses it before the click arrives: note where the
      // focus was first, to give it back.
      part.addEventListener('pointerdown', () => {
        if (!this.contains(document.activeElement)) this.returnFocus = document.activeElement;
      }, true);
      part.addEventListener('focusout', (e) => {
        if (!this.contains(e.relatedTarget)) this.close();
      });
    }
    document.addEventListener('pointerdown', (e) => {
      if (!this.contains(e.target)) this.close();
    }, true);
  }

  // Whether `node` is in the bar or in one of its menus.
  contains(node) { return !!node && (this.bar.contains(node) || this.menus.contains(node)); }

  // items: [{id, caption, shortCut, items: [...]}] for the top level
  build(items) {
    this.bar.textContent = '';
    this.menus.textContent = '';
    this.tops = [];
    this.openIndex = -1;
    items.forEach((item, index) => {
      const top = {item, button: null, menu: null, entries: []};
      if (item.items.length) {
        const menu = element('div', 'kv-menu', {role: 'menu', 'aria-label': item.caption});
        menu.id = `kv-menu-${++MenuBar.count}`;
        menu.hidden = true;
        top.menu = menu;
        for (const child of item.items) {
          const node = element('div', 'kv-menu-item', {role: 'menuitem', tabindex: '-1'});
          if (child.checked !== undefined) {
            node.setAttribute('role', 'menuitemradio');
            node.setAttribute('aria-checked', String(child.checked));
          }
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
        this.menus.appendChild(menu);
      }
      top.button = this.barItem(top, index === 0 ? '0' : '-1');
      this.bar.appendChild(top.button);
      this.tops.push(top);
    });
  }

  // The bar's item for `top`, its menu closed.
  barItem(top, tabindex) {
    const button = element('div', 'kv-menubar-item', {role: 'menuitem', tabindex});
    button.textContent = top.item.caption;
    if (top.menu) {
      button.setAttribute('aria-haspopup', 'menu');
      button.setAttribute('aria-expanded', 'false');
      button.setAttribute('aria-controls', top.menu.id);
    }
    button.addEventListener('click', (e) => {
      if (top.menu && top.menu.contains(e.target)) return;
      if (!top.menu) { this.choose(top.item); return; }
      const index = this.tops.indexOf(top);
      if (this.openIndex === index) this.close(); else this.open(index, 0);
    });
    // On a move, not on entering: an item made new under a pointer at rest
    // is entered too, and must not open its menu again.
    button.addEventListener('pointermove', () => {
      const index = this.tops.indexOf(top);
      if (this.openIndex >= 0 && this.openIndex !== index) this.open(index, -1);
    });
    return button;
  }

  // A choice's state changed: only what assistive technology reads of it.
  setChecked(item, checked) {
    for (const top of this.tops) {
      for (const entry of top.entries) {
        if (entry.item !== item) continue;
        entry.node.setAttribute('role', 'menuitemradio');
        entry.node.setAttribute('aria-checked', String(checked));
      }
    }
  }

  // F10: into the bar, and out of it again as the classic menu bar does.
  toggleFocus() {
    if (!this.tops.length) return;
    if (this.contains(document.activeElement)) { this.leave(); return; }
    this.returnFocus = document.activeElement;
    this.focusTop(0);
  }

  focusTop(index) {
    this.tops.forEach((t, i) => t.button.setAttribute('tabindex', i === index ? '0' : '-1'));
    this.tops[index].button.focus();
  }

  // entry: index of the item to focus, -1 for none (hover), 'last' for the last
  open(index, entry) {
    const top = this.tops[index];
    if (!this.contains(document.activeElement)) this.returnFocus = document.activeElement;
    // The focus first, then the other menu closed: its item has lost the
    // focus by then, and is closed as an item the focus is not on.
    this.focusTop(index);
    if (this.openIndex >= 0 && this.openIndex !== index) this.closeMenu(this.openIndex);
    if (!top.menu) { this.openIndex = -1; return; }
    // Under its item; offsetLeft is in the form's own pixels, as the menu's place.
    top.menu.style.left = top.button.offsetLeft + 'px';
    top.menu.hidden = false;
    top.button.setAttribute('aria-expanded', 'true');
    this.openIndex = index;
    if (entry === 'last') entry = top.entries.length - 1;
    if (entry >= 0 && top.entries[entry]) top.entries[entry].node.focus();
  }

  closeMenu(index) {
    const top = this.tops[index];
    if (!top || !top.menu) return;
    top.menu.hidden = true;
    if (document.activeElement === top.button) {
      top.button.setAttribute('aria-expanded', 'false');
      return;
    }
    // The focus is elsewhere (in the menu, on its way back to the form, in
    // another menu): a reader may answer the change of an item's state by
    // moving the focus to that item (Orca 48 does, for a menu item), which
    // would take the pupil away from where the focus goes. A new item, made
    // closed, changes no state.
    const fresh = this.barItem(top, top.button.getAttribute('tabindex'));
    top.button.replaceWith(fresh);
    top.button = fresh;
  }

  close() {
    if (this.openIndex >= 0) this.closeMenu(this.openIndex);
    this.openIndex = -1;
  }

  leave() {
    this.close();
    const back = this.returnFocus;
    this.returnFocus = null;
    if (back && back !== document.body && document.contains(back) && !this.contains(back)) back.focus();
    else if (document.activeElement && this.contains(document.activeElement)) document.activeElement.blur();
  }

  choose(item) {
    this.leave();
    this.onChoose(item);
  }

  onKey(e) {
    const topIndex = this.tops.findIndex((t) => t.button === e.target || (t.menu && t.menu.contains(e.target)));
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
      case 'End': {
        const next = e.key === 'Home' ? 0 : n - 1;
        if (inMenu) top.entries[e.key === 'Home' ? 0 : top.entries.length - 1].node.focus();
        // As the arrows do: an open menu moves along with the focus, never left
        // open under an item the focus has gone from.
        else if (this.openIndex >= 0) this.open(next, 0);
        else this.focusTop(next);
        break;
      }
      case 'Enter':
      case ' ':
        if (inMenu) this.choose(top.entries[entryIndex].item);
        else if (top.menu) this.open(topIndex, 0);
        else this.choose(top.item);
        break;
      case 'Escape':
        // One level at a time: an open menu first, even one the pointer opened
        // while the focus stayed on the bar; then out of the bar.
        if (inMenu || this.openIndex >= 0) { this.close(); this.focusTop(topIndex); } else { this.leave(); }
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

MenuBar.count = 0;

Object.assign(parts, {MenuBar});

})(globalThis.KestavinParts ??= {});
