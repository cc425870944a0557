// Spies for unit tests of the machine area: the calls that memory and ports
// make into other areas (display marking, border, tape trap patching, the
// Interface 1 ports, the joystick, the message reporter) are redirected at
// link time to recorders here, so a test sees exactly which calls were made,
// in order, without the real display or peripherals behind them.
//
// A test folder opts in with an extra.cmake that includes spies.cmake from
// this folder; the real functions are then unreachable from that program.
//
// Each call appends one line to Log(), for example
//   "ScreenWrite(4000,55)"  "AttrWrite(5800,07)"  "ForceScreenRefresh()"
//   "SetBorderColor(2)"     "SetLoadSaveTraps()"  "OutPortEF(12)"
//   "InPortE7()"            "ReadJoy()"
// and OrvMesg appends "OrvMesg(<level>): <formatted text>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelo::test::spy {

std::vector<std::string>& Log();
void Clear();
// The messages alone ("OrvMesg(...)" lines), and the other calls alone.
std::vector<std::string> Messages();
std::vector<std::string> Calls();

// What the recorded input functions return.
extern uint8_t inPortEF, inPortE7;
extern int readJoy;

} // namespace qelo::test::spy
