// A PNG encoder for the window's picture: 8-bit RGB, no interlace, filter 0
// on every row. Rows are encoded as they come, so a picture is never held
// twice: the image data goes out in IDAT chunks of at most 64 KB, compressed
// with zlib where the build found it, otherwise in stored (uncompressed)
// deflate blocks, one per row (valid PNG either way).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PngEncoder {
  public:
    // Receives the file's bytes in order; false stops the encoding.
    using Sink = std::function<bool(const uint8_t* bytes, size_t size)>;
    // compress false always stores (for the tests of that path).
    explicit PngEncoder(Sink sink, bool compress = true);
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // The signature and the header; width and height at least 1.
    bool Begin(int32_t width, int32_t height);
    // One row of width pixels, 0x00RRGGBB; exactly height of them.
    bool Row(const uint32_t* pixels);
    // The rest of the image data and the end chunk.
    bool End();

  private:
    struct Deflater;
    bool Emit(const uint8_t* bytes, size_t size);
    bool Chunk(const char type[4], const uint8_t* data, size_t size);
    bool Data(const uint8_t* bytes, size_t size); // image data, IDAT chunks when full
    bool FlushData();

    Sink mSink;
    bool mCompress;
    bool mGood = true;
    int32_t mWidth = 0, mHeight = 0, mRows = 0;
    uint32_t mAdler = 1;
    std::vector<uint8_t> mRow, mData;
    std::unique_ptr<Deflater> mDeflater;
};

// A whole picture in memory (pixels row after row).
std::vector<uint8_t> EncodePng(int32_t width, int32_t height, const uint32_t* pixels,
                               bool compress = true);

// The CRC of PNG chunks (ISO 3309, as zlib's crc32) and the zlib stream's
// Adler-32 checksum (continued from adler), exposed for the tests.
uint32_t PngCrc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);
