// Whether the kernel's list of input devices may hold a joystick: only then
// is SDL loaded to look for one.
#include "host/kit/Joystick.h"

#include <gtest/gtest.h>

namespace {

struct ListCase {
    const char* name;
    const char* list;
    bool joystick;
};

// A keyboard and a mouse as a desktop lists them.
constexpr const char* kKeyboard =
    "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
    "N: Name=\"AT Translated Set 2 keyboard\"\n"
    "H: Handlers=sysrq kbd event0 leds\n"
    "B: EV=120013\n"
    "B: KEY=402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe\n"
    "\n";
constexpr const char* kMouse = "N: Name=\"ImPS/2 Generic Wheel Mouse\"\n"
                               "H: Handlers=mouse0 event1\n"
                               "B: KEY=70000 0 0 0 0\n"
                               "\n";

} // namespace

TEST(JoystickList, AJoystickHandlerOrJoystickButtonsMayBeAJoystick) {
    const std::string desktop = std::string(kKeyboard) + kMouse;
    const ListCase cases[] = {
        {"none", "", false},
        {"keyboard and mouse", desktop.c_str(), false},
        {"js handler", "N: Name=\"Pad\"\nH: Handlers=event5 js0\n", true},
        {"js handler first", "H: Handlers=js1 event6\n", true},
        {"a name with js is not a handler", "H: Handlers=event2 kbdjs\n", false},
        // BTN_TRIGGER (0x120): bit 32 of the fifth word from the end.
        {"joystick trigger", "B: KEY=100000000 0 0 0 0\n", true},
        // BTN_SOUTH (0x130): bit 48 of the fifth word.
        {"game pad button", "B: KEY=1000000000000 0 0 0 0\n", true},
        // BTN_TRIGGER_HAPPY1 (0x2C0): bit 0 of the twelfth word.
        {"extra pad button", "B: KEY=1 0 0 0 0 0 0 0 0 0 0 0\n", true},
        // BTN_LEFT (0x110): a mouse's, not a joystick's.
        {"mouse button", "B: KEY=10000 0 0 0 0\n", false},
    };
    for (const ListCase& c : cases)
        EXPECT_EQ(kit::InputDevicesListAJoystick(c.list), c.joystick) << c.name;
}
