// The joystick interfaces a Spectrum program reads: which one is plugged in
// is the setting `joyInterface` (config/ZXConfig.h); the joystick keys of the
// main window and the host joystick (through the machine's host) both drive
// it, a direction or fire counting while either holds it.
//
//   Kempston     port A5 low, active high: 0 right, 1 left, 2 down, 3 up,
//                4 fire; bits 5..7 read 0.
//   Sinclair 1   the keys 6 left, 7 right, 8 down, 9 up, 0 fire (the
//                Interface 2's left socket; half-row 0xEFFE).
//   Sinclair 2   the keys 1 left, 2 right, 3 down, 4 up, 5 fire (the right
//                socket; half-row 0xF7FE).
//   Cursor       the keys 5 left, 6 down, 7 up, 8 right, 0 fire (Protek,
//                AGF: the cursor keys of the Spectrum's manual).
//   Fuller       port 0x7F (low byte), active low: 0 up, 1 down, 2 left,
//                3 right, 7 fire; bits 4..6 read 1.
//   none         no interface: every port answers as without one.
//
// The interfaces that work as keys press them in the keyboard matrix as a
// program reads it; the matrix the window's keys hold is left alone, so
// letting the joystick go never lets go of a key the user holds.
// The host joystick is read at every read of the Kempston or Fuller port,
// but for the key-driven interfaces once a frame (at the first keyboard read
// of the frame), so a loader polling the keyboard costs no device read per IN.
//
// Threads: JoystickKeys is written by the window's thread (key events) and
// read by the emulation thread, one atomic byte operation each; the rest
// runs on the emulation thread.
#pragma once

#include <atomic>
#include <cstdint>

// The directions and fire in Kempston order: the bits of JoystickKeys and
// of the host joystick's reading.
enum : uint8_t {
    kJoyRight = 0x01,
    kJoyLeft = 0x02,
    kJoyDown = 0x04,
    kJoyUp = 0x08,
    kJoyFire = 0x10,
};

// The interfaces by their `joyInterface` number.
enum JoystickInterface : int {
    kNoJoystick = 0,
    kKempston,
    kSinclair1,
    kSinclair2,
    kCursorJoystick,
    kFuller,
};

// Shared with the window's thread: what the joystick keys hold now.
extern std::atomic<uint8_t> JoystickKeys;

// The interface in use (the setting, or none without settings).
JoystickInterface CurrentJoystickInterface();
// What the joystick holds now: the keys and the host joystick (when
// `joystick` is on, read now) together.
uint8_t JoystickState();
// The interface answers this port (Kempston, Fuller): its byte.
bool JoystickPortRead(uint16_t port, uint8_t& value);
// The keyboard half-row bits (active low) that a key-driven interface
// presses for the half-rows selected by `lines` (A8..A15 of the port,
// active low); 0xFF when it presses none.
uint8_t JoystickKeyRows(unsigned lines);
// Forgets the host reading kept for this frame (tests).
void JoystickNewFrame();
