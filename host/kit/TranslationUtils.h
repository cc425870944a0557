// Decoding pictures: any image format the host's decoder knows (gdk-pixbuf:
// TIFF, PNG, JPEG, ...) read from a stream into a B_RGB32 bitmap. Pixels
// with transparency are laid over white.
//
// The stream is read from its current position to its end, at most
// kMaxImageBytes; pictures of more than kMaxImagePixels are refused as soon
// as the decoder knows their size. Without a decoder (a build without
// gdk-pixbuf) every picture is refused.
//
// Threads: any; nothing is shared.
#pragma once

#include "host/kit/Bitmap.h"
#include "host/kit/DataIO.h"

class BTranslatorRoster; // the default decoders are always used

class BTranslationUtils {
  public:
    // A new bitmap the caller owns, or none when the stream holds no picture
    // the decoder can read.
    static BBitmap* GetBitmap(BPositionIO* stream, BTranslatorRoster* roster = nullptr);

    static constexpr size_t kMaxImageBytes = 64u << 20;
    static constexpr int64 kMaxImagePixels = 8192LL * 4096LL;
};
