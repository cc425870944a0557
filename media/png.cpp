// The PNG encoder.
#include "media/png.h"

#include <algorithm>
#include <array>

#ifdef QELO_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// Turns rows of 0xRRGGBB pixels into a PNG byte stream handed piece by piece to a sink. Begin
// writes the signature and IHDR and opens the zlib stream, Row adds one row to it, and End
// finishes the file; rows come top to bottom, exactly as many as the height. Stream bytes,
// deflated or stored, gather in mData and leave as IDAT chunks. The steps share mGood: once it is
// false, nothing more reaches the sink.
constexpr size_t kChunkData = 65536; // image data bytes per IDAT chunk

// Entry n is the byte n after eight shifts through the reflected CRC-32 polynomial: 128 shifts
// down to 1 in seven steps, and the eighth makes it 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

void Put32(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

} // namespace

// The inversions on entry and exit cancel between calls, so a returned value passed back as crc
// continues the sum, as Chunk does for type and data.
uint32_t PngCrc32(const uint8_t* data, size_t size, uint32_t crc) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Reducing at every byte keeps both sums far from overflow. From adler 1, the byte 0x61 gives a =
// b = 98, so 0x00620062.
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// zlib's stream, when the build has it.
struct PngEncoder::Deflater {
#ifdef QELO_HAVE_ZLIB
    z_stream stream{};
    bool open = false;
    ~Deflater() {
        // Only a stream that deflateInit accepted may be ended.
        if (open) deflateEnd(&stream);
    }
#endif
};

PngEncoder::PngEncoder(Sink sink, bool compress)
    : mSink(std::move(sink)), mCompress(compress), mDeflater(std::make_unique<Deflater>()) {
#ifndef QELO_HAVE_ZLIB
    mCompress = false;
#endif
}

PngEncoder::~PngEncoder() = default;

bool PngEncoder::Emit(const uint8_t* bytes, size_t size) {
    // An empty piece, such as the null data of IEND, never reaches the sink.
    if (mGood && size) mGood = mSink(bytes, size);
    return mGood;
}

bool PngEncoder::Chunk(const char type[4], const uint8_t* data, size_t size) {
    uint8_t head[8];
    // The length counts the data alone, while the CRC covers type and data.
    Put32(head, uint32_t(size));
    std::copy(type, type + 4, head + 4);
    uint32_t crc = PngCrc32(head + 4, 4);
    crc = PngCrc32(data, size, crc);
    uint8_t tail[4];
    Put32(tail, crc);
    return Emit(head, 8) && Emit(data, size) && Emit(tail, 4);
}

bool PngEncoder::Data(const uint8_t* bytes, size_t size) {
    while (size && mGood) {
        // A full buffer is flushed at once, so there is always room here and the subtraction
        // cannot wrap.
        const size_t n = std::min(size, kChunkData - mData.size());
        mData.insert(mData.end(), bytes, bytes + n);
        bytes += n;
        size -= n;
        if (mData.size() == kChunkData) FlushData();
    }
    return mGood;
}

bool PngEncoder::FlushData() {
    if (!mData.empty()) Chunk("IDAT", mData.data(), mData.size());
    mData.clear();
    return mGood;
}

bool PngEncoder::Begin(int32_t width, int32_t height) {
    mWidth = width;
    mHeight = height;
    mRows = 0;
    mAdler = 1;
    mGood = width >= 1 && height >= 1;
    mRow.resize(1 + size_t(width) * 3);
    mData.reserve(kChunkData);
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13];
    Put32(header, uint32_t(width));
    Put32(header + 4, uint32_t(height));
    const uint8_t rest[5] = {8, 2, 0, 0, 0}; // 8 bits, RGB, deflate, filter 0, no interlace
    std::copy(rest, rest + 5, header + 8);
    if (!Emit(signature, 8) || !Chunk("IHDR", header, sizeof header)) return false;
#ifdef QELO_HAVE_ZLIB
    if (mCompress) {
        if (deflateInit(&mDeflater->stream, Z_DEFAULT_COMPRESSION) != Z_OK) return mGood = false;
        mDeflater->open = true;
        return mGood;
    }
#endif
    // Only stored output needs this header, as deflate writes its own. Read as 0x7801 it is a
    // multiple of 31, which zlib requires.
    const uint8_t zlibHeader[2] = {0x78, 0x01};
    return Data(zlibHeader, 2);
}

bool PngEncoder::Row(const uint32_t* pixels) {
    if (!mGood || mRows >= mHeight) return mGood = false;
    ++mRows;
    mRow[0] = 0; // filter: none
    for (int32_t x = 0; x < mWidth; ++x) {
        mRow[1 + size_t(x) * 3] = uint8_t(pixels[x] >> 16);
        mRow[2 + size_t(x) * 3] = uint8_t(pixels[x] >> 8);
        mRow[3 + size_t(x) * 3] = uint8_t(pixels[x]);
    }
#ifdef QELO_HAVE_ZLIB
    if (mCompress) {
        z_stream& z = mDeflater->stream;
        z.next_in = mRow.data();
        z.avail_in = uInt(mRow.size());
        // Z_FINISH on the last row also makes deflate write the closing checksum, so End adds one
        // only for stored output.
        const int flush = mRows == mHeight ? Z_FINISH : Z_NO_FLUSH;
        uint8_t out[16384];
        int result;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            result = deflate(&z, flush);
            // Z_BUF_ERROR is no failure: it comes when the previous pass filled `out` exactly and
            // nothing was left.
            if (result == Z_STREAM_ERROR) return mGood = false;
            Data(out, sizeof out - z.avail_out);
        } while (mGood && (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END)));
        return mGood;
    }
#endif
    // Stored blocks of at most 65535 bytes: one per row of the pictures here.
    mAdler = Adler32(mRow.data(), mRow.size(), mAdler);
    for (size_t done = 0; done < mRow.size();) {
        const size_t size = std::min<size_t>(mRow.size() - done, 65535);
        const bool last = mRows == mHeight && done + size == mRow.size();
        // Final flag, then the size and its complement, low bytes first: a 100-pixel row has 301
        // bytes, so 2D 01 D2 FE.
        const uint8_t block[5] = {uint8_t(last ? 1 : 0), uint8_t(size), uint8_t(size >> 8),
                                  uint8_t(~size), uint8_t(~size >> 8)};
        if (!Data(block, 5) || !Data(mRow.data() + done, size)) return false;
        done += size;
    }
    return mGood;
}

bool PngEncoder::End() {
    if (!mGood || mRows != mHeight) return mGood = false;
    if (!mCompress) {
        uint8_t adler[4];
        Put32(adler, mAdler);
        Data(adler, 4);
    }
    return FlushData() && Chunk("IEND", nullptr, 0);
}

// Expects rows packed without gaps; the result is empty on failure.
std::vector<uint8_t> EncodePng(int32_t width, int32_t height, const uint32_t* pixels,
                               bool compress) {
    std::vector<uint8_t> png;
    PngEncoder encoder(
        [&png](const uint8_t* bytes, size_t size) {
            png.insert(png.end(), bytes, bytes + size);
            return true;
        },
        compress);
    bool good = encoder.Begin(width, height);
    for (int32_t y = 0; good && y < height; ++y)
        good = encoder.Row(pixels + size_t(y) * size_t(width));
    if (!good || !encoder.End()) png.clear();
    return png;
}
