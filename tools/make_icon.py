#!/usr/bin/env python3
"""Draws the program's icon "MyApp": a silver disc with a picture card and a sound wave leaving it,
as a Windows .ico with a 32 x 32 and a 16 x 16 picture of 16 colours each.

    make_icon.py OUTPUT.ico
"""
import math
import struct
import sys

# The 16 colours of the standard Windows palette, as red, green, blue.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_GREY, SILVER, WHITE = 0, 8, 7, 15
NAVY, BLUE, CYAN, YELLOW, RED, GREEN = 4, 12, 14, 11, 9, 10
CLEAR = None  # transparent: the AND mask shows the background


def draw(size):
    """Rows of palette indices (or CLEAR), top row first."""
    s = size / 32.0
    centre = (size - 1) / 2.0
    pixels = [[CLEAR] * size for _ in range(size)]

    def put(x, y, colour):
        if 0 <= x < size and 0 <= y < size:
            pixels[y][x] = colour

    # The disc: outline, silver body with a lighter sheen, the hole in the middle.
    outer, inner, hole = 15.5 * s, 14.5 * s, 3.0 * s
    for y in range(size):
        for x in range(size):
            dx, dy = x - centre, y - centre
            r = (dx * dx + dy * dy) ** 0.5
            if r <= hole - 1.0 * s:
                continue
            if r <= hole:
                put(x, y, DARK_GREY)
            elif r <= inner:
                # a sheen across the upper left quarter
                put(x, y, WHITE if (dx < 0 and dy < 0 and abs(dx - dy) < 4 * s) else SILVER)
            elif r <= outer:
                put(x, y, DARK_GREY)

    # A picture card in the lower left: navy frame, sky, a yellow sun and green hills.
    left, top, right, bottom = int(2 * s), int(17 * s), int(17 * s), int(30 * s)
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            edge = x in (left, right) or y in (top, bottom)
            if edge:
                put(x, y, NAVY)
            elif y > top + (bottom - top) * 0.6 - (x - left) * 0.25:
                put(x, y, GREEN)
            else:
                put(x, y, CYAN)
    sun_x, sun_y, sun_r = left + 4 * s, top + 4 * s, 1.6 * s
    for y in range(top + 1, bottom):
        for x in range(left + 1, right):
            if (x - sun_x) ** 2 + (y - sun_y) ** 2 <= sun_r * sun_r:
                put(x, y, YELLOW)

    # A red sound wave in the lower right.
    for i in range(int(12 * s) + 1):
        x = int(19 * s) + i
        y = int(round(24 * s + 4 * s * math.sin(i / (12 * s) * 2 * math.pi)))
        put(x, y, RED)
        put(x, y + 1, RED)
    return pixels


def image_bytes(size):
    """One icon picture: BITMAPINFOHEADER, 16-colour table, 4-bit XOR rows, 1-bit AND rows (bottom up)."""
    pixels = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    table = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    xor_row = (size * 4 + 31) // 32 * 4
    and_row = (size + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(xor_row)
        bits = bytearray(and_row)
        for x, colour in enumerate(row):
            index = BLACK if colour is CLEAR else colour
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if colour is CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    return header + table + bytes(xor) + bytes(mask)


def icon_file(sizes):
    pictures = [image_bytes(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    entries = b""
    for size, picture in zip(sizes, pictures):
        # width, height, colour count, reserved, planes, bits per pixel, bytes, offset
        entries += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(picture), offset)
        offset += len(picture)
    return directory + entries + b"".join(pictures)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file([32, 16]))


if __name__ == "__main__":
    main()
