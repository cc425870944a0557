// Facts about the opcode map shared by the decoders and the processor's
// tests.
#pragma once

namespace z80 {

// Whether DD/FD op has an index form (CB, DD and FD are handled separately).
constexpr bool HasIndexForm(int op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    switch (x) {
    case 0:
        if (z == 1) return q == 1 || p == 2;           // ADD IX,rr; LD IX,nn
        if (z == 2 || z == 3) return p == 2;           // LD (nn),IX; LD IX,(nn); INC IX; DEC IX
        if (z >= 4 && z <= 6) return y >= 4 && y <= 6; // INC, DEC, LD n on IXH, IXL, (IX+d)
        return false;
    case 1:
        if (op == 0x76 || op == 0x64 || op == 0x6D) return false;
        return y == 6 || z == 6 || y == 4 || y == 5 || z == 4 || z == 5;
    case 2: return z >= 4 && z <= 6;
    default: return op == 0xE1 || op == 0xE3 || op == 0xE5 || op == 0xE9 || op == 0xF9;
    }
}

constexpr int CountIndexForms() {
    int n = 0;
    for (int op = 0; op < 256; ++op)
        n += HasIndexForm(op);
    return n;
}
static_assert(CountIndexForms() == 83, "DD/FD: 83 index forms besides CB, DD and FD");

} // namespace z80
