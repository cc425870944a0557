// Key scripts as key strokes of a US keyboard, and their playing frame by frame.
#include "tools/qelo-run/KeyScript.h"

#include "config/ZXConfig.h"

#include <gtest/gtest.h>

namespace {

// Checks two stages: ParseKeyScript turns a text into KeyStroke values, and KeyPlayer turns such
// strokes into presses and releases on a KeySink. The small builders below write the expected
// strokes by key name, so the tables stay free of raw key codes. The player tests call Frame once
// for each frame number in ascending order and compare the log of a recording sink with the
// expected frames. Two sinks derived from the recorder also answer the player's questions, which
// changes when the next key may go down.
int32_t Key(const char* name) {
    return KeyCodeForName(name);
}

// The order of the modifiers counts: the player presses them in this order and releases them in
// reverse.
KeyStroke Stroke(const char* key, std::vector<const char*> modifiers = {}) {
    KeyStroke s;
    for (const char* m : modifiers)
        s.modifiers.push_back(Key(m));
    s.key = Key(key);
    return s;
}

// A stroke can carry text besides its key. The pound sign is expected as the grave key together
// with the character itself.
KeyStroke Text(const char* key, const char* text) {
    KeyStroke s = Stroke(key);
    s.text = text;
    return s;
}

// Both shifts with the key left at its default, which is how {EXT} is expected to come out before
// the stroke that follows it.
KeyStroke ShiftsAlone() {
    KeyStroke s;
    s.modifiers = {Key("shiftleft"), Key("shiftright")};
    return s;
}

KeyStroke Wait(long frames) {
    KeyStroke s;
    s.wait = frames;
    return s;
}

// Makes a failed comparison readable: a shifted p becomes "[shiftleft+p]" and a wait of 25 frames
// becomes "[wait 25]".
std::string Describe(const std::vector<KeyStroke>& strokes) {
    std::string text;
    for (const KeyStroke& s : strokes) {
        text += "[";
        for (int32_t m : s.modifiers)
            text += std::string(kpKeyNames[m]) + "+";
        text += s.wait ? "wait " + std::to_string(s.wait) : std::string(kpKeyNames[s.key]);
        text += s.text + "]";
    }
    return text;
}

TEST(KeyScript, CharactersEscapesAndNames) {
    struct Case {
        const char* script;
        std::vector<KeyStroke> strokes;
    } cases[] = {
        {"p", {Stroke("p")}},
        {"P", {Stroke("p", {"shiftleft"})}},
        {"+", {Stroke("equal", {"shiftleft"})}},
        {"\"", {Stroke("apostrophe", {"shiftleft"})}},
        {" ", {Stroke("space")}},
        {"\\n", {Stroke("return")}},
        {"\n", {Stroke("return")}}, // a line break in the text is Return too
        {"\\t", {Stroke("tab")}},
        {"\\e", {Stroke("escape")}},
        {"\\b", {Stroke("backspace")}},
        {"\\\\", {Stroke("backslash")}},
        {"{F2}", {Stroke("f2")}},
        {"{F9}", {Stroke("f9")}},
        {"{F12}", {Stroke("f12")}},
        {"{LSHIFT}a", {Stroke("a", {"shiftleft"})}},
        {"{RSHIFT}f", {Stroke("f", {"shiftright"})}},
        {"{RSHIFT}{LSHIFT}1", {Stroke("1", {"shiftright", "shiftleft"})}},
        {"{LSHIFT}{LSHIFT}1", {Stroke("1", {"shiftleft"})}},
        // A held shift key already makes the character shifted.
        {"{RSHIFT}P", {Stroke("p", {"shiftright"})}},
        {"p2+2\\n",
         {Stroke("p"), Stroke("2"), Stroke("equal", {"shiftleft"}), Stroke("2"), Stroke("return")}},
        {"{CAPSLOCK}", {Stroke("capslock")}},
        {"{ALT}3", {Stroke("3", {"altleft"})}},
        {"{LEFT}{UP}", {Stroke("left"), Stroke("up")}},
        {"\u2191", {Stroke("6", {"shiftleft"})}}, // the up arrow as '^'
        {"\u00a3", {Text("grave", "\u00a3")}},    // the pound sign as itself
        {"a{WAIT 25}b", {Stroke("a"), Wait(25), Stroke("b")}},
        {"{EXT}c", {ShiftsAlone(), Stroke("c")}}, // the extended mode, then C
        {"", {}},
    };
    // The table also fixes how shifts combine: a repeated {LSHIFT} counts once, and {RSHIFT}P
    // keeps only the right shift instead of adding the left one.
    for (const Case& c : cases) {
        std::vector<KeyStroke> strokes;
        std::string error;
        ASSERT_TRUE(ParseKeyScript(c.script, strokes, error)) << c.script << ": " << error;
        EXPECT_EQ(Describe(strokes), Describe(c.strokes)) << c.script;
        // Compares the strokes themselves too, because the description leaves out the modifiers'
        // separate role and would hide a difference between a name and equal text.
        EXPECT_EQ(strokes, c.strokes) << c.script;
    }
}

TEST(KeyScript, RefusesWhatNoKeyTypes) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"{F1}", "unknown key name {F1} at offset 0"},
        {"ab{F13}", "unknown key name {F13} at offset 2"},
        {"{lshift}a", "unknown key name {lshift} at offset 0"},
        {"{}", "unknown key name {} at offset 0"},
        {"{F2", "unterminated key name at offset 0"},
        {"ab\\", "backslash at the end of the keys at offset 2"},
        {"\\x", "unknown escape \\x at offset 0"},
        {"a\\N", "unknown escape \\N at offset 1"},
        {"\xC2\xA9", "no key types 0xC2 at offset 0"},
        {"{WAIT}", "{WAIT} needs a number of frames (1 to 1000000) at offset 0"},
        {"{WAIT 0}", "{WAIT 0} needs a number of frames (1 to 1000000) at offset 0"},
        {"{WAIT x}", "{WAIT x} needs a number of frames (1 to 1000000) at offset 0"},
        {"{LSHIFT}{WAIT 2}a", "shift without a key after it at offset 0"},
        {"a\x01", "no key types 0x01 at offset 1"},
        {"a{LSHIFT}", "shift without a key after it at offset 1"},
        {"{RSHIFT}{LSHIFT}", "shift without a key after it at offset 0"},
    };
    // Offsets count from 0 and point at the start of the offending item: in "ab{F13}" that is the
    // brace at 2. For a shift with no key after it, they point at the first shift, even when a
    // wait follows.
    for (const Case& c : cases) {
        std::vector<KeyStroke> strokes;
        std::string error;
        EXPECT_FALSE(ParseKeyScript(c.script, strokes, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

// Records what the player does, frame by frame.
class Recorder : public KeySink {
  public:
    // The test loops use this field as their loop counter, so each event is stamped with the frame
    // being played.
    long frame = 0;
    std::vector<std::string> events;
    void Press(int32_t rawKey) override { Add(std::string("down ") + kpKeyNames[rawKey]); }
    void Release(int32_t rawKey) override { Add(std::string("up ") + kpKeyNames[rawKey]); }
    void ModifiersChanged() override { Add("modifiers"); }

  private:
    void Add(const std::string& what) { events.push_back(std::to_string(frame) + " " + what); }
};

TEST(KeyPlayer, HoldsEachStrokeAndLetsGoAsLong) {
    // Starts at frame 10 with a hold of 3, and the gap after a release is as long: down at 10, up
    // at 13, next down at 16. Modifiers go down before the key and come up after it, with one
    // "modifiers" event per change; the plain a causes none.
    KeyPlayer player(
        {Stroke("p", {"shiftleft"}), Stroke("a"), Stroke("1", {"shiftright", "shiftleft"})}, 10, 3);
    Recorder r;
    for (r.frame = 1; r.frame <= 40; ++r.frame)
        player.Frame(r.frame, r);
    const std::vector<std::string> expected = {
        "10 down shiftleft", "10 modifiers",    "10 down p",
        "13 up p",           "13 up shiftleft", "13 modifiers",
        "16 down a",         "19 up a",         "22 down shiftright",
        "22 down shiftleft", "22 modifiers",    "22 down 1",
        "25 up 1",           "25 up shiftleft", "25 up shiftright",
        "25 modifiers",
    };
    EXPECT_EQ(r.events, expected);
    EXPECT_TRUE(player.Done());
}

// A Recorder that also knows which Spectrum key each raw key holds: 'a' A,
// 'b' B, 'p' and the apostrophe key (typing '"') both P.
class MatrixRecorder : public Recorder {
  public:
    void Press(int32_t rawKey) override {
        Recorder::Press(rawKey);
        // Sets the bit after logging, so the keys reported by SpectrumKeys include this press as
        // soon as the call returns.
        held |= KeyOf(rawKey);
    }
    void Release(int32_t rawKey) override {
        Recorder::Release(rawKey);
        held &= ~KeyOf(rawKey);
    }
    uint64_t SpectrumKeys() override { return held; }

  private:
    static uint64_t KeyOf(int32_t rawKey) {
        const std::string name = kpKeyNames[rawKey];
        if (name == "a") return 1;
        if (name == "b") return 2;
        // Two raw keys share bit 4, so pressing one soon after the other counts as the same
        // Spectrum key again.
        if (name == "p" || name == "apostrophe") return 4;
        return 0;
    }
    uint64_t held = 0;
};

// The p comes up at 13, so the press at 16 is only 3 frames later; it is undone in the same frame
// and repeated at 13 + 5 = 18. The second a follows the same rule: up at 27, tried at 30, kept at
// 32. The b holds a different bit, so its press at 38 stands.
TEST(KeyPlayer, ASpectrumKeyPressedAgainWaitsUntilItHasBeenUpLongEnough) {
    // p then '"' (SYMBOL SHIFT P) hold the same key; so do a and a.
    KeyPlayer player(
        {Stroke("p"), Stroke("apostrophe", {"shiftleft"}), Stroke("a"), Stroke("a"), Stroke("b")},
        10, 3);
    MatrixRecorder r;
    for (r.frame = 1; r.frame <= 60; ++r.frame)
        player.Frame(r.frame, r);
    const std::vector<std::string> expected = {
        "10 down p",
        "13 up p",
        // pressed too soon after p: taken back at once, pressed again at 13 + 5
        "16 down shiftleft",
        "16 modifiers",
        "16 down apostrophe",
        "16 up apostrophe",
        "16 up shiftleft",
        "16 modifiers",
        "18 down shiftleft",
        "18 modifiers",
        "18 down apostrophe",
        "21 up apostrophe",
        "21 up shiftleft",
        "21 modifiers",
        "24 down a",
        "27 up a",
        "30 down a",
        "30 up a",
        "32 down a",
        "35 up a",
        "38 down b",
        "41 up b",
    };
    EXPECT_EQ(r.events, expected);
    EXPECT_TRUE(player.Done());
}

// A Recorder whose ROM takes each key a number of frames after it went down.
class SlowRom : public Recorder {
  public:
    explicit SlowRom(long takes) : mTakes(takes) {}
    void Press(int32_t rawKey) override {
        Recorder::Press(rawKey);
        mPressedAt = frame;
    }
    // With takes = 4 and a press at frame 10, this is true for frames 10 to 13 and false from 14.
    // The -1 start means no key has been pressed yet, so nothing is pending.
    bool KeyNotTaken() override { return mPressedAt >= 0 && frame < mPressedAt + mTakes; }

  private:
    long mTakes;
    long mPressedAt = -1;
};

// The release always comes after the hold of 3; only the next press is delayed. With 9 frames the
// first key is taken at 10 + 9 = 19, later than the usual 16. With 1000 the player gives up
// waiting 50 frames after the release, at 13 + 50 = 63.
TEST(KeyPlayer, TheNextKeyWaitsUntilTheRomHasTakenTheLast) {
    struct Case {
        long takes;
        std::vector<std::string> expected;
    } cases[] = {
        // Taken within the hold and the gap: the floor of 3 + 3 frames.
        {4, {"10 down a", "13 up a", "16 down b", "19 up b"}},
        // Taken 9 frames after the press.
        {9, {"10 down a", "13 up a", "19 down b", "22 up b"}},
        // Never taken in time: the next key goes after kTakeWait frames up.
        {1000, {"10 down a", "13 up a", "63 down b", "66 up b"}},
    };
    for (const Case& c : cases) {
        KeyPlayer player({Stroke("a"), Stroke("b")}, 10, 3);
        SlowRom r(c.takes);
        for (r.frame = 1; r.frame <= 80; ++r.frame)
            player.Frame(r.frame, r);
        EXPECT_EQ(r.events, c.expected) << c.takes;
    }
}

// A wait adds to the normal gap. The a is up at 12, so 12 + 2 + 10 = 24 for b; two waits of 1 add
// up, so 26 + 2 + 1 + 1 = 30 for c.
TEST(KeyPlayer, WaitsLetFramesPassWithNoKey) {
    KeyPlayer player({Stroke("a"), Wait(10), Stroke("b"), Wait(1), Wait(1), Stroke("c")}, 10, 2);
    Recorder r;
    for (r.frame = 1; r.frame <= 40; ++r.frame)
        player.Frame(r.frame, r);
    const std::vector<std::string> expected = {"10 down a", "12 up a",   "24 down b",
                                               "26 up b",   "30 down c", "32 up c"};
    EXPECT_EQ(r.events, expected);
    EXPECT_TRUE(player.Done());
}

TEST(KeyPlayer, StartsAtOnceFromFrameZeroAndIsDoneWithoutStrokes) {
    // The start frame 0 has already passed when the first call brings frame 1, so the key goes
    // down in that call and up one frame later.
    KeyPlayer player({Stroke("q")}, 0, 1);
    Recorder r;
    EXPECT_FALSE(player.Done());
    for (r.frame = 1; r.frame <= 5; ++r.frame)
        player.Frame(r.frame, r);
    EXPECT_EQ(r.events, (std::vector<std::string>{"1 down q", "2 up q"}));
    EXPECT_TRUE(player.Done());

    KeyPlayer empty({}, 0, 3);
    EXPECT_TRUE(empty.Done());
}

} // namespace
