// Fuzzes the SNA reader: the first byte chooses the machine the file is
// loaded on, the rest is the file. A file that loads is saved and loaded
// again, which must give the same machine (PC now also on the stack in the
// 48K form). A file that does not load changes nothing.
#include "tests/fuzz/snapshot_fuzz.h"

using namespace snapshot_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gDir.empty()) Setup();
    if (size < 1) return 0;
    StartFrom(data[0]);
    const std::string path = gDir + "/in.sna", again = gDir + "/again.sna";
    WriteBytes(path, data + 1, size - 1);
    const State before = Capture();
    if (ReadSnaFile(path.c_str()) != 0) {
        if (!SameState(Capture(), before)) __builtin_trap();
        return 0;
    }
    const int machine = ZXConfig::smpConf->machine;
    if (Cpu.IM > 2 || Cpu.IFF1 > 1 || Cpu.IFF2 > 1 || (machine != 48 && machine != 128))
        __builtin_trap();

    State saved = Capture();
    if (WriteSnaFile(again.c_str()) != 0) return 0;
    if (!SameState(Capture(), saved)) __builtin_trap(); // a save changes nothing
    // The 48K file holds PC under the stack; loading puts it there for good.
    for (int i = 0; i < 2 && machine == 48; ++i) {
        const uint16_t address = static_cast<uint16_t>(Cpu.SP - 2 + i);
        const size_t at = (RealPageNumbers[address >> 14] == 9   ? 2 * kPageSize
                           : RealPageNumbers[address >> 14] == 6 ? kPageSize
                                                                 : 0) +
                          (address & 0x3FFF);
        saved.ram[at] = static_cast<uint8_t>(Cpu.PC >> (8 * i));
    }
    if (ReadSnaFile(again.c_str()) != 0) __builtin_trap();
    if (!SameState(Capture(), saved)) __builtin_trap();
    return 0;
}
