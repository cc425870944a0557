// STUB: replaced by the address tables.
#include "machine/tables.h"
const uint8_t DtblX[6144] = {};
const uint8_t DtblY[6144] = {};
