// The host's keyboard in the emulator's key numbering: raw key codes of the
// key-name table (kpKeyNames) for the Linux input layer's key codes (evdev;
// an X11 key code is the evdev code plus 8), and what a US keyboard types.
#pragma once

#include "host/kit/SupportDefs.h"

#include <string>

namespace kit {

// The raw key code for an evdev key code; 0 when the key has none.
int32 RawKeyForEvdev(uint32 evdevCode);

// The modifier bit a raw key code stands for (B_LEFT_SHIFT_KEY ...), 0 for
// other keys.
uint32 ModifierForRawKey(int32 rawKey);
// The modifier state with the key's bit (and its pair's common bit) set or
// cleared.
uint32 ApplyModifierKey(uint32 state, int32 rawKey, bool down);

// A key of a US keyboard that types an ASCII character (0x20..0x7E) or one
// of the control bytes B_RETURN, B_TAB, B_ESCAPE, B_BACKSPACE: its raw code
// and whether shift is held for it. False for other characters.
bool UsKeyForCharacter(char c, int32* rawKey, bool* shifted);
// The bytes a US keyboard sends for a raw key with that modifier state (the
// control bytes of InterfaceDefs.h for keys without a character, and
// B_FUNCTION_KEY for the function keys and Caps Lock; control
// characters for letters typed with Control); "" when the key sends none
// (modifier keys, unknown codes).
std::string UsBytesForKey(int32 rawKey, uint32 modifierState);
// The ASCII character a US key types without modifiers, 0 for none.
int32 UsRawCharForKey(int32 rawKey);

} // namespace kit
