// The keyboard as views see it: the bytes of special keys, the modifier
// bits and the current modifier state.
//
// Key events carry the character typed as UTF-8. Keys without a character
// send one control byte: the arrows, Home, End, the page keys, Insert,
// Delete, Backspace, Return, Tab, Escape, and B_FUNCTION_KEY for the
// function keys (and Print Screen, Scroll Lock, Pause), which are then told
// apart by the raw key code ("key"). Raw key codes are those of the
// emulator's key-name table (F1..F12 are 2..13). A key-up carries the bytes
// of its key-down, even when the modifiers changed while the key was held.
// Modifier keys alone send no key event; they change modifiers().
#pragma once

#include "host/kit/SupportDefs.h"

enum : uint8 {
    B_BACKSPACE = 0x08,
    B_RETURN = 0x0A,
    B_ENTER = 0x0A,
    B_SPACE = 0x20,
    B_TAB = 0x09,
    B_ESCAPE = 0x1B,
    B_LEFT_ARROW = 0x1C,
    B_RIGHT_ARROW = 0x1D,
    B_UP_ARROW = 0x1E,
    B_DOWN_ARROW = 0x1F,
    B_INSERT = 0x05,
    B_DELETE = 0x7F,
    B_HOME = 0x01,
    B_END = 0x04,
    B_PAGE_UP = 0x0B,
    B_PAGE_DOWN = 0x0C,
    B_FUNCTION_KEY = 0x10,
};

// Raw key codes of the function keys.
enum : int32 {
    B_F1_KEY = 0x02,
    B_F2_KEY,
    B_F3_KEY,
    B_F4_KEY,
    B_F5_KEY,
    B_F6_KEY,
    B_F7_KEY,
    B_F8_KEY,
    B_F9_KEY,
    B_F10_KEY,
    B_F11_KEY,
    B_F12_KEY,
    B_PRINT_KEY,
    B_SCROLL_KEY,
    B_PAUSE_KEY,
};

// Modifier bits: either key of a pair sets the plain bit as well.
enum : uint32 {
    B_SHIFT_KEY = 0x00000001,
    B_COMMAND_KEY = 0x00000002, // the Alt keys
    B_CONTROL_KEY = 0x00000004,
    B_CAPS_LOCK = 0x00000008,
    B_SCROLL_LOCK = 0x00000010,
    B_NUM_LOCK = 0x00000020,
    B_OPTION_KEY = 0x00000040, // the Super (logo) keys
    B_MENU_KEY = 0x00000080,
    B_LEFT_SHIFT_KEY = 0x00000100,
    B_RIGHT_SHIFT_KEY = 0x00000200,
    B_LEFT_COMMAND_KEY = 0x00000400,
    B_RIGHT_COMMAND_KEY = 0x00000800,
    B_LEFT_CONTROL_KEY = 0x00001000,
    B_RIGHT_CONTROL_KEY = 0x00002000,
    B_LEFT_OPTION_KEY = 0x00004000,
    B_RIGHT_OPTION_KEY = 0x00008000,
};

// The state of the modifier keys now, as the kit has seen their presses and
// releases (left and right told apart). Any thread.
uint32 modifiers();
