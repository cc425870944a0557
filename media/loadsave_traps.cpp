// Installs the tape traps into the BASIC ROM image of the current model.
#include "media/loadsave.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/mem.h"

namespace {

// Where the load-bytes and save-bytes routines begin, and the first opcode
// byte an unmodified ROM has there (INC D and LD HL,nn).
constexpr int kLoadSite = kLoadBytesAddress;
constexpr uint8_t kLoadOpcode = 0x14;
constexpr int kSaveSite = kSaveBytesAddress;
constexpr int kSaveSitePlus3 = kSaveBytesAddressPlus3;
constexpr uint8_t kSaveOpcode = 0x21;

} // namespace

void SetLoadSaveTraps() {
    const int model = ZXConfig::smpConf->machine;
    if (model != 48 && model != 128 && model != 3) return;
    // Written into the image directly: the write rule would drop ROM stores.
    uint8_t* rom = RealMemory[BasicRomOf(model)];
    if (rom[kLoadSite] == kLoadOpcode) {
        rom[kLoadSite] = 0xED;
        rom[kLoadSite + 1] = 0xFC;
    } else {
        OrvMesg(MESG_WARNING, "modified ROM, LOAD disabled (got 0%02xh)", rom[kLoadSite]);
    }
    const int saveSite = model == 3 ? kSaveSitePlus3 : kSaveSite;
    if (rom[saveSite] == kSaveOpcode) {
        rom[saveSite] = 0xED;
        rom[saveSite + 1] = 0xFD;
    } else {
        OrvMesg(MESG_WARNING, "modified ROM, SAVE disabled (got 0%02xh)", rom[saveSite]);
    }
}
