// Every joystick interface on the whole machine: a program reading the
// Kempston port, the Fuller port and the two half-rows of the digit keys
// sees the joystick where the chosen interface puts it, from the window's
// joystick keys (q a o p space) and from a host joystick alike.
#include "config/ZXConfig.h"
#include "host/joystick.h"
#include "host/kit/headless/JoystickFake.h"
#include "machine/cpu.h"
#include "machine/joystick.h"
#include "machine/mem.h"
#include "tests/support/Machine.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using kit::headless::FakeReading;

namespace {

uint8_t Peek(uint16_t address) {
    return TheMemory[address >> 14][address & 0x3FFF];
}

// The four reads of joyports.asm after a few frames: Kempston, Fuller,
// 0xEFFE, 0xF7FE.
std::vector<uint8_t> RunReader(qelo::test::Machine& m) {
    static const std::vector<unsigned char> program = qelo::test::ReadAsmBinary("joyports");
    for (size_t i = 0; i < program.size(); ++i)
        WriteByte(uint16_t(32768 + i), program[i]);
    Cpu.PC = 32768;
    EXPECT_TRUE(m.RunFrames(3));
    EXPECT_NE(Peek(40004), 0) << "the program ran";
    return {Peek(40000), Peek(40001), Peek(40002), Peek(40003)};
}

struct Case {
    const char* rule;
    const char* name; // of the interface (--joyInterface)
    uint8_t held;     // the joystick's directions and fire
    std::vector<uint8_t> read;
};

// The unconnected bus reads 0xFF outside the picture, where the loop runs
// at the frame's end; the half-rows read 0xBF with no key down.
const Case kCases[] = {
    {"Kempston: up and fire", "kempston", kJoyUp | kJoyFire, {0x18, 0xFF, 0xBF, 0xBF}},
    {"Sinclair 1: left and fire are 6 and 0",
     "sinclair1",
     kJoyLeft | kJoyFire,
     {0xFF, 0xFF, 0xAE, 0xBF}},
    {"Sinclair 2: up and right are 4 and 2",
     "sinclair2",
     kJoyUp | kJoyRight,
     {0xFF, 0xFF, 0xBF, 0xB5}},
    {"Cursor: left is 5, down 6", "cursor", kJoyLeft | kJoyDown, {0xFF, 0xFF, 0xAF, 0xAF}},
    {"Fuller: down and fire", "fuller", kJoyDown | kJoyFire, {0xFF, 0x7D, 0xBF, 0xBF}},
    {"none: nothing anywhere", "none", kJoyUp | kJoyFire, {0xFF, 0xFF, 0xBF, 0xBF}},
};

} // namespace

TEST(JoystickInterfaces, TheKeysDriveTheChosenInterface) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rule);
        qelo::test::Machine m({"--joyInterface", c.name});
        ASSERT_TRUE(m.Start());
        JoystickKeys.store(c.held);
        EXPECT_EQ(RunReader(m), c.read);
        JoystickKeys.store(0);
    }
}

TEST(JoystickInterfaces, TheHostJoystickDrivesTheChosenInterface) {
    constexpr const char* kDevice = "Fake Interfaces Pad";
    // Raw readings of the fake: up is +y, left is +x, fire the first button
    // (false while pressed).
    const struct {
        uint8_t held;
        FakeReading reading;
    } readings[] = {
        {kJoyUp | kJoyFire, {0, 40, false, true}},    {kJoyLeft | kJoyFire, {40, 0, false, true}},
        {kJoyUp | kJoyRight, {-40, 40, true, true}},  {kJoyLeft | kJoyDown, {40, -40, true, true}},
        {kJoyDown | kJoyFire, {0, -40, false, true}},
    };
    for (const Case& c : kCases) {
        const FakeReading* reading = nullptr;
        for (const auto& r : readings)
            if (r.held == c.held) reading = &r.reading;
        ASSERT_NE(reading, nullptr);
        SCOPED_TRACE(c.rule);
        kit::headless::AddFakeJoystick(kDevice); // at rest when opened
        qelo::test::Machine m({"--joyInterface", c.name, "--joyDev", kDevice});
        ASSERT_TRUE(m.Start());
        m.conf().joystick = true;
        ASSERT_EQ(InitJoy(), 0);
        kit::headless::SetFakeReading(kDevice, *reading);
        JoystickNewFrame();
        EXPECT_EQ(RunReader(m), c.read);
        quitJoy();
    }
}
