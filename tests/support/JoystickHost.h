// A host for the machine (machine/host.h) with the program's host joystick
// (host/joystick.h) and nothing else: nothing is drawn, every question is
// cancelled, no command arrives. It is the machine's host while it lives.
#pragma once

#include "host/joystick.h"
#include "machine/host.h"

namespace qelo::test {

class JoystickHost final : public MachineHost {
  public:
    JoystickHost() { SetHost(this); }
    ~JoystickHost() override { SetHost(nullptr); }
    JoystickHost(const JoystickHost&) = delete;
    JoystickHost& operator=(const JoystickHost&) = delete;

    bool StartJoystick() override { return InitJoy() == 0; }
    uint8_t ReadJoystick() override { return static_cast<uint8_t>(ReadJoy()); }
};

} // namespace qelo::test
