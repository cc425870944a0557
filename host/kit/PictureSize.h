// The largest buffer a picture file makes its decoder allocate, read from the
// file's own headers before any decoder sees it.
//
// Most of gdk-pixbuf's decoders tell their size first and stop when it is
// refused (TranslationUtils does that). Its GIF decoder does not: it
// allocates the logical screen, and a buffer for every frame at that frame's
// own size, while it reads the bytes it was given, so a file of a few hundred
// bytes naming 61937 x 61937 pixels makes it ask for 15 GB before the size
// can be refused. For GIF files this walks the blocks and names the largest
// of the screen and the frames; other formats name nothing here.
//
// Threads: any; nothing is shared.
#pragma once

#include "host/kit/SupportDefs.h"

#include <cstddef>

namespace kit {

struct PictureSize {
    int64 width = 0;
    int64 height = 0;
    int64 Pixels() const { return width * height; }
};

// The largest area the file's headers name (the GIF screen or one of its
// frames), or 0 x 0 when it is no GIF or names none. A file cut short names
// what it holds up to its end.
PictureSize LargestDeclaredArea(const uint8* data, size_t size);

} // namespace kit
