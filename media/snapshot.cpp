// The snapshot dispatch: loading chooses the reader by the file's contents
// (the name where they cannot tell), saving the writer by the name.
#include "media/snapshot.h"

#include "media/snapshot_image.h"

#include "config/ZXConfig.h"
#include "core/fileuse.h"
#include "core/util.h"
#include "machine/io.h"
#include "machine/mem.h"

#include <cstring>
#include <string>
#include <strings.h>

SnapshotDrives snapshotDrives;

char LastSnapshotName[kLastSnapshotNameSize];

namespace {

// Remembers the name the levels are found under: "levels,file" gives
// "levels.sna", any other name is kept whole. A name that does not fit is
// refused rather than cut, so a level file is never looked for under a name
// the user did not give.
bool RememberName(const char* name, const char* comma) {
    const size_t length = comma ? static_cast<size_t>(comma - name) + 4 : strlen(name);
    if (length >= kLastSnapshotNameSize) {
        OrvMesg(MESG_ERROR, "snapshot name <%s> is too long", name);
        return false;
    }
    if (comma) {
        memcpy(LastSnapshotName, name, length - 4);
        memcpy(LastSnapshotName + length - 4, ".sna", 5);
    } else {
        memcpy(LastSnapshotName, name, length + 1);
    }
    return true;
}

bool HasExtension(const char* name, const char* extension) {
    const char* dot = strrchr(name, '.');
    return dot && strcasecmp(dot, extension) == 0;
}

// Larger than any snapshot of the formats read: an SZX with every page
// stored plainly and a +3 disk embedded stays well below it.
constexpr size_t kMaxSnapshotSize = 8u << 20;

} // namespace

namespace {

int ReadNamedSnapshot(const char* name) {
    const char* comma = strrchr(name, ',');
    if (!RememberName(name, comma)) return -1;
    const char* const file = comma ? comma + 1 : name;

    if (const char* selector = strrchr(file, '=')) {
        const std::string plain(file, selector);
        if (strncasecmp(selector, "=z", 2) == 0) return ReadZ80File(plain.c_str());
        if (strncasecmp(selector, "=s", 2) == 0) return ReadSnaFile(plain.c_str());
    }
    // The contents decide; the name only where they cannot (a Z80 file has
    // no mark of its own).
    SnapshotBytes bytes;
    if (ReadSnapshotBytes(file, bytes, kMaxSnapshotSize) < 0) return -1;
    SnapshotImage image;
    int parsed;
    if (IsSzx(bytes) || HasExtension(file, ".szx"))
        parsed = ParseSzx(bytes, file, image);
    else if (HasExtension(file, ".sna") ||
             (!HasExtension(file, ".z80") &&
              (bytes.size() == kSna48Size || bytes.size() == kSna128Size ||
               bytes.size() == kSna128LongSize)))
        parsed = ParseSna(bytes, file, image);
    else
        parsed = ParseZ80(bytes, file, image);
    return parsed < 0 ? -1 : ApplySnapshot(image);
}

} // namespace

int ReadSnapshot(const char* name) {
    const char* comma = strrchr(name, ',');
    std::string file = comma ? comma + 1 : name;
    const int result = ReadNamedSnapshot(name);
    if (result == 0) {
        if (const size_t selector = file.rfind('='); selector != std::string::npos)
            file.erase(selector);
        NoteFileUsed(file.c_str(), kSnapshotFileType);
    }
    return result;
}

int WriteSnapshot(const char* name) {
    if (const char* selector = strrchr(name, '=')) {
        const std::string plain(name, selector);
        return strncasecmp(selector, "=z", 2) == 0 ? WriteZ80File(plain.c_str())
                                                   : WriteSnaFile(plain.c_str());
    }
    const char* extension = strrchr(name, '.');
    if (extension && strncasecmp(extension, ".z80", 4) == 0) return WriteZ80File(name);
    if (HasExtension(name, ".szx")) return WriteSzxFile(name);
    if (HasExtension(name, ".sna")) return WriteSnaFile(name);
    // Without a known extension the 48K is saved as SNA, the others as Z80.
    return ZXConfig::smpConf->machine == 48 ? WriteSnaFile(name) : WriteZ80File(name);
}

bool SelectSnapshotModel(int model) {
    const int before = ZXConfig::smpConf->machine;
    SelectModel(model, 0);
    const int machine = ZXConfig::smpConf->machine;
    const bool switched = machine != before;
    if (switched) {
        Last0x7FFD = Last0x1FFD = 0;
        ScreenSelect = 9;
    }
    if (machine != 3) { // on the +3 pages 2 and 3 are its own ROMs
        const int page = RealPageNumbers[0];
        if (page == 2 || page == 3) PageIn(0, machine == 48 ? 0 : ((Last0x7FFD & 0x10) ? 1 : 0));
    }
    return switched;
}
