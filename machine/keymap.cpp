/*
 * Turns a host character into the matrix key that types it. UTF-8 bytes are decoded to one code
 * point, which is then matched as a letter or digit, as space, or through a table of symbols that
 * need SYMBOL SHIFT. All key positions but that of space come from searching one table of
 * half-rows, and nothing here touches the matrix itself.
 */
#include "machine/keymap.h"

namespace {

// The keys of the matrix, half-row by half-row, bit 0 first (io.h).
constexpr const char* kRows[8] = {"\0ZXCV", "ASDFG", "QWERT",  "12345",
                                  "09876",  "POIUY", "\0LKJH", "\0\0MNB"};

// The column in the string becomes the mask: 'H' is at index 4 of row 6, giving {6, 0x10}. The \0
// entries hold the places of keys without a printable name, so a name of 0 would match one. On
// failure key is left as it was.
constexpr bool FindKey(char name, SpecKey& key) {
    for (int row = 0; row < 8; ++row)
        for (int bit = 0; bit < 5; ++bit)
            if (kRows[row][bit] == name) {
                key = {uint8_t(row), uint8_t(1 << bit)};
                return true;
            }
    return false;
}

// The symbols printed in red on the Spectrum's keys, and the key that
// carries each; ^ and ` stand for ↑ and £, which ASCII lacks.
struct Symbol {
    char32_t c;
    char key;
};
constexpr Symbol kSymbols[] = {
    {U'!', '1'}, {U'@', '2'}, {U'#', '3'}, {U'$', '4'}, {U'%', '5'}, {U'&', '6'}, {U'\'', '7'},
    {U'(', '8'}, {U')', '9'}, {U'_', '0'}, {U'<', 'R'}, {U'>', 'T'}, {U';', 'O'}, {U'"', 'P'},
    {U'^', 'H'}, {U'↑', 'H'}, {U'-', 'J'}, {U'+', 'K'}, {U'=', 'L'}, {U':', 'Z'}, {U'£', 'X'},
    {U'`', 'X'}, {U'?', 'C'}, {U'/', 'V'}, {U'*', 'B'}, {U',', 'N'}, {U'.', 'M'},
};

} // namespace

const char kKeyboardMappingText[] =
    "Letters, digits, space and the red symbols type as themselves (SYMBOL SHIFT and the key; "
    "^ is ↑, £ and ` are £).\n"
    "Left Shift: CAPS SHIFT. Right Shift: SYMBOL SHIFT. Caps Lock: CAPS LOCK.\n"
    "Alt+digit: CAPS SHIFT and the digit (Alt+1 EDIT, Alt+2 CAPS LOCK, Alt+3 TRUE VIDEO, "
    "Alt+4 INV VIDEO, Alt+9 GRAPHICS, Alt+0 DELETE).\n"
    "Backspace, Delete: DELETE. Escape: EDIT. Arrows: the cursor keys (Tab: 5 6 7 8 alone). "
    "\\ lets every key go.\n"
    "F1 keyboard, F2 NMI, F3 save and F4 load snapshot, F7 and F8 disks, F9 model, F10 screen "
    "dump, F11 reset, F12 quit.";

bool KeysForCharacter(char32_t c, CharacterKeys& out) {
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        out.symbolShift = false;
        return FindKey(char(c), out.key);
    }
    if (c == ' ') {
        // Space is a \0 in kRows, so its position is given directly.
        out = {{7, 0x01}, false};
        return true;
    }
    for (const Symbol& s : kSymbols)
        if (s.c == c) {
            out.symbolShift = true;
            return FindKey(s.key, out.key);
        }
    return false;
}

SpecKey DigitKey(char digit) {
    SpecKey key{};
    FindKey(digit, key);
    return key;
}

char32_t FirstCharacter(const char* bytes, int32_t numBytes) {
    if (!bytes || numBytes < 1) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    if (b[0] < 0x80) return b[0];
    // The lead byte gives the number of continuation bytes; -1 marks a stray continuation byte.
    const int extra = b[0] >= 0xF0 ? 3 : b[0] >= 0xE0 ? 2 : b[0] >= 0xC0 ? 1 : -1;
    if (extra < 0 || b[0] >= 0xF8 || numBytes < 1 + extra) return 0;
    // Keeps the lead byte's payload bits: for £ (C2 A3), 0xC2 & 0x1F is 2, and the loop makes (2
    // << 6) | 0x23 = 0xA3.
    char32_t c = b[0] & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((b[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b[i] & 0x3F);
    }
    return c;
}
