// STUB: replaced by the Interface 1 implementation.
#include "peripherals/if1.h"
void If1Init() {}
void if1Quit() {}
void setBreakpoints() {}
void RS232IpTrap() {}
void RS232OpTrap() {}
void setupCartridgeFiles(char* const[8]) {}
void OutPortEF(uint8_t) {}
void OutPortE7(uint8_t) {}
uint8_t InPortEF() { return 0xE7; }
uint8_t InPortE7() { return 0xFF; }
