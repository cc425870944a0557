// The host joystick: one game controller opened by name and read on demand.
// Update takes a fresh reading into the public fields: the first two axes as
// signed 16-bit raw values (the device's own range, about -32767 to 32767
// for SDL's devices) that GROW toward the left and toward the top, and the
// first two buttons as flags that are CLEAR while the button is held: the
// conventions the emulator's calibration expects. (SDL's axes grow to the
// right and downward; the kit negates them.)
//
// Names accepted by Open, tried in this order:
// - the name of a fake device registered by a test (headless backend);
// - "joystickN": the N-th joystick the system knows (N from 1);
// - a device path: "/dev/input/eventX" itself, or "/dev/input/jsX", which
//   is matched to the event device of the same input device;
// - a device name as the system reports it (e.g. "Logitech Dual Action").
// Real devices come from SDL2's joystick subsystem alone (SDL_INIT_JOYSTICK),
// polled with SDL_JoystickUpdate; there is no event thread.
//
// Threads: an object is used by one thread (the emulation thread). The
// subsystem is started by the first open and stopped after the last close.
#pragma once

#include "host/kit/SupportDefs.h"

#include <cstddef>
#include <memory>
#include <string>

namespace kit {

// What a device delivers; a fake device for tests implements it too.
class JoystickDevice {
  public:
    virtual ~JoystickDevice() = default;
    // Fills the reading; false when the device did not answer (the last
    // reading then stays in the joystick's fields).
    virtual bool Poll(int16& horizontal, int16& vertical, bool& button1, bool& button2) = 0;
};

// Opens a device of a backend by name, or gives none (errno says why).
typedef std::unique_ptr<JoystickDevice> (*JoystickOpener)(const char* name);
// Lets a backend offer devices of its own (the headless fake devices); they
// are tried before the system's. One opener at a time; null removes it.
void SetJoystickOpener(JoystickOpener opener);

// Whether the kernel's list of input devices (the text of
// /proc/bus/input/devices) has one that may be a joystick: a joystick
// handler (jsN), or a joystick's or game pad's buttons. The system's devices
// are looked for (loading SDL) only then, or when the list cannot be read.
bool InputDevicesListAJoystick(const std::string& list);

} // namespace kit

class BJoystick {
  public:
    BJoystick();
    virtual ~BJoystick(); // closes the device
    BJoystick(const BJoystick&) = delete;
    BJoystick& operator=(const BJoystick&) = delete;

    // B_OK (0) when the device is open; B_ERROR with errno set otherwise
    // (ENODEV: no device of that name).
    status_t Open(const char* devName);
    void Close();
    bool IsOpen() const { return mDevice != nullptr; }
    // Reads the device into the fields; B_ERROR when it is not open or did
    // not answer (the fields then keep their values).
    status_t Update();

    // The joysticks the system knows now, and the name of one ("joystickN"
    // is the entry index + 1). B_BAD_INDEX past the end.
    int32 CountDevices();
    status_t GetDeviceName(int32 index, char* name, size_t bufferSize);

    int16 horizontal = 0;
    int16 vertical = 0;
    bool button1 = true; // clear while held
    bool button2 = true; // clear while held

  private:
    std::unique_ptr<kit::JoystickDevice> mDevice;
};
