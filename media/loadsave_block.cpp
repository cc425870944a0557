// Loading from single-block files ("ZXF1", the 17-byte header, the data),
// from plain files presented as CODE, from 49,179-byte SNA snapshots and
// headerless data. These files hold no flag bytes and no checksums. A file
// opened here that turns out to be a .TAP file is handed to the .TAP loader.
#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "media/loadsave.h"
#include "media/snapshot.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr uint16_t kStkend = 0x5C65; // end of the BASIC calculator stack
constexpr long long kSnaSize = 49179;
constexpr long long kPlainMaxSize = 49152;

// The name in a presented header: the wanted one for a named LOAD, else the
// first characters of the file name, padded with spaces.
void SetName(TapeHeader& record, bool named, const TapeHeader& wanted, const std::string& name) {
    if (named) {
        memcpy(record.name, wanted.name, kHeaderNameSize);
        return;
    }
    memset(record.name, ' ', kHeaderNameSize);
    memcpy(record.name, name.data(), std::min<size_t>(name.size(), kHeaderNameSize));
}

// Asks the question; false when it was cancelled.
bool Ask(const char* prompt, std::string& name) {
    const char* answer = AskTapeName(prompt, false);
    if (!answer) return false;
    name = answer;
    return true;
}

long long FileSize(FILE* file, const std::string& name) {
    struct stat status;
    if (fstat(fileno(file), &status) == 0) return status.st_size;
    OrvMesg(MESG_ERROR, "fstat failed on %s", name.c_str());
    return 0;
}

// A file named from Spectrum memory: first in the run's save folder (what
// SAVE wrote there loads back by its name), then in the working directory
// and along the library search path.
FILE* OpenNamed(const std::string& name) {
    if (!SaveFolderName.empty() && SaveFolderName != ".")
        if (FILE* file = OpenUserFile(InSaveFolder(name).c_str(), "r", kTapeFileType)) return file;
    return OpenUserFile(name.c_str(), "r", kTapeFileType);
}

void CloseLoadingFile() {
    LoadingFile.reset();
    LoadingIsTap = false;
}

// The header the ROM wants (17 bytes below IX) and whether the request is a
// named LOAD from BASIC.
bool WantedHeader(TapeHeader& wanted) {
    HeaderFromMemory(wanted, static_cast<uint16_t>(Cpu.IX - kHeaderSize));
    const int trimmed = TrimmedNameLength(wanted.name);
    const uint16_t stkend = ReadWord(kStkend);
    return wanted.type <= 3 && Cpu.IX < stkend && trimmed > 0 &&
           static_cast<uint8_t>(wanted.name[0]) != 0xFF;
}

} // namespace

void LoadSingleBlockHeader() {
    TapeHeader wanted;
    const bool named = WantedHeader(wanted);
    const int trimmed = TrimmedNameLength(wanted.name);

    std::string name;
    bool fromMemory = false;
    if (LoadingFile) {
        CloseLoadingFile();
        if (!Ask("Header rejected - enter another file name", name)) {
            TapeErrorExit();
            return;
        }
    } else if (named) {
        name = NameFromMemory(wanted.name, trimmed);
        fromMemory = true;
    } else if (!Ask("Enter file name for load", name)) {
        TapeErrorExit();
        return;
    }

    for (;;) {
        if (!fromMemory)
            LoadingFile.reset(OpenUserFile(name.c_str(), "r", kTapeFileType));
        else if (!IsRefusedName(name))
            LoadingFile.reset(OpenNamed(name));
        LoadingName = name;
        if (LoadingFile) break;
        OrvMesg(MESG_WARNING, "can't open %s", name.c_str());
        if (!Ask("Enter another file name", name)) {
            TapeErrorExit();
            return;
        }
        fromMemory = false;
    }
    if (IsTapFile(LoadingFile.get())) {
        LoadingIsTap = true;
        LoadTapBlock();
        return;
    }
    PresentFileHeader(name);
}

void PresentFileHeader(const std::string& name) {
    TapeHeader wanted;
    const bool named = WantedHeader(wanted);
    char orvMagic[4];
    uint8_t bytes[kHeaderSize];
    TapeHeader found;
    if (fread(orvMagic, 1, sizeof orvMagic, LoadingFile.get()) == sizeof orvMagic &&
        fread(bytes, 1, sizeof bytes, LoadingFile.get()) == sizeof bytes &&
        memcmp(orvMagic, "ZXF1", sizeof orvMagic) == 0) {
        HeaderFromBytes(found, bytes);
        SetName(found, named, wanted, name);
        HeaderToMemory(found, Cpu.IX);
        PopPc();
        return;
    }

    rewind(LoadingFile.get());
    found = kPlainFileHeader;
    SetName(found, named, wanted, name);
    const long long size = FileSize(LoadingFile.get(), name);
    found.length = static_cast<uint16_t>(size);
    HeaderToMemory(found, Cpu.IX);
    if (size == kSnaSize) {
        CloseLoadingFile();
        // The snapshot sets PC. Should it fail, the ROM reports a loading
        // error rather than wait for a tape signal after the trap.
        if (ReadSnaFile(name.c_str()) < 0) TapeErrorExit();
        return;
    }
    if (size > kPlainMaxSize) {
        OrvMesg(MESG_ERROR, "%s has length %d!\n", name.c_str(),
                static_cast<int>(std::min<long long>(size, INT_MAX)));
        CloseLoadingFile();
        TapeErrorExit();
        return;
    }
    PopPc(); // the data load that follows reads the whole file
}

void LoadSingleBlockData() {
    const bool load = Cpu.Carry() != 0;
    if (!LoadingFile) {
        std::string name;
        if (!Ask("Enter file name for headerless load", name)) {
            TapeErrorExit();
            return;
        }
        LoadingFile.reset(OpenUserFile(name.c_str(), "r", kTapeFileType));
        // The +3 names tape files "t:name".
        if (!LoadingFile && ZXConfig::smpConf->machine == 3 && name.size() >= 2 &&
            (name[0] == 't' || name[0] == 'T') && name[1] == ':')
            LoadingFile.reset(OpenUserFile(name.c_str() + 2, "r", kTapeFileType));
        if (!LoadingFile) {
            OrvMesg(MESG_WARNING, "can't open %s", name.c_str());
            Cpu.SetCarry(0);
            PopPc();
            return;
        }
        LoadingName = name;
        if (IsTapFile(LoadingFile.get())) {
            LoadingIsTap = true;
            LoadTapBlock();
            return;
        }
    }
    Cpu.SetCarry(1);
    uint8_t parity = 0;
    const int wanted = Cpu.DE;
    const int got = TransferBytes(LoadingFile.get(), load, parity);
    if (ferror(LoadingFile.get()))
        NoteFailedTape(LoadingName.c_str(),
                       std::string("it cannot be read: ") + std::strerror(errno));
    else if (got < wanted && feof(LoadingFile.get()))
        NoteFailedTape(LoadingName.c_str(), "it ends after " + std::to_string(got) + " of the " +
                                                std::to_string(wanted) + " bytes being loaded");
    CloseLoadingFile();
    PopPc();
}
