// Screen dumps: the 6912 bytes (bitmap, then attributes) of the page the
// display shows, in the Spectrum's own memory order.
#include "core/util.h"
#include "machine/mem.h"
#include "media/snapshot.h"

namespace {

constexpr size_t kScreenDumpSize = 6912;

} // namespace

int WriteScreenDump(const char* name) {
    FILE* file = tfopen(name, "w", kScreenDumpFileType);
    if (!file) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't open <%s> for writing", name);
        return -1;
    }
    // A full disk may only show when the buffer is flushed.
    if (fwrite(RealMemory[ScreenSelect], 1, kScreenDumpSize, file) != kScreenDumpSize ||
        fflush(file) != 0) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to write screen dump");
        fclose(file);
        return -1;
    }
    fclose(file);
    return 0;
}
