#!/usr/bin/env python3
"""Draws the setup program's icon and writes it as resources/setup.ico.

The artwork is a parcel with a green arrow pointing into it, drawn from plain
geometry at every size so that the small images stay crisp. The icon group
holds, in this order, 48x48, 32x32 and 16x16 in the colours of a 256-colour
palette, each stored as a PNG image (indexed with a transparent entry, or
with an alpha channel where that is smaller), which every Windows the
setup runs on (7 and later) reads at any size: a tenth of
the bytes of the same images as bitmaps with a mask, in a stub that counts
its bytes. (No 16-colour images: no display of those systems is set to 16
colours.)

Regenerate with:  python3 resources/make_icon.py
(plain Python 3, no third-party modules; the output is committed).
"""
import os
import struct
import sys
import zlib

# The 16 colours of the standard VGA palette, the first of the 256.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def palette256():
    """VGA16 first, then ramps for the parcel, the arrow and the outline."""
    colours = list(VGA16)

    def ramp(start, end, steps):
        for i in range(steps):
            t = i / (steps - 1)
            colours.append(tuple(round(a + (b - a) * t) for a, b in zip(start, end)))

    ramp((92, 54, 20), (236, 190, 120), 64)    # cardboard, dark to light
    ramp((10, 70, 20), (120, 230, 110), 48)    # arrow green
    ramp((20, 20, 28), (200, 200, 210), 48)    # outline and tape greys
    ramp((120, 80, 30), (250, 220, 160), 40)   # flap highlights
    while len(colours) < 256:
        colours.append((0, 0, 0))
    return colours


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def shade(u, v):
    """Colour of the artwork at (u, v) in [0, 1)^2, or None for transparent.
    Returns (rgb, region) so that outlines can be drawn between regions."""
    # Arrow: a shaft and a head pointing down into the parcel's opening.
    if 0.42 <= u <= 0.58 and 0.02 <= v <= 0.30:
        return mix((40, 150, 50), (110, 220, 100), (u - 0.42) / 0.16), 3
    if 0.16 <= v <= 0.46:
        half = 0.26 * (0.46 - v) / 0.30
        if abs(u - 0.5) <= half:
            return mix((30, 130, 40), (120, 230, 110), 1 - (v - 0.16) / 0.30), 3
    # Open flaps, left and right of the opening.
    if 0.34 <= v <= 0.46:
        if 0.06 <= u <= 0.30 and v >= 0.46 - (u - 0.06) * 0.5:
            return mix((200, 150, 80), (245, 210, 150), (u - 0.06) / 0.24), 2
        if 0.70 <= u <= 0.94 and v >= 0.46 - (0.94 - u) * 0.5:
            return mix((245, 210, 150), (200, 150, 80), (u - 0.70) / 0.24), 2
    # Front of the parcel with a strip of tape.
    if 0.10 <= u <= 0.90 and 0.46 <= v <= 0.95:
        if 0.44 <= u <= 0.56:
            return mix((200, 200, 210), (150, 150, 160), (v - 0.46) / 0.49), 4
        return mix((220, 170, 100), (130, 80, 30), (v - 0.46) / 0.49), 1
    return None


def render(size):
    """Pixels top-down: list of rows of (rgb or None)."""
    grid = []
    regions = []
    for y in range(size):
        row, rrow = [], []
        for x in range(size):
            hit = shade((x + 0.5) / size, (y + 0.5) / size)
            row.append(hit[0] if hit else None)
            rrow.append(hit[1] if hit else 0)
        grid.append(row)
        regions.append(rrow)
    # A dark outline where the shape meets the background or another region;
    # at 16 pixels only against the background, or the art turns to mud.
    out = [list(r) for r in grid]
    for y in range(size):
        for x in range(size):
            if grid[y][x] is None:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                outside = not (0 <= nx < size and 0 <= ny < size) or grid[ny][nx] is None
                border = (not outside and size > 16 and regions[ny][nx] != regions[y][x]
                          and regions[y][x] < regions[ny][nx])
                if outside or border:
                    out[y][x] = (40, 30, 20) if regions[y][x] != 3 else (10, 60, 15)
                    break
    return out


def nearest(palette, rgb):
    best, best_d = 0, None
    for i, p in enumerate(palette):
        d = (p[0] - rgb[0]) ** 2 + (p[1] - rgb[1]) ** 2 + (p[2] - rgb[2]) ** 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def encode_rgba(size, pixels):
    """8-bit RGBA, the background fully transparent."""
    rows = bytearray()
    for row in pixels:
        rows.append(0)  # filter: none
        for rgb in row:
            rows += bytes(4) if rgb is None else bytes(rgb) + b'\xff'
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) +
            png_chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + png_chunk(b'IEND', b''))


def encode_indexed(size, pixels):
    """8-bit indices into the colours the image uses, entry 0 the fully
    transparent background (the only alpha the artwork has)."""
    used = sorted({rgb for row in pixels for rgb in row if rgb is not None})
    index = {rgb: i + 1 for i, rgb in enumerate(used)}
    rows = bytearray()
    for row in pixels:
        rows.append(0)  # filter: none
        rows += bytes(0 if rgb is None else index[rgb] for rgb in row)
    header = struct.pack('>IIBBBBB', size, size, 8, 3, 0, 0, 0)
    colours = bytes(3) + b''.join(bytes(rgb) for rgb in used)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) + png_chunk(b'PLTE', colours) +
            png_chunk(b'tRNS', b'\x00') + png_chunk(b'IDAT', zlib.compress(bytes(rows), 9)) +
            png_chunk(b'IEND', b''))


def encode(size):
    """The image at size pixels as a PNG file, each colour taken from the
    palette: indexed or RGBA, whichever is smaller (the palette and its
    chunks cost more than they save at 16 pixels)."""
    palette = palette256()
    pixels = [[None if rgb is None else tuple(palette[nearest(palette, rgb)]) for rgb in row]
              for row in render(size)]
    return min(encode_indexed(size, pixels), encode_rgba(size, pixels), key=len)


IMAGES = [48, 32, 16]


def build_ico():
    blobs = [encode(size) for size in IMAGES]
    out = bytearray(struct.pack('<HHH', 0, 1, len(IMAGES)))
    offset = 6 + 16 * len(IMAGES)
    for size, blob in zip(IMAGES, blobs):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    return bytes(out)


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), 'setup.ico')
    with open(target, 'wb') as f:
        f.write(build_ico())


if __name__ == '__main__':
    main()
