// Saving: the ROM's header save (A = 0) creates a single-block file, "ZXF1"
// and the header, which the data save that follows completes and closes. A
// data save with no header before it asks for a name and writes the bare
// bytes. A file the host could not take whole is removed again (an older
// file of the name comes back from its .bak) and the ROM gets the error exit,
// so a failed SAVE never looks like a good one.
#include "core/util.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/loadsave.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The file `out` writes and whether this save moved an older one to .bak.
std::string outName;
bool outMadeBackup = false;

// Closes `out`; false when the host did not take everything written.
bool CloseOut() {
    const bool written = fclose(out) == 0;
    out = nullptr;
    return written;
}

// A write failed: report it, drop the partial file, bring the older file
// back and take the error exit.
void FailSave() {
    OrvMesg(MESG_ERROR_ERRNO, "failed to write file <%s>", outName.c_str());
    if (out) CloseOut();
    remove(outName.c_str());
    if (outMadeBackup) rename((outName + ".bak").c_str(), outName.c_str());
    outMadeBackup = false;
    TapeErrorExit();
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
    outMadeBackup = stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) &&
                    rename(name.c_str(), (name + ".bak").c_str()) == 0;
    out = tfopen(name.c_str(), "w", kTapeFileType);
    if (!out) {
        OrvMesg(MESG_WARNING_ERRNO, "can't open file <%s>", name.c_str());
        return false;
    }
    outName = name;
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
    outName = name;
    outMadeBackup = false;
    return true;
}

} // namespace

void Saver() {
    ScreenRefresh();
    if (Cpu.A == 0) {
        if (out) CloseOut(); // a header save with no data after it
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
    bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    Cpu.IX = static_cast<uint16_t>(Cpu.IX + Cpu.DE);
    Cpu.DE = 0;
    // The header goes to the host at once, so a full disk shows at the
    // header rather than after the data.
    if (Cpu.A == 0)
        written = written && fflush(out) == 0;
    else
        written = CloseOut() && written;
    if (!written) {
        FailSave();
        return;
    }
    PopPc();
}
