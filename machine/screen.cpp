// The marks of the displayed screen and the FLASH phase (see screen.h).
#include "machine/screen.h"

#include "config/ZXConfig.h"
#include "machine/host.h"
#include "machine/mem.h"

#include <cstring>

int flashPhase;
int screenDirty;

namespace {

uint8_t scrChanged[6144];

void MarkCell(unsigned address) {
    const unsigned start = ((address & 0x300) << 3) | (address & 0xFF);
    for (unsigned o = start; o < start + 8 * 256; o += 256) {
        scrChanged[o] = 1;
        ++screenDirty;
    }
}

} // namespace

void ScreenWrite(uint16_t address, uint8_t) {
    const unsigned offset = address & 0x3FFF;
    if (offset >= 6144) return;
    scrChanged[offset] = 1;
    ++screenDirty;
}

void AttrWrite(uint16_t address, uint8_t) {
    MarkCell(address);
}

void ForceScreenRefresh() {
    std::memset(scrChanged, 1, sizeof scrChanged);
    screenDirty += 6144;
}

void ScreenRefresh() {
    if (screenDirty == 0) return;
    TheHost().DrawScreen(RealMemory[ScreenSelect], scrChanged, flashPhase == 1);
    screenDirty = 0;
    std::memset(scrChanged, 0, sizeof scrChanged);
}

void DoFlashing() {
    if (!ZXConfig::smpConf->flashing) return;
    flashPhase ^= 1;
    const uint8_t* attributes = RealMemory[ScreenSelect] + 6144;
    for (unsigned a = 0; a < 768; ++a)
        if (attributes[a] & 0x80) MarkCell(0x5800 + a);
}

void SetBorderColor(int color) {
    TheHost().SetBorder(color & 7);
}
