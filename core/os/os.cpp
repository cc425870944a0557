// STUB: replaced by the kernel layer implementation.
#include "core/os/os.h"
