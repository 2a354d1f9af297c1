#!/usr/bin/env python3
"""Writes the sample configuration's pictures (run from this folder).

vantorel16.bmp  24-bit strip of six 16 x 16 images, magenta (255, 0, 255) transparent:
                0 all running (green disc), 1 some running (amber disc), 2 none running
                (red disc), 3 service running (green triangle), 4 paused (two bars),
                5 stopped (red square).
vantorel.ico    one 16 x 16 32-bit icon with alpha: a blue disc with a white "V".
"""
import struct

MAGENTA = (255, 0, 255)


def bmp24(w, h, pixel):
    row = (w * 3 + 3) & ~3
    data = b""
    for y in range(h - 1, -1, -1):
        r = b"".join(bytes((b, g, rr)) for (rr, g, b) in (pixel(x, y) for x in range(w)))
        data += r + b"\0" * (row - w * 3)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def disc(x, y, color):
    d = (x - 7.5) ** 2 + (y - 7.5) ** 2
    if d <= 36:
        return color if d <= 25 else (40, 40, 40)
    return MAGENTA


def image(i, x, y):
    if i == 0:
        return disc(x, y, (40, 190, 60))
    if i == 1:
        return disc(x, y, (240, 170, 20))
    if i == 2:
        return disc(x, y, (220, 40, 40))
    if i == 3:  # play triangle
        return (40, 160, 60) if 4 <= x <= 12 and abs(y - 7.5) <= (13 - x) * 0.6 else MAGENTA
    if i == 4:  # pause bars
        return (230, 150, 20) if 3 <= y <= 12 and (4 <= x <= 6 or 9 <= x <= 11) else MAGENTA
    return (200, 40, 40) if 4 <= x <= 11 and 4 <= y <= 11 else MAGENTA


def strip(x, y):
    if x == 0 and y == 15:
        return MAGENTA  # the bottom-left pixel names the transparent colour
    return image(x // 16, x % 16, y)


def icon():
    w = h = 16
    pixels = b""
    for y in range(h - 1, -1, -1):
        for x in range(w):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            v = (abs(x - 7.5 - (12 - y) * 0.35) < 1.2 or abs(x - 7.5 + (12 - y) * 0.35) < 1.2) and 3 <= y <= 12
            if d > 56:
                pixels += bytes((0, 0, 0, 0))
            elif v:
                pixels += bytes((255, 255, 255, 255))
            else:
                pixels += bytes((200, 110, 30, 255))
    mask = b"\0" * (4 * h)
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    img = info + pixels + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(img), 22) + img


open("vantorel16.bmp", "wb").write(bmp24(96, 16, strip))
open("vantorel.ico", "wb").write(icon())
