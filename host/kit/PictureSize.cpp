#include "host/kit/PictureSize.h"

#include <cstring>

namespace kit {

namespace {

int64 Word(const uint8* p) {
    return int64(p[0]) | (int64(p[1]) << 8);
}

// The size of a colour table that a flags byte announces (bit 7 set: 3 bytes
// for each of 2 to the power of (bits 0-2) + 1 colours).
size_t ColourTable(uint8 flags) {
    return (flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0;
}

void KeepLarger(PictureSize& largest, int64 width, int64 height) {
    if (width * height > largest.Pixels()) largest = {width, height};
}

} // namespace

// A GIF file: "GIF8", the logical screen's width and height (little-endian
// words at 6 and 8), flags, then blocks: 0x21 an extension (a label, then
// sub-blocks), 0x2C an image (left, top, width, height, flags, a colour
// table, the code size, sub-blocks), 0x3B the end. Sub-blocks are a length
// byte and that many bytes, until a length of 0.
PictureSize LargestDeclaredArea(const uint8* data, size_t size) {
    PictureSize largest;
    if (size < 13 || std::memcmp(data, "GIF8", 4) != 0) return largest;
    KeepLarger(largest, Word(data + 6), Word(data + 8));
    size_t at = 13 + ColourTable(data[10]);
    auto skipSubBlocks = [&] {
        while (at < size && data[at] != 0)
            at += 1 + size_t(data[at]);
        ++at; // the length 0
    };
    while (at < size) {
        const uint8 kind = data[at++];
        if (kind == 0x21) {
            ++at; // the label
            skipSubBlocks();
        } else if (kind == 0x2C) {
            if (size - at < 9) break;
            KeepLarger(largest, Word(data + at + 4), Word(data + at + 6));
            at += 9 + ColourTable(data[at + 8]);
            ++at; // the code size
            skipSubBlocks();
        } else {
            break; // the end, or bytes no decoder reads on
        }
    }
    return largest;
}

} // namespace kit
