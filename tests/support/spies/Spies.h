// Recorders for unit tests of the machine area and the devices on it: what
// memory and ports ask of the machine's host (machine/host.h), of the
// Interface 1's ports and of the ROM hooks, and the messages they print, in
// order, without the real display, peripherals or tape traps behind them.
//
// Install() gives the machine the recording host, attaches the recording
// Interface 1 ports (if1Ports) and a recording ROM hook (OnRomsLoaded), and
// sends standard error into a pipe the log reads; PoolFixture calls it. Nothing is
// renamed at link time: the real functions stay in the program.
//
// Each call appends one line to Log(), for example
//   "Draw(0000)"           the marked screen bytes (offsets in the screen
//                          page) that reached the host, see below
//   "RomsLoaded()"  "OutPortEF(12)"  "InPortE7()"
//   "ReadJoystick()"
// and a message appends "OrvMesg(<level>): <text>" (read back from standard
// error: the level from its prefix and whether the system's reason
// follows). The marks of the display reach the log when the log is read or
// something else is recorded: the machine's ScreenRefresh hands them to the
// host, which logs "Draw(...)" with the offsets of the screen bytes drawn
// (runs of neighbours as "a-b", so a whole screen is "Draw(0000-17ff)"); the
// border drawn alone logs nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelo::test::spy {

void Install();
std::vector<std::string>& Log();
void Clear();
// The messages alone ("OrvMesg(...)" lines), and the other calls alone.
std::vector<std::string> Messages();
std::vector<std::string> Calls();

// The log line of the marks one attribute byte makes (its cell's eight
// pixel bytes), for example Cell(0x5800) == "Draw(0000,0100,...,0700)".
std::string Cell(uint16_t attributeAddress);

// What the recorded input functions return.
extern uint8_t inPortEF, inPortE7;
extern uint8_t readJoystick;

} // namespace qelo::test::spy
