// The PNG encoder.
#include "tools/qelo-run/Png.h"

#include <algorithm>
#include <array>

#ifdef QELO_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// Builds a PNG file in memory from an array of pixels. EncodePng flattens the pixels into RGB
// rows, has them packed as one zlib stream and appends the header, data and end chunks in the
// order PNG requires. When zlib is not built in or reports an error, the stream is made of stored
// blocks instead. The CRC table computed here at compile time serves the checksum that closes each
// chunk.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Bits leave at the low end, so the polynomial is in bit-reversed form: n = 128 shifts
        // down to 1 in seven passes, and the eighth gives 0xEDB88320.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, because the chunk's CRC covers the type and data but not
    // the length.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, PngCrc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t done = 0;
    // The body runs once even for empty input, as the stream needs a final block. 70000 bytes give
    // a block of 65535 with flag 0, then one of 4465 with flag 1.
    do {
        const size_t size = std::min<size_t>(raw.size() - done, 65535);
        const bool last = done + size == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(size));
        out.push_back(static_cast<uint8_t>(size >> 8));
        // The length is followed by its complement, both low byte first: 4465 (0x1171) is written
        // 71 11 8E EE.
        out.push_back(static_cast<uint8_t>(~size));
        out.push_back(static_cast<uint8_t>(~size >> 8));
        out.insert(out.end(), raw.begin() + long(done), raw.begin() + long(done + size));
        done += size;
    } while (done < raw.size());
    Put32(out, Adler32(raw.data(), raw.size()));
    return out;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw) {
#ifdef QELO_HAVE_ZLIB
    // Worst-case size; compress2 replaces it with the length really used, hence the resize.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) == Z_OK) {
        out.resize(size);
        return out;
    }
#endif
    return StoredZlib(raw);
}

} // namespace

uint32_t PngCrc32(const uint8_t* data, size_t size, uint32_t crc) {
    // Inverting on entry and exit lets an earlier result be passed as crc to continue over more
    // bytes.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Adler32(const uint8_t* data, size_t size) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

std::vector<uint8_t> EncodePng(int32_t width, int32_t height, const uint32_t* pixels,
                               bool compress) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (1 + size_t(width) * 3));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, filter 0, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", compress ? Compress(raw) : StoredZlib(raw));
    Chunk(png, "IEND", {});
    return png;
}
