#!/usr/bin/env python3
"""Draws the setup program's icon and writes it as resources/setup.ico.

The artwork is a parcel with a green arrow pointing into it, drawn from plain
geometry at every size so that the small images stay crisp. The icon group
holds, in this order: 32x32 and 16x16 in 16 colours, 48x48, 32x32 and 16x16
in 256 colours.

Regenerate with:  python3 resources/make_icon.py
(plain Python 3, no third-party modules; the output is committed).
"""
import os
import struct
import sys

# The 16 colours of the standard VGA palette, as every 16-colour icon uses.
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


# In 16 colours each region keeps to the few VGA colours that suit it, so the
# cardboard does not turn grey: olive and yellow, greens, greys, black lines.
REGION_COLOURS16 = {1: (3, 11), 2: (11, 15), 3: (2, 10), 4: (7, 8, 15), 5: (0,)}


def render(size, with_regions=False):
    """Pixels top-down: list of rows of (rgb or None); with_regions also
    gives the region of each pixel (0 background, 5 outline)."""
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
    marks = [list(r) for r in regions]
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
                    marks[y][x] = 5
                    break
    return (out, marks) if with_regions else out


def nearest(palette, rgb):
    best, best_d = 0, None
    for i, p in enumerate(palette):
        d = (p[0] - rgb[0]) ** 2 + (p[1] - rgb[1]) ** 2 + (p[2] - rgb[2]) ** 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def row_bytes(bits_per_row):
    return ((bits_per_row + 31) // 32) * 4


def encode(size, bpp):
    palette = VGA16 if bpp == 4 else palette256()
    pixels, marks = render(size, with_regions=True)
    xor_stride = row_bytes(size * bpp)
    and_stride = row_bytes(size)
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):   # DIBs are stored bottom-up
        xrow = bytearray(xor_stride)
        mrow = bytearray(and_stride)
        for x in range(size):
            rgb = pixels[y][x]
            if rgb is None:
                index = 0
            elif bpp == 4:
                allowed = REGION_COLOURS16[marks[y][x]]
                index = allowed[nearest([palette[i] for i in allowed], rgb)]
            else:
                index = nearest(palette, rgb)
            if rgb is None:
                mrow[x // 8] |= 0x80 >> (x % 8)
            if bpp == 8:
                xrow[x] = index
            else:
                xrow[x // 2] |= index << (4 if x % 2 == 0 else 0)
        xor += xrow
        mask += mrow
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bpp, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    colours = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in palette)
    return header + colours + bytes(xor) + bytes(mask)


IMAGES = [(32, 4), (16, 4), (48, 8), (32, 8), (16, 8)]


def build_ico():
    blobs = [encode(size, bpp) for size, bpp in IMAGES]
    out = bytearray(struct.pack('<HHH', 0, 1, len(IMAGES)))
    offset = 6 + 16 * len(IMAGES)
    for (size, bpp), blob in zip(IMAGES, blobs):
        out += struct.pack('<BBBBHHII', size, size, 16 if bpp == 4 else 0, 0, 1, bpp,
                           len(blob), offset)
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
