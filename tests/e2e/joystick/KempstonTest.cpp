// The host joystick on the whole machine: a Spectrum program reading the
// Kempston port sees a fake joystick's moves, the host joystick and the
// keyboard's joystick keys hold it together, and a start without the device
// warns twice, turns `joystick` off and leaves the keyboard joystick keys
// working.
#include "config/ZXConfig.h"
#include "host/ZXView.h"
#include "host/joystick.h"
#include "host/kit/InterfaceDefs.h"
#include "host/kit/headless/Headless.h"
#include "host/kit/headless/JoystickFake.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/joystick.h"
#include "machine/mem.h"
#include "session/main.h"
#include "tests/support/JoystickHost.h"
#include "tests/support/Machine.h"

#include <gtest/gtest.h>

using kit::headless::FakeReading;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr const char* kDevice = "fake kempston";

uint8_t Peek(uint16_t address) {
    return TheMemory[address >> 14][address & 0x3FFF];
}

// Puts the Kempston reader at 32768 and runs it for a few frames; the
// value it read last.
uint8_t RunReader(qelo::test::Machine& m) {
    static const std::vector<unsigned char> program = qelo::test::ReadAsmBinary("kempston");
    for (size_t i = 0; i < program.size(); ++i)
        WriteByte(uint16_t(32768 + i), program[i]);
    WriteByte(40000, 0xAA);
    Cpu.PC = 32768;
    EXPECT_TRUE(m.RunFrames(3));
    EXPECT_NE(Peek(40001), 0) << "the program ran";
    return Peek(40000);
}

// The raw key code of a key name ("q", "space", ...).
int32 Raw(const char* name) {
    return KeyCodeForName(name);
}

} // namespace

TEST(Kempston, AProgramReadsTheHostJoystick) {
    const struct {
        const char* move;
        FakeReading reading;
        uint8_t bits;
    } cases[] = {
        {"at rest", {0, 0, true, true}, 0x00},
        {"left (raw above rest)", {40, 0, true, true}, 0x02},
        {"right", {-40, 0, true, true}, 0x01},
        {"up", {0, 40, true, true}, 0x08},
        {"down", {0, -40, true, true}, 0x04},
        {"down right with the first button", {-40, -40, false, true}, 0x15},
        {"the second button", {0, 0, true, false}, 0x10},
        {"inside the dead zone after wide moves", {5, -5, true, true}, 0x00},
    };
    kit::headless::AddFakeJoystick(kDevice);
    qelo::test::Machine m({"--joyDev", kDevice});
    ASSERT_TRUE(m.Start());
    m.conf().joystick = true; // Start leaves the port to the tests; the joystick takes it
    ASSERT_EQ(InitJoy(), 0);
    for (const auto& c : cases) {
        kit::headless::SetFakeReading(kDevice, c.reading);
        EXPECT_EQ(RunReader(m), c.bits) << c.move;
    }
}

TEST(Kempston, TheHostJoystickAndTheKeysHoldTheJoystickTogether) {
    kit::headless::AddFakeJoystick(kDevice);
    qelo::test::Machine m({"--joyDev", kDevice});
    ASSERT_TRUE(m.Start());
    m.conf().joystick = true;
    ASSERT_EQ(InitJoy(), 0);
    JoystickKeys.store(0x18); // fire and up from the joystick keys
    kit::headless::SetFakeReading(kDevice, {-40, 0, true, true}); // right
    EXPECT_EQ(RunReader(m), 0x19);
    EXPECT_EQ(JoystickKeys.load(), 0x18) << "reading keeps the keys' own bits";
    JoystickKeys.store(0);
}

TEST(Kempston, WithoutTheDeviceTheStartWarnsAndTheKeysStillWork) {
    qelo::test::JoystickHost host;
    qelo::test::Settings settings({"--joystick", "on", "--joyDev", "joystick99"});
    ASSERT_TRUE(settings.conf().joystick);
    CaptureStderr();
    ASSERT_EQ(initEmulator(settings.argc(), settings.argv()), 0);
    const std::string printed = GetCapturedStderr();
    EXPECT_NE(printed.find("qelo: warning: joystick initialisation failure!\n"
                           "  -> reason: No such device\n"
                           "qelo: warning: joystick initialisation failed\n"),
              std::string::npos)
        << printed;
    EXPECT_FALSE(settings.conf().joystick);
    EXPECT_FALSE(joystickActive);

    // The main window's view turns the joystick keys (q a o p space) into
    // Kempston bits, which a program then reads.
    auto* window = new BWindow(BRect(100, 100, 415, 351), "Qelo", B_TITLED_WINDOW,
                               B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
    auto* view = new ZXView(window->Bounds(), "Qelo view");
    window->AddChild(view);
    view->MakeFocus(true);
    window->Show();
    Unpaced = true;
    ASSERT_GE(EmulateSetup(), 0);
    const std::vector<unsigned char> program = qelo::test::ReadAsmBinary("kempston");
    for (size_t i = 0; i < program.size(); ++i)
        WriteByte(uint16_t(32768 + i), program[i]);
    Cpu.PC = 32768;
    const struct {
        const char* key;
        uint8_t bit;
    } keys[] = {{"q", 0x08}, {"a", 0x04}, {"o", 0x02}, {"p", 0x01}, {"space", 0x10}};
    uint8_t expected = 0;
    for (const auto& k : keys) {
        kit::headless::PressKey(window, Raw(k.key));
        expected |= k.bit;
        for (int i = 0; i < 200; ++i)
            EmulateStep();
        EXPECT_EQ(Peek(40000), expected) << k.key;
    }
    for (const auto& k : keys)
        kit::headless::ReleaseKey(window, Raw(k.key));
    for (int i = 0; i < 200; ++i)
        EmulateStep();
    EXPECT_EQ(Peek(40000), 0x00);
    if (window->Lock()) window->Quit();

    // Switched off for this run only: the settings keep the user's choice.
    EXPECT_FALSE(settings.conf().joystick);
    settings.conf().SaveSettings();
    const std::vector<unsigned char> file =
        qelo::test::ReadFile(settings.dir().file("config") + "/Qelo_settings");
    EXPECT_NE(std::string(file.begin(), file.end()).find("\njoystick=true\n"), std::string::npos);
}
