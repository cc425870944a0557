// What the machine asks of the program around it (its host): to show the
// frame image the beam drew (the picture and its border), the host joystick's reading, a file name
// from the user, and the commands the user gave since the last frame.
//
// The desktop's main window gives the machine its host (host/ZXHost.h);
// tests give it a host of their own that records the calls. Without one the
// machine runs on its own: nothing is drawn, every question is cancelled,
// no host joystick is attached and no command arrives.
//
// Threads: the machine calls its host on the emulation thread only. SetHost
// is called before the emulation thread starts (or between tests).
#pragma once

#include "machine/beam.h"

#include <cstdint>
#include <string>

class MachineHost {
  public:
    virtual ~MachineHost() = default;

    // The beam drew part of the frame image (machine/beam.h): image is its
    // kFrameHeight rows of kFrameWidth pixel codes, changed the rectangle
    // drawn since the last call, bytes the 6144 marks (non-zero) of the
    // screen's pixel bytes drawn in it, by offset in the screen page.
    virtual void DrawScreen(const uint8_t* image, const FrameRect& changed, const uint8_t* bytes);
    // Opens the host joystick (start-up, when `joystick` is on): true when
    // one is attached. The stand-alone host has none.
    virtual bool StartJoystick();
    // The host joystick as Kempston bits (0 right, 1 left, 2 down, 3 up,
    // 4 fire); 0 when none is attached.
    virtual uint8_t ReadJoystick();
    // Asks the user for a file name; blocks until answered. Empty: cancelled.
    virtual std::string AskFileName(const char* prompt, bool save);
    // Runs the next command the user gave (snapshot, reset, model, ...);
    // false when none is waiting.
    virtual bool RunCommand();
};

// The host in use: the one given to SetHost, or the stand-alone host.
MachineHost& TheHost();
void SetHost(MachineHost* host); // nullptr: the stand-alone host again

// Once per frame, at the frame boundary: runs the commands that came since
// the last frame. When the main window asked the emulation thread to end
// (kill_thread), it runs the normal shutdown here, Quit(0).
void CheckEvents();

// Asks the user for a file name through the host. The result is owned here
// and valid until the next call; none (nullptr) when cancelled or empty.
const char* Dialog(const char* prompt, bool save);
