#!/usr/bin/env python3
"""Finds where a colour lies in a screenshot.

Usage: find_box.py SHOT.rgb WIDTH HEIGHT RRGGBB
SHOT.rgb holds WIDTH x HEIGHT pixels of 8-bit red, green, blue (ImageMagick's
"rgb:" format). Prints "W H X Y", the size and upper-left corner of the
smallest rectangle holding every pixel of exactly that colour, or nothing
when no pixel has it."""
import sys


def first(row, pixel):
    """Index of the first pixel of the row that is `pixel`, or -1."""
    i = row.find(pixel)
    while i >= 0 and i % 3:
        i = row.find(pixel, i + 1)
    return i // 3 if i >= 0 else -1


def last(row, pixel):
    """Index of the last pixel of the row that is `pixel`, or -1."""
    i = row.rfind(pixel)
    while i >= 0 and i % 3:
        i = row.rfind(pixel, 0, i + 2)
    return i // 3 if i >= 0 else -1


def main():
    path, width, height, colour = sys.argv[1:5]
    width, height = int(width), int(height)
    pixel = bytes.fromhex(colour)
    data = open(path, "rb").read()
    left, right, top, bottom = width, -1, -1, -1
    for y in range(height):
        row = data[y * width * 3:(y + 1) * width * 3]
        x = first(row, pixel)
        if x < 0:
            continue
        left, right = min(left, x), max(right, last(row, pixel))
        top = y if top < 0 else top
        bottom = y
    if right >= 0:
        print(right - left + 1, bottom - top + 1, left, top)


if __name__ == "__main__":
    main()
