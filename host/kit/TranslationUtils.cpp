// Pictures decoded with gdk-pixbuf (both backends: it is an image library,
// not a part of the window system).
#include "host/kit/TranslationUtils.h"

#include "host/kit/PictureSize.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#ifdef QELO_HAVE_GDK_PIXBUF
#include <gdk-pixbuf/gdk-pixbuf.h>
#endif

#ifdef QELO_HAVE_GDK_PIXBUF

namespace {

// Lives on Decode's stack for one picture: SizePrepared fills it through the signal's user data,
// and Decode looks at it after each piece. The width and height serve only the wording of the
// refusal.
struct Guard {
    bool tooLarge = false;
    int width = 0;
    int height = 0;
};

// The sides are 64-bit so that the product cannot wrap: 61937 x 61937 is 3836191969, past a 32-bit
// int. A picture of exactly the limit, such as 8192 x 4096, passes.
bool TooLarge(int64 width, int64 height) {
    return width * height > BTranslationUtils::kMaxImagePixels;
}

std::string TooLargeReason(int64 width, int64 height) {
    return "it names a picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the " + std::to_string(BTranslationUtils::kMaxImagePixels) +
           " a picture may have";
}

// Called once the decoder knows the picture's size: a picture too large to
// keep is refused, and no more of it is decoded (a size of 0 x 0 is how a
// decoder is told to stop).
void SizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto* guard = static_cast<Guard*>(data);
    if (width <= 0 || height <= 0 || TooLarge(width, height)) {
        guard->tooLarge = true;
        guard->width = width;
        guard->height = height;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

// The stream's bytes to its end, or false when it holds more than the limit
// or fails.
bool ReadAll(BPositionIO* stream, std::vector<uint8>& bytes) {
    uint8 chunk[65536];
    for (;;) {
        const ssize_t n = stream->Read(chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) return true;
        // Tested before the insert, so bytes never grows past the limit; a stream of exactly
        // kMaxImageBytes is still accepted.
        if (bytes.size() + size_t(n) > BTranslationUtils::kMaxImageBytes) return false;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

// Feeds the bytes to a loader piece by piece and returns a reference the caller must release, or
// null with why filled in.
GdkPixbuf* Decode(const std::vector<uint8>& bytes, std::string& why) {
    Guard guard;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(SizePrepared), &guard);
    GError* error = nullptr;
    bool ok = true;
    // In pieces, so that a refused size stops the decoding early.
    constexpr size_t kPiece = 65536;
    for (size_t at = 0; ok && !guard.tooLarge && at < bytes.size(); at += kPiece)
        ok = gdk_pixbuf_loader_write(loader, bytes.data() + at, std::min(kPiece, bytes.size() - at),
                                     &error);
    if (!ok && error) why = error->message;
    g_clear_error(&error);
    // The close comes first in the expression so that it runs even after a failed write: a loader
    // has to be closed before its last reference goes.
    ok = gdk_pixbuf_loader_close(loader, &error) && ok && !guard.tooLarge;
    // An error from the write is the earlier cause and is kept; the close's error counts only when
    // there was none. A refused size then replaces either.
    if (why.empty() && error) why = error->message;
    g_clear_error(&error);
    if (guard.tooLarge) why = TooLargeReason(guard.width, guard.height);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The loader owns the pixbuf it returns, so a reference of our own is needed before the loader
    // is released below.
    if (pixbuf)
        g_object_ref(pixbuf);
    else if (why.empty())
        why = "the decoder made no picture of it";
    g_object_unref(loader);
    return pixbuf;
}

// Blends one channel with white; the 127 rounds to the nearest value. Value 100 at alpha 128 gives
// (12800 + 32385 + 127) / 255 = 177. Alpha 255 returns the value unchanged, alpha 0 gives 255.
uint8 OverWhite(uint8 value, uint8 alpha) {
    return uint8((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

BBitmap* ToBitmap(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // The size is tested again on the decoded picture itself, as the earlier tests saw only what
    // was announced. The channel test makes sure that in[3] exists when there is alpha.
    if (int64(width) * height > BTranslationUtils::kMaxImagePixels ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3))
        return nullptr;
    auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), B_RGB32);
    if (!bitmap->IsValid()) return nullptr;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int y = 0; y < height; ++y) {
        // Rows may be padded, so each one starts at a multiple of the stride, not of width *
        // channels.
        const guchar* in = pixels + size_t(y) * stride;
        uint8* out = bits + size_t(y) * bitmap->BytesPerRow();
        for (int x = 0; x < width; ++x, in += channels, out += 4) {
            const uint8 a = alpha ? in[3] : 255;
            out[0] = OverWhite(in[2], a); // blue, green, red, unused
            out[1] = OverWhite(in[1], a);
            out[2] = OverWhite(in[0], a);
            out[3] = 255;
        }
    }
    return bitmap.release();
}

} // namespace

// Goes from cheap to costly: reads the stream, tests the size the bytes declare, and only then
// decodes and converts. On success why is left empty.
BBitmap* BTranslationUtils::GetBitmap(BPositionIO* stream, std::string& why) {
    why.clear();
    if (!stream) {
        why = "no file";
        return nullptr;
    }
    std::vector<uint8> bytes;
    if (!ReadAll(stream, bytes)) {
        why =
            "it cannot be read, or holds more than " + std::to_string(kMaxImageBytes >> 20) + " MB";
        return nullptr;
    }
    if (bytes.empty()) {
        why = "it is empty";
        return nullptr;
    }
    // Decoders that allocate before they tell the size are stopped here.
    const kit::PictureSize declared = kit::LargestDeclaredArea(bytes.data(), bytes.size());
    if (TooLarge(declared.width, declared.height)) {
        why = TooLargeReason(declared.width, declared.height);
        return nullptr;
    }
    GdkPixbuf* pixbuf = Decode(bytes, why);
    if (!pixbuf) return nullptr;
    BBitmap* bitmap = ToBitmap(pixbuf);
    // ToBitmap copied the pixels, so the pixbuf is released whether or not a bitmap came of it.
    g_object_unref(pixbuf);
    if (!bitmap) why = "its pixels are of a kind this program does not show";
    return bitmap;
}

#else

BBitmap* BTranslationUtils::GetBitmap(BPositionIO*, std::string& why) {
    why = "this program was built without a picture decoder";
    return nullptr;
}

#endif

BBitmap* BTranslationUtils::GetBitmap(BPositionIO* stream, BTranslatorRoster*) {
    std::string why;
    return GetBitmap(stream, why);
}
