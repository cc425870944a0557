// STUB: replaced by the +3 disk implementation.
#include "peripherals/fdc.h"
void InitFDC() {}
void InsertDisk(const char*, char) {}
void DdCheck() {}
