// Fuzzes the multiload level trap (ED FB): the input's first bytes are the
// level number (A), the load address (HL) and the machine to start from;
// the rest is the level file beside the snapshot. The level must land from
// HL on in RAM, cut at the top of memory, nothing else may change, and a
// load into ROM changes nothing. Also the level file name of any snapshot
// name in a buffer of any size.
#include "snapshot_fuzz.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Memory() {
    std::vector<uint8_t> bytes(0x10000);
    for (unsigned a = 0; a < 0x10000; a++)
        bytes[a] = ReadByte(static_cast<uint16_t>(a));
    return bytes;
}

void CheckName(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    char out[64];
    const size_t room = 1 + (size ? data[0] % sizeof out : 0);
    if (LevelFileName(out, room, name.c_str(), data[0])) {
        const size_t length = strlen(out);
        if (length >= room || length < 5 || strcmp(out + length - 4, ".dat") != 0) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    snapshot_fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckName(data, size);
    if (size < 4) return 0;
    snapshot_fuzz::StartFrom(data[3]);
    const std::string snapshot = snapshot_fuzz::gDir + "/game.z80";
    snprintf(LastSnapshotName, sizeof LastSnapshotName, "%s", snapshot.c_str());
    Cpu.A = data[0];
    Cpu.HL = static_cast<uint16_t>(data[1] | data[2] << 8);
    char level[kLastSnapshotNameSize];
    if (!LevelFileName(level, sizeof level, LastSnapshotName, Cpu.A)) __builtin_trap();
    snapshot_fuzz::WriteBytes(level, data + 4, size - 4);

    std::vector<uint8_t> expected = Memory();
    const bool intoRom = RealPageNumbers[Cpu.HL >> 14] <= 3;
    if (!intoRom)
        for (size_t i = 0; i < size - 4 && Cpu.HL + i <= 0xFFFF; i++) {
            const unsigned a = Cpu.HL + i;
            if (RealPageNumbers[a >> 14] <= 3) continue;
            // A page may be seen in two slots (the 128K's paging allows it).
            for (unsigned slot = 0; slot < 4; slot++)
                if (TheMemory[slot] == TheMemory[a >> 14])
                    expected[slot << 14 | (a & 0x3FFF)] = data[4 + i];
        }
    LevelLoaderTrap();
    if (Memory() != expected) __builtin_trap();
    unlink(level);
    return 0;
}
