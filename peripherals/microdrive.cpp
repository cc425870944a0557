// Microdrive motors and the two Interface 1 ports: drive selection by the
// control port's pulses, the status lines (SYNC, GAP, write protect) and
// the data bytes that move the tape loop.
#include "core/util.h"
#include "peripherals/if1.h"

namespace mdr {
DriveRecord drives[kNumDrives + 1];
int driveRunning = 0;
int driveCount = 0;
int lastByte = 0;
int preamble = 0;
int blockFilled = 0;
int gapClock = 0;
int gapBit = 0;
int driveSeq = 0;
} // namespace mdr

using namespace mdr;

namespace {

void Advance(DriveRecord& d) {
    if (++d.tapePos >= kMdrTapeLength) d.tapePos = 0;
}

// Frees one image to make room for another, keeping at most two in memory.
// The least recently started image goes first; one whose changes could not
// be written back is tried again, and kept (over the limit) when that fails.
void MakeRoom() {
    for (;;) {
        int loaded = 0, victim = 0;
        for (int n = 1; n <= kNumDrives; n++) {
            const DriveRecord& d = drives[n];
            if (!d.image) continue;
            loaded++;
            if (!d.modified && (!victim || d.lastUse < drives[victim].lastUse)) victim = n;
        }
        if (loaded <= 1) return;
        // Images with pending changes: one more attempt each, oldest first.
        int pending = 0;
        for (int n = 1; n <= kNumDrives; n++) {
            const DriveRecord& d = drives[n];
            if (d.image && d.modified && (!pending || d.lastUse < drives[pending].lastUse))
                pending = n;
        }
        if (pending && (!victim || drives[pending].lastUse < drives[victim].lastUse) &&
            unloadCartridgeFile(pending))
            continue; // written now: it may be the one to go
        if (!victim) return;
        delete[] drives[victim].image;
        drives[victim].image = nullptr;
        ClearGaps(victim);
        return;
    }
}

} // namespace

void stopDrive(int n) {
    if (n != driveRunning) return;
    unloadCartridgeFile(n);
    driveRunning = 0;
}

void startDrive(int n) {
    DriveRecord& d = drives[n];
    gapClock = 0;
    gapBit = 0;
    GapReadEnd();
    GapWriteEnd();
    d.tapePos = SectorStart(d.tapePos);
    if (driveRunning == n) return;
    if (driveRunning) stopDrive(driveRunning);
    if (d.image) {
        driveRunning = n;
        d.lastUse = ++driveSeq;
        checkCartridgeWritable(n);
        return;
    }
    MakeRoom();
    ClearGaps(n);
    if (!loadCartridgeFile(n)) return;
    d.lastUse = ++driveSeq;
    driveRunning = n;
    checkCartridgeWritable(n);
}

void OutPortEF(uint8_t value) {
    int v = value;
    if (driveCount > 7) driveCount = 0;
    if (v == 0xE2) {
        blockFilled = 0;
        GapWriteEnd();
        if (preamble == 0) preamble = 12;
    }
    if (v == 0xEE && lastByte == 0xEE) {
        driveCount = 0;
        v = 0;
    } else if (v == 0xEC && lastByte == 0xEE) {
        startDrive(kNumDrives - driveCount);
        driveCount++;
    } else if (v == 0xED && lastByte == 0xEF) {
        if (kNumDrives - driveCount == driveRunning) {
            unloadCartridgeFile(driveRunning);
            driveRunning = 0;
        }
        driveCount++;
    }
    lastByte = v;
}

uint8_t InPortEF() {
    if (!driveRunning) return 0xE7;
    DriveRecord& d = drives[driveRunning];
    GapReadEnd();
    uint8_t status = 0xE0;
    const int k = d.tapePos % kMdrSectorSize;
    if (k != 0 && k != kMdrHeaderSize) {
        status |= 0x02;
        Advance(d);
    }
    if (!d.writeProtected && !d.writeRefused) status |= 0x01;
    if (++gapClock % 10 == 0) gapBit ^= 1;
    if (gapBit) status |= 0x04;
    return status;
}

uint8_t InPortE7() {
    if (!driveRunning) return 0xFF;
    if (GapReading()) return GapRead();
    DriveRecord& d = drives[driveRunning];
    uint8_t v = d.image[d.tapePos];
    if (d.tapePos % kMdrSectorSize == kMdrSectorSize - 1)
        GapReadStart(driveRunning, d.tapePos / kMdrSectorSize);
    Advance(d);
    return v;
}

void OutPortE7(uint8_t v) {
    if (!driveRunning) return;
    if (preamble > 0) {
        preamble--;
        GapWrite(v);
        return;
    }
    if (blockFilled) {
        GapWrite(v);
        return;
    }
    DriveRecord& d = drives[driveRunning];
    const int k = d.tapePos % kMdrSectorSize;
    if ((k == 0 && !(v & 1)) || (k == kMdrHeaderSize && (v & 1))) {
        OrvMesg(MESG_ERROR, "microdrive write sync lost %d", d.tapePos);
        d.writeProtected = 1;
    }
    d.image[d.tapePos] = v;
    d.modified = 1;
    if (k == kMdrHeaderSize - 1 || k == kMdrSectorSize - 1) {
        preamble = 3;
        blockFilled = 1;
        if (k == kMdrSectorSize - 1) GapWriteStart(driveRunning, d.tapePos / kMdrSectorSize);
    }
    Advance(d);
}
