// The gaps between the blocks of a cartridge. The image holds the blocks
// back to back, but FORMAT writes each data block with a long tail of
// padding that runs on into the gap after it, and its check reads that
// tail back. So the bytes a write sends on past the end of a data block
// are kept for that sector (in memory only: the cartridge file has no
// gaps), and a read that runs on past the end of a data block reads them,
// without the tape moving, until the next status read.
#include "peripherals/if1.h"

#include <cstddef>
#include <vector>

namespace {

struct Gaps {
    std::vector<uint8_t> bytes;  // kMdrSectors * kMdrGapSize, once used
    std::vector<uint8_t> length; // bytes kept per sector
};
Gaps gaps[kNumDrives + 1];

int writeDrive = 0, writeSector = -1;
int readDrive = 0, readSector = -1, readIndex = 0;

} // namespace

void ClearGaps(int drive) {
    gaps[drive] = Gaps{};
    if (writeDrive == drive) writeSector = -1;
    if (readDrive == drive) readSector = -1;
}

void GapWriteStart(int drive, int sector) {
    Gaps& g = gaps[drive];
    if (g.bytes.empty()) {
        g.bytes.assign(static_cast<size_t>(kMdrSectors) * kMdrGapSize, 0);
        g.length.assign(kMdrSectors, 0);
    }
    g.length[sector] = 0;
    writeDrive = drive;
    writeSector = sector;
}

void GapWriteEnd() {
    writeSector = -1;
}

void GapWrite(uint8_t v) {
    if (writeSector < 0) return;
    Gaps& g = gaps[writeDrive];
    uint8_t& len = g.length[writeSector];
    if (len < kMdrGapSize) g.bytes[static_cast<size_t>(writeSector) * kMdrGapSize + len++] = v;
}

void GapReadStart(int drive, int sector) {
    readDrive = drive;
    readSector = sector;
    readIndex = 0;
}

void GapReadEnd() {
    readSector = -1;
}

bool GapReading() {
    return readSector >= 0;
}

uint8_t GapRead() {
    const Gaps& g = gaps[readDrive];
    if (g.bytes.empty() || readIndex >= g.length[readSector] || readIndex >= kMdrGapSize) {
        readIndex++;
        return 0; // blank tape
    }
    return g.bytes[static_cast<size_t>(readSector) * kMdrGapSize + readIndex++];
}
