// The emulator view's keyboard: every character of the key table, the
// symbol keys, the shifts, arrows and tab, '\' and '|', the joystick keys.
#include "host/kit/InterfaceDefs.h"
#include "host/kit/headless/Headless.h"
#include "machine/io.h"
#include "machine/joystick.h"
#include "tests/support/MainView.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using qelo::test::MainView;

namespace {

// A Spectrum key by its half-row and bit; the matrix as the set of keys down.
using Keys = std::set<std::pair<int, int>>;
constexpr std::pair<int, int> CS{0, 0}, SS{7, 1}, ENTER{6, 0}, SPACE{7, 0};

Keys Down() {
    Keys k;
    for (int row = 0; row < 8; ++row)
        for (int bit = 0; bit < 5; ++bit)
            if (!(KeyPorts[row].load() & (1 << bit))) k.insert({row, bit});
    return k;
}

// The key of a letter or digit, by the Spectrum's layout.
std::pair<int, int> KeyOf(char c) {
    const char* const rows[8] = {"#ZXCV", "ASDFG", "QWERT", "12345",
                                 "09876", "POIUY", "#LKJH", "##MNB"};
    c = char(toupper(c));
    for (int row = 0; row < 8; ++row)
        for (int bit = 0; bit < 5; ++bit)
            if (rows[row][bit] == c) return {row, bit};
    return {-1, -1};
}

std::string Char(char c) {
    return std::string(1, c);
}

} // namespace

// The symbols printed on the Spectrum's keys, each typed as SYMBOL SHIFT
// and its key ('^' is the up arrow, '`' the pound sign).
const struct {
    char c;
    char key;
} kSymbols[] = {{'!', '1'}, {'@', '2'}, {'#', '3'}, {'$', '4'}, {'%', '5'}, {'&', '6'}, {'\'', '7'},
                {'(', '8'}, {')', '9'}, {'_', '0'}, {'<', 'R'}, {'>', 'T'}, {';', 'O'}, {'"', 'P'},
                {'^', 'H'}, {'-', 'J'}, {'+', 'K'}, {'=', 'L'}, {':', 'Z'}, {'`', 'X'}, {'?', 'C'},
                {'/', 'V'}, {'*', 'B'}, {',', 'N'}, {'.', 'M'}};

TEST(Keyboard, EveryAsciiCharacter) {
    MainView v;
    const std::string handledFirst = std::string("\x08\x7f\n\x1b\x1c\x1d\x1e\x1f\t\x10") + "\\|";
    for (int c = 0; c < 128; ++c) {
        if (handledFirst.find(char(c)) != std::string::npos) continue;
        Keys expected; // no key: control characters, [ ] { } ~
        if (isalnum(c))
            expected = {KeyOf(char(c))};
        else if (c == ' ')
            expected = {SPACE};
        for (const auto& s : kSymbols)
            if (s.c == c) expected = {SS, KeyOf(s.key)};
        v.Key(true, Char(char(c)).c_str());
        EXPECT_EQ(Down(), expected) << "character " << c;
        v.Key(false, Char(char(c)).c_str());
        EXPECT_EQ(Down(), Keys{}) << "character " << c;
    }
}

TEST(Keyboard, SymbolsTypedWithTheLeftShiftLetCapsShiftGo) {
    MainView v;
    kit::headless::SetModifiers(B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
    kit::headless::Pulse(v.window());
    for (const auto& s : kSymbols) {
        v.Key(true, Char(s.c).c_str());
        EXPECT_EQ(Down(), (Keys{SS, KeyOf(s.key)})) << s.c;
        v.Key(false, Char(s.c).c_str());
        EXPECT_EQ(Down(), Keys{CS}) << s.c;
    }
}

TEST(Keyboard, PoundAndUpArrowTypeThemselves) {
    MainView v;
    struct Case {
        const char* bytes;
        Keys keys;
    } cases[] = {{"\u00a3", {SS, KeyOf('X')}}, // £
                 {"\u2191", {SS, KeyOf('H')}}, // ↑
                 {"\u00a9", {}},               // © needs the extended mode
                 {"\xc2", {}}};                // a broken sequence
    for (const Case& c : cases) {
        v.Key(true, c.bytes);
        EXPECT_EQ(Down(), c.keys) << c.bytes;
        v.Key(false, c.bytes);
        EXPECT_EQ(Down(), Keys{}) << c.bytes;
    }
}

TEST(Keyboard, CapsLockAndAltDigitsGiveTheCapsShiftedDigits) {
    MainView v;
    kit::headless::PressKey(v.window(), 0x3b); // Caps Lock
    EXPECT_EQ(Down(), (Keys{CS, KeyOf('2')}));
    kit::headless::ReleaseKey(v.window(), 0x3b);
    EXPECT_EQ(Down(), Keys{});
    const struct {
        int32_t raw;
        char digit;
    } digits[] = {{0x12, '1'}, {0x14, '3'}, {0x15, '4'}, {0x1a, '9'}, {0x1b, '0'}};
    for (const auto& d : digits) {
        kit::headless::PressKey(v.window(), 0x5d); // left Alt
        kit::headless::PressKey(v.window(), d.raw);
        EXPECT_EQ(Down(), (Keys{CS, KeyOf(d.digit)})) << d.digit;
        kit::headless::ReleaseKey(v.window(), 0x5d); // Alt let go first
        kit::headless::ReleaseKey(v.window(), d.raw);
        EXPECT_EQ(Down(), Keys{}) << d.digit;
    }
}

TEST(Keyboard, RightShiftIsSymbolShiftWithTheDigitOrLetterUnderIt) {
    MainView v;
    const struct {
        int32_t raw;
        char key;
    } cases[] = {{0x1a, '9'}, {0x1b, '0'}, {0x17, '6'}, {0x19, '8'}, {0x30, 'P'}};
    for (const auto& c : cases) {
        kit::headless::PressKey(v.window(), 0x56); // right shift
        kit::headless::PressKey(v.window(), c.raw);
        EXPECT_EQ(Down(), (Keys{SS, KeyOf(c.key)})) << c.key;
        kit::headless::ReleaseKey(v.window(), c.raw);
        kit::headless::ReleaseKey(v.window(), 0x56);
        kit::headless::Pulse(v.window());
        EXPECT_EQ(Down(), Keys{}) << c.key;
    }
}

TEST(Keyboard, ControlKeys) {
    MainView v;
    struct Case {
        const char* bytes;
        Keys keys;
    } cases[] = {{"\x08", {CS, KeyOf('0')}}, {"\x7f", {CS, KeyOf('0')}}, {"\n", {ENTER}},
                 {"\x1b", {CS, KeyOf('1')}}, {"\x1c", {CS, KeyOf('5')}}, {"\x1d", {CS, KeyOf('8')}},
                 {"\x1e", {CS, KeyOf('7')}}, {"\x1f", {CS, KeyOf('6')}}, {"\xc3\xa9", {}}};
    for (const Case& c : cases) {
        v.Key(true, c.bytes);
        EXPECT_EQ(Down(), c.keys) << int(uint8_t(c.bytes[0]));
        v.Key(false, c.bytes);
        EXPECT_EQ(Down(), Keys{});
    }
}

TEST(Keyboard, TabUnshiftsTheArrowsAndBarRestoresThem) {
    MainView v;
    v.Key(true, "\t");
    v.Key(false, "\t");
    EXPECT_TRUE(v.view()->ArrowsUnshifted());
    v.Key(true, "\x1c");
    EXPECT_EQ(Down(), Keys{KeyOf('5')});
    v.Key(false, "\x1c");
    v.Key(true, "a");
    v.Key(true, "|"); // releases every key
    EXPECT_EQ(Down(), Keys{});
    EXPECT_FALSE(v.view()->ArrowsUnshifted());
    v.Key(false, "|");
    v.Key(true, "\x1c");
    EXPECT_EQ(Down(), (Keys{CS, KeyOf('5')}));
    v.Key(true, "\\");
    EXPECT_EQ(Down(), Keys{});
    // A held tab toggles at every repeat.
    v.Key(true, "\t");
    v.Key(true, "\t");
    v.Key(true, "\t");
    EXPECT_TRUE(v.view()->ArrowsUnshifted());
}

TEST(Keyboard, ShiftKeysAreCapsAndSymbolShift) {
    MainView v;
    // 'A' with the left shift held: A by the key, CAPS SHIFT by the state.
    kit::headless::SetModifiers(B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
    v.Key(true, "A", 0x3c);
    EXPECT_EQ(Down(), (Keys{CS, KeyOf('A')}));
    v.Key(false, "A", 0x3c);
    EXPECT_EQ(Down(), Keys{CS});
    kit::headless::SetModifiers(0);
    kit::headless::Pulse(v.window());
    EXPECT_EQ(Down(), Keys{});
    // The right shift and '1', which arrives as '!'.
    kit::headless::SetModifiers(B_SHIFT_KEY | B_RIGHT_SHIFT_KEY);
    v.Key(true, "!", 0x12);
    EXPECT_EQ(Down(), (Keys{SS, KeyOf('1')}));
    v.Key(false, "!", 0x12);
    kit::headless::SetModifiers(0);
    v.Key(true, "a", 0x3c);
    EXPECT_EQ(Down(), Keys{KeyOf('A')});
    v.Key(false, "a", 0x3c);
}

TEST(Keyboard, ShiftedSymbolLetsCapsShiftGoWhileDown) {
    MainView v;
    kit::headless::SetModifiers(B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
    kit::headless::Pulse(v.window()); // the press of the shift key noticed
    EXPECT_EQ(Down(), Keys{CS});
    v.Key(true, ":", 0x45);
    EXPECT_EQ(Down(), (Keys{SS, KeyOf('Z')}));
    v.Key(false, ":", 0x45);
    EXPECT_EQ(Down(), Keys{CS});
}

TEST(Keyboard, ShiftPressedJustBeforeASymbolCountsFirst) {
    MainView v;
    // The shift's press not yet noticed by a pulse: the event's state has it.
    kit::headless::SetModifiers(B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
    v.Key(true, ":", 0x45);
    EXPECT_EQ(Down(), (Keys{SS, KeyOf('Z')}));
    // Shift let go before the key: the key-up ends with nothing held.
    kit::headless::SetModifiers(0);
    v.Key(false, ":", 0x45);
    EXPECT_EQ(Down(), Keys{});
}

TEST(Keyboard, ReleaseCarriesTheBytesOfThePress) {
    MainView v;
    kit::headless::PressKey(v.window(), 0x4b); // left shift
    kit::headless::PressKey(v.window(), 0x1d); // '=' key: '+' with shift
    EXPECT_EQ(Down(), (Keys{SS, KeyOf('K')}));
    kit::headless::ReleaseKey(v.window(), 0x4b); // shift up first
    kit::headless::ReleaseKey(v.window(), 0x1d); // still '+' going up
    EXPECT_EQ(Down(), Keys{});
}

TEST(Keyboard, SymbolTypedWithTheRightShiftLeavesNoCapsShift) {
    MainView v;
    kit::headless::SetModifiers(B_SHIFT_KEY | B_RIGHT_SHIFT_KEY);
    kit::headless::Pulse(v.window());
    v.Key(true, "\"", 0x46);
    EXPECT_EQ(Down(), (Keys{SS, KeyOf('P')}));
    v.Key(false, "\"", 0x46);
    EXPECT_EQ(Down(), Keys{SS}); // the right shift is still held
    kit::headless::SetModifiers(0);
    kit::headless::Pulse(v.window());
    EXPECT_EQ(Down(), Keys{});
}

TEST(Keyboard, JoystickKeysSetKempstonBitsToo) {
    MainView v;
    struct Case {
        const char* name;
        const char* bytes;
        uint8_t bit;
    } cases[] = {{"q", "q", 0x08},
                 {"a", "a", 0x04},
                 {"o", "o", 0x02},
                 {"p", "p", 0x01},
                 {"space", " ", 0x10}};
    for (const Case& c : cases) {
        int32_t raw = 0;
        for (int i = 0; i < 128; ++i)
            if (std::string(kpKeyNames[i]) == c.name) raw = i;
        ASSERT_NE(raw, 0);
        v.Key(true, c.bytes, raw);
        EXPECT_EQ(JoystickKeys.load(), c.bit) << c.name;
        EXPECT_EQ(Down().size(), 1u);
        v.Key(false, c.bytes, raw);
        EXPECT_EQ(JoystickKeys.load(), 0) << c.name;
        EXPECT_EQ(Down(), Keys{});
    }
}

// With joyKeysOnly the joystick keys move the joystick and type nothing
// else while an interface is plugged in; without an interface they type.
TEST(Keyboard, JoystickKeysCanTypeNothingElse) {
    MainView v;
    v.conf().joyKeysOnly = true;
    const int32_t q = KeyCodeForName("q");
    struct Case {
        const char* rule;
        int type;
        uint8_t joystick;
        Keys typed;
    } cases[] = {
        {"Kempston", kKempston, kJoyUp, Keys{}},
        {"Sinclair 1", kSinclair1, kJoyUp, Keys{}},
        {"Fuller", kFuller, kJoyUp, Keys{}},
        {"no interface: the key types", kNoJoystick, kJoyUp, Keys{KeyOf('Q')}},
    };
    for (const Case& c : cases) {
        v.conf().joyInterface = c.type;
        v.Key(true, "q", q);
        EXPECT_EQ(JoystickKeys.load(), c.joystick) << c.rule;
        EXPECT_EQ(Down(), c.typed) << c.rule;
        v.Key(false, "q", q);
        EXPECT_EQ(JoystickKeys.load(), 0) << c.rule;
        EXPECT_EQ(Down(), Keys{}) << c.rule;
    }
    v.Key(true, "w", KeyCodeForName("w"));
    EXPECT_EQ(Down(), Keys{KeyOf('W')}) << "other keys type as ever";
    v.Key(false, "w", KeyCodeForName("w"));
}
