// Fuzzes the tape loader with hostile files. The first input byte chooses
// .TAP mode or single-block mode and the LOAD/VERIFY pattern; the rest is the
// file. The loader is driven the way the ROM drives it (a header request,
// then a data request sized from the loaded header) until it takes the error
// exit, which it must reach once the file is used up and the next file
// question is cancelled.
#include "config/ZXConfig.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "media/loadsave.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string gDir;
std::string gFile;
int gAnswers = 0; // how many questions get the file as their answer

const char* Answer(const char*, bool) {
    return gAnswers-- > 0 ? gFile.data() : nullptr;
}

void Setup() {
    char tmpl[] = "/tmp/qelo-fuzz-tap-XXXXXX";
    gDir = mkdtemp(tmpl);
    gFile = gDir + "/tape";
    setenv("XDG_CONFIG_HOME", gDir.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", gDir.c_str(), 1);
    static std::string args[] = {"qelo", "-L", gDir};
    static char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    int argc = 3;
    static ZXConfig config(argc, argv, gDir.c_str());
    ZXConfig::smpConf = &config;
    config.machine = 48;
    config.mf128 = false;
    for (int p = 0; p < kNumPages; p++)
        RealMemory[p] = new uint8_t[kPageSize]();
    const int map[4] = {0, 9, 6, 4};
    for (int s = 0; s < 4; s++) {
        TheMemory[s] = RealMemory[map[s]];
        RealPageNumbers[s] = map[s];
    }
    ScreenSelect = 11; // not mapped: no display work
    AskTapeName = Answer;
}

void Request(uint8_t a, bool load, uint16_t ix, uint16_t de) {
    Cpu.A = a;
    Cpu.SetCarry(load);
    Cpu.IX = ix;
    Cpu.DE = de;
    Cpu.SP = 0xFF00;
    WriteByte(0xFF00, 0x34);
    WriteByte(0xFF01, 0x12);
    Cpu.PC = 0x0558;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gDir.empty()) Setup();
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    FILE* file = fopen(gFile.c_str(), "wb");
    if (!file) abort();
    fwrite(data + 1, 1, size - 1, file);
    fclose(file);

    ZXConfig::smpConf->tapFormat = mode & 1;
    gAnswers = 1 + (mode >> 6); // some runs offer the same file again
    const uint16_t wanted = 0x8000, loaded = 0x8011;
    for (int call = 0; call < 256; call++) {
        const bool header = call % 2 == 0;
        const bool load = (mode >> (1 + call % 5)) & 1;
        if (header) {
            // LOAD "" CODE or a named LOAD, as BASIC leaves its workspace.
            WriteByte(wanted, 3);
            WriteByte(wanted + 1, (mode & 2) ? 'x' : 0xFF);
            WriteByte(0x5C65, 0x00);
            WriteByte(0x5C66, 0xC0);
            Request(0, load, loaded, 17);
        } else {
            const uint16_t length =
                static_cast<uint16_t>(ReadByte(loaded + 11) | ReadByte(loaded + 12) << 8);
            Request(0xFF, load, 0x9000, length);
        }
        Loader();
        if (Cpu.PC == 0x0806 && !LoadingFile) break;
    }
    LoadingFile.reset();
    return 0;
}
