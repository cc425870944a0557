// Saving: the ROM's header save (A = 0) creates a single-block file, "ZXF1"
// and the header, which the data save that follows completes and closes. A
// data save with no header before it asks for a name and writes the bare
// bytes. Write errors are not detected; the file holds what the host took.
#include "core/util.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/loadsave.h"
#include "z80/emul.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

void CloseOut() {
    fclose(out);
    out = nullptr;
}

// Creates the file named in the header at IX, keeping an older file of that
// name as name.bak. False (reported) when it cannot be created.
bool CreateFromHeader() {
    header record;
    getHdrFromMemory(record, Cpu.IX);
    const std::string name = NameFromMemory(record.name, SaveNameLength(record.name));
    if (IsRefusedName(name)) {
        errno = EISDIR;
        OrvMesg(MESG_WARNING_ERRNO, "can't open file <%s>", name.c_str());
        return false;
    }
    // Only a file is kept as the backup; a directory of that name stays
    // where it is (and the file cannot be created).
    struct stat status;
    if (stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
        rename(name.c_str(), (name + ".bak").c_str());
    out = tfopen(name.c_str(), "w", kTapeFileType);
    if (!out) {
        OrvMesg(MESG_WARNING_ERRNO, "can't open file <%s>", name.c_str());
        return false;
    }
    fputs("ZXF1", out);
    return true;
}

bool CreateHeaderless() {
    const char* name = AskTapeName("Enter file name for headerless save", true);
    if (!name) return false;
    out = tfopen(name, "w", kTapeFileType);
    if (!out) {
        OrvMesg(MESG_WARNING_ERRNO, "can't open file <%s>", name);
        return false;
    }
    return true;
}

} // namespace

void Saver() {
    ScreenRefresh();
    if (Cpu.A == 0) {
        if (out) CloseOut();
        if (!CreateFromHeader()) {
            TapeErrorExit();
            return;
        }
    } else if (!out && !CreateHeaderless()) {
        TapeErrorExit();
        return;
    }
    std::vector<uint8_t> bytes(Cpu.DE);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = ReadByte(static_cast<uint16_t>(Cpu.IX + i));
    fwrite(bytes.data(), 1, bytes.size(), out);
    Cpu.IX = static_cast<uint16_t>(Cpu.IX + Cpu.DE);
    Cpu.DE = 0;
    if (Cpu.A != 0) CloseOut();
    PopPc();
}
