// The host joystick as the Kempston joystick: opened at start (InitJoy, when
// `joystick` is set), read whenever the emulated program reads the Kempston
// port (ReadJoy, from InByte), closed at shutdown (quitJoy, an exit hook).
// While a host joystick is in use its reading replaces the whole Kempston
// byte at every port read, keyboard joystick bits included. The dead zone is
// `tolerance` per cent of the full deflection (a negative value counts as
// 0); a deflection exactly at the edge of the dead zone sets no bit.
//
// Threads: emulation thread only.
#pragma once

class GameStick;

// The joystick in use (owned), none without one.
extern GameStick* pJoystick;
// The device is open and may be read; false at start.
extern bool joystickActive;

// Opens `joyDev`: 0 ready, -1 could not be opened (reported with the
// system's reason as "joystick initialisation failure!" when the command
// line asked for the joystick or the run is verbose).
int InitJoy();
// Kempston bits 0..0x1F: 0 right, 1 left, 2 down, 3 up, 4 fire. Reads the
// device twice (position, then buttons); 0 while no joystick is active.
int ReadJoy();
void quitJoy();
