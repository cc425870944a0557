// The displayed screen as characters of the BASIC ROM's character set.
#include "machine/screentext.h"

#include "machine/mem.h"

#include <cstdint>

namespace {

constexpr int kCharSetAddress = 0x3D00; // in the BASIC ROM: 96 glyphs of 8 bytes, from 0x20
constexpr int kFirstCode = 0x20, kLastCode = 0x7F;

// Offset in the screen page of pixel line `line` (0..7) of a character cell:
// the display file is three thirds of eight character rows each, with the
// pixel lines of a row 256 bytes apart.
int CellOffset(int row, int column, int line) {
    return ((row & 0x18) << 8) | ((row & 7) << 5) | column | (line << 8);
}

} // namespace

int ScreenCellCode(int row, int column) {
    if (row < 0 || row >= kScreenTextRows || column < 0 || column >= kScreenTextColumns) return -1;
    const uint8_t* screen = RealMemory[ScreenSelect];
    const uint8_t* font = RealMemory[BasicRom] + kCharSetAddress;
    if (!screen || !font) return -1;
    uint8_t cell[8];
    for (int line = 0; line < 8; ++line)
        cell[line] = screen[CellOffset(row, column, line)];
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const uint8_t* glyph = font + (code - kFirstCode) * 8;
        bool plain = true, inverse = true;
        for (int line = 0; line < 8 && (plain || inverse); ++line) {
            plain = plain && cell[line] == glyph[line];
            inverse = inverse && cell[line] == static_cast<uint8_t>(~glyph[line]);
        }
        if (plain || inverse) return code;
    }
    return -1;
}

std::string ScreenTextRow(int row, const char* upArrow) {
    std::string text;
    for (int column = 0; column < kScreenTextColumns; ++column) {
        const int code = ScreenCellCode(row, column);
        switch (code) {
        case -1: text += '?'; break;
        case 0x5E: text += upArrow; break;
        case 0x60: text += "\u00A3"; break;
        case 0x7F: text += "\u00A9"; break;
        default: text += static_cast<char>(code);
        }
    }
    return text;
}
