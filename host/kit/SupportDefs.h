// The kit's basic types: the sized integers its classes use, four-character
// message codes, colours and colour spaces.
#pragma once

#include "core/os/os.h"

#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

// A four-character code ('_QRQ' in the platform's writing) as its 32-bit value,
// first character in the most significant byte. Written as a function because
// multi-character literals draw a compiler warning.
constexpr uint32 FourCC(const char (&code)[5]) {
    return (uint32(uint8(code[0])) << 24) | (uint32(uint8(code[1])) << 16) |
           (uint32(uint8(code[2])) << 8) | uint32(uint8(code[3]));
}

struct rgb_color {
    uint8 red, green, blue, alpha;
    constexpr bool operator==(const rgb_color& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
};

// The view colour that means "never erase before Draw".
constexpr rgb_color B_TRANSPARENT_32_BIT = {0x77, 0x74, 0x77, 0x00};

enum color_space : uint32 {
    B_NO_COLOR_SPACE = 0,
    B_RGB32 = 0x0008,  // 4 bytes a pixel: blue, green, red, unused
    B_RGBA32 = 0x2008, // 4 bytes a pixel: blue, green, red, alpha
    B_CMAP8 = 0x0004,  // 1 byte a pixel: an index of the screen's colour map
};

// Status codes the kit adds to the kernel layer's.
enum : status_t {
    B_BAD_INDEX = -2147483645,
    B_NAME_NOT_FOUND = -2147483641,
    B_BAD_TYPE = -2147483644,
};
