#!/usr/bin/env python3
"""Draws Kelmora Notes' icon and writes it as samples/product/SETUP.ICO.

setupkit pack puts a product folder's SETUP.ICO on its setup and its
uninstaller in place of ours; the sample product shows that. The artwork is a
yellow note pad with ruled lines, a red binding and a pencil across it, drawn
from plain geometry and smoothed by sampling each pixel 4x4 times. The icon
holds 16x16, 32x32 and 48x48 as 32-bit bitmaps with alpha, and 256x256 as a
PNG image, as current Windows versions expect.

Regenerate with:  python3 samples/knotes/make_icon.py
(plain Python 3, no third-party modules; the output is committed).
"""
import os
import struct
import sys
import zlib

PAD = (255, 226, 110)
PAD_SHADE = (235, 190, 60)
LINE = (90, 140, 210)
BINDING = (200, 50, 40)
PENCIL = (250, 170, 40)
WOOD = (240, 210, 160)
LEAD = (50, 50, 60)
OUTLINE = (70, 55, 30)


def shade(u, v):
    """Colour at (u, v) in [0, 1)^2, or None for transparent."""
    # The pencil, from the lower right towards the upper left, over the pad.
    a = (u - v) * 0.7071                # across the pencil
    b = (u + v) * 0.7071                # along it
    if abs(a) <= 0.085 and 0.55 <= b <= 1.30:
        if b < 0.62:
            return LEAD if abs(a) <= 0.03 else None
        if b < 0.75:
            return WOOD if abs(a) <= 0.085 * (b - 0.55) / 0.20 else None
        return OUTLINE if abs(a) > 0.07 else PENCIL
    # The pad with its binding and ruled lines.
    if 0.12 <= u <= 0.80 and 0.10 <= v <= 0.92:
        if u < 0.15 or u > 0.77 or v > 0.89:
            return OUTLINE
        if v < 0.22:
            return BINDING
        if 0.30 <= v and (v - 0.30) % 0.13 < 0.035:
            return LINE
        return PAD if u < 0.70 else PAD_SHADE
    return None


def render(size):
    """Rows of (r, g, b, alpha), top-down."""
    samples = 4
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            total, hits = [0, 0, 0], 0
            for sy in range(samples):
                for sx in range(samples):
                    rgb = shade((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    if rgb:
                        hits += 1
                        total = [t + c for t, c in zip(total, rgb)]
            alpha = round(255 * hits / samples ** 2)
            row.append(tuple(round(t / hits) for t in total) + (alpha,) if hits else (0, 0, 0, 0))
        rows.append(row)
    return rows


def bitmap(size):
    pixels = render(size)
    colour = b''.join(struct.pack('BBBB', b, g, r, a) for row in reversed(pixels) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def png(size):
    raw = b''.join(b'\0' + bytes(c for pixel in row for c in pixel) for row in render(size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def build_ico():
    images = [(16, bitmap(16)), (32, bitmap(32)), (48, bitmap(48)), (256, png(256))]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, blob in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for _, blob in images:
        out += blob
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'product', 'SETUP.ICO')
    with open(target, 'wb') as f:
        f.write(build_ico())


if __name__ == '__main__':
    main()
