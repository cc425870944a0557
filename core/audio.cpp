// There is no sound output: every start reports it and runs silent.
#include "core/audio.h"

#include "config/ZXConfig.h"
#include "core/util.h"

int AudioInit() {
    OrvMesg(MESG_WARNING, "audio initialisation failed");
    ZXConfig::smpConf->sound = false;
    return -1;
}
