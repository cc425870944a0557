// Reading the displayed screen as characters: the 24 x 32 character cells
// of the screen page on show (ScreenSelect) compared with the character set
// of the BASIC ROM in use (page BasicRom from 0x3D00, codes 0x20 to 0x7F).
// A cell matches a character when its eight pixel bytes equal the glyph
// plain or inverted, so an inverse-video cell reads as its character and a
// solid cell as a space. Attributes (colours, FLASH) play no part.
//
// Shared by the batch runner's text output and the whole-machine tests.
// Threads: reads emulated memory without a lock; call it on the emulation
// thread or while the machine stands still.
#pragma once

#include <string>

constexpr int kScreenTextRows = 24;
constexpr int kScreenTextColumns = 32;

// The character code (0x20..0x7F) the cell shows, or -1 when it matches no
// glyph. Rows and columns outside the grid give -1.
int ScreenCellCode(int row, int column);

// One row as UTF-8 text: codes 0x20 to 0x7E as ASCII except 0x5E, which
// reads as upArrow (the Spectrum's up arrow, "↑", or "^" for callers that
// want ASCII), 0x60 "£" and 0x7F "©"; a cell without a match reads '?'.
// All 32 cells, blanks included.
std::string ScreenTextRow(int row, const char* upArrow = "\u2191");
