// Fuzzes the keyboard picture: every input is decoded as the picture file
// would be (gdk-pixbuf behind BTranslationUtils), within the size limits.
// A picture that decodes must be a valid bitmap of at most the pixel limit.
#include "host/kit/Bitmap.h"
#include "host/kit/DataIO.h"
#include "host/kit/TranslationUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The input as a read-only stream.
class Bytes : public BPositionIO {
  public:
    Bytes(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    ssize_t Read(void* buffer, size_t size) override {
        ssize_t n = ReadAt(mPos, buffer, size);
        if (n > 0) mPos += n;
        return n;
    }
    ssize_t Write(const void*, size_t) override { return -1; }
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override {
        if (position < 0) return -1;
        if (size_t(position) >= mSize) return 0;
        const size_t n = std::min(size, mSize - size_t(position));
        std::memcpy(buffer, mData + position, n);
        return ssize_t(n);
    }
    ssize_t WriteAt(off_t, const void*, size_t) override { return -1; }
    off_t Seek(off_t offset, uint32 mode) override {
        const off_t base = mode == SEEK_SET ? 0 : mode == SEEK_CUR ? mPos : off_t(mSize);
        if (base + offset < 0) return -1;
        return mPos = base + offset;
    }
    off_t Position() const override { return mPos; }

  private:
    const uint8_t* mData;
    size_t mSize;
    off_t mPos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes stream(data, size);
    BBitmap* bitmap = BTranslationUtils::GetBitmap(&stream);
    if (bitmap) {
        const BRect b = bitmap->Bounds();
        const int64 pixels = int64(b.right - b.left + 1) * int64(b.bottom - b.top + 1);
        if (!bitmap->IsValid() || pixels < 1 || pixels > BTranslationUtils::kMaxImagePixels)
            __builtin_trap();
        delete bitmap;
    }
    return 0;
}
