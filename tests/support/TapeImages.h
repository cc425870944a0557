// Tape images made in the tests: TZX files laid out here block by block,
// other formats libspectrum writes (CSW) converted from them by its writer,
// and PZX files of one pulse block.
//
//   const Bytes tzx = qelo::test::TapeImage()
//                         .Rom(StandardBlock(0xFF, {1, 2, 3}))
//                         .Tone(2168, 100)
//                         .Write();
#pragma once

#include "tests/support/TapeBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelo::test {

// The bytes of a standard block as tapes carry them: flag, data, checksum
// (a .TAP block without its length).
inline Bytes StandardBlock(uint8_t flag, const Bytes& data) {
    Bytes block(data.size() + 2);
    block[0] = flag;
    uint8_t parity = flag;
    for (size_t i = 0; i < data.size(); i++)
        parity ^= block[i + 1] = data[i];
    block.back() = parity;
    return block;
}

class TapeImage {
  public:
    // 0x10: the ROM's timing, then a pause (milliseconds).
    TapeImage& Rom(const Bytes& bytes, uint32_t pauseMs = 1000);
    // 0x11: other pilot, sync and bit lengths (T-states).
    struct Turbo {
        uint32_t pilot = 2168, sync1 = 667, sync2 = 735, bit0 = 855, bit1 = 1710;
        uint32_t pilotPulses = 3223;
        uint32_t pauseMs = 1000;
        int bitsInLastByte = 8;
    };
    TapeImage& TurboData(const Bytes& bytes, const Turbo& timing);
    // The timing tests/asm/tape_edge_loader.asm reads, with a pilot of
    // `pilotPulses` pulses.
    static Turbo EdgeLoaderTiming(uint32_t pilotPulses) {
        Turbo t;
        t.pilot = 2000;
        t.sync1 = t.sync2 = 400;
        t.bit0 = 700;
        t.bit1 = 1400;
        t.pilotPulses = pilotPulses;
        return t;
    }
    // 0x12, 0x13, 0x14.
    TapeImage& Tone(uint32_t pulse, uint32_t count);
    TapeImage& Pulses(const std::vector<uint32_t>& lengths);
    TapeImage& PureData(const Bytes& bytes, uint32_t bit0, uint32_t bit1, uint32_t pauseMs,
                        int bitsInLastByte = 8);
    // 0x20 (0 ms is "stop the tape"), 0x2A, 0x24, 0x25, 0x23, 0x30.
    TapeImage& Pause(uint32_t ms);
    TapeImage& Stop48();
    TapeImage& SetLevel(bool high); // 0x2B
    TapeImage& LoopStart(int count);
    TapeImage& LoopEnd();
    TapeImage& Jump(int offset);
    TapeImage& Comment(const std::string& text);

    // The tape as a TZX file (or another format libspectrum writes, its
    // libspectrum_id_t).
    Bytes Write(int format = 0) const;

  private:
    Bytes mBlocks;
};

// The image without its last `cut` bytes (all of them when it is shorter).
// Erased rather than resized: GCC's sanitizer builds cannot see that the
// resize only shrinks and warn about a fill of the whole address space.
inline Bytes Truncated(Bytes image, size_t cut) {
    image.erase(image.end() - static_cast<std::ptrdiff_t>(std::min(cut, image.size())),
                image.end());
    return image;
}

// A PZX file of one PULS block: pulses of the given lengths (each below
// 0x8000 T-states).
Bytes PzxPulses(const std::vector<uint32_t>& lengths);

} // namespace qelo::test
