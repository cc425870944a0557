// State strings for the processor's and the loop's tests: registers, flags
// and memory set and checked by one token each:
//   "A=7F BC=1234 IX=8000 F'=00 R=05 IM=2 IFF1=1"  registers (hex values;
//               also WZ, MEMPTR, and Q: Q equal to F says the instruction
//               before set the flags)
//   "f=SZHVNC"  the six flags of F: the letters given are 1, the others 0
//   "(9000)=12" a memory byte
// Check compares only what the string names. Memory is reached through a
// callable that gives the byte at an address (by reference for Set).
#pragma once

#include "z80/registers.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qelo::test::state {

inline std::string Hex(unsigned v, int digits) {
    std::string s(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[static_cast<size_t>(i)] = "0123456789ABCDEF"[v & 15];
    return s;
}

struct Field {
    const char* name;
    int bits;
    size_t offset;
};

#define QELO_FIELD(name, member, bits)                                                             \
    { name, bits, offsetof(::z80::Registers, member) }
inline const Field kFields[] = {
    QELO_FIELD("A", A, 8),       QELO_FIELD("F", F, 8),      QELO_FIELD("B", B, 8),
    QELO_FIELD("C", C, 8),       QELO_FIELD("D", D, 8),      QELO_FIELD("E", E, 8),
    QELO_FIELD("H", H, 8),       QELO_FIELD("L", L, 8),      QELO_FIELD("AF", AF, 16),
    QELO_FIELD("BC", BC, 16),    QELO_FIELD("DE", DE, 16),   QELO_FIELD("HL", HL, 16),
    QELO_FIELD("AF'", AF_, 16),  QELO_FIELD("BC'", BC_, 16), QELO_FIELD("DE'", DE_, 16),
    QELO_FIELD("HL'", HL_, 16),  QELO_FIELD("F'", F_, 8),    QELO_FIELD("A'", A_, 8),
    QELO_FIELD("IX", IX, 16),    QELO_FIELD("IY", IY, 16),   QELO_FIELD("IXH", IXH, 8),
    QELO_FIELD("IXL", IXL, 8),   QELO_FIELD("IYH", IYH, 8),  QELO_FIELD("IYL", IYL, 8),
    QELO_FIELD("SP", SP, 16),    QELO_FIELD("PC", PC, 16),   QELO_FIELD("I", I, 8),
    QELO_FIELD("R", R, 8),       QELO_FIELD("IM", IM, 8),    QELO_FIELD("IFF1", IFF1, 8),
    QELO_FIELD("IFF2", IFF2, 8), QELO_FIELD("WZ", WZ, 16),   QELO_FIELD("Q", Q, 8)};
#undef QELO_FIELD

inline const Field& FieldNamed(const std::string& name) {
    for (const Field& field : kFields)
        if (name == field.name) return field;
    throw std::runtime_error("unknown register " + name);
}

// The F bit of a flag letter.
inline uint8_t FlagBit(char letter) {
    switch (letter) {
    case 'S': return 0x80;
    case 'Z': return 0x40;
    case 'H': return 0x10;
    case 'V': return 0x04;
    case 'N': return 0x02;
    default: return 0x01;
    }
}

// Calls back with (name, value) for each token.
template <typename F> void ForEachToken(const std::string& state, F f) {
    std::istringstream in(state);
    std::string token;
    while (in >> token) {
        const size_t eq = token.find('=');
        if (eq == std::string::npos) throw std::runtime_error("bad state token " + token);
        f(token.substr(0, eq), token.substr(eq + 1));
    }
}

inline uint16_t MemoryAddress(const std::string& name) {
    return static_cast<uint16_t>(std::stoul(name.substr(1), nullptr, 16));
}

template <typename Memory> void Set(::z80::Registers& r, Memory memory, const std::string& state) {
    ForEachToken(state, [&](const std::string& name, const std::string& value) {
        if (name == "f") {
            r.F &= 0x28;
            for (char c : std::string("SZHVNC"))
                if (value.find(c) != std::string::npos) r.F |= FlagBit(c);
            return;
        }
        const unsigned v = static_cast<unsigned>(std::stoul(value, nullptr, 16));
        if (name.front() == '(') {
            memory(MemoryAddress(name)) = static_cast<uint8_t>(v);
            return;
        }
        const Field& field = FieldNamed(name);
        uint8_t* where = reinterpret_cast<uint8_t*>(&r) + field.offset;
        if (field.bits == 8)
            *where = static_cast<uint8_t>(v);
        else
            *reinterpret_cast<uint16_t*>(where) = static_cast<uint16_t>(v);
    });
}

template <typename Memory>
void Check(const ::z80::Registers& r, Memory memory, const std::string& state) {
    ForEachToken(state, [&](const std::string& name, const std::string& value) {
        if (name == "f") {
            std::string actual, expected;
            for (char c : std::string("SZHVNC")) {
                if (r.F & FlagBit(c)) actual += c;
                if (value.find(c) != std::string::npos) expected += c;
            }
            EXPECT_EQ(actual, expected) << "flags";
            return;
        }
        const unsigned v = static_cast<unsigned>(std::stoul(value, nullptr, 16));
        if (name.front() == '(') {
            EXPECT_EQ(Hex(memory(MemoryAddress(name)), 2), Hex(v, 2)) << name;
            return;
        }
        const Field& field = FieldNamed(name);
        const uint8_t* where = reinterpret_cast<const uint8_t*>(&r) + field.offset;
        const unsigned actual =
            field.bits == 8 ? *where : *reinterpret_cast<const uint16_t*>(where);
        EXPECT_EQ(Hex(actual, field.bits / 4), Hex(v, field.bits / 4)) << name;
    });
}

} // namespace qelo::test::state
