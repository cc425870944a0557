// STUB
#include "core/audio.h"
int AudioInit() { return -1; }
