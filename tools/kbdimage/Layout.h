// The 48K Spectrum's keyboard as printed on the machine: forty keys in four
// rows, each with the legends it carries and where they stand.
//
// On a key: its character (top left, white), the symbol or keyword of
// SYMBOL SHIFT (top right, red) and the keyword of the K mode, or for the
// digits the CAPS SHIFT function (along the bottom, white). On the case
// above a key: the E-mode keyword (green), or for the digits the colour it
// selects; below a key: the keyword of the E mode with SYMBOL SHIFT (red).
#pragma once

#include <array>

namespace kbdimage {

enum class Cap {
    kNormal,      // a letter or digit key
    kEnter,       // "ENTER"
    kCapsShift,   // "CAPS SHIFT", white
    kSymbolShift, // "SYMBOL SHIFT", red
    kBreakSpace,  // "BREAK" over "SPACE"
};

struct KeyCap {
    const char* main;    // the character ("" for the named keys)
    const char* keyword; // white along the bottom of the key
    const char* symbol;  // red at the top right
    const char* above;   // green on the case above (or the colour's name)
    const char* below;   // red on the case below
    int colour;          // the Spectrum colour (0..7) named above, or -1
    float width;         // in key pitches
    Cap cap;
};

struct Row {
    float indent; // in key pitches from the left edge
    int count;    // keys in the row
    KeyCap keys[10];
};

extern const std::array<Row, 4> kRows;

} // namespace kbdimage
