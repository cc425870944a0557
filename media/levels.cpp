// The multiload level trap (ED FB): a game converted to a snapshot loads
// level A from a host file named after the snapshot, into memory from HL.
#include "core/util.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "media/snapshot.h"

#include <cstring>

bool LevelFileName(char* out, size_t size, const char* snapshotName, int level) {
    // Only a dot in the file's own name starts its extension; a dot in a
    // folder name would send the level into another folder.
    const char* slash = strrchr(snapshotName, '/');
    const char* dot = strrchr(slash ? slash : snapshotName, '.');
    const int stem = static_cast<int>(dot ? dot - snapshotName : strlen(snapshotName));
    const int length = snprintf(out, size, "%.*s%d.dat", stem, snapshotName, level);
    return length >= 0 && static_cast<size_t>(length) < size;
}

void LevelLoaderTrap() {
    const uint16_t start = Cpu.HL;
    if (RealPageNumbers[start >> 14] <= 3) {
        OrvMesg(MESG_WARNING, "attempt to read multiload overlay into ROM - ignored");
        return;
    }
    char name[kLastSnapshotNameSize];
    if (!LevelFileName(name, sizeof name, LastSnapshotName, Cpu.A)) {
        OrvMesg(MESG_ERROR, "level file name for <%s> is too long", LastSnapshotName);
        return;
    }
    const FileHandle file(OpenUserFile(name, "r", kSnapshotFileType));
    if (!file) {
        OrvMesg(MESG_WARNING_ERRNO, "warning: couldn't find level <%s>", name);
        return;
    }
    // The address does not wrap: the level ends at the top of memory.
    int c;
    for (unsigned address = start; address <= 0xFFFF && (c = getc(file.get())) != EOF; ++address)
        WriteByte(static_cast<uint16_t>(address), static_cast<uint8_t>(c));
}
