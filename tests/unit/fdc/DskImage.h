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

// The same disk as an extended image ("EXTENDED" magic, a size per track):
// every odd track block gets `padding` spare bytes after its sectors, so the
// tracks differ in size, and with lastUnformatted the last block is left
// out (size 0). Each sector entry gets its stored length.
inline std::vector<uint8_t> ToExtended(const std::vector<uint8_t>& standard, size_t padding = 256,
                                       bool lastUnformatted = false) {
    const int blocks = standard[48] * (standard[49] ? standard[49] : 1);
    const size_t trackSize = standard[50] | standard[51] << 8;
    std::vector<uint8_t> image(256, 0);
    const char magic[] = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
    std::memcpy(image.data(), magic, sizeof magic - 1);
    std::memcpy(image.data() + 34, "QeloTest", 8);
    image[48] = standard[48];
    image[49] = standard[49];
    for (int b = 0; b < blocks; b++) {
        if (lastUnformatted && b == blocks - 1) break;
        const uint8_t* block = standard.data() + 256 + b * trackSize;
        std::vector<uint8_t> track(block, block + trackSize);
        for (int s = 0; s < track[21]; s++) {
            const size_t length = static_cast<size_t>(128) << track[24 + 8 * s + 3];
            track[24 + 8 * s + 6] = static_cast<uint8_t>(length);
            track[24 + 8 * s + 7] = static_cast<uint8_t>(length >> 8);
        }
        if (b % 2) track.resize(track.size() + padding, 0xAA);
        track.resize((track.size() + 255) / 256 * 256, 0);
        image[52 + b] = static_cast<uint8_t>(track.size() / 256);
        image.insert(image.end(), track.begin(), track.end());
    }
    return image;
}

} // namespace qelo::test
