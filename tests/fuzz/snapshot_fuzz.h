// Shared by the snapshot fuzz targets: a settings record and the page pool
// with ROM images of our own (every model's, so model switches work), a
// scratch folder for the files, and the state that a save and a load must
// carry over unchanged.
#pragma once

#include "config/ZXConfig.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "media/snapshot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace snapshot_fuzz {

inline std::string gDir;

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) abort();
    if (size && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
}

inline void Setup() {
    char tmpl[] = "/tmp/qelo-fuzz-snapshot-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    gDir = tmpl;
    setenv("XDG_CONFIG_HOME", gDir.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", gDir.c_str(), 1);
    const std::vector<uint8_t> rom(kPageSize, 0x76);
    for (const char* name : {"spectrum.rom", "128-0.rom", "128-1.rom", "pl3-0.rom", "pl3-1.rom",
                             "pl3-2.rom", "pl3-3.rom", "if1.rom", "mf128.rom"})
        WriteBytes(gDir + "/" + name, rom.data(), rom.size());
    static std::string args[] = {"qelo", "-L", gDir};
    static char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    int argc = 3;
    static ZXConfig config(argc, argv, gDir.c_str());
    ZXConfig::smpConf = &config;
    ZXConfig::smUseSettingsFile = false;
    config.machine = 48;
    config.if1 = false;
    config.mf128 = false;
    InitMemory();
    ReadROMs();
    InitPages();
}

// The machine a case starts from, chosen by a byte: the model, the
// Interface 1 setting and the paging.
inline void StartFrom(uint8_t choice) {
    static const int models[4] = {48, 128, 3, 48};
    ZXConfig& conf = *ZXConfig::smpConf;
    conf.if1 = choice & 4;
    SelectModel(models[choice & 3], 0);
    OutByte(0x7FFD, static_cast<uint8_t>(choice >> 3 & 0x1F)); // never locked
}

struct State {
    z80::Registers cpu;
    std::vector<uint8_t> ram;
};

// The registers (F aside: its bits 5 and 3 are not kept) and the RAM pages
// of the model.
inline State Capture() {
    State s;
    s.cpu = Cpu;
    const bool is48 = ZXConfig::smpConf->machine == 48;
    for (int page = 4; page < kNumPages; ++page)
        if (!is48 || page == 4 || page == 6 || page == 9)
            s.ram.insert(s.ram.end(), RealMemory[page], RealMemory[page] + kPageSize);
    return s;
}

inline bool SameState(const State& a, const State& b) {
    const z80::Registers &x = a.cpu, &y = b.cpu;
    return x.A == y.A && x.BC == y.BC && x.DE == y.DE && x.HL == y.HL && x.AF_ == y.AF_ &&
           x.BC_ == y.BC_ && x.DE_ == y.DE_ && x.HL_ == y.HL_ && x.IX == y.IX && x.IY == y.IY &&
           x.SP == y.SP && x.PC == y.PC && x.R == y.R && x.I == y.I && x.IM == y.IM &&
           x.IFF2 == y.IFF2 && a.ram == b.ram;
}

} // namespace snapshot_fuzz
