// Encoding the window's picture for a screen dump.
#include "host/PictureDump.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/kit/Window.h"
#include "media/png.h"
#include "media/snapshot.h"
#include "media/snapshot_image.h"

#include <vector>

namespace {

// The window DumpPicture writes; borrowed, never deleted here.
BWindow* gDumpedWindow = nullptr;

int DumpPicture(const char* name) {
    const int scale = ZXConfig::smpConf ? ZXConfig::smpConf->scale : 1;
    return WriteWindowPng(gDumpedWindow, name, scale);
}

} // namespace

// Holds the window's lock while reading its pixels and encodes into memory, so the file is written
// only after the lock is released.
int WriteWindowPng(BWindow* window, const char* path, int scale) {
    if (scale < 1) scale = 1;
    if (!window || !window->Lock()) {
        OrvMesg(MESG_ERROR, "no picture to write to <%s>", path);
        return -1;
    }
    const BWindow::Picture& picture = window->GetPicture();
    const int32 width = picture.width, height = picture.height;
    // The row loop reads width * height pixels, so a buffer shorter than that is refused here.
    if (width < 1 || height < 1 || picture.pixels.size() < size_t(width) * size_t(height)) {
        // Unlocked before reporting, so the message observer does not run under this lock.
        window->Unlock();
        OrvMesg(MESG_ERROR, "no picture to write to <%s>", path);
        return -1;
    }
    SnapshotBytes bytes;
    PngEncoder png([&bytes](const uint8_t* data, size_t size) {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    });
    std::vector<uint32_t> row(size_t(width) * size_t(scale));
    bool good = png.Begin(width * scale, height * scale);
    for (int32 y = 0; good && y < height; ++y) {
        const uint32_t* source = picture.pixels.data() + size_t(y) * size_t(width);
        // Each pixel is repeated scale times: at scale 3, x 0 to 2 read source[0] and x 3 to 5
        // read source[1]. The finished row is then sent scale times to make the pixels square.
        for (int32 x = 0; x < width * scale; ++x)
            row[size_t(x)] = source[x / scale];
        for (int32 copy = 0; good && copy < scale; ++copy)
            good = png.Row(row.data());
    }
    window->Unlock();
    if (!good || !png.End()) {
        OrvMesg(MESG_ERROR, "couldn't encode the picture for <%s>", path);
        return -1;
    }
    return SaveSnapshotBytes(path, bytes, kScreenDumpFileType);
}

// Null takes the hook out again, so DumpPicture is not left set without a window.
void DumpPicturesOf(BWindow* window) {
    gDumpedWindow = window;
    WritePictureDump = window ? DumpPicture : nullptr;
}
