// The host keyboard in the emulator's key numbering.
#include "config/ZXConfig.h"
#include "host/kit/InterfaceDefs.h"
#include "host/kit/KeyCodes.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <string>

// Checks the mapping in both directions: no two evdev codes may share a key number, and each named
// key but one has to be reached by some code.
TEST(KeyCodes, EveryNamedKeyHasAnEvdevKey) {
    bool reached[128] = {};
    for (uint32 code = 0; code < 0x200; ++code) {
        const int32 raw = kit::RawKeyForEvdev(code);
        // The range is asserted before raw is used as an index into the two tables of 128.
        ASSERT_GE(raw, 0);
        ASSERT_LT(raw, 128);
        // Zero stands for "no such key" and may come from many codes, so it is kept out of the
        // check for duplicates.
        if (raw) {
            EXPECT_FALSE(reached[raw]) << "two evdev keys give " << raw;
            reached[raw] = true;
            EXPECT_STRNE(kpKeyNames[raw], "") << "evdev " << code << " gives unnamed " << raw;
        }
    }
    // Starts at 1 because 0 is not a key. An empty name marks a number without a key, which needs
    // no evdev code.
    for (int raw = 1; raw < 128; ++raw) {
        // sysrq is Alt + Print Screen, no key of its own
        if (kpKeyNames[raw][0] && raw != 0x7c) {
            EXPECT_TRUE(reached[raw]) << kpKeyNames[raw];
        }
    }
}

TEST(KeyCodes, SampleKeysByName) {
    struct Case {
        uint32 evdev;
        const char* name;
    } cases[] = {
        {KEY_ESC, "escape"},
        {KEY_F1, "f1"},
        {KEY_F12, "f12"},
        {KEY_Q, "q"},
        {KEY_A, "a"},
        {KEY_O, "o"},
        {KEY_P, "p"},
        {KEY_SPACE, "space"},
        {KEY_LEFTSHIFT, "shiftleft"},
        {KEY_RIGHTSHIFT, "shiftright"},
        {KEY_ENTER, "return"},
        {KEY_KPENTER, "kp_enter"},
        {KEY_LEFT, "left"},
        {KEY_UP, "up"},
        {KEY_BACKSLASH, "backslash"},
        {KEY_102ND, "euro"},
        {KEY_KPASTERISK, "kp_multiply"},
        {KEY_LEFTMETA, "optionleft"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(kpKeyNames[kit::RawKeyForEvdev(c.evdev)], c.name) << c.evdev;
    EXPECT_EQ(kit::RawKeyForEvdev(KEY_F1), B_F1_KEY);
    EXPECT_EQ(kit::RawKeyForEvdev(KEY_F12), B_F12_KEY);
    EXPECT_EQ(kit::RawKeyForEvdev(0), 0);
    // A code far beyond the known ones has to answer 0 as well, so callers need not check the
    // range first.
    EXPECT_EQ(kit::RawKeyForEvdev(100000), 0);
}

// The common shift bit belongs to both sides. With left and right held, letting go of the left one
// clears its own bit, but the common bit stays until the right one is released too.
TEST(KeyCodes, ModifierStateTellsLeftFromRight) {
    uint32 s = 0;
    s = kit::ApplyModifierKey(s, 0x4b, true);
    EXPECT_EQ(s, uint32(B_LEFT_SHIFT_KEY | B_SHIFT_KEY));
    s = kit::ApplyModifierKey(s, 0x56, true);
    EXPECT_EQ(s, uint32(B_LEFT_SHIFT_KEY | B_RIGHT_SHIFT_KEY | B_SHIFT_KEY));
    s = kit::ApplyModifierKey(s, 0x4b, false);
    EXPECT_EQ(s, uint32(B_RIGHT_SHIFT_KEY | B_SHIFT_KEY));
    s = kit::ApplyModifierKey(s, 0x56, false);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(kit::ApplyModifierKey(0, 0x27, true), 0u); // q is no modifier
    s = kit::ApplyModifierKey(0, 0x5c, true);
    EXPECT_EQ(s, uint32(B_LEFT_CONTROL_KEY | B_CONTROL_KEY));
}

// The same key gives different bytes by state: 0x3c is byte 1 with control and "A" with caps lock.
// The plain shift bit is enough without a side, as the quote and bar cases show. A modifier such
// as 0x4b gives an empty string.
TEST(KeyCodes, UsKeyboardBytes) {
    struct Case {
        int32 raw;
        uint32 state;
        std::string bytes;
    } cases[] = {
        {0x27, 0, "q"},
        {0x27, B_SHIFT_KEY | B_LEFT_SHIFT_KEY, "Q"},
        {0x12, B_SHIFT_KEY | B_RIGHT_SHIFT_KEY, "!"},
        {0x46, B_SHIFT_KEY, "\""},
        {0x33, 0, "\\"},
        {0x33, B_SHIFT_KEY, "|"},
        {0x47, 0, "\n"},
        {0x26, 0, "\t"},
        {0x1e, 0, "\x08"},
        {0x34, 0, "\x7f"},
        {0x01, 0, "\x1b"},
        {0x61, 0, "\x1c"},
        {0x63, 0, "\x1d"},
        {0x57, 0, "\x1e"},
        {0x62, 0, "\x1f"},
        {B_F2_KEY, 0, "\x10"},
        {0x3c, B_CONTROL_KEY, "\x01"},
        {0x3c, B_CAPS_LOCK, "A"},
        {0x64, 0, "0"},
        {0x4b, 0, ""},
        {0x7e, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::UsBytesForKey(c.raw, c.state), c.bytes) << c.raw;
}

// A round trip: a character is turned into a key and a shift flag, and these must give the same
// character back. That ties the two functions together without listing the 95 printable characters
// from 0x20 to 0x7E.
TEST(KeyCodes, CharactersOfAUsKeyboard) {
    for (int c = 0x20; c < 0x7F; ++c) {
        int32 raw = 0;
        bool shifted = false;
        ASSERT_TRUE(kit::UsKeyForCharacter(char(c), &raw, &shifted)) << c;
        const uint32 state = shifted ? (B_SHIFT_KEY | B_LEFT_SHIFT_KEY) : 0;
        EXPECT_EQ(kit::UsBytesForKey(raw, state), std::string(1, char(c)));
    }
    for (char c : {'\n', '\t', '\x1b', '\x08'}) {
        int32 raw = 0;
        // Starts as true so that the check below proves the call writes false, instead of leaving
        // the variable alone.
        bool shifted = true;
        ASSERT_TRUE(kit::UsKeyForCharacter(c, &raw, &shifted));
        EXPECT_FALSE(shifted);
        EXPECT_EQ(kit::UsBytesForKey(raw, 0), std::string(1, c));
    }
    int32 raw;
    bool shifted;
    // Control and A produce this byte, but a key and a shift flag cannot express control, so the
    // lookup has to fail. The two outputs are left unset because nothing reads them.
    EXPECT_FALSE(kit::UsKeyForCharacter('\x01', &raw, &shifted));
}
