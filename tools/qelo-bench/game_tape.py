#!/usr/bin/env python3
"""Writes the tape of the loading benchmark: a 48K "game" as such tapes come.

    game_tape.py LOADER.bin OUT.tzx

LOADER.bin is tests/asm/tape_edge_loader.asm assembled (the build puts it in
build/asm/). The tape holds, as standard blocks, a BASIC program
(10 LOAD "" CODE: RANDOMIZE USR 32768, started at line 10) and the loader at
32768, set to load 6912 bytes to 16384; then, as a turbo block the ROM cannot
read, a loading screen of 6912 bytes (stripes of every ink and paper). The
loader returns to BASIC when the screen is in.
"""
import struct
import sys

SCREEN, SCREEN_SIZE = 16384, 6912


def standard(flag, data, pause_ms=1000):
    body = bytes([flag]) + data
    checksum = 0
    for b in body:
        checksum ^= b
    body += bytes([checksum])
    return b"\x10" + struct.pack("<HH", pause_ms, len(body)) + body


def header(kind, name, length, param1, param2):
    return bytes([kind]) + name.ljust(10).encode() + struct.pack("<HHH", length, param1, param2)


def turbo(data, pilot=2000, sync1=400, sync2=400, bit0=700, bit1=1400, pulses=2000):
    return (b"\x11" + struct.pack("<HHHHHHBH", pilot, sync1, sync2, bit0, bit1, pulses, 8, 1000) +
            struct.pack("<I", len(data))[:3] + data)


def main():
    loader = bytearray(open(sys.argv[1], "rb").read())
    loader[3:7] = struct.pack("<HH", SCREEN, SCREEN_SIZE)  # dest, len
    # 10 LOAD "" CODE : RANDOMIZE USR 32768 (the number's hidden form after 0x0E)
    line = (b"\xef\"\"\xaf:\xf9\xc0" + b"32768" + b"\x0e\x00\x00\x00\x80\x00" + b"\x0d")
    program = struct.pack(">H", 10) + struct.pack("<H", len(line)) + line
    screen = bytearray(SCREEN_SIZE)
    for i in range(6144):
        screen[i] = 0x0F if (i >> 8) & 1 else 0xF0
    for i in range(768):
        screen[6144 + i] = (i * 9) & 0x3F
    tape = b"ZXTape!\x1a\x01\x14"
    tape += standard(0, header(0, "game", len(program), 10, len(program)))
    tape += standard(0xFF, program)
    tape += standard(0, header(3, "loader", len(loader), 32768, 32768))
    tape += standard(0xFF, bytes(loader))
    tape += turbo(bytes(screen))
    open(sys.argv[2], "wb").write(tape)


if __name__ == "__main__":
    main()
