// The whole machine for end-to-end tests: a settings record from an argument
// vector (see Settings.h), the core brought up in the start-up order, the
// execution loop driven unpaced frame by frame on the test's own thread, the
// Spectrum keyboard pressed and released over frames, and the screen read
// back as text.
//
//   qelo::test::Machine m({"--machine", "128", "-L", romDir});
//   ASSERT_TRUE(m.Start());                      // false: a ROM image failed
//   ASSERT_TRUE(m.RunUntilText("Tape Loader", 200));
//   m.Tap({Key::Enter});
//   m.Type("print 1+1\n");                       // keys, not keywords: see Type
//   EXPECT_EQ(m.ScreenRow(0), "2" + std::string(31, ' '));
//
// Start-up: Start() runs StartMachine (session/main.h: memory, processor, ROM
// images, +3 disks, Interface 1; the start-up sequence without the audio
// stub, the joystick, the screen noise, the snapshot and the signal handlers), then
// EmulateSetup in unpaced mode. The machine's host is a JoystickHost: the
// host joystick, nothing drawn, no questions. The host joystick is never
// opened: `joystick` is switched off so that tests own JoystickKeys. StartFull() instead calls
// initEmulator itself, snapshot argument and all.
//
// Time: one Step() is one pass of the loop (one instruction). A frame ends
// when the loop has done its frame work (nInterrupts grows), which with the
// default 69888 T-states per frame is every 312 lines. Every run is bounded:
// a loop that stops advancing time (nInterrupts not growing within twice the
// frame's T-states in passes) makes the run return false instead of hanging.
//
// Keyboard: Press/Release change KeyPorts bits with atomic byte operations,
// exactly as the view does. Tap() holds keys together for holdFrames frames,
// then releases them for gapFrames frames, long enough for the ROM's
// keyboard routine (it registers a key on the frame it first sees it and
// needs five frames without it before the same key counts again; a key held
// for 35 frames starts to repeat). Type() taps one key combination per
// character: letters and digits as themselves, capitals with CAPS SHIFT,
// '\n' ENTER, ' ' SPACE, and the symbols printed in red on the keys with
// SYMBOL SHIFT (: ? / < > ! @ # $ % _ ) ( ' & " ; = + - ^ * . ,). What a key
// means (a keyword in K mode, a letter in L mode) is the ROM's business.
//
// Screen: the displayed screen page (ScreenSelect) is read as 24 rows of 32
// character cells. Each cell's eight pixel bytes are compared with the
// character set of the BASIC ROM in use (page BasicRom, 0x3D00, characters
// 0x20 to 0x7F), plain or inverted (so an inverse-video cell reads as its
// character, a solid cell as a space). Characters are ASCII except 0x60,
// which reads as "£", and 0x7F as "©" (UTF-8); 0x5E (the up arrow) reads as
// '^'. A cell that matches no glyph reads as '?' (a real '?' also reads '?').
//
// The core's globals are process-wide and every ctest test runs in its own
// process: use one Machine per test.
#pragma once

#include "tests/support/JoystickHost.h"
#include "tests/support/Settings.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qelo::test {

// The forty Spectrum keys, numbered by half-row (KeyPorts byte) times five
// plus the bit within the half-row.
enum class Key : uint8_t {
    // clang-format off
    CapsShift, Z, X, C, V,
    A, S, D, F, G,
    Q, W, E, R, T,
    N1, N2, N3, N4, N5,
    N0, N9, N8, N7, N6,
    P, O, I, U, Y,
    Enter, L, K, J, H,
    Space, SymbolShift, M, N, B,
    // clang-format on
};

// The half-row (KeyPorts byte) of a key and its bit mask there.
constexpr int KeyRow(Key key) {
    return static_cast<int>(key) / 5;
}
constexpr uint8_t KeyMask(Key key) {
    return static_cast<uint8_t>(1u << (static_cast<int>(key) % 5));
}

class Machine {
  public:
    explicit Machine(const std::vector<std::string>& args = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    ZXConfig& conf() { return mSettings.conf(); }
    Settings& settings() { return mSettings; }

    // Brings the core up (see above). False when the ROM images failed or the
    // loop could not be set up.
    bool Start();
    bool StartFull();

    // One pass of the loop.
    void Step();
    // Runs whole frames; false when the loop stopped advancing.
    bool RunFrames(int frames);
    // Runs until PC equals pc at an instruction boundary (true), or maxFrames
    // frames have passed or the loop stopped advancing (false).
    bool RunUntilPc(uint16_t pc, int maxFrames);
    // Runs frame by frame until the screen shows text somewhere (true), or
    // maxFrames frames have passed (false).
    bool RunUntilText(const std::string& text, int maxFrames);

    // The keyboard.
    static void Press(Key key);
    static void Release(Key key);
    static void ReleaseAll();
    bool Tap(std::initializer_list<Key> keys);
    // False when a character has no key (nothing more is typed then).
    bool Type(const std::string& text);
    // The keys that type a character (empty when it has none).
    static std::vector<Key> KeysFor(char c);
    int holdFrames = 4;
    int gapFrames = 8;

    // The screen as text (see above).
    static std::string ScreenRow(int row);
    static std::vector<std::string> ScreenRows();
    static std::string ScreenText(); // the rows joined by '\n'
    static bool ScreenContains(const std::string& text);

  private:
    bool Setup();
    bool Hold(const std::vector<Key>& keys);
    Settings mSettings;
    JoystickHost mHost;
    bool mStarted = false;
};

} // namespace qelo::test
