#!/usr/bin/env python3
"""Reads the Spectrum screen out of a screenshot of Qelo's main window.

Usage: screen_text.py SHOT.rgb WIDTH HEIGHT SCALE ROM
SHOT.rgb holds WIDTH x HEIGHT pixels of 8-bit red, green, blue (ImageMagick's
"rgb:" format). The picture lies 30 x SCALE pixels inside the border. Each of
the 24 x 32 character cells is compared, plain and inverted, with the ROM's
character set (0x3D00, codes 0x20-0x7F); a pixel counts as ink when it is
darker than mid grey. Prints 24 lines; cells that match nothing print '?',
0x60 prints '£' and 0x7F '(c)'."""
import sys


def main():
    path, width, height, scale, rom = sys.argv[1:6]
    width, height, scale = int(width), int(height), int(scale)
    data = open(path, "rb").read()
    font = open(rom, "rb").read()[0x3D00:0x3D00 + 96 * 8]
    glyphs = {}
    for code in range(0x20, 0x80):
        rows = tuple(font[(code - 0x20) * 8:(code - 0x20) * 8 + 8])
        glyphs.setdefault(rows, code)
        glyphs.setdefault(tuple(r ^ 0xFF for r in rows), code)
    border = 30 * scale

    def ink(x, y):
        px = border + x * scale
        py = border + y * scale
        i = (py * width + px) * 3
        r, g, b = data[i], data[i + 1], data[i + 2]
        return r + g + b < 3 * 128

    lines = []
    for row in range(24):
        line = ""
        for col in range(32):
            rows = []
            for dy in range(8):
                byte = 0
                for dx in range(8):
                    byte = (byte << 1) | ink(col * 8 + dx, row * 8 + dy)
                rows.append(byte)
            code = glyphs.get(tuple(rows))
            if code is None:
                line += "?"
            elif code == 0x60:
                line += "£"
            elif code == 0x7F:
                line += "(c)"
            else:
                line += chr(code)
        lines.append(line.rstrip())
    try:
        sys.stdout.write("\n".join(lines) + "\n")
        sys.stdout.flush()
    except BrokenPipeError:  # a reader that has seen enough
        pass


main()
