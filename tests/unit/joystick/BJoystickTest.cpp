// The kit's BJoystick: opening by name, the reading fields after Update,
// and the failures (a name no device has, a device that stops answering).
#include "host/kit/Joystick.h"
#include "host/kit/headless/JoystickFake.h"

#include <cerrno>
#include <gtest/gtest.h>

// The braces give horizontal, vertical, button1 and button2 in that order. Open alone copies
// nothing, so horizontal is 0 and button1 is true until Update fetches -1200 and the clear flag.
TEST(BJoystick, UpdateCopiesTheDevicesReadingIntoTheFields) {
    kit::headless::AddFakeJoystick("pad", {-1200, 3400, false, true});
    BJoystick stick;
    ASSERT_EQ(stick.Open("pad"), B_OK);
    EXPECT_TRUE(stick.IsOpen());
    EXPECT_EQ(stick.horizontal, 0) << "no reading before Update";
    EXPECT_TRUE(stick.button1);
    ASSERT_EQ(stick.Update(), B_OK);
    EXPECT_EQ(stick.horizontal, -1200);
    EXPECT_EQ(stick.vertical, 3400);
    EXPECT_FALSE(stick.button1) << "held: the flag is clear";
    EXPECT_TRUE(stick.button2);
}

TEST(BJoystick, ADeviceThatStopsAnsweringLeavesTheFields) {
    kit::headless::AddFakeJoystick("pad", {10, 20, true, true});
    BJoystick stick;
    ASSERT_EQ(stick.Open("pad"), B_OK);
    ASSERT_EQ(stick.Update(), B_OK);
    kit::headless::SetFakeAnswering("pad", false);
    // The reading changes only after the device has gone silent, so a 99 in any field would show
    // that the failed Update still copied.
    kit::headless::SetFakeReading("pad", {99, 99, false, false});
    EXPECT_EQ(stick.Update(), B_ERROR);
    EXPECT_EQ(stick.horizontal, 10);
    EXPECT_EQ(stick.vertical, 20);
    EXPECT_TRUE(stick.button1);
}

TEST(BJoystick, NamesWithoutADeviceFailWithNoSuchDevice) {
    // A device is present, so each failure below comes from the name and not from an empty set of
    // devices.
    kit::headless::AddFakeJoystick("pad");
    // Numbers start at 1; a joystick number this high is on no machine.
    for (const char* name : {"", "joystick0", "joystick9999", "joystick1x", "joystick-1",
                             "/dev/input/event9999", "/dev/input/js9999", "no such pad"}) {
        BJoystick stick;
        // Cleared on each pass, or the ENODEV left by one name would satisfy the check for the
        // next.
        errno = 0;
        EXPECT_EQ(stick.Open(name), B_ERROR) << name;
        EXPECT_EQ(errno, ENODEV) << name;
        EXPECT_FALSE(stick.IsOpen()) << name;
        EXPECT_EQ(stick.Update(), B_ERROR) << name;
    }
    BJoystick stick;
    errno = 0;
    EXPECT_EQ(stick.Open(nullptr), B_ERROR);
    EXPECT_EQ(errno, ENODEV);
}

TEST(BJoystick, CloseAndReopenAndTheDestructorCloseTheDevice) {
    kit::headless::AddFakeJoystick("pad");
    kit::headless::AddFakeJoystick("other");
    {
        BJoystick stick;
        ASSERT_EQ(stick.Open("pad"), B_OK);
        EXPECT_TRUE(kit::headless::FakeOpen("pad"));
        ASSERT_EQ(stick.Open("other"), B_OK) << "opening another closes the first";
        EXPECT_FALSE(kit::headless::FakeOpen("pad"));
        EXPECT_TRUE(kit::headless::FakeOpen("other"));
        stick.Close();
        EXPECT_FALSE(stick.IsOpen());
        EXPECT_FALSE(kit::headless::FakeOpen("other"));
        // Left open on purpose: the end of the scope is then the only thing that can close the
        // device.
        ASSERT_EQ(stick.Open("pad"), B_OK);
    }
    EXPECT_FALSE(kit::headless::FakeOpen("pad"));
}

TEST(BJoystick, DeviceNamesAreListedByIndex) {
    BJoystick stick;
    const int32 count = stick.CountDevices(); // the machine's joysticks, often none
    EXPECT_GE(count, 0);
    char name[64];
    // Valid indices run from 0 to count - 1, so count is the first one past the end; with no
    // joysticks that is 0.
    EXPECT_EQ(stick.GetDeviceName(count, name, sizeof name), B_BAD_INDEX);
    EXPECT_EQ(stick.GetDeviceName(-1, name, sizeof name), B_BAD_INDEX);
    // On a machine without joysticks index 0 is out of range too, yet the answer must be
    // B_BAD_VALUE, so the buffer is checked before the index.
    EXPECT_EQ(stick.GetDeviceName(0, nullptr, 0), B_BAD_VALUE);
    for (int32 i = 0; i < count; ++i)
        EXPECT_EQ(stick.GetDeviceName(i, name, sizeof name), B_OK);
}
