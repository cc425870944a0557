// Builders of tape files for the tests: byte strings joined, .TAP blocks
// around a flag byte and data, and the 17 bytes of a tape header.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace qelo::test {

using Bytes = std::vector<unsigned char>;

// The parts one after another.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A .TAP block: the length of what follows, the flag byte, the data and the
// checksum (the XOR of flag and data, unless one is given).
inline Bytes TapBlock(uint8_t flag, const Bytes& data, std::optional<uint8_t> checksum = {}) {
    uint8_t parity = flag;
    for (unsigned char b : data)
        parity ^= b;
    const size_t n = data.size() + 2;
    Bytes block = {static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>(n >> 8), flag};
    block.insert(block.end(), data.begin(), data.end());
    block.push_back(checksum.value_or(parity));
    return block;
}

// 17 header bytes: type, name (padded to 10), length, param1, param2.
inline Bytes HeaderBytes(uint8_t type, std::string name, uint16_t length, uint16_t param1,
                         uint16_t param2) {
    name.resize(10, ' ');
    Bytes h(17);
    h[0] = type;
    for (size_t i = 0; i < 10; i++)
        h[1 + i] = static_cast<unsigned char>(name[i]);
    const uint16_t words[3] = {length, param1, param2};
    for (size_t i = 0; i < 3; i++) {
        h[11 + 2 * i] = static_cast<unsigned char>(words[i] & 0xFF);
        h[12 + 2 * i] = static_cast<unsigned char>(words[i] >> 8);
    }
    return h;
}

} // namespace qelo::test
