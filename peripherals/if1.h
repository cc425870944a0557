// The Interface 1: start-up and exit, RS232 over standard input and output
// through ROM traps, and eight Microdrives on .MDR cartridge images at port
// level. Everything runs on the emulation thread.
#pragma once

#include <cstdint>

void If1Init();
void if1Quit();
void setBreakpoints();
void RS232IpTrap(); // ED FE
void RS232OpTrap(); // ED FF

void setupCartridgeFiles(char* const names[8]);
void OutPortEF(uint8_t value);
void OutPortE7(uint8_t value);
uint8_t InPortEF();
uint8_t InPortE7();
