#!/usr/bin/env python3
"""Draws the program's icon: a red particle on a blue helix between two field lines.

The 32 x 32 icon in the 16 colours of the classic palette is drawn by hand in
kestavin-32.xpm (a text pixel map, one character a pixel); this script turns
it into a PNG. The other sizes and the scalable SVG come from the geometry
below, which the hand-drawn pixel map follows. The browser build's two
larger ones, 192 and 512 pixels (what a browser wants of a web app it is to
install), go into web/: the desktop takes its larger sizes from the SVG.

    packaging/icons/make-icons.py          # writes the PNGs and the SVG next to this script
    packaging/icons/make-icons.py --draft  # prints a fresh 32 x 32 draft pixel map

Only the standard library is needed. The outputs are committed, so building
the program never runs this script.
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16 colours of the classic palette, with the characters the pixel map uses.
PALETTE = {
    "0": (0x00, 0x00, 0x00), "1": (0x80, 0x00, 0x00), "2": (0x00, 0x80, 0x00), "3": (0x80, 0x80, 0x00),
    "4": (0x00, 0x00, 0x80), "5": (0x80, 0x00, 0x80), "6": (0x00, 0x80, 0x80), "7": (0xC0, 0xC0, 0xC0),
    "8": (0x80, 0x80, 0x80), "9": (0xFF, 0x00, 0x00), "a": (0x00, 0xFF, 0x00), "b": (0xFF, 0xFF, 0x00),
    "c": (0x00, 0x00, 0xFF), "d": (0xFF, 0x00, 0xFF), "e": (0x00, 0xFF, 0xFF), "f": (0xFF, 0xFF, 0xFF),
}
TRANSPARENT = "."

BLACK, MAROON, NAVY, GRAY, RED, BLUE, WHITE = (PALETTE[c] for c in "01489cf")

# The scene on a 32-unit square, y downwards. The helix winds round a vertical
# axis; its front half (towards the viewer) is bright blue, its back half navy,
# flattened into ellipses as a horizontal circle looks in perspective.
AXIS_X = 16.0
RADIUS_X = 9.5
RADIUS_Y = 4.0
HELIX_BOTTOM = 24.5
HELIX_TOP = 9.5
TURNS = 2.5
FIELD_LINES_X = (3.5, 28.5)
FIELD_TOP = 1.0
FIELD_BOTTOM = 31.0
ARROW = 3.0
PHASE = -math.pi / 2  # the helix starts and ends at its left side
PARTICLE_T = 2 * math.pi * 1.35  # on the front of the middle turn
PARTICLE_R = 3.6


def helix_point(t):
    y = HELIX_BOTTOM - (HELIX_BOTTOM - HELIX_TOP) * t / (TURNS * 2 * math.pi)
    return AXIS_X + RADIUS_X * math.sin(t + PHASE), y + RADIUS_Y * math.cos(t + PHASE)


def helix_strands(front):
    """Polylines of the front (cos t >= 0) or back half of the helix."""
    strands, current = [], []
    steps = 400
    for i in range(steps + 1):
        t = TURNS * 2 * math.pi * i / steps
        if (math.cos(t + PHASE) >= 0) == front:
            current.append(helix_point(t))
        elif current:
            strands.append(current)
            current = []
    if current:
        strands.append(current)
    return strands


def field_lines():
    lines = []
    for x in FIELD_LINES_X:
        lines.append([(x, FIELD_BOTTOM), (x, FIELD_TOP)])
        lines.append([(x - ARROW * 0.6, FIELD_TOP + ARROW), (x, FIELD_TOP), (x + ARROW * 0.6, FIELD_TOP + ARROW)])
    return lines


def scene(stroke):
    """The drawing, back to front: (kind, colour, data, width) in icon units."""
    px, py = helix_point(PARTICLE_T)
    items = []
    for line in field_lines():
        items.append(("line", GRAY, line, stroke))
    for strand in helix_strands(front=False):
        items.append(("line", NAVY, strand, stroke))
    for strand in helix_strands(front=True):
        items.append(("line", BLUE, strand, stroke * 1.3))
    items.append(("disc", MAROON, (px, py, PARTICLE_R), None))
    items.append(("disc", RED, (px, py, PARTICLE_R - max(0.8, stroke * 0.7)), None))
    items.append(("disc", WHITE, (px - PARTICLE_R * 0.35, py - PARTICLE_R * 0.35, PARTICLE_R * 0.28), None))
    return items


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
    cx, cy = ax + t * dx - x, ay + t * dy - y
    return math.hypot(cx, cy)


def render(size, samples):
    """RGBA rows of the scene at `size` pixels, antialiased by `samples`^2 subsamples."""
    scale = size / 32.0
    stroke = max(1.0, 1.5 * 32.0 / size) if size < 64 else 1.2
    n = size * samples
    # Colour index per subsample; None is transparent.
    grid = [[None] * n for _ in range(n)]
    unit = 1.0 / (scale * samples)  # icon units per subsample

    def paint_line(colour, points, width):
        half = width / 2.0
        for a, b in zip(points, points[1:]):
            x0 = int(max(0, (min(a[0], b[0]) - half) / unit))
            x1 = int(min(n - 1, (max(a[0], b[0]) + half) / unit + 1))
            y0 = int(max(0, (min(a[1], b[1]) - half) / unit))
            y1 = int(min(n - 1, (max(a[1], b[1]) + half) / unit + 1))
            for j in range(y0, y1 + 1):
                y = (j + 0.5) * unit
                row = grid[j]
                for i in range(x0, x1 + 1):
                    if segment_distance((i + 0.5) * unit, y, a, b) <= half:
                        row[i] = colour

    def paint_disc(colour, cx, cy, r):
        x0, x1 = int(max(0, (cx - r) / unit)), int(min(n - 1, (cx + r) / unit + 1))
        y0, y1 = int(max(0, (cy - r) / unit)), int(min(n - 1, (cy + r) / unit + 1))
        for j in range(y0, y1 + 1):
            y = (j + 0.5) * unit
            for i in range(x0, x1 + 1):
                if math.hypot((i + 0.5) * unit - cx, y - cy) <= r:
                    grid[j][i] = colour

    for kind, colour, data, width in scene(stroke):
        if kind == "line":
            paint_line(colour, data, width)
        else:
            paint_disc(colour, *data)

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0
            for j in range(y * samples, (y + 1) * samples):
                for i in range(x * samples, (x + 1) * samples):
                    c = grid[j][i]
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / samples ** 2)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def read_pixmap(path):
    """The pixel rows of our XPM file: one colour character a pixel."""
    with open(path, encoding="ascii") as f:
        strings = [line.strip().rstrip(",").strip('"') for line in f if line.strip().startswith('"')]
    width, height, colours, _ = (int(v) for v in strings[0].split())
    table = {}
    for entry in strings[1:1 + colours]:
        char, value = entry[0], entry.split()[-1]
        table[char] = None if value == "None" else tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
    rows = []
    for line in strings[1 + colours:1 + colours + height]:
        assert len(line) == width, line
        rows.append([(0, 0, 0, 0) if table[c] is None else table[c] + (255,) for c in line])
    assert len(rows) == height
    for c in table.values():
        assert c is None or c in PALETTE.values(), c
    return rows


def draft_pixmap():
    """A starting point for the hand-drawn 32 x 32 map: the scene, one sample a pixel."""
    rows = render(32, 1)
    by_colour = {v: k for k, v in PALETTE.items()}
    lines = ["/* XPM */", "static const char* kestavin_32[] = {", '"32 32 17 1",', f'"{TRANSPARENT} c None",']
    lines += [f'"{k} c #{r:02X}{g:02X}{b:02X}",' for k, (r, g, b) in PALETTE.items()]
    for row in rows:
        lines.append('"' + "".join(TRANSPARENT if p[3] == 0 else by_colour[p[:3]] for p in row) + '",')
    lines[-1] = lines[-1].rstrip(",")
    lines.append("};")
    return "\n".join(lines) + "\n"


def svg():
    def path(points):
        return "M" + " L".join(f"{x:.2f},{y:.2f}" for x, y in points)

    def hexcolour(c):
        return "#%02X%02X%02X" % c

    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">',
           "  <title>Kestavin</title>",
           '  <g fill="none" stroke-linecap="round" stroke-linejoin="round">']
    for kind, colour, data, width in scene(1.0):
        if kind == "line":
            out.append(f'    <path d="{path(data)}" stroke="{hexcolour(colour)}" stroke-width="{width:.2f}"/>')
        else:
            x, y, r = data
            out.append(f'    <circle cx="{x:.2f}" cy="{y:.2f}" r="{r:.2f}" fill="{hexcolour(colour)}" stroke="none"/>')
    out += ["  </g>", "</svg>"]
    return "\n".join(out) + "\n"


def main():
    if sys.argv[1:] == ["--draft"]:
        sys.stdout.write(draft_pixmap())
        return
    write_png(os.path.join(HERE, "hicolor", "32x32", "kestavin.png"), read_pixmap(os.path.join(HERE, "kestavin-32.xpm")))
    for size in (16, 48, 64, 128, 256):
        write_png(os.path.join(HERE, "hicolor", f"{size}x{size}", "kestavin.png"), render(size, 4 if size >= 64 else 6))
    for size in (192, 512):
        write_png(os.path.join(HERE, "web", f"kestavin-{size}.png"), render(size, 4))
    os.makedirs(os.path.join(HERE, "hicolor", "scalable"), exist_ok=True)
    with open(os.path.join(HERE, "hicolor", "scalable", "kestavin.svg"), "w", encoding="ascii") as f:
        f.write(svg())


if __name__ == "__main__":
    main()
