// InitJoy, ReadJoy and quitJoy on a fake device: the Kempston bits for the
// deflections and the dead zone of `tolerance`, the open and close around
// the run, and the warning when the device cannot be opened.
#include "core/util.h"
#include "host/gamestick.h"
#include "host/joystick.h"
#include "host/kit/headless/JoystickFake.h"
#include "tests/support/Settings.h"

#include <gtest/gtest.h>

using kit::headless::FakeReading;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr const char* kDevice = "fake kempston";

// The fire argument is true when pressed and is negated here, because the device clears the flag
// of a held button. The second button stays released.
FakeReading At(int h, int v, bool fire = false) {
    return {int16(h), int16(v), !fire, true};
}

struct Reading {
    const char* rule;
    int tolerance;
    std::vector<FakeReading> moves; // each read with ReadJoy, the last one checked
    // Expected result: 0x01 right, 0x02 left, 0x04 down, 0x08 up and 0x10 fire, combined with or.
    int bits;
};

void PrintTo(const Reading& c, std::ostream* os) {
    *os << c.rule;
}

class ReadJoyCase : public testing::TestWithParam<Reading> {};

} // namespace

TEST_P(ReadJoyCase, GivesTheKempstonBits) {
    const Reading& r = GetParam();
    // The device rests at (0, 0) while InitJoy opens it, so the raw values of the moves are also
    // their distances from rest.
    kit::headless::AddFakeJoystick(kDevice, At(0, 0));
    // InitJoy takes no arguments and finds the device name and the tolerance in the settings, so
    // these must exist first.
    qelo::test::Settings settings(
        {"--joyDev", kDevice, "--tolerance", std::to_string(r.tolerance)});
    ASSERT_EQ(InitJoy(), 0);
    // No combination of the bits gives -1, so a case with an empty move list would fail.
    int bits = -1;
    for (const FakeReading& move : r.moves) {
        kit::headless::SetFakeReading(kDevice, move);
        bits = ReadJoy();
    }
    EXPECT_EQ(bits, r.bits);
}

// Tolerance is a percentage of the range, and a deflection must exceed it. With 20 and the 50-unit
// floor, 10 / 50 is exactly the edge and gives nothing, while 11 / 50 = 0.22 counts. After a move
// to 200, 30 / 200 = 0.15 is inside and 60 / 200 = 0.3 is outside. At 100 even a full deflection
// of 1 does not exceed the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadJoyCase,
    testing::Values(
        Reading{"at rest nothing", 20, {At(0, 0)}, 0x00},
        Reading{"30 above rest is left", 20, {At(30, 0)}, 0x02},
        Reading{"30 below rest is right", 20, {At(-30, 0)}, 0x01},
        Reading{"30 above rest vertically is up", 20, {At(0, 30)}, 0x08},
        Reading{"30 below rest vertically is down", 20, {At(0, -30)}, 0x04},
        Reading{"diagonal with fire", 20, {At(-50, 50, true)}, 0x19},
        Reading{"fire alone", 20, {At(0, 0, true)}, 0x10},
        Reading{"exactly at the dead zone edge nothing", 20, {At(10, -10)}, 0x00},
        Reading{"just past the dead zone edge", 20, {At(11, -11)}, 0x06},
        Reading{"after a wide move 30 is in the dead zone", 20, {At(200, 0), At(30, 0)}, 0x00},
        Reading{"after a wide move 60 is out of it", 20, {At(200, 0), At(60, 0)}, 0x02},
        Reading{"tolerance 0 any move counts", 0, {At(1, -1)}, 0x06},
        Reading{"tolerance 0 at rest nothing", 0, {At(0, 0)}, 0x00},
        Reading{"tolerance 100 even a full move is nothing", 100, {At(50, 50)}, 0x00},
        Reading{"a negative tolerance counts as 0 at rest", -30, {At(0, 0)}, 0x00},
        Reading{"a negative tolerance counts as 0 moving", -30, {At(-1, 1)}, 0x09}),
    [](const testing::TestParamInfo<Reading>& info) {
        std::string name = info.param.rule;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ReadJoy, ReadsTheDeviceTwicePerCall) {
    kit::headless::AddFakeJoystick(kDevice, At(0, 0));
    qelo::test::Settings settings({"--joyDev", kDevice});
    ASSERT_EQ(InitJoy(), 0);
    // InitJoy has already polled the device to find the resting position, so only the difference
    // belongs to ReadJoy.
    const int64 before = kit::headless::FakePolls(kDevice);
    ReadJoy();
    EXPECT_EQ(kit::headless::FakePolls(kDevice) - before, 2);
}

TEST(ReadJoy, IsZeroWithoutAnActiveJoystick) {
    qelo::test::Settings settings;
    EXPECT_FALSE(joystickActive);
    EXPECT_EQ(ReadJoy(), 0);
}

TEST(InitJoy, OpensTheDeviceUntilTheExitHooksRun) {
    kit::headless::AddFakeJoystick(kDevice, At(7, 9));
    qelo::test::Settings settings({"--joyDev", kDevice});
    ASSERT_EQ(InitJoy(), 0);
    EXPECT_TRUE(joystickActive);
    ASSERT_NE(pJoystick, nullptr);
    // A zero of 7 shows that the stick was calibrated on this device during InitJoy.
    EXPECT_EQ(pJoystick->zeroX, 7.0f);
    EXPECT_TRUE(kit::headless::FakeOpen(kDevice));
    // The exit hook closes the device, clears the flag and resets the pointer; the ReadJoy below
    // then returns 0 instead of using a destroyed stick.
    RunQuitHooks();
    EXPECT_FALSE(joystickActive);
    EXPECT_EQ(pJoystick, nullptr);
    EXPECT_FALSE(kit::headless::FakeOpen(kDevice));
    EXPECT_EQ(ReadJoy(), 0);
}

TEST(InitJoy, WarnsWithTheReasonWhenTheDeviceCannotBeOpened) {
    // The reason in the warning is the system's text for ENODEV, so the errno set by the failed
    // open has to survive until the message is written.
    qelo::test::Settings settings({"--joyDev", "joystick99"});
    CaptureStderr();
    EXPECT_EQ(InitJoy(), -1);
    EXPECT_EQ(GetCapturedStderr(), "qelo: warning: joystick initialisation failure!\n"
                                   "  -> reason: No such device\n");
    EXPECT_FALSE(joystickActive);
    EXPECT_EQ(pJoystick, nullptr);
    EXPECT_EQ(onQuitList, nullptr) << "no exit hook for a joystick that is not open";
}
