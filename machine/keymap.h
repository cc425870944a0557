// The Spectrum keys that type a host character. The character a host key
// event carries decides, whatever the host's layout: a letter, a digit or
// space is its key; every symbol that the Spectrum keyboard prints in red
// (! @ # $ % & ' ( ) _ < > ; " ^ - + = : £ ? / * , .) is SYMBOL SHIFT and
// the key that carries it, typed with CAPS SHIFT let go while it is down,
// so that a symbol the host types with its shift key does not select the
// GRAPHICS or extended mode. The characters of the Spectrum's extended mode
// ([ ] { } ~ | \ ©) take two strokes on the Spectrum and have no entry.
//
// The view (ZXView) applies these to the keyboard matrix and adds the keys
// that carry no character: Return, the arrows, Backspace, Escape, Caps Lock
// and Alt with a digit. kKeyboardMappingText sums the whole mapping up for
// the keyboard picture window and the README.
#pragma once

#include <cstdint>

// A key of the Spectrum matrix: its KeyPorts byte (half-row) and bit.
struct SpecKey {
    uint8_t row, bit;
    bool operator==(const SpecKey&) const = default;
};

constexpr SpecKey kCapsShiftKey{0, 0x01}, kSymbolShiftKey{7, 0x02};

// What a character types: its key, with SYMBOL SHIFT or alone.
struct CharacterKeys {
    SpecKey key;
    bool symbolShift;
};

// False for a character that no single Spectrum key (with SYMBOL SHIFT or
// alone) types, and for control characters.
bool KeysForCharacter(char32_t c, CharacterKeys& out);

// The key of a digit '0'..'9'.
SpecKey DigitKey(char digit);

// The first character of UTF-8 bytes; 0 for none or a malformed sequence.
char32_t FirstCharacter(const char* bytes, int32_t numBytes);

// The mapping in a few lines, for the keyboard window's tooltip.
extern const char kKeyboardMappingText[];
