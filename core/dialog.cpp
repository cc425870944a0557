// STUB
#include "core/dialog.h"
int DialogInit() { return 0; }
void dialogQuit() {}
