// STUB: replaced by the memory implementation.
#include "machine/mem.h"
uint8_t* RealMemory[kNumPages];
uint8_t* TheMemory[4];
int RealPageNumbers[4];
int BasicRom, ScreenSelect = 9;
void InitMemory() {}
void InitPages() {}
void PageIn(int, int) {}
int SelectModel(int, int) { return -1; }
int ReadROMs() { return -1; }
