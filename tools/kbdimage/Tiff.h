// A baseline TIFF writer: one strip of uncompressed 8-bit RGB, little-endian,
// which every TIFF reader accepts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kbdimage {

// rgb holds width * height pixels of three bytes (red, green, blue), row
// after row from the top. Empty when the sizes do not match.
std::vector<uint8_t> EncodeTiff(int width, int height, const std::vector<uint8_t>& rgb);
// Writes EncodeTiff's bytes to the path through a temporary file renamed
// into place; false (errno set) when it cannot.
bool WriteTiff(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

} // namespace kbdimage
