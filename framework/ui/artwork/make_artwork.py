#!/usr/bin/env python3
"""Draws the choosers' pictures as small RGB PNG files into this folder:
the language-pair flags (28x16: the source language's flag, an arrow, the
target language's flag), the unknown-pair picture and the two 12x12 check
marks (black on white for a normal menu item, white on black for a
highlighted one; the menus treat the background colour as transparent).
Run it again after changing a drawing; the PNG files are committed."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
RED = (206, 17, 38)
BLUE = (0, 56, 168)
NAVY = (1, 33, 105)
YELLOW = (255, 206, 0)
GOLD = (255, 204, 0)
GREEN = (0, 140, 69)
PGREEN = (0, 102, 0)
GREY = (128, 128, 128)
LIGHT = (212, 208, 200)


def png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def fill(img, x0, y0, x1, y1, colour):
    for y in range(max(y0, 0), min(y1, len(img))):
        for x in range(max(x0, 0), min(x1, len(img[0]))):
            img[y][x] = colour


def disc(img, cx, cy, r, colour, half=None):
    for y in range(len(img)):
        for x in range(len(img[0])):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            if dx * dx + dy * dy <= r * r and (half is None or half(dx, dy)):
                img[y][x] = colour


# Each flag is drawn on a 13x16 field.
W, H = 13, 16


def english():
    f = canvas(W, H, BLUE)
    fill(f, 4, 0, 9, H, WHITE)
    fill(f, 0, 5, W, 11, WHITE)
    fill(f, 5, 0, 8, H, RED)
    fill(f, 0, 6, W, 10, RED)
    return f


def japanese():
    f = canvas(W, H, WHITE)
    disc(f, W / 2, H / 2, 4.2, RED)
    return f


def chinese_s():
    f = canvas(W, H, RED)
    star = ["..Y..", ".YYY.", "YYYYY", ".YYY.", ".Y.Y."]
    for y, row in enumerate(star):
        for x, c in enumerate(row):
            if c == "Y":
                f[2 + y][1 + x] = YELLOW
    for x, y in ((8, 1), (9, 3), (9, 5), (8, 7)):
        f[y][x] = YELLOW
    return f


def chinese_t():
    f = canvas(W, H, RED)
    fill(f, 0, 0, 7, 8, NAVY)
    disc(f, 3.5, 4, 2.2, WHITE)
    return f


def vertical(a, b, c):
    f = canvas(W, H, b)
    fill(f, 0, 0, 4, H, a)
    fill(f, 9, 0, W, H, c)
    return f


def horizontal(a, b, c, middle=(5, 11)):
    f = canvas(W, H, b)
    fill(f, 0, 0, W, middle[0], a)
    fill(f, 0, middle[1], W, H, c)
    return f


def korean():
    f = canvas(W, H, WHITE)
    disc(f, W / 2, H / 2, 3.6, RED, lambda dx, dy: dy < 0)
    disc(f, W / 2, H / 2, 3.6, BLUE, lambda dx, dy: dy >= 0)
    for x, y in ((1, 1), (2, 2), (10, 2), (11, 1), (1, 14), (2, 13), (10, 13), (11, 14)):
        f[y][x] = BLACK
    return f


def portuguese():
    f = canvas(W, H, RED)
    fill(f, 0, 0, 5, H, PGREEN)
    disc(f, 5, H / 2, 2.6, YELLOW)
    return f


FLAGS = {
    "CHINESES": chinese_s,
    "CHINESET": chinese_t,
    "ENGLISH": english,
    "FRENCH": lambda: vertical(BLUE, WHITE, RED),
    "GERMAN": lambda: horizontal(BLACK, RED, GOLD),
    "ITALIAN": lambda: vertical(GREEN, WHITE, RED),
    "JAPANESE": japanese,
    "KOREAN": korean,
    "PORTUGUESE": portuguese,
    "RUSSIAN": lambda: horizontal(WHITE, BLUE, RED),
    "SPANISH": lambda: horizontal(RED, YELLOW, RED, (4, 12)),
}

# A black arrow with a white edge between the two flags, pointing at the target.
ARROW = [
    "w......",
    "wbw....",
    "wbbw...",
    "wbbbw..",
    "wbbbbw.",
    "wbbbw..",
    "wbbw...",
    "wbw....",
    "w......",
]


def pair(source, target):
    img = canvas(28, 16, GREY)
    for x0, flag in ((0, FLAGS[source]()), (15, FLAGS[target]())):
        for y in range(H):
            for x in range(W):
                img[y][x0 + x] = flag[y][x]
    fill(img, 13, 0, 15, 16, LIGHT)
    for y, row in enumerate(ARROW):
        for x, c in enumerate(row):
            if c != ".":
                img[3 + y][11 + x] = BLACK if c == "b" else WHITE
    return img


QUESTION = [
    ".bbbb.",
    "bb..bb",
    "....bb",
    "...bb.",
    "..bb..",
    "..bb..",
    "......",
    "..bb..",
]

TICK = [
    "............",
    "............",
    "..........x.",
    ".........xx.",
    "........xx..",
    ".x.....xx...",
    ".xx...xx....",
    "..xx.xx.....",
    "...xxx......",
    "....x.......",
    "............",
    "............",
]


def unknown():
    img = canvas(28, 16, LIGHT)
    for y, row in enumerate(QUESTION):
        for x, c in enumerate(row):
            if c == "b":
                img[4 + y][11 + x] = BLACK
    return img


def check(ink, paper):
    return [[ink if c == "x" else paper for c in row] for row in TICK]


def main():
    for source in FLAGS:
        for target in FLAGS:
            if source == target or {source, target} == {"CHINESES", "CHINESET"}:
                continue
            png(os.path.join(HERE, f"pair_{source.lower()}_{target.lower()}.png"), pair(source, target))
    png(os.path.join(HERE, "pair_unknown.png"), unknown())
    png(os.path.join(HERE, "check_normal.png"), check(BLACK, WHITE))
    png(os.path.join(HERE, "check_highlighted.png"), check(WHITE, BLACK))


if __name__ == "__main__":
    main()
