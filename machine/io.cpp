// STUB: replaced by the port map implementation.
#include "machine/io.h"
std::atomic<uint8_t> KeyPorts[9];
std::atomic<uint8_t> InPorts[256];
int LastBorderColor = 7;
uint8_t Last0x7FFD, Last0x1FFD, Last0xFFFD;
uint8_t PSG[16];
uint8_t InByte(uint16_t) { return 0xFF; }
void OutByte(uint16_t, uint8_t) {}
void OutBank678(uint8_t) {}
