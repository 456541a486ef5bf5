// The page side of the web backend (see page.js): fonts, colours and keys
// as the classic library names them, and the browser's names for them.
'use strict';

(function (parts) {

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

Object.assign(parts, {cssFont, rgbCss, shortcutOf, shortcutText, element});

})(globalThis.KestavinParts ??= {});
