#!/usr/bin/env python3
"""Draws the tool bar's button pictures: one 16x16 picture per button, side by side in a
24-bit BMP strip (toolbar.bmp). The top-left pixel's colour (magenta) is transparent.
Run it here after changing a picture; the order is the "image" index of toolbar.txt."""
import struct

S = 16
KEY = (255, 0, 255)
INK, BLUE, GREEN, RED, GREY, PAPER, YELLOW, DARK = (
    (40, 40, 40), (30, 90, 180), (30, 130, 60), (190, 40, 40), (150, 150, 150),
    (250, 250, 250), (235, 180, 40), (90, 90, 90))


class Icon:
    def __init__(self):
        self.p = [[KEY] * S for _ in range(S)]

    def dot(self, x, y, c):
        if 0 <= x < S and 0 <= y < S:
            self.p[y][x] = c

    def box(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge:
                    self.dot(x, y, c)
                elif fill:
                    self.dot(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, c)
            if (x0, y0) == (x1, y1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def ring(self, cx, cy, r, c, fill=None):
        for y in range(S):
            for x in range(S):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if fill and d < (r - 0.5) ** 2:
                    self.dot(x, y, fill)
                if (r - 0.7) ** 2 <= d <= (r + 0.5) ** 2:
                    self.dot(x, y, c)

    def page(self, x0=3, y0=1, x1=12, y1=14):
        self.box(x0, y0, x1, y1, DARK, PAPER)


def arrow(i, x0, y0, x1, y1, c):
    i.line(x0, y0, x1, y1, c)
    if x0 == x1:  # vertical
        d = 1 if y1 > y0 else -1
        for k in range(1, 4):
            i.line(x1 - k, y1 - d * k, x1 + k, y1 - d * k, c)
    else:
        d = 1 if x1 > x0 else -1
        for k in range(1, 4):
            i.line(x1 - d * k, y1 - k, x1 - d * k, y1 + k, c)


def unit():  # a folder
    i = Icon()
    i.box(1, 3, 6, 5, DARK, YELLOW)
    i.box(1, 5, 14, 13, DARK, YELLOW)
    return i


def period():  # a calendar
    i = Icon()
    i.box(1, 2, 14, 14, DARK, PAPER)
    i.box(1, 2, 14, 5, RED, RED)
    for y in (8, 11):
        for x in (3, 6, 9, 12):
            i.box(x, y, x + 1, y + 1, BLUE, BLUE)
    return i


def calculate():  # a sigma
    i = Icon()
    i.line(3, 2, 12, 2, BLUE)
    i.line(3, 2, 8, 8, BLUE)
    i.line(8, 8, 3, 13, BLUE)
    i.line(3, 13, 12, 13, BLUE)
    i.line(3, 3, 8, 8, BLUE)
    i.line(12, 2, 12, 4, BLUE)
    i.line(12, 13, 12, 11, BLUE)
    return i


def audit():  # a tick on a page
    i = Icon()
    i.page()
    for k in range(2):
        i.line(4, 8 + k, 7, 11 + k, GREEN)
        i.line(7, 11 + k, 12, 4 + k, GREEN)
    return i


def audit_window():  # a list with marks
    i = Icon()
    i.box(1, 1, 14, 14, DARK, PAPER)
    for y in (4, 7, 10):
        i.box(3, y, 4, y + 1, RED if y == 7 else GREEN, RED if y == 7 else GREEN)
        i.line(6, y, 12, y, INK)
    return i


def balance():  # scales
    i = Icon()
    i.line(7, 2, 7, 13, INK)
    i.line(4, 13, 11, 13, INK)
    i.line(2, 4, 13, 4, INK)
    for x in (2, 13):
        i.line(x, 4, x - 2, 9, DARK)
        i.line(x, 4, x + 2, 9, DARK)
        i.line(x - 2, 9, x + 2, 9, BLUE)
    return i


def printer():
    i = Icon()
    i.box(4, 1, 11, 5, DARK, PAPER)
    i.box(1, 5, 14, 11, DARK, GREY)
    i.box(4, 9, 11, 14, DARK, PAPER)
    i.dot(12, 7, GREEN)
    return i


def preview():  # a page under a lens
    i = Icon()
    i.page(1, 1, 10, 14)
    i.ring(9, 8, 4, BLUE, (200, 225, 250))
    i.line(12, 11, 14, 13, INK)
    i.line(11, 11, 14, 14, INK)
    return i


def sheet(i):
    i.box(1, 1, 11, 14, GREEN, PAPER)
    for y in (5, 9):
        i.line(2, y, 10, y, GREEN)
    i.line(6, 2, 6, 13, GREEN)


def export():  # a sheet, arrow out
    i = Icon()
    sheet(i)
    arrow(i, 8, 8, 14, 8, BLUE)
    return i


def import_():  # a sheet, arrow in
    i = Icon()
    sheet(i)
    arrow(i, 15, 11, 9, 11, RED)
    return i


def find():  # a lens
    i = Icon()
    i.ring(6, 6, 4, INK, (210, 230, 250))
    for k in range(2):
        i.line(9 + k, 10, 13 + k, 14, INK)
    return i


def undo():
    i = Icon()
    i.line(5, 5, 11, 5, BLUE)
    i.line(11, 5, 13, 7, BLUE)
    i.line(13, 7, 13, 10, BLUE)
    i.line(13, 10, 11, 12, BLUE)
    i.line(11, 12, 6, 12, BLUE)
    arrow(i, 8, 5, 2, 5, BLUE)
    return i


def redo():
    i = undo()
    i.p = [row[::-1] for row in i.p]
    return i


def copy():
    i = Icon()
    i.box(1, 1, 9, 10, DARK, PAPER)
    i.box(6, 5, 14, 14, DARK, PAPER)
    for y in (8, 10, 12):
        i.line(8, y, 12, y, BLUE)
    return i


def paste():
    i = Icon()
    i.box(2, 2, 12, 14, DARK, (200, 160, 90))
    i.box(5, 1, 9, 3, DARK, GREY)
    i.box(7, 6, 14, 14, DARK, PAPER)
    for y in (9, 11):
        i.line(9, y, 12, y, BLUE)
    return i


def zoom(plus):
    i = find()
    i.line(4, 6, 8, 6, BLUE)
    if plus:
        i.line(6, 4, 6, 8, BLUE)
    return i


def download():
    i = Icon()
    arrow(i, 7, 1, 7, 10, BLUE)
    i.line(8, 1, 8, 10, BLUE)
    i.line(1, 11, 1, 14, DARK)
    i.line(1, 14, 14, 14, DARK)
    i.line(14, 11, 14, 14, DARK)
    return i


def submit():
    i = Icon()
    arrow(i, 7, 12, 7, 2, GREEN)
    i.line(8, 12, 8, 3, GREEN)
    i.line(1, 14, 14, 14, DARK)
    return i


def about():
    i = Icon()
    i.ring(7, 7, 6, BLUE, BLUE)
    i.box(7, 3, 8, 4, PAPER, PAPER)
    i.box(7, 6, 8, 11, PAPER, PAPER)
    return i


ICONS = [unit, period, calculate, audit, audit_window, balance, printer, preview, export, import_,
         find, undo, redo, copy, paste, lambda: zoom(True), lambda: zoom(False), download, submit, about]


def write_bmp(path, icons):
    width, height = S * len(icons), S
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray()
        for icon in icons:
            for x in range(S):
                r, g, b = icon.p[y][x]
                row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    import os
    write_bmp(os.path.join(os.path.dirname(os.path.abspath(__file__)), "toolbar.bmp"), [f() for f in ICONS])
