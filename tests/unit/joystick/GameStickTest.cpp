// GameStick's live calibration on a fake device of the headless kit: the
// resting position, the 50-unit floor of the ranges, ranges that only grow,
// and the inverted button flags.
#include "host/gamestick.h"
#include "host/kit/headless/JoystickFake.h"

#include <gtest/gtest.h>

using kit::headless::FakeReading;

namespace {

// Tests that need a device add it under this name before they build the GameStick, because the
// constructor opens the device and measures its resting position straight away.
constexpr const char* kDevice = "fake stick";

// Raw axis readings only (buttons released).
FakeReading At(int h, int v) {
    // The casts are needed because braces refuse a narrowing conversion from int. True means
    // released, as the flags are inverted.
    return {int16(h), int16(v), true, true};
}

} // namespace

// The extremes start at the resting position, so each side has seen a travel of 0 and its range is
// raised to 50. The deflection is then 0 / 50 and never a division by zero.
TEST(GameStick, AtRestEveryRangeIsTheFloorAndTheDeflectionIsZero) {
    kit::headless::AddFakeJoystick(kDevice, At(120, -340));
    GameStick stick(kDevice);
    ASSERT_TRUE(stick.opened);
    EXPECT_EQ(stick.zeroX, 120.0f);
    EXPECT_EQ(stick.zeroY, -340.0f);
    EXPECT_EQ(stick.minX, 120.0f);
    EXPECT_EQ(stick.maxX, 120.0f);
    EXPECT_EQ(stick.minY, -340.0f);
    EXPECT_EQ(stick.maxY, -340.0f);
    for (float range : {stick.rangeLeft, stick.rangeUp, stick.rangeRight, stick.rangeDown})
        EXPECT_EQ(range, 50.0f);
    // Starting at 1 proves that GetPosition writes the zeros itself.
    float x = 1, y = 1;
    stick.GetPosition(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST(GameStick, TheRestingPositionIsTheMeanOfTenReadingsInARow) {
    kit::headless::AddFakeJoystick(kDevice, At(0, 0));
    std::vector<FakeReading> readings;
    // The x values add up to 45, mean 4.5; the y values are five times -4 and five times -3, in
    // all -35, mean -3.5.
    for (int i = 0; i < 10; ++i)
        readings.push_back(At(i, i % 2 ? -3 : -4)); // x 0..9, y -4 -3 -4 ...
    readings.push_back(At(1000, 1000));             // an eleventh reading is not taken
    // Queued before the GameStick exists, since its constructor takes the ten readings. The
    // eleventh stays in the queue for FindZero below.
    kit::headless::QueueFakeReadings(kDevice, readings);
    GameStick stick(kDevice);
    EXPECT_EQ(kit::headless::FakePolls(kDevice), 10);
    EXPECT_FLOAT_EQ(stick.zeroX, 4.5f);
    EXPECT_FLOAT_EQ(stick.zeroY, -3.5f);
    EXPECT_FLOAT_EQ(stick.currentX, 4.5f);
    int16_t zx = 0, zy = 0;
    stick.GetZeroPosition(zx, zy);
    EXPECT_EQ(zx, 4) << "truncated toward zero";
    // Rounding down would give -4 here, so the negative axis is the one that tells truncation from
    // flooring.
    EXPECT_EQ(zy, -3) << "truncated toward zero";
    float x = 0, y = 0;
    stick.FindZero(x, y); // ten more: 1000 once, then the last reading repeated
    EXPECT_FLOAT_EQ(x, 1000.0f);
    EXPECT_FLOAT_EQ(y, 1000.0f);
}

// Each case starts at rest on (0, 0), makes the moves in order (each read
// with GetPosition) and checks the deflections of the last one.
struct Calibration {
    const char* rule;
    // Order matters: each GetPosition also widens the ranges, so an early wide move changes the
    // result of a later small one.
    std::vector<FakeReading> moves;
    // Expected deflections, with the sign opposite to the raw axis: a reading above rest gives a
    // negative value.
    float x, y;
};

// GoogleTest finds this overload by argument lookup and prints the rule in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Calibration& c, std::ostream* os) {
    *os << c.rule;
}

class GameStickCalibration : public testing::TestWithParam<Calibration> {};

TEST_P(GameStickCalibration, GivesTheDeflection) {
    const Calibration& c = GetParam();
    kit::headless::AddFakeJoystick(kDevice, At(0, 0));
    GameStick stick(kDevice);
    float x = 0, y = 0;
    for (const FakeReading& move : c.moves) {
        // The fake must hold the new reading before GetPosition polls it; x and y are overwritten
        // on each pass, so only the last move is checked.
        kit::headless::SetFakeReading(kDevice, move);
        stick.GetPosition(x, y);
    }
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
}

// The deflection is the distance from rest divided by the range of that side. 30 within the floor
// gives -30 / 50 = -0.6; after a move to 200 the same 30 gives -30 / 200 = -0.15. A move to -100
// widens only the other side, so 30 still gives -0.6. After 400, a reading of 40 gives -40 / 400 =
// -0.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameStickCalibration,
    testing::Values(
        Calibration{"30 above rest within the floor", {At(30, 0)}, -0.6f, 0.0f},
        Calibration{"30 below rest within the floor", {At(-30, 0)}, 0.6f, 0.0f},
        Calibration{"vertical above rest is negative", {At(0, 30)}, 0.0f, -0.6f},
        Calibration{"vertical below rest is positive", {At(0, -20)}, 0.0f, 0.4f},
        Calibration{"a full seen deflection is one", {At(200, -80)}, -1.0f, 1.0f},
        Calibration{"the range grows to 200", {At(200, 0), At(30, 0)}, -0.15f, 0.0f},
        Calibration{"ranges grow on each side alone", {At(-100, 0), At(30, 0)}, -0.6f, 0.0f},
        Calibration{"ranges never shrink", {At(0, 400), At(0, 100), At(0, 40)}, 0.0f, -0.1f},
        Calibration{"back at rest after a move", {At(150, 150), At(0, 0)}, 0.0f, 0.0f}),
    [](const testing::TestParamInfo<Calibration>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, so two rules must not differ in punctuation alone.
        std::string name = info.param.rule;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// With rest at 10, a reading of 40 is 30 away and stays under the floor, while -500 is 510 away
// and becomes the range. Note the pairing: rangeRight follows maxX and rangeUp follows minY.
TEST(GameStick, TrainingKeepsTheExtremesAndTheFloor) {
    kit::headless::AddFakeJoystick(kDevice, At(10, 10));
    GameStick stick(kDevice);
    kit::headless::SetFakeReading(kDevice, At(40, -500));
    int16_t x = 0, y = 0;
    stick.GetAbsolutePosition(x, y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, -500);
    EXPECT_EQ(stick.currentX, 40.0f);
    EXPECT_EQ(stick.maxX, 40.0f);
    EXPECT_EQ(stick.minY, -500.0f);
    EXPECT_EQ(stick.rangeRight, 50.0f) << "30 units is below the floor";
    EXPECT_EQ(stick.rangeUp, 510.0f);
    EXPECT_EQ(stick.rangeLeft, 50.0f);
    EXPECT_EQ(stick.rangeDown, 50.0f);
    kit::headless::SetFakeReading(kDevice, At(-300, 10));
    // Update trains as GetAbsolutePosition does, but hands no position back: 10 - (-300) makes
    // rangeLeft 310.
    stick.Update(); // a reading for the calibration alone
    EXPECT_EQ(stick.rangeLeft, 310.0f);
    EXPECT_EQ(stick.currentX, -300.0f);
}

// Mask value 1 selects button1 and 2 selects button2. With mask 3 either button is enough, and
// with mask 0 the answer is false even while both are held.
TEST(GameStick, AButtonCountsAsPressedWhenItsFlagIsClear) {
    const struct {
        bool button1, button2;
        int mask;
        bool pressed;
    } cases[] = {
        {true, true, 3, false}, {false, true, 1, true},  {false, true, 2, false},
        {true, false, 2, true}, {true, false, 1, false}, {false, false, 3, true},
        {false, true, 3, true}, {true, false, 3, true},  {false, false, 0, false},
    };
    kit::headless::AddFakeJoystick(kDevice, At(0, 0));
    GameStick stick(kDevice);
    for (const auto& c : cases) {
        kit::headless::SetFakeReading(kDevice, {0, 0, c.button1, c.button2});
        // No Update comes between the new reading and this call, so IsButtonPressed has to poll
        // the device itself.
        EXPECT_EQ(stick.IsButtonPressed(c.mask), c.pressed)
            << "flags " << c.button1 << c.button2 << " mask " << c.mask;
    }
}

TEST(GameStick, ADeviceThatStopsAnsweringKeepsItsLastReading) {
    kit::headless::AddFakeJoystick(kDevice, At(0, 0));
    GameStick stick(kDevice);
    kit::headless::SetFakeReading(kDevice, At(30, 0));
    float x = 0, y = 0;
    stick.GetPosition(x, y);
    kit::headless::SetFakeAnswering(kDevice, false);
    // The opposite side of rest, so taking this reading by mistake would turn -0.6 into 0.6.
    kit::headless::SetFakeReading(kDevice, At(-30, 0));
    stick.GetPosition(x, y);
    EXPECT_FLOAT_EQ(x, -0.6f);
}

TEST(GameStick, AMissingDeviceIsNotOpened) {
    GameStick stick("no such fake");
    EXPECT_FALSE(stick.opened);
    EXPECT_FALSE(stick.IsOpen());
    EXPECT_EQ(stick.zeroX, 0.0f);
    // The floor holds even without a device, so the ranges are nonzero and can be divided by.
    EXPECT_EQ(stick.rangeLeft, 50.0f);
    EXPECT_FALSE(stick.IsButtonPressed(3));
}

TEST(GameStick, DestroyingItClosesTheDevice) {
    kit::headless::AddFakeJoystick(kDevice, At(0, 0));
    {
        GameStick stick(kDevice);
        EXPECT_TRUE(kit::headless::FakeOpen(kDevice));
    }
    EXPECT_FALSE(kit::headless::FakeOpen(kDevice));
}
