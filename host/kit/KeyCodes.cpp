/*
 * Translates between Linux input key codes, the emulator's raw key codes and the characters of a
 * US keyboard, using constant tables searched in order. An evdev code first becomes a raw code;
 * the other functions take that raw code, together with a modifier state where it matters, to find
 * a modifier bit or the bytes typed. The modifier arithmetic works on values passed in and
 * returned. The only state that changes is one shared word, which SetModifierState replaces and
 * modifiers reads.
 */
#include "host/kit/KeyCodes.h"

#include "host/kit/Backend.h"
#include "host/kit/InterfaceDefs.h"

#include <array>
#include <atomic>
#include <linux/input-event-codes.h>

namespace {

struct EvdevKey {
    uint16 evdev;
    uint8 raw;
};

// Every key of the emulator's key-name table by its Linux input code.
constexpr EvdevKey kEvdevKeys[] = {
    {KEY_ESC, 0x01},       {KEY_F1, 0x02},         {KEY_F2, 0x03},         {KEY_F3, 0x04},
    {KEY_F4, 0x05},        {KEY_F5, 0x06},         {KEY_F6, 0x07},         {KEY_F7, 0x08},
    {KEY_F8, 0x09},        {KEY_F9, 0x0a},         {KEY_F10, 0x0b},        {KEY_F11, 0x0c},
    {KEY_F12, 0x0d},       {KEY_SYSRQ, 0x0e},      {KEY_SCROLLLOCK, 0x0f}, {KEY_PAUSE, 0x10},
    {KEY_GRAVE, 0x11},     {KEY_1, 0x12},          {KEY_2, 0x13},          {KEY_3, 0x14},
    {KEY_4, 0x15},         {KEY_5, 0x16},          {KEY_6, 0x17},          {KEY_7, 0x18},
    {KEY_8, 0x19},         {KEY_9, 0x1a},          {KEY_0, 0x1b},          {KEY_MINUS, 0x1c},
    {KEY_EQUAL, 0x1d},     {KEY_BACKSPACE, 0x1e},  {KEY_INSERT, 0x1f},     {KEY_HOME, 0x20},
    {KEY_PAGEUP, 0x21},    {KEY_NUMLOCK, 0x22},    {KEY_KPSLASH, 0x23},    {KEY_KPASTERISK, 0x24},
    {KEY_KPMINUS, 0x25},   {KEY_TAB, 0x26},        {KEY_Q, 0x27},          {KEY_W, 0x28},
    {KEY_E, 0x29},         {KEY_R, 0x2a},          {KEY_T, 0x2b},          {KEY_Y, 0x2c},
    {KEY_U, 0x2d},         {KEY_I, 0x2e},          {KEY_O, 0x2f},          {KEY_P, 0x30},
    {KEY_LEFTBRACE, 0x31}, {KEY_RIGHTBRACE, 0x32}, {KEY_BACKSLASH, 0x33},  {KEY_DELETE, 0x34},
    {KEY_END, 0x35},       {KEY_PAGEDOWN, 0x36},   {KEY_KP7, 0x37},        {KEY_KP8, 0x38},
    {KEY_KP9, 0x39},       {KEY_KPPLUS, 0x3a},     {KEY_CAPSLOCK, 0x3b},   {KEY_A, 0x3c},
    {KEY_S, 0x3d},         {KEY_D, 0x3e},          {KEY_F, 0x3f},          {KEY_G, 0x40},
    {KEY_H, 0x41},         {KEY_J, 0x42},          {KEY_K, 0x43},          {KEY_L, 0x44},
    {KEY_SEMICOLON, 0x45}, {KEY_APOSTROPHE, 0x46}, {KEY_ENTER, 0x47},      {KEY_KP4, 0x48},
    {KEY_KP5, 0x49},       {KEY_KP6, 0x4a},        {KEY_LEFTSHIFT, 0x4b},  {KEY_Z, 0x4c},
    {KEY_X, 0x4d},         {KEY_C, 0x4e},          {KEY_V, 0x4f},          {KEY_B, 0x50},
    {KEY_N, 0x51},         {KEY_M, 0x52},          {KEY_COMMA, 0x53},      {KEY_DOT, 0x54},
    {KEY_SLASH, 0x55},     {KEY_RIGHTSHIFT, 0x56}, {KEY_UP, 0x57},         {KEY_KP1, 0x58},
    {KEY_KP2, 0x59},       {KEY_KP3, 0x5a},        {KEY_KPENTER, 0x5b},    {KEY_LEFTCTRL, 0x5c},
    {KEY_LEFTALT, 0x5d},   {KEY_SPACE, 0x5e},      {KEY_RIGHTALT, 0x5f},   {KEY_RIGHTCTRL, 0x60},
    {KEY_LEFT, 0x61},      {KEY_DOWN, 0x62},       {KEY_RIGHT, 0x63},      {KEY_KP0, 0x64},
    {KEY_KPDOT, 0x65},     {KEY_LEFTMETA, 0x66},   {KEY_RIGHTMETA, 0x67},  {KEY_COMPOSE, 0x68},
    {KEY_102ND, 0x69},     {KEY_KPEQUAL, 0x6a},    {KEY_POWER, 0x6b},      {KEY_BREAK, 0x7d},
};

// Turns the pair list into an array indexed by evdev code, so a lookup needs no search. Entries
// not in the list stay 0, which means no key. It runs at compile time: a listed code of 0x200 or
// more would stop the build rather than write past the array.
constexpr std::array<uint8, 0x200> MakeEvdevTable() {
    std::array<uint8, 0x200> table{};
    for (const EvdevKey& k : kEvdevKeys)
        table[k.evdev] = k.raw;
    return table;
}
constexpr std::array<uint8, 0x200> kEvdevTable = MakeEvdevTable();

// Also used for the keypad table, where only the plain character is read.
struct UsKey {
    uint8 raw;
    char plain, shifted;
};

// The character keys of a US keyboard: unshifted and shifted character.
constexpr UsKey kUsKeys[] = {
    {0x11, '`', '~'},  {0x12, '1', '!'},  {0x13, '2', '@'}, {0x14, '3', '#'}, {0x15, '4', '$'},
    {0x16, '5', '%'},  {0x17, '6', '^'},  {0x18, '7', '&'}, {0x19, '8', '*'}, {0x1a, '9', '('},
    {0x1b, '0', ')'},  {0x1c, '-', '_'},  {0x1d, '=', '+'}, {0x27, 'q', 'Q'}, {0x28, 'w', 'W'},
    {0x29, 'e', 'E'},  {0x2a, 'r', 'R'},  {0x2b, 't', 'T'}, {0x2c, 'y', 'Y'}, {0x2d, 'u', 'U'},
    {0x2e, 'i', 'I'},  {0x2f, 'o', 'O'},  {0x30, 'p', 'P'}, {0x31, '[', '{'}, {0x32, ']', '}'},
    {0x33, '\\', '|'}, {0x3c, 'a', 'A'},  {0x3d, 's', 'S'}, {0x3e, 'd', 'D'}, {0x3f, 'f', 'F'},
    {0x40, 'g', 'G'},  {0x41, 'h', 'H'},  {0x42, 'j', 'J'}, {0x43, 'k', 'K'}, {0x44, 'l', 'L'},
    {0x45, ';', ':'},  {0x46, '\'', '"'}, {0x4c, 'z', 'Z'}, {0x4d, 'x', 'X'}, {0x4e, 'c', 'C'},
    {0x4f, 'v', 'V'},  {0x50, 'b', 'B'},  {0x51, 'n', 'N'}, {0x52, 'm', 'M'}, {0x53, ',', '<'},
    {0x54, '.', '>'},  {0x55, '/', '?'},  {0x5e, ' ', ' '}, {0x23, '/', '/'}, {0x24, '*', '*'},
    {0x25, '-', '-'},  {0x3a, '+', '+'},  {0x6a, '=', '='},
};

// Keys without a character and the byte they send.
struct ControlKey {
    uint8 raw;
    uint8 byte;
};
// B_RETURN is listed twice, and a search by byte takes the first entry, so the main Enter key
// (0x47) must stay ahead of the keypad's (0x5b).
constexpr ControlKey kControlKeys[] = {
    {0x01, B_ESCAPE},     {0x1e, B_BACKSPACE},  {0x1f, B_INSERT},      {0x20, B_HOME},
    {0x21, B_PAGE_UP},    {0x26, B_TAB},        {0x34, B_DELETE},      {0x35, B_END},
    {0x36, B_PAGE_DOWN},  {0x47, B_RETURN},     {0x5b, B_RETURN},      {0x57, B_UP_ARROW},
    {0x61, B_LEFT_ARROW}, {0x62, B_DOWN_ARROW}, {0x63, B_RIGHT_ARROW},
};

// The keypad's digits and point, as typed with Num Lock on.
constexpr UsKey kKeypadKeys[] = {
    {0x64, '0', '0'}, {0x58, '1', '1'}, {0x59, '2', '2'}, {0x5a, '3', '3'},
    {0x48, '4', '4'}, {0x49, '5', '5'}, {0x4a, '6', '6'}, {0x37, '7', '7'},
    {0x38, '8', '8'}, {0x39, '9', '9'}, {0x65, '.', '.'},
};

// Relaxed order is enough because the word stands alone: no other data is published through it.
std::atomic<uint32> gModifiers{0};

constexpr int32 kCapsLockKey = 0x3b;

} // namespace

// The code is unsigned, so one upper bound covers every bad index. KEY_A, for example, gives 0x3c.
int32 kit::RawKeyForEvdev(uint32 evdevCode) {
    return evdevCode < kEvdevTable.size() ? kEvdevTable[evdevCode] : 0;
}

// The lock keys are not listed and give 0, so ApplyModifierKey never sets or clears B_CAPS_LOCK
// for them; that bit has to reach the state another way.
uint32 kit::ModifierForRawKey(int32 rawKey) {
    switch (rawKey) {
    case 0x4b: return B_LEFT_SHIFT_KEY;
    case 0x56: return B_RIGHT_SHIFT_KEY;
    case 0x5c: return B_LEFT_CONTROL_KEY;
    case 0x60: return B_RIGHT_CONTROL_KEY;
    case 0x5d: return B_LEFT_COMMAND_KEY;
    case 0x5f: return B_RIGHT_COMMAND_KEY;
    case 0x66: return B_LEFT_OPTION_KEY;
    case 0x67: return B_RIGHT_OPTION_KEY;
    case 0x68: return B_MENU_KEY;
    default: return 0;
    }
}

uint32 kit::ApplyModifierKey(uint32 state, int32 rawKey, bool down) {
    const uint32 bit = ModifierForRawKey(rawKey);
    if (!bit) return state;
    state = down ? (state | bit) : (state & ~bit);
    // The common bit of each pair follows its two sides.
    const struct {
        uint32 sides, common;
    } pairs[] = {{B_LEFT_SHIFT_KEY | B_RIGHT_SHIFT_KEY, B_SHIFT_KEY},
                 {B_LEFT_CONTROL_KEY | B_RIGHT_CONTROL_KEY, B_CONTROL_KEY},
                 {B_LEFT_COMMAND_KEY | B_RIGHT_COMMAND_KEY, B_COMMAND_KEY},
                 {B_LEFT_OPTION_KEY | B_RIGHT_OPTION_KEY, B_OPTION_KEY}};
    // Derived from the side bits each time, not from the key just moved. With both shifts down,
    // releasing the left one leaves the right bit set, so B_SHIFT_KEY stays; it goes only when the
    // right one is released too.
    for (const auto& p : pairs)
        state = (state & p.sides) ? (state | p.common) : (state & ~p.common);
    return state;
}

// The outputs are written only when the result is true.
bool kit::UsKeyForCharacter(char c, int32* rawKey, bool* shifted) {
    // Only the four bytes named here are accepted; bytes of other control keys, such as the
    // arrows, are passed over.
    for (const ControlKey& k : kControlKeys)
        if (k.byte == uint8(c) &&
            (c == B_RETURN || c == B_TAB || c == B_ESCAPE || c == B_BACKSPACE)) {
            *rawKey = k.raw;
            *shifted = false;
            return true;
        }
    // The first match wins, and the keypad operators stand last in the table. So '/' gives 0x55
    // rather than 0x23, and '*' gives 0x19 with shift rather than 0x24 without.
    for (const UsKey& k : kUsKeys) {
        if (k.plain == c) {
            *rawKey = k.raw;
            *shifted = false;
            return true;
        }
        if (k.shifted == c) {
            *rawKey = k.raw;
            *shifted = true;
            return true;
        }
    }
    return false;
}

// The modifier state matters only for keys found in the last table. That part tests the common
// shift and control bits, not the side bits, so the state must have them kept up as
// ApplyModifierKey does.
std::string kit::UsBytesForKey(int32 rawKey, uint32 state) {
    if ((rawKey >= B_F1_KEY && rawKey <= B_PAUSE_KEY) || rawKey == kCapsLockKey)
        return std::string(1, char(B_FUNCTION_KEY));
    for (const ControlKey& k : kControlKeys)
        if (k.raw == rawKey) return std::string(1, char(k.byte));
    // Gives digits whatever the state says; Num Lock is not consulted.
    for (const UsKey& k : kKeypadKeys)
        if (k.raw == rawKey) return std::string(1, k.plain);
    for (const UsKey& k : kUsKeys)
        if (k.raw == rawKey) {
            char c = (state & B_SHIFT_KEY) ? k.shifted : k.plain;
            // Caps Lock raises letters only, so '1' stays '1'. With shift held the letter is
            // already a capital and stays one.
            if ((state & B_CAPS_LOCK) && c >= 'a' && c <= 'z' && !(state & B_SHIFT_KEY))
                c = char(c - 'a' + 'A');
            // Done last, on either case: 'c' (0x63) and 'C' (0x43) both become 0x03. Characters
            // that are not letters pass unchanged.
            if ((state & B_CONTROL_KEY) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                c = char((c & 0x1F));
            return std::string(1, c);
        }
    return "";
}

// Searches the character table alone: Enter, Tab and the keypad digits give 0, while the keypad
// operators give their character. Letters come back in lower case.
int32 kit::UsRawCharForKey(int32 rawKey) {
    for (const UsKey& k : kUsKeys)
        if (k.raw == rawKey) return uint8(k.plain);
    return 0;
}

uint32 modifiers() {
    return gModifiers.load(std::memory_order_relaxed);
}

// Replaces the whole state without merging, so the caller passes the complete value, such as one
// returned by ApplyModifierKey.
void kit::SetModifierState(uint32 state) {
    gModifiers.store(state, std::memory_order_relaxed);
}
