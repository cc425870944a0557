#include "Tiff.h"

#include <cstdio>

namespace kbdimage {

namespace {

enum : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

struct Entry {
    uint16_t tag, type;
    uint32_t count, value; // the value itself, or the offset of the values
};

} // namespace

std::vector<uint8_t> EncodeTiff(int width, int height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) return {};
    const uint32_t pixelBytes = uint32_t(rgb.size());
    // Layout: header (8), pixels, then the values too long for an entry
    // (bits per sample, two resolutions), then the directory.
    const uint32_t pixels = 8;
    const uint32_t bits = pixels + pixelBytes + (pixelBytes & 1); // word aligned
    const uint32_t xres = bits + 6;
    const uint32_t yres = xres + 8;
    const uint32_t directory = yres + 8;
    const Entry entries[] = {
        {256, kLong, 1, uint32_t(width)},  // ImageWidth
        {257, kLong, 1, uint32_t(height)}, // ImageLength
        {258, kShort, 3, bits},            // BitsPerSample 8, 8, 8
        {259, kShort, 1, 1},               // Compression: none
        {262, kShort, 1, 2},               // PhotometricInterpretation: RGB
        {273, kLong, 1, pixels},           // StripOffsets
        {277, kShort, 1, 3},               // SamplesPerPixel
        {278, kLong, 1, uint32_t(height)}, // RowsPerStrip: one strip
        {279, kLong, 1, pixelBytes},       // StripByteCounts
        {282, kRational, 1, xres},         // XResolution 72/1
        {283, kRational, 1, yres},         // YResolution 72/1
        {284, kShort, 1, 1},               // PlanarConfiguration: chunky
        {296, kShort, 1, 2},               // ResolutionUnit: inch
    };
    std::vector<uint8_t> out;
    out.reserve(directory + 2 + sizeof entries / sizeof entries[0] * 12 + 4);
    out.push_back('I');
    out.push_back('I');
    Put16(out, 42);
    Put32(out, directory);
    out.insert(out.end(), rgb.begin(), rgb.end());
    if (pixelBytes & 1) out.push_back(0);
    for (int i = 0; i < 3; ++i)
        Put16(out, 8);
    for (int i = 0; i < 2; ++i) {
        Put32(out, 72);
        Put32(out, 1);
    }
    Put16(out, sizeof entries / sizeof entries[0]);
    for (const Entry& e : entries) {
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        if (e.type == kShort && e.count == 1) {
            Put16(out, e.value); // a short sits in the first half of the field
            Put16(out, 0);
        } else {
            Put32(out, e.value);
        }
    }
    Put32(out, 0); // no further directory
    return out;
}

bool WriteTiff(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    const std::vector<uint8_t> bytes = EncodeTiff(width, height, rgb);
    if (bytes.empty()) return false;
    const std::string temporary = path + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace kbdimage
