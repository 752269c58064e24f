#!/usr/bin/env python3
"""Draws the Tarnwicket Preview application icon.

The artwork is described here as shapes in a 512-unit square and rendered
afresh at every size that is written, so small sizes are drawn, not shrunk.
Writes icons/icon.png (512 x 512 RGBA) and icons/icon.icns (PNG entries from
16 to 1024 pixels).  Only the Python standard library is used, so the files
can be remade anywhere:

    python3 tools/draw_icon.py            # writes into icons/ of this checkout
    python3 tools/draw_icon.py OUT_DIR
"""

import math
import os
import struct
import sys
import zlib

DESIGN = 512.0

# Rounded-square body, on the 512 grid with the customary transparent margin.
BODY_CENTRE = 256.0
BODY_HALF = 208.0
BODY_RADIUS = 94.0

# Lake colours, from shallow water at the top left to deep water at the bottom
# right (sRGB).
SHALLOW = (0x35, 0xC6, 0xB0)
DEEP = (0x17, 0x4A, 0x8E)

WHITE = (0xFF, 0xFF, 0xFF)

# The tarn itself: the water below the first ripple is darker.
LAKE = (0x10, 0x32, 0x6A)
LAKE_OPACITY = 0.7

# The letter T: a rounded crossbar and a stem that stops above the water.
BAR = (148.0, 134.0, 364.0, 194.0)  # left, top, right, bottom
STEM = (226.0, 134.0, 286.0, 336.0)
LETTER_RADIUS = 30.0

# Two ripples below the letter; each is a band around a sine curve.
RIPPLES = (
    # centre line y, amplitude, wavelength, phase, half thickness, colour
    (370.0, 9.0, 138.0, 0.0, 10.5, WHITE),
    (412.0, 9.0, 138.0, 0.0, 10.5, SHALLOW),
)

# Samples per axis in pixels that an edge crosses.
SUPERSAMPLE = 8


def rounded_box_distance(x, y, box, radius):
    """Signed distance from (x, y) to a rounded rectangle (negative inside)."""
    left, top, right, bottom = box
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def body_distance(x, y):
    b = BODY_CENTRE
    box = (b - BODY_HALF, b - BODY_HALF, b + BODY_HALF, b + BODY_HALF)
    return rounded_box_distance(x, y, box, BODY_RADIUS)


def letter_distance(x, y):
    return min(
        rounded_box_distance(x, y, BAR, LETTER_RADIUS),
        rounded_box_distance(x, y, STEM, LETTER_RADIUS),
    )


def ripple_distance(x, y, ripple):
    # Distance measured along the vertical, shrunk by the steepest slope so
    # that it never overstates the true distance; the edge test below only
    # needs a bound, while the inside test uses its sign.
    centre, amplitude, wavelength, phase, half, _ = ripple
    k = 2 * math.pi / wavelength
    line = centre + amplitude * math.sin(k * (x - BODY_CENTRE) + phase)
    return (abs(y - line) - half) / math.sqrt(1 + (amplitude * k) ** 2)


def lake_distance(x, y):
    """The water below the first ripple (negative inside)."""
    centre, amplitude, wavelength, phase, _, _ = RIPPLES[0]
    k = 2 * math.pi / wavelength
    line = centre + amplitude * math.sin(k * (x - BODY_CENTRE) + phase)
    return (line - y) / math.sqrt(1 + (amplitude * k) ** 2)


def to_linear(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb_byte(c):
    c = 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055
    return max(0, min(255, round(c * 255)))


SHALLOW_LINEAR = tuple(to_linear(c) for c in SHALLOW)
DEEP_LINEAR = tuple(to_linear(c) for c in DEEP)
WHITE_LINEAR = tuple(to_linear(c) for c in WHITE)
LAKE_LINEAR = tuple(to_linear(c) for c in LAKE)


def water(x, y):
    """The body's gradient colour at (x, y), in linear light."""
    lo = BODY_CENTRE - BODY_HALF
    t = ((x - lo) + (y - lo)) / (4 * BODY_HALF)
    t = max(0.0, min(1.0, t))
    return tuple(s + (d - s) * t for s, d in zip(SHALLOW_LINEAR, DEEP_LINEAR))


def mix(under, over, amount):
    return tuple(u + (o - u) * amount for u, o in zip(under, over))


def shade(x, y):
    """Colour (linear light) at one sample point; None outside the body."""
    if body_distance(x, y) > 0:
        return None
    colour = water(x, y)
    if letter_distance(x, y) <= 0:
        colour = WHITE_LINEAR
    if lake_distance(x, y) <= 0:
        colour = mix(colour, LAKE_LINEAR, LAKE_OPACITY)
    for ripple in RIPPLES:
        if ripple_distance(x, y, ripple) <= 0:
            colour = tuple(to_linear(c) for c in ripple[5])  # opaque paint
    return colour


def nearest_edge(x, y):
    d = abs(body_distance(x, y))
    d = min(d, abs(letter_distance(x, y)), abs(lake_distance(x, y)))
    for ripple in RIPPLES:
        d = min(d, abs(ripple_distance(x, y, ripple)))
    return d


def render(size):
    """Renders the artwork at size x size pixels; returns RGBA rows (bytes)."""
    unit = DESIGN / size  # design units per pixel
    # A pixel whose centre lies farther than this from every edge is wholly
    # on one side of all of them.
    reach = unit * 0.75
    offsets = [(k + 0.5) / SUPERSAMPLE - 0.5 for k in range(SUPERSAMPLE)]
    rows = []
    for j in range(size):
        row = bytearray(4 * size)
        y = (j + 0.5) * unit
        for i in range(size):
            x = (i + 0.5) * unit
            if nearest_edge(x, y) > reach:
                colour = shade(x, y)
                if colour is None:
                    continue
                row[4 * i:4 * i + 4] = bytes(
                    [to_srgb_byte(c) for c in colour] + [255])
                continue
            total = [0.0, 0.0, 0.0]
            covered = 0
            for oy in offsets:
                for ox in offsets:
                    colour = shade(x + ox * unit, y + oy * unit)
                    if colour is None:
                        continue
                    covered += 1
                    for c in range(3):
                        total[c] += colour[c]
            if covered == 0:
                continue
            alpha = round(255 * covered / SUPERSAMPLE ** 2)
            if alpha == 0:
                continue
            row[4 * i:4 * i + 4] = bytes(
                [to_srgb_byte(t / covered) for t in total] + [alpha])
        rows.append(bytes(row))
    return rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(row, previous):
    """Picks the PNG filter with the smallest sum of absolute differences."""
    n = len(row)
    left = bytes(4) + row[:-4]
    upper_left = bytes(4) + previous[:-4]
    candidates = [
        bytes(row),
        bytes((row[k] - left[k]) & 0xFF for k in range(n)),
        bytes((row[k] - previous[k]) & 0xFF for k in range(n)),
        bytes((row[k] - ((left[k] + previous[k]) >> 1)) & 0xFF
              for k in range(n)),
        bytes((row[k] - paeth(left[k], previous[k], upper_left[k])) & 0xFF
              for k in range(n)),
    ]

    def cost(data):
        return sum(b if b < 128 else 256 - b for b in data)

    kind = min(range(5), key=lambda f: cost(candidates[f]))
    return bytes([kind]) + candidates[kind]


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(
        ">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows):
    size = len(rows)
    previous = bytes(4 * size)
    raw = bytearray()
    for row in rows:
        raw += filter_row(row, previous)
        previous = row
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))


# icns entries that hold PNG data, with the pixel size each one carries.
ICNS_ENTRIES = (
    (b"icp4", 16),
    (b"icp5", 32),
    (b"ic11", 32),    # 16 pt @2x
    (b"icp6", 64),
    (b"ic12", 64),    # 32 pt @2x
    (b"ic07", 128),
    (b"ic08", 256),
    (b"ic13", 256),   # 128 pt @2x
    (b"ic09", 512),
    (b"ic14", 512),   # 256 pt @2x
    (b"ic10", 1024),  # 512 pt @2x
)


def encode_icns(pngs):
    entries = b"".join(
        kind + struct.pack(">I", 8 + len(pngs[size])) + pngs[size]
        for kind, size in ICNS_ENTRIES)
    return b"icns" + struct.pack(">I", 8 + len(entries)) + entries


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, os.pardir, "icons")
    pngs = {}
    for size in sorted({size for _, size in ICNS_ENTRIES}):
        pngs[size] = encode_png(render(size))
        print(f"rendered {size} x {size}", file=sys.stderr)
    with open(os.path.join(out_dir, "icon.png"), "wb") as f:
        f.write(pngs[512])
    with open(os.path.join(out_dir, "icon.icns"), "wb") as f:
        f.write(encode_icns(pngs))


if __name__ == "__main__":
    main()
