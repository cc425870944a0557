// Decoding pictures: any image format the host's decoder knows (gdk-pixbuf:
// TIFF, PNG, JPEG, ...) read from a stream into a B_RGB32 bitmap. Pixels
// with transparency are laid over white.
//
// The stream is read from its current position to its end, at most
// kMaxImageBytes; pictures of more than kMaxImagePixels are refused before
// the decoder allocates them (see PictureSize.h) or as soon as it knows their
// size. Without a decoder (a build without gdk-pixbuf) every picture is
// refused.
//
// Threads: any; nothing is shared.
#pragma once

#include "host/kit/Bitmap.h"
#include "host/kit/DataIO.h"

#include <string>

class BTranslatorRoster; // the default decoders are always used

class BTranslationUtils {
  public:
    // A new bitmap the caller owns, or none when the stream holds no picture
    // the decoder can read.
    static BBitmap* GetBitmap(BPositionIO* stream, BTranslatorRoster* roster = nullptr);
    // The same; when there is no bitmap, why says why in a few words for a
    // message ("it names a picture of 61937 x 61937 pixels, more than ...").
    static BBitmap* GetBitmap(BPositionIO* stream, std::string& why);

    static constexpr size_t kMaxImageBytes = 64u << 20;
    static constexpr int64 kMaxImagePixels = 8192LL * 4096LL;
};
