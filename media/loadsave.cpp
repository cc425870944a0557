// STUB: replaced by the tape trap implementation.
#include "media/loadsave.h"
void SetLoadSaveTraps() {}
void Loader() {}
void Saver() {}
