// The host joystick as the Kempston joystick: opened at start, read whenever
// the emulated program reads the Kempston port, closed at shutdown.
//
// Threads: emulation thread only.
#pragma once

int InitJoy(); // 0 ready, -1 could not be opened
int ReadJoy(); // Kempston bits 0..0x1F: 0 right, 1 left, 2 down, 3 up, 4 fire
void quitJoy();
