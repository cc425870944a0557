// A PNG encoder for the window's picture: 8-bit RGB, no interlace, filter 0
// on every row. The image data is compressed with zlib where the build found
// it, otherwise stored in uncompressed deflate blocks (valid PNG either way).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels are 0x00RRGGBB, row after row; width and height at least 1.
// compress false always stores (for the tests of that path).
std::vector<uint8_t> EncodePng(int32_t width, int32_t height, const uint32_t* pixels,
                               bool compress = true);

// The CRC of PNG chunks (ISO 3309, as zlib's crc32) and the zlib stream's
// Adler-32 checksum, exposed for the tests.
uint32_t PngCrc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size);
