// Fuzzes the Microdrives: the cartridge file's size and protect byte, then
// any sequence of port operations the Interface 1 ROM (or a hostile
// program) might do on the control, status and data ports of eight drives,
// followed by the exit write-back. Every tape position and image access
// must stay in bounds, and every descriptor must be closed afterwards.
#include "peripherals/if1.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Dir() {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/qelo-fuzz-mdr-XXXXXX";
        if (!mkdtemp(tmpl)) {
            perror("mkdtemp");
            _exit(1);
        }
        dir = tmpl;
    }
    return dir;
}

void Reset() {
    for (int n = 1; n <= kNumDrives; n++) {
        delete[] mdr::drives[n].image;
        mdr::drives[n] = mdr::DriveRecord{};
        ClearGaps(n);
    }
    mdr::driveRunning = mdr::driveCount = mdr::lastByte = mdr::preamble = mdr::blockFilled = 0;
    mdr::gapClock = mdr::gapBit = mdr::driveSeq = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Reset();
    // Byte 0: bit 0 protect, bits 1-2 the size (exact, one short, one long,
    // none), bit 3 a second cartridge in drive 2.
    static std::string names[kNumDrives];
    static char* pointers[kNumDrives];
    const int sizes[] = {kMdrFileSize, kMdrFileSize - 1, kMdrFileSize + 1, -1};
    for (int n = 0; n < kNumDrives; n++) {
        names[n] = Dir() + "/m" + std::to_string(n + 1);
        pointers[n] = names[n].data();
        unlink(names[n].c_str());
    }
    int cartridges = (data[0] & 8) ? 2 : 1;
    for (int n = 0; n < cartridges; n++) {
        int bytes = sizes[(data[0] >> 1) & 3];
        if (bytes < 0) continue;
        std::vector<uint8_t> image(static_cast<size_t>(bytes), 0x5A);
        image.back() = data[0] & 1;
        FILE* f = fopen(names[n].c_str(), "wb");
        if (!f || fwrite(image.data(), 1, image.size(), f) != image.size()) _exit(1);
        fclose(f);
    }
    setupCartridgeFiles(pointers);
    // Then pairs: an operation and a value. Runs of status reads let the
    // tape move far.
    for (size_t i = 1; i + 1 < size; i += 2) {
        const uint8_t v = data[i + 1];
        switch (data[i] & 7) {
        case 0:
        case 1: OutPortEF(v); break;
        case 2: OutPortE7(v); break;
        case 3: InPortE7(); break;
        case 4:
            for (int k = 0; k <= v * 4; k++)
                InPortEF();
            break;
        case 5: mdr::drives[1 + (v & 7)].tapePos = (v * 541) % kMdrTapeLength; break;
        default: InPortEF(); break;
        }
        if (mdr::driveRunning < 0 || mdr::driveRunning > kNumDrives) __builtin_trap();
    }
    flushCartridges();
    for (int n = 1; n <= kNumDrives; n++) {
        const mdr::DriveRecord& d = mdr::drives[n];
        if (d.fd != -1 || d.tapePos < 0 || d.tapePos >= kMdrTapeLength) __builtin_trap();
    }
    return 0;
}
