#!/usr/bin/env python3
"""Writes a 48K SNA snapshot of a still screen for the GUI tests.

Usage: sna.py OUT.sna ATTRIBUTE BORDER
Every attribute cell holds ATTRIBUTE (e.g. 0x10: red paper, black ink), no
pixel is set, the border is BORDER (0-7), and the program stands still (DI;
JR $ at 0x8000, popped from the stack as the PC)."""
import struct
import sys


def main():
    path, attribute, border = sys.argv[1], int(sys.argv[2], 0), int(sys.argv[3])
    ram = bytearray(49152)
    ram[0x8000 - 0x4000:0x8000 - 0x4000 + 3] = bytes([0xF3, 0x18, 0xFE])
    for a in range(0x5800, 0x5B00):
        ram[a - 0x4000] = attribute
    sp = 0x7F00
    ram[sp - 0x4000:sp - 0x4000 + 2] = struct.pack("<H", 0x8000)
    header = struct.pack("<B7HHHBBHHBB", 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x5C3A, 0, 0, 0, 0, sp, 1,
                         border)
    with open(path, "wb") as f:
        f.write(header + bytes(ram))


if __name__ == "__main__":
    main()
