// Screen dumps: the 6912 bytes (bitmap, then attributes) of the page the
// display shows, in the Spectrum's own memory order, or for a name ending in
// .png the picture as the window shows it. Either replaces the file whole.
#include "core/util.h"
#include "machine/mem.h"
#include "media/snapshot.h"
#include "media/snapshot_image.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr size_t kScreenDumpSize = 6912;

} // namespace

int (*WritePictureDump)(const char* name) = nullptr;

int WriteScreenDump(const char* name) {
    const char* dot = strrchr(name, '.');
    if (dot && strcasecmp(dot, ".png") == 0) {
        if (!WritePictureDump) {
            OrvMesg(MESG_ERROR, "no picture to save as <%s>", name);
            return -1;
        }
        return WritePictureDump(name);
    }
    const uint8_t* screen = RealMemory[ScreenSelect];
    return SaveSnapshotBytes(name, SnapshotBytes(screen, screen + kScreenDumpSize),
                             kScreenDumpFileType);
}
