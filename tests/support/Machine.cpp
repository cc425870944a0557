/*
 * Drives the emulator core for tests, from start-up through stepping and key presses to reading
 * the screen. The processor, the interrupt counter and the key ports are process-wide globals, so
 * a Machine must be started before it is run. Every run method repeats EmulateStep and measures
 * time by the growth of nInterrupts, giving up when that stalls. Typing turns characters into key
 * sets, holds each set over some frames and releases it, so it advances the machine as well. Text
 * searches read the screen between frames.
 */
#include "tests/support/Machine.h"

#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screentext.h"
#include "peripherals/fdc.h"
#include "peripherals/if1.h"
#include "session/main.h"

#include <cstring>

namespace qelo::test {

namespace {

// Passes allowed per frame before a run counts as stuck: an instruction
// takes at least 4 T-states, so a frame has at most cycles / 4 of them.
long PassLimit() {
    // A non-zero cycles setting replaces the model's own frame length. The bound is doubled with
    // 1000 to spare: 69888 T-states allow 34944 + 1000 = 35944 passes.
    const ZXConfig& conf = *ZXConfig::smpConf;
    return 2L * (conf.cycles ? conf.cycles : ModelFrameTstates(conf.machine)) / 4 + 1000;
}

// Symbol-shifted characters and the key under each.
struct Symbol {
    char c;
    Key key;
};
constexpr Symbol kSymbols[] = {
    {':', Key::Z},  {'?', Key::C},   {'/', Key::V},  {'<', Key::R},  {'>', Key::T},  {'!', Key::N1},
    {'@', Key::N2}, {'#', Key::N3},  {'$', Key::N4}, {'%', Key::N5}, {'_', Key::N0}, {')', Key::N9},
    {'(', Key::N8}, {'\'', Key::N7}, {'&', Key::N6}, {'"', Key::P},  {';', Key::O},  {'=', Key::L},
    {'+', Key::K},  {'-', Key::J},   {'^', Key::H},  {'*', Key::B},  {'.', Key::M},  {',', Key::N},
};

// Alphabetical, unlike Key itself, which follows the keyboard's half-rows; a letter's offset from
// 'a' or 'A' is the index here.
constexpr Key kLetters[26] = {Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G,
                              Key::H, Key::I, Key::J, Key::K, Key::L, Key::M, Key::N,
                              Key::O, Key::P, Key::Q, Key::R, Key::S, Key::T, Key::U,
                              Key::V, Key::W, Key::X, Key::Y, Key::Z};
constexpr Key kDigits[10] = {Key::N0, Key::N1, Key::N2, Key::N3, Key::N4,
                             Key::N5, Key::N6, Key::N7, Key::N8, Key::N9};

} // namespace

Machine::Machine(const std::vector<std::string>& args) : mSettings(args) {}

// The key ports outlive this object, so no key may stay down in them.
Machine::~Machine() {
    ReleaseAll();
}

bool Machine::Setup() {
    Unpaced = true;
    if (EmulateSetup() < 0) return false;
    mStarted = true;
    return true;
}

// The switches must be set before StartMachine, and the loop is set up only after it succeeded.
bool Machine::Start() {
    ZXConfig& c = conf();
    c.joystick = false;
    c.sound = false;
    if (StartMachine() == -1) return false;
    return Setup();
}

// Unlike Start, this leaves the sound setting as the arguments made it.
bool Machine::StartFull() {
    conf().joystick = false;
    if (initEmulator(mSettings.argc(), mSettings.argv()) == -1) return false;
    return Setup();
}

void Machine::Step() {
    EmulateStep();
}

// A frame ends when the counter grows, so a run begun in mid-frame has a shorter first frame. The
// pass limit is read anew for each frame and so follows a changed frame length.
bool Machine::RunFrames(int frames) {
    for (int f = 0; f < frames; ++f) {
        const int target = nInterrupts + 1;
        const long limit = PassLimit();
        long passes = 0;
        while (nInterrupts < target) {
            if (++passes > limit) return false;
            EmulateStep();
        }
    }
    return true;
}

// PC is tested before each step: a machine already at pc returns true without running, and the
// instruction at pc has not been executed on return. The pass count restarts with each new frame.
bool Machine::RunUntilPc(uint16_t pc, int maxFrames) {
    const int end = nInterrupts + maxFrames;
    const long limit = PassLimit();
    long passes = 0;
    int frame = nInterrupts;
    while (Cpu.PC != pc) {
        if (nInterrupts != frame) {
            frame = nInterrupts;
            passes = 0;
        }
        if (nInterrupts >= end || ++passes > limit) return false;
        EmulateStep();
    }
    return true;
}

// The screen is read before each frame and once after the last, so maxFrames 0 just looks at it.
bool Machine::RunUntilText(const std::string& text, int maxFrames) {
    for (int f = 0; f < maxFrames; ++f) {
        if (ScreenContains(text)) return true;
        if (!RunFrames(1)) return false;
    }
    return ScreenContains(text);
}

// A pressed key reads as 0, so the mask is inverted: Key::C is number 3, half-row 0, mask 0x08,
// and 0xF7 is passed. Release passes the plain mask.
void Machine::Press(Key key) {
    PressBits(KeyPorts[KeyRow(key)], static_cast<uint8_t>(~KeyMask(key)));
}

void Machine::Release(Key key) {
    ReleaseBits(KeyPorts[KeyRow(key)], KeyMask(key));
}

void Machine::ReleaseAll() {
    for (int row = 0; row < 8; ++row)
        KeyPorts[row].store(0xFF, std::memory_order_relaxed);
}

bool Machine::Tap(std::initializer_list<Key> keys) {
    return Hold(std::vector<Key>(keys));
}

// The keys are released even when the run failed, but the gap is run only after a good hold. With
// the default values one call takes 12 frames.
bool Machine::Hold(const std::vector<Key>& keys) {
    for (Key key : keys)
        Press(key);
    const bool held = RunFrames(holdFrames);
    for (Key key : keys)
        Release(key);
    return held && RunFrames(gapFrames);
}

// A shifted character lists its shift key first: 'A' gives CAPS SHIFT and A, '"' gives SYMBOL
// SHIFT and P.
std::vector<Key> Machine::KeysFor(char c) {
    if (c >= 'a' && c <= 'z') return {kLetters[c - 'a']};
    if (c >= 'A' && c <= 'Z') return {Key::CapsShift, kLetters[c - 'A']};
    if (c >= '0' && c <= '9') return {kDigits[c - '0']};
    if (c == ' ') return {Key::Space};
    if (c == '\n') return {Key::Enter};
    for (const Symbol& s : kSymbols)
        if (s.c == c) return {Key::SymbolShift, s.key};
    return {};
}

// Characters before the failing one have already been typed when this returns false.
bool Machine::Type(const std::string& text) {
    for (char c : text) {
        const std::vector<Key> keys = KeysFor(c);
        if (keys.empty() || !Hold(keys)) return false;
    }
    return true;
}

std::string Machine::ScreenRow(int row) {
    return ScreenTextRow(row, "^");
}

std::vector<std::string> Machine::ScreenRows() {
    std::vector<std::string> rows;
    for (int row = 0; row < 24; ++row)
        rows.push_back(ScreenRow(row));
    return rows;
}

std::string Machine::ScreenText() {
    std::string text;
    for (int row = 0; row < 24; ++row) {
        if (row) text += '\n';
        text += ScreenRow(row);
    }
    return text;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool Machine::ScreenContains(const std::string& text) {
    for (int row = 0; row < 24; ++row)
        if (ScreenRow(row).find(text) != std::string::npos) return true;
    return false;
}

} // namespace qelo::test
