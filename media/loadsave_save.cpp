// Saving. With `tapFormat` (the default) each block the ROM saves, header
// or data, is appended as a .TAP block (length, flag, data, checksum) to the
// .TAP file chosen at the first SAVE of the run. Without it the ROM's header
// save (A = 0) starts a single-block file, "ZXF1" and the header, held in
// memory (PendingSave) until the data save that follows completes it; a data save
// with no header before it asks for a name and writes the bare bytes.
//
// Every file is replaced whole (ReplaceFile): a save the host cannot take
// leaves the file as it was and the ROM gets the error exit, so a failed
// SAVE never looks like a good one. A single-block file named from Spectrum
// memory lands in the run's save folder (SaveFolderName) and replaces a
// symbolic link of that name rather than writing where it points.
#include "config/ZXConfig.h"
#include "core/fileuse.h"
#include "core/util.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/loadsave.h"
#include "media/tapeport.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> BytesAtIx() {
    std::vector<uint8_t> bytes(Cpu.DE);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = ReadByte(static_cast<uint16_t>(Cpu.IX + i));
    return bytes;
}

// Writes the collected file; false (reported) when the host refused it.
bool WritePendingSave() {
    const SingleBlockSave save = std::move(PendingSave);
    PendingSave = {};
    std::string made;
    if (save.fromMemory) {
        // The older file of the name stays as name.bak.
        struct stat status;
        const std::string backup = save.name + ".bak";
        if (lstat(save.name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
            unlink(backup.c_str());
            if (link(save.name.c_str(), backup.c_str()) == 0) made = backup;
        }
    }
    if (!ReplaceFile(save.name.c_str(), save.bytes.data(), save.bytes.size(), !save.fromMemory)) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to write file <%s>", save.name.c_str());
        if (!made.empty()) unlink(made.c_str());
        return false;
    }
    TagFile(save.name.c_str(), kTapeFileType);
    return true;
}

void StartPendingSave(const std::string& name, bool fromMemory) {
    PendingSave = {name, fromMemory, {}};
}

// The folder an answer to the folder question names: the answer itself when
// it is a folder (or ends in '/'), else the folder of the file it names.
std::string FolderOf(const std::string& answer) {
    struct stat status;
    if (answer.back() == '/' || (stat(answer.c_str(), &status) == 0 && S_ISDIR(status.st_mode)))
        return answer;
    const size_t slash = answer.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : answer.substr(0, slash);
}

// The folder of this run's single-block saves: the one `currentDir` names,
// else asked for once, then kept. The working directory is never taken for
// want of a choice: with no folder named (no --currentDir, a cancelled question, no
// answer in a batch run) nothing is saved, and the failure is reported and
// noted (the window's alert; qelo-run fails).
bool ChooseSaveFolder(const std::string& base) {
    if (!SaveFolderName.empty()) return true;
    std::string folder = ZXConfig::smpConf->CurrentDir();
    if (folder == ".") folder.clear();
    const char* what = "single-block saves";
    if (folder.empty()) {
        const char* answer =
            AskTapeName("Choose the folder for single-block saves (any file name in it)", true);
        if (!answer) {
            OrvMesg(MESG_ERROR,
                    "SAVE \"%s\" not written: no folder was chosen for single-block saves "
                    "(choose one when asked, or name one with --currentDir <folder>)",
                    base.c_str());
            NoteUnusableFile(std::string("a folder for ") + what);
            return false;
        }
        folder = FolderOf(answer);
    }
    struct stat status;
    const bool exists = stat(folder.c_str(), &status) == 0;
    if (!exists || !S_ISDIR(status.st_mode)) {
        if (exists) errno = ENOTDIR;
        OrvMesg(MESG_ERROR_ERRNO, "can't save into the folder <%s>", folder.c_str());
        NoteUnusableFile("the folder <" + folder + "> for " + what);
        return false;
    }
    SaveFolderName = folder;
    OrvMesg(MESG_INFO, "SAVE writes single-block files into <%s>", folder.c_str());
    NoteSaveTape(folder.back() == '/' ? folder.c_str() : (folder + "/").c_str());
    return true;
}

// The single-block file named in the header at IX, in the run's save
// folder. False (reported) when there is no folder or the name cannot be a
// file there.
bool CreateFromHeader() {
    TapeHeader record;
    HeaderFromMemory(record, Cpu.IX);
    const std::string base = NameFromMemory(record.name, SaveNameLength(record.name));
    if (!ChooseSaveFolder(base)) return false;
    const std::string name = InSaveFolder(base);
    struct stat status;
    if (IsRefusedName(base) || (stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
        errno = EISDIR;
        OrvMesg(MESG_WARNING_ERRNO, "can't open file <%s>", name.c_str());
        return false;
    }
    StartPendingSave(name, true);
    PendingSave.bytes = {'Z', 'X', 'F', '1'};
    return true;
}

bool CreateHeaderless() {
    const char* name = AskTapeName("Enter file name for headerless save", true);
    if (!name) return false;
    struct stat status;
    if (stat(name, &status) == 0 && !S_ISREG(status.st_mode)) {
        errno = EISDIR;
        OrvMesg(MESG_WARNING_ERRNO, "can't open file <%s>", name);
        return false;
    }
    StartPendingSave(name, false);
    return true;
}

void SaveSingleBlock() {
    if (Cpu.A == 0) {
        if (PendingSave.Pending()) WritePendingSave(); // a header save with no data after it
        if (!CreateFromHeader()) {
            TapeErrorExit();
            return;
        }
    } else if (!PendingSave.Pending() && !CreateHeaderless()) {
        TapeErrorExit();
        return;
    }
    const std::vector<uint8_t> bytes = BytesAtIx();
    PendingSave.bytes.insert(PendingSave.bytes.end(), bytes.begin(), bytes.end());
    Cpu.IX = static_cast<uint16_t>(Cpu.IX + Cpu.DE);
    Cpu.DE = 0;
    if (Cpu.A != 0 && !WritePendingSave()) {
        TapeErrorExit();
        return;
    }
    PopPc();
}

// The .TAP file of this run's saves: asked for once, then kept.
bool ChooseTape() {
    if (!TapeSaveName.empty()) return true;
    const char* name = AskTapeName("Enter .TAP file name for save", true);
    if (!name) return false;
    TapeSaveName = name;
    OrvMesg(MESG_INFO, "SAVE appends to <%s>", name);
    NoteSaveTape(name);
    return true;
}

void SaveTapBlock() {
    if (!ChooseTape()) {
        TapeErrorExit();
        return;
    }
    const char* name = TapeSaveName.c_str();
    std::vector<uint8_t> file;
    if (const FileHandle old(fopen(name, "rb")); old) {
        struct stat status;
        const bool regular = fstat(fileno(old.get()), &status) == 0 && S_ISREG(status.st_mode);
        uint8_t chunk[4096];
        size_t got;
        while (regular && (got = fread(chunk, 1, sizeof chunk, old.get())) > 0)
            file.insert(file.end(), chunk, chunk + got);
        const bool failed = !regular || ferror(old.get());
        if (failed) {
            if (!regular) errno = EISDIR;
            OrvMesg(MESG_ERROR_ERRNO, "couldn't read <%s> to append to it", name);
            TapeErrorExit();
            return;
        }
    }
    const std::vector<uint8_t> data = BytesAtIx();
    const size_t length = data.size() + 2;
    uint8_t parity = Cpu.A;
    for (uint8_t b : data)
        parity ^= b;
    file.insert(file.end(),
                {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), Cpu.A});
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(parity);
    if (!ReplaceFile(name, file.data(), file.size())) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to write file <%s>", name);
        TapeErrorExit();
        return;
    }
    TagFile(name, kTapeFileType);
    Cpu.IX = static_cast<uint16_t>(Cpu.IX + Cpu.DE);
    Cpu.DE = 0;
    PopPc();
}

} // namespace

void Saver() {
    if (TapeTrapSave()) return; // the ROM's own SAVE, recorded
    ScreenRefresh();
    if (ZXConfig::smpConf->tapFormat)
        SaveTapBlock();
    else
        SaveSingleBlock();
}
