// Builds small CPCEMU .DSK images from bytes for the disk tests: every
// track block alike, sector data filled with a pattern that names its
// track block, sector ID and offset, so a read shows which sector it got.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qelo::test {

struct DskLayout {
    int tracks = 40;
    int sides = 1;
    int sizeCode = 2;                                    // 128 << sizeCode bytes a sector
    std::vector<uint8_t> ids{1, 2, 3, 4, 5, 6, 7, 8, 9}; // sector list, in order
    int count = -1;                                      // sector count byte; -1: ids.size()
    std::string magic = "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";

    int sectorSize() const { return 128 << sizeCode; }
    int trackSize() const { return 256 + static_cast<int>(ids.size()) * sectorSize(); }
    int blocks() const { return tracks * sides; }
    size_t trackOffset(int block) const { return 256 + static_cast<size_t>(block) * trackSize(); }
    size_t sectorOffset(int block, int index) const {
        return trackOffset(block) + 256 + static_cast<size_t>(index) * sectorSize();
    }
};

// The byte at offset j of the sector with this ID in this track block.
inline uint8_t Pattern(int block, uint8_t id, int j) {
    return static_cast<uint8_t>(block * 37 + id * 11 + j + (j >> 8) * 5);
}

inline std::vector<uint8_t> MakeDsk(const DskLayout& layout) {
    std::vector<uint8_t> image(layout.trackOffset(layout.blocks()), 0);
    std::memcpy(image.data(), layout.magic.data(), std::min<size_t>(layout.magic.size(), 48));
    image[48] = static_cast<uint8_t>(layout.tracks);
    image[49] = static_cast<uint8_t>(layout.sides);
    image[50] = static_cast<uint8_t>(layout.trackSize());
    image[51] = static_cast<uint8_t>(layout.trackSize() >> 8);
    for (int b = 0; b < layout.blocks(); b++) {
        uint8_t* info = image.data() + layout.trackOffset(b);
        std::memcpy(info, "Track-Info\r\n", 12);
        info[16] = static_cast<uint8_t>(b / layout.sides);
        info[17] = static_cast<uint8_t>(b % layout.sides);
        info[20] = static_cast<uint8_t>(layout.sizeCode);
        info[21] = static_cast<uint8_t>(layout.count >= 0 ? layout.count : layout.ids.size());
        info[22] = 0x52;
        info[23] = 0xE5;
        for (size_t s = 0; s < layout.ids.size() && 24 + 8 * s + 8 <= 256; s++) {
            uint8_t* entry = info + 24 + 8 * s;
            entry[0] = info[16];
            entry[1] = info[17];
            entry[2] = layout.ids[s];
            entry[3] = static_cast<uint8_t>(layout.sizeCode);
        }
        for (size_t s = 0; s < layout.ids.size(); s++) {
            uint8_t* data = image.data() + layout.sectorOffset(b, static_cast<int>(s));
            for (int j = 0; j < layout.sectorSize(); j++)
                data[j] = Pattern(b, layout.ids[s], j);
        }
    }
    return image;
}

} // namespace qelo::test
