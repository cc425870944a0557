// STUB: replaced by the display implementation.
#include "machine/screen.h"
uint8_t colors[16];
uint8_t white, black;
int flashPhase;
void InitScreen(ZXView&) {}
void ScreenWrite(uint16_t, uint8_t) {}
void AttrWrite(uint16_t, uint8_t) {}
void ForceScreenRefresh() {}
void ScreenRefresh() {}
void DoFlashing() {}
void SetBorderColor(int) {}
void quitScreen() {}
void CheckEvents() {}
char* Dialog(const char*, bool) { return nullptr; }
