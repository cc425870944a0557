// Snapshots written by libspectrum (snapconv of fuse-emulator-utils, a test
// tool only) run in qelo-run with the registers and memory they hold: Z80
// version 3 (54-byte header for the 48K and 128K, 55 for the +3), SZX packed
// and stored, and the 48K and 128K SNA. The source is an SZX made here, whose
// program (at 0x8000, interrupts off) stores every register pair, compares
// them with the table the file holds at 0xB000, checks the bank paged at
// 0xC000 and sends 0 to port 0xFF when all is as written (else the count
// left, or 0xFF for the wrong bank): the run's exit status.
#include "tests/support/QeloRun.h"
#include "tests/support/TapeBytes.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace qelo::test {
namespace {

bool HaveSnapconv() {
    return std::system("snapconv --version >/dev/null 2>&1") == 0;
}

const Bytes kChecker = {
    0xED, 0x73, 0x00, 0xA0,       // ld (0xA000),sp
    0x31, 0x00, 0xA0,             // ld sp,0xA000
    0xF5, 0xC5, 0xD5, 0xE5,       // push af, bc, de, hl
    0xDD, 0xE5, 0xFD, 0xE5,       // push ix, iy
    0x08, 0xD9,                   // ex af,af'; exx
    0xF5, 0xC5, 0xD5, 0xE5,       // push af', bc', de', hl'
    0x21, 0xEC, 0x9F,             // ld hl,0x9FEC (the last push)
    0x11, 0x00, 0xB0,             // ld de,0xB000 (the table)
    0x06, 0x16,                   // ld b,22
    0x1A, 0xBE, 0x20, 0x0F,       // loop: ld a,(de); cp (hl); jr nz,fail
    0x23, 0x13, 0x10, 0xF8,       // inc hl; inc de; djnz loop
    0x3A, 0x00, 0xC0, 0xFE, 0x5A, // ld a,(0xC000); cp 0x5A
    0x06, 0xFF, 0x20, 0x02,       // ld b,0xFF; jr nz,fail
    0x06, 0x00,                   // ld b,0
    0x78, 0xD3, 0xFF,             // fail: ld a,b; out (0xFF),a
    0x18, 0xFE,                   // jr $
};

// AF BC DE HL AF' BC' DE' HL' IX IY SP, as Z80R orders them.
const uint16_t kPairs[11] = {0x12C5, 0x3456, 0x789A, 0xBCDE, 0x2187, 0x4365,
                             0x6543, 0x8721, 0xA1B2, 0xC3D4, 0x9F00};

void Put(Bytes& b, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void Block(Bytes& file, const char* id, const Bytes& data) {
    file.insert(file.end(), id, id + 4);
    Put(file, static_cast<uint32_t>(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
}

// The SZX of a model (48, 128 or 3): bank 2 holds the program and its
// table; the bank at 0xC000 (bank 0 on the 48K, bank 3 paged in on the
// others) holds 0x5A first, every other bank 0xA5.
Bytes Source(int model) {
    Bytes file = {'Z',
                  'X',
                  'S',
                  'T',
                  1,
                  4,
                  static_cast<unsigned char>(model == 48 ? 1 : model == 128 ? 2 : 5),
                  0};
    Bytes z80r;
    for (uint16_t pair : kPairs)
        Put(z80r, pair, 2);
    Put(z80r, 0x8000, 2);                        // PC
    z80r.insert(z80r.end(), {0x3F, 0, 0, 0, 1}); // I R IFF1 IFF2 IM
    Put(z80r, 0, 4);
    z80r.insert(z80r.end(), {0, 0, 0, 0});
    Block(file, "Z80R", z80r);
    const int top = model == 48 ? 0 : 3;
    Block(file, "SPCR",
          {1, static_cast<unsigned char>(model == 48 ? 0 : top),
           static_cast<unsigned char>(model == 3 ? 4 : 0), 0, 0, 0, 0, 0});
    // The table: the pushes from 0x9FEC up (HL' DE' BC' AF' IY IX HL DE BC
    // AF), then the stored SP.
    Bytes table;
    for (int i : {7, 6, 5, 4, 9, 8, 3, 2, 1, 0, 10})
        Put(table, kPairs[i], 2);
    for (int bank = 0; bank < 8; ++bank) {
        if (model == 48 && bank != 5 && bank != 2 && bank != 0) continue;
        Bytes ramp = {0, 0, static_cast<unsigned char>(bank)};
        Bytes page(16384, 0xA5);
        if (bank == 2) {
            std::copy(kChecker.begin(), kChecker.end(), page.begin());
            std::copy(table.begin(), table.end(), page.begin() + 0x3000);
        }
        if (bank == top) page[0] = 0x5A;
        ramp.insert(ramp.end(), page.begin(), page.end());
        Block(file, "RAMP", ramp);
    }
    return file;
}

struct Case {
    int model;
    const char* rom;
    const char* target;
    const char* options;
};

TEST(LibspectrumSnapshot, RunsWithItsRegistersAndMemory) {
    if (!HaveSnapconv()) GTEST_SKIP() << "snapconv (fuse-emulator-utils) is not installed";
    const Case cases[] = {
        {48, "spectrum.rom", "v3.z80", ""},  {128, "128-0.rom", "v3.z80", ""},
        {3, "pl3-0.rom", "v3.z80", ""},      {48, "spectrum.rom", "c.szx", ""},
        {128, "128-0.rom", "c.szx", ""},     {3, "pl3-0.rom", "c.szx", ""},
        {48, "spectrum.rom", "n.szx", "-n"}, {128, "128-0.rom", "n.szx", "-n"},
        {3, "pl3-0.rom", "n.szx", "-n"},     {48, "spectrum.rom", "s.sna", ""},
        {128, "128-0.rom", "s.sna", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.target);
        QELO_REQUIRE_ROM(rom, c.rom);
        TempDir dir;
        const std::string source = dir.file("source.szx"), converted = dir.file(c.target);
        WriteFile(source, Source(c.model));
        ASSERT_EQ(std::system(("snapconv " + std::string(c.options) + " '" + source + "' '" +
                               converted + "' >/dev/null 2>&1")
                                  .c_str()),
                  0);
        if (std::string(c.target) == "v3.z80") {
            const Bytes z80 = ReadFile(converted);
            ASSERT_GT(z80.size(), 32u);
            EXPECT_EQ(z80[30] | z80[31] << 8, c.model == 3 ? 55 : 54) << "header length";
        }
        const RunResult r = QeloRun({"--run-fast", "--run-frames", "50", "--run-exit-port", "0xff",
                                     "-L", OriginalRomDir(), "--if1", "false", converted});
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

} // namespace
} // namespace qelo::test
