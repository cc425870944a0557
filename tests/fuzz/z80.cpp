// Fuzzes the Z80 reader: the first byte chooses the machine the file is
// loaded on, the rest is the file. A file that loads is saved and loaded
// again, which must give the same registers and RAM: the compression must
// carry any page exactly. A file that does not load changes nothing.
#include "tests/fuzz/snapshot_fuzz.h"

using namespace snapshot_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gDir.empty()) Setup();
    if (size < 1) return 0;
    StartFrom(data[0]);
    const std::string path = gDir + "/in.z80", again = gDir + "/again.z80";
    WriteBytes(path, data + 1, size - 1);
    const State before = Capture();
    if (ReadZ80File(path.c_str()) != 0) {
        if (!SameState(Capture(), before)) __builtin_trap();
        return 0;
    }
    if (Cpu.IM > 2 || Cpu.IFF1 > 1 || Cpu.IFF2 > 1) __builtin_trap();

    const State saved = Capture();
    if (WriteZ80File(again.c_str()) != 0) __builtin_trap();
    if (!SameState(Capture(), saved)) __builtin_trap(); // a save changes nothing
    if (ReadZ80File(again.c_str()) != 0) __builtin_trap();
    if (!SameState(Capture(), saved)) __builtin_trap();
    return 0;
}
