// STUB: replaced by the joystick implementation.
#include "machine/joystick.h"
int InitJoy() { return -1; }
int ReadJoy() { return 0; }
void quitJoy() {}
