// The ULA's timing on the whole machine: tiny programs put in memory by the
// test and run from a chosen T-state of the frame, timed by the loop's
// clock. The delay of a contended access at each position of the pattern,
// instructions in contended memory against the timing tables published for
// the Z80 on the Spectrum (each bus cycle "address:T-states"), I/O
// contention, the floating bus at known beam positions, the length of the
// interrupt and the wake-up from HALT.
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/ulatiming.h"
#include "tests/support/Machine.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qelo::test {
namespace {

#define CONTENTION_REQUIRE_ROMS(model)                                                             \
    QELO_SKIP_MISSING_ROM(MissingOriginalRom(OriginalRomsOf(model)))

// A machine of the model, booted past its start-up, interrupts off; with
// more options if given.
std::vector<std::string> BenchOptions(int model, const std::vector<std::string>& more) {
    std::vector<std::string> options = {
        "--machine", std::to_string(model), "-L", OriginalRomDir(), "--if1", "off"};
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

class Bench {
  public:
    explicit Bench(int model, const std::vector<std::string>& more = {})
        : mMachine(BenchOptions(model, more)) {}
    bool Start() {
        if (!mMachine.Start() || !mMachine.RunFrames(20)) return false;
        Cpu.IFF1 = Cpu.IFF2 = 0;
        return true;
    }
    void Poke(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            WriteByte(static_cast<uint16_t>(address + i), bytes[i]);
    }
    // Runs the instruction at pc from frame T-state t; the T-states it took.
    int Time(uint16_t pc, int t) {
        Cpu.PC = pc;
        SetFrameTstate(t);
        mMachine.Step();
        return Tstates - t;
    }
    Machine& machine() { return mMachine; }

  private:
    Machine mMachine;
};

// One machine per test process (the core's globals are the process's): each
// test runs for one model.
class Contention : public testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        CONTENTION_REQUIRE_ROMS(GetParam());
        bench.emplace(GetParam());
        ASSERT_TRUE(bench->Start());
    }
    std::optional<Bench> bench;
};

INSTANTIATE_TEST_SUITE_P(Models, Contention, testing::Values(48, 128, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return ModelTestName(info.param);
                         });

// --- the delay by position ----------------------------------------------------

// LD A,(0x4000) run from uncontended memory: its read starts 10 T-states
// in, at `position` of the pattern on the picture's first line.
TEST_P(Contention, ADelayForEachPositionOfThePattern) {
    const struct {
        int model;
        int first;     // the first contended T-state
        int delays[8]; // by position
    } models[] = {
        {48, 14335, {6, 5, 4, 3, 2, 1, 0, 0}},
        {128, 14361, {6, 5, 4, 3, 2, 1, 0, 0}},
        {3, 14365, {1, 0, 7, 6, 5, 4, 3, 2}},
    };
    const int model = GetParam();
    for (const auto& m : models) {
        if (m.model != model) continue;
        bench->Poke(0x8000, {0x3A, 0x00, 0x40}); // LD A,(0x4000)
        for (int position = 0; position < 16; ++position)
            EXPECT_EQ(bench->Time(0x8000, m.first + position - 10), 13 + m.delays[position % 8])
                << "position " << position;
        // Before the picture, past its 128 T-states on a line, the next line,
        // the last line and after it.
        const int line = ula::TimingOf(m.model).tstatesPerLine;
        EXPECT_EQ(bench->Time(0x8000, m.first - 1 - 10), 13);
        EXPECT_EQ(bench->Time(0x8000, m.first + 128 - 10), 13);
        EXPECT_EQ(bench->Time(0x8000, m.first + line - 10), 13 + m.delays[0]);
        EXPECT_EQ(bench->Time(0x8000, m.first + 191 * line + 127 - 10), 13 + m.delays[7]);
        EXPECT_EQ(bench->Time(0x8000, m.first + 192 * line - 10), 13);
    }
}

// Which memory is contended, by model and paging: LD A,(nn) at the first
// contended T-state (the largest delay but on the +3).
TEST_P(Contention, ThePagesTheUlaShares) {
    const struct {
        int model;
        uint8_t port7ffd; // bank at 0xC000
        uint16_t address;
        bool contended;
    } cases[] = {
        {48, 0, 0x3FFF, false},  {48, 0, 0x4000, true},   {48, 0, 0x7FFF, true},
        {48, 0, 0x8000, false},  {48, 0, 0xC000, false},  {128, 0, 0x4000, true},
        {128, 0, 0x8000, false}, {128, 0, 0xC000, false}, {128, 1, 0xC000, true},
        {128, 2, 0xC000, false}, {128, 3, 0xC000, true},  {128, 4, 0xC000, false},
        {128, 5, 0xC000, true},  {128, 7, 0xC000, true},  {3, 0, 0x4000, true},
        {3, 0, 0xC000, false},   {3, 3, 0xC000, false},   {3, 4, 0xC000, true},
        {3, 6, 0xC000, true},    {3, 0, 0x0000, false},
    };
    const int model = GetParam();
    for (const auto& c : cases) {
        if (c.model != model) continue;
        SCOPED_TRACE(testing::Message()
                     << c.model << " bank " << int{c.port7ffd} << " " << std::hex << c.address);
        if (c.model != 48) OutByte(0x7FFD, c.port7ffd);
        bench->Poke(0x8000,
                    {0x3A, static_cast<uint8_t>(c.address), static_cast<uint8_t>(c.address >> 8)});
        const ula::Timing& timing = ula::TimingOf(c.model);
        // The +3's pattern has its largest delay at position 2.
        const int at = timing.firstContended + (c.model == 3 ? 2 : 0);
        EXPECT_EQ(bench->Time(0x8000, at - 10), c.contended ? 13 + (c.model == 3 ? 7 : 6) : 13);
    }
}

// --- instructions in contended memory -------------------------------------------

// The published breakdown of an instruction into bus cycles, "where:n" each:
// the cycle waits for the ULA if `where` is contended, then takes n
// T-states. where: pc, pc+1, pc+2, pc+3, hl, de, bc, sp, sp+1, sp-1, sp-2,
// ir, ix+d, nn.
struct Places {
    uint16_t pc, hl, de, bc, sp, ix, nn;
    uint8_t i;
    int8_t d;
};

uint16_t Where(const std::string& where, const Places& r) {
    if (where == "pc") return r.pc;
    if (where == "pc+1") return static_cast<uint16_t>(r.pc + 1);
    if (where == "pc+2") return static_cast<uint16_t>(r.pc + 2);
    if (where == "pc+3") return static_cast<uint16_t>(r.pc + 3);
    if (where == "hl") return r.hl;
    if (where == "de") return r.de;
    if (where == "bc") return r.bc;
    if (where == "sp") return r.sp;
    if (where == "sp+1") return static_cast<uint16_t>(r.sp + 1);
    if (where == "sp-1") return static_cast<uint16_t>(r.sp - 1);
    if (where == "sp-2") return static_cast<uint16_t>(r.sp - 2);
    if (where == "ir") return static_cast<uint16_t>(r.i << 8);
    if (where == "ix+d") return static_cast<uint16_t>(r.ix + r.d);
    if (where == "nn") return r.nn;
    ADD_FAILURE() << "no such place " << where;
    return 0;
}

// The T-states of the breakdown from frame T-state t on the 48K.
int Expected(const std::string& cycles, const Places& r, int t) {
    const int start = t;
    std::istringstream in(cycles);
    std::string cycle;
    while (in >> cycle) {
        const size_t colon = cycle.find(':');
        const size_t times = cycle.find('x', colon);
        const uint16_t address = Where(cycle.substr(0, colon), r);
        const int n = std::stoi(cycle.substr(colon + 1));
        const int repeat = times == std::string::npos ? 1 : std::stoi(cycle.substr(times + 1));
        for (int k = 0; k < repeat; ++k) {
            if (address >= 0x4000 && address < 0x8000) t += ula::Delay(ula::kTiming48, t);
            t += n;
        }
    }
    return t - start;
}

TEST(ContentionOn48K, InstructionsInContendedMemoryTakeTheirPublishedTimes) {
    CONTENTION_REQUIRE_ROMS(48);
    const struct {
        const char* name;
        std::vector<uint8_t> code;
        const char* cycles;
    } cases[] = {
        {"NOP", {0x00}, "pc:4"},
        {"LD A,(HL)", {0x7E}, "pc:4 hl:3"},
        {"LD (HL),A", {0x77}, "pc:4 hl:3"},
        {"INC (HL)", {0x34}, "pc:4 hl:3 hl:1 hl:3"},
        {"INC BC", {0x03}, "pc:4 ir:1x2"},
        {"LD SP,HL", {0xF9}, "pc:4 ir:1x2"},
        {"ADD HL,BC", {0x09}, "pc:4 ir:1x7"},
        {"PUSH BC", {0xC5}, "pc:4 ir:1 sp-1:3 sp-2:3"},
        {"POP BC", {0xC1}, "pc:4 sp:3 sp+1:3"},
        {"RET", {0xC9}, "pc:4 sp:3 sp+1:3"},
        {"JR 0", {0x18, 0x00}, "pc:4 pc+1:3 pc+1:1x5"},
        {"DJNZ taken", {0x10, 0x00}, "pc:4 ir:1 pc+1:3 pc+1:1x5"},
        {"LD A,(nn)", {0x3A, 0x00, 0x60}, "pc:4 pc+1:3 pc+2:3 nn:3"},
        {"CALL nn", {0xCD, 0x00, 0x60}, "pc:4 pc+1:3 pc+2:3 pc+2:1 sp-1:3 sp-2:3"},
        {"EX (SP),HL", {0xE3}, "pc:4 sp:3 sp+1:3 sp+1:1 sp+1:3 sp:3 sp:1x2"},
        {"BIT 0,(HL)", {0xCB, 0x46}, "pc:4 pc+1:4 hl:3 hl:1"},
        {"SET 0,(HL)", {0xCB, 0xC6}, "pc:4 pc+1:4 hl:3 hl:1 hl:3"},
        {"LD I,A", {0xED, 0x47}, "pc:4 pc+1:4 ir:1"},
        {"RLD", {0xED, 0x6F}, "pc:4 pc+1:4 hl:3 hl:1x4 hl:3"},
        {"LDI", {0xED, 0xA0}, "pc:4 pc+1:4 hl:3 de:3 de:1x2"},
        {"LDIR repeating", {0xED, 0xB0}, "pc:4 pc+1:4 hl:3 de:3 de:1x2 de:1x5"},
        {"LD B,(IX+d)", {0xDD, 0x46, 0x05}, "pc:4 pc+1:4 pc+2:3 pc+2:1x5 ix+d:3"},
    };
    Bench bench(48);
    ASSERT_TRUE(bench.Start());
    const Places r{0x6000, 0x6100, 0x6200, 0x0002, 0x6300, 0x6400, 0x6000, 0x40, 5};
    for (const auto& c : cases) {
        for (int t : {1000, 14335, 14336, 14339, 14341, 14342, 14335 + 100, 14335 + 124, 20000}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << t);
            bench.Poke(r.pc, c.code);
            Cpu.HL = r.hl;
            Cpu.DE = r.de;
            Cpu.BC = r.bc;
            Cpu.SP = r.sp;
            Cpu.IX = r.ix;
            Cpu.I = r.i;
            EXPECT_EQ(bench.Time(r.pc, t), Expected(c.cycles, r, t));
        }
    }
}

// --- I/O --------------------------------------------------------------------------

// OUT (C),A from uncontended memory, its I/O cycle starting at frame
// T-state `at` (position 0 of the pattern at 14335): the ULA port (A0 low)
// and a contended high byte hold it back, except on the +3.
TEST_P(Contention, IoByPortAndHighByte) {
    const struct {
        int model;
        uint16_t port;
        int at;
        int tstates;
    } cases[] = {
        // N:4
        {48, 0x00FF, 14335, 12},
        {48, 0x80FF, 14335, 12},
        // N:1 C:3: the wait of the T-state after the cycle's first.
        {48, 0x00FE, 14335, 12 + 5},
        {48, 0x00FE, 14339, 12 + 1},
        {48, 0x00FE, 14340, 12 + 0},
        {48, 0x00FE, 14342, 12 + 6},
        // C:1 C:3
        {48, 0x40FE, 14335, 12 + 6},
        {48, 0x40FE, 14340, 12 + 1},
        // C:1 C:1 C:1 C:1
        {48, 0x40FF, 14335, 12 + 6 + 6},
        {48, 0x7FFF, 14341, 12 + 6},
        // In the border nothing waits.
        {48, 0x40FF, 1000, 12},
        {48, 0x40FE, 1000, 12},
        // The 128K: the same rules, from 14361; a high byte in an odd bank at
        // 0xC000 is contended too (bank 1 is paged there below).
        {128, 0x00FE, 14361, 12 + 5},
        {128, 0x40FF, 14361, 12 + 12},
        {128, 0xC0FF, 14361, 12 + 12},
        {128, 0x80FF, 14361, 12},
        // The +3: no I/O contention.
        {3, 0x00FE, 14365 + 2, 12},
        {3, 0x40FF, 14365 + 2, 12},
    };
    const int model = GetParam();
    for (const auto& c : cases) {
        if (c.model != model) continue;
        SCOPED_TRACE(testing::Message()
                     << c.model << " port " << std::hex << c.port << std::dec << " at " << c.at);
        if (c.model == 128) OutByte(0x7FFD, 0x01);
        bench->Poke(0x8000, {0xED, 0x79}); // OUT (C),A
        Cpu.BC = c.port;
        Cpu.A = 0x07;
        EXPECT_EQ(bench->Time(0x8000, c.at - 8), c.tstates);
    }
}

// --- the floating bus -------------------------------------------------------------

// IN A,(0xFF) from uncontended memory, its I/O cycle's last T-state at
// frame T-state `at`: the byte the ULA reads there, 0xFF in the border.
TEST_P(Contention, TheFloatingBusAtKnownBeamPositions) {
    const struct {
        int model;
        int at;
        int offset; // -1: 0xFF
    } cases[] = {
        {48, 100, -1},
        {48, 14337, -1},
        {48, 14338, 0x0000},
        {48, 14339, 0x1800},
        {48, 14340, 0x0001},
        {48, 14341, 0x1801},
        {48, 14342, -1},
        {48, 14346, 0x0002},
        {48, 14338 + 224 + 8, 0x0102},
        {48, 14338 + 224 * 100, 0x0C80},
        {48, 60000, -1},
        {128, 14366, 0x0000},
        {128, 14367, 0x1800},
        {128, 14366 + 228 * 9 + 1, 0x1820},
    };
    const int model = GetParam();
    for (const auto& c : cases) {
        if (c.model != model) continue;
        SCOPED_TRACE(testing::Message() << c.model << " at " << c.at);
        for (int i = 0; i < 0x1B00; ++i)
            WriteByte(static_cast<uint16_t>(0x4000 + i),
                      static_cast<uint8_t>(i * 5 + (i >> 8) + 1));
        bench->Poke(0x8000, {0xDB, 0xFF}); // IN A,(0xFF)
        Cpu.A = 0x00;
        // The I/O cycle starts 7 T-states in.
        EXPECT_EQ(bench->Time(0x8000, c.at - 3 - 7), 11);
        const uint8_t expected =
            c.offset < 0 ? 0xFF : ReadByte(static_cast<uint16_t>(0x4000 + c.offset));
        EXPECT_EQ(Cpu.A, expected);
    }
}

// Runs a program racing the beam (floating_bus.asm, floating_bus_plus3.asm)
// from 0x8000 until it leaves its wait on an attribute of the top character
// row (the word at 0x8003 is where): it leaves just after the ULA reads
// one, on one of the row's eight lines.
void ExpectTheRaceEndsOnAnAttribute(Bench& bench, const std::string& program, int model) {
    const std::vector<unsigned char> bytes = ReadAsmBinary(program);
    bench.Poke(0x8000, bytes);
    const uint16_t done = static_cast<uint16_t>(bytes[3] | bytes[4] << 8);
    Cpu.PC = 0x8000;
    ASSERT_TRUE(bench.machine().RunUntilPc(done, 100));
    const ula::Timing& timing = ula::TimingOf(model);
    // The IN ends one T-state after the read; CP B and the JR not taken.
    const int read = Tstates - 1 - 4 - 7;
    const int from = read - timing.firstCellRead;
    ASSERT_GE(from, 0);
    const int line = from / timing.tstatesPerLine, at = from % timing.tstatesPerLine;
    EXPECT_LT(line, 8);
    EXPECT_LT(at, ula::kPictureLineTstates);
    // Each 8 T-states: bitmap, attribute, bitmap, attribute, 4 idle.
    EXPECT_TRUE(at % 8 == 1 || at % 8 == 3) << "at " << at;
}

// tests/asm/floating_bus.asm on port 0xFF.
TEST_P(Contention, AProgramRacingTheBeamSeesTheAttribute) {
    const int model = GetParam();
    if (model == 3) GTEST_SKIP() << "the +3's floating bus answers on other ports";
    ExpectTheRaceEndsOnAnAttribute(*bench, "floating_bus", model);
}

// tests/asm/paging_read.asm: an IN from 0x7FFD in the picture and in the
// border. On the 128K the paging latch takes the byte read: in the picture
// the screen's 0x13 (bank 3), in the border 0xFF (bank 7, locked). The 48K
// has no paging port; the +3's gate array pages only on writes (and its
// floating bus does not answer there). The I/O cycle starts at position 0
// of the pattern on line 10, on the 48K and 128K waiting at each of its
// T-states (0x7F is a contended high byte), which on the 48K puts its last
// T-state on one of the ULA's idle ones (0xFF).
TEST_P(Contention, ReadingThePagingPortPagesOnThe128K) {
    const struct {
        int model;
        bool picture;
        int value, bank;
    } cases[] = {
        {48, true, 0xFF, 0},   {48, false, 0xFF, 0}, {128, true, 0x13, 3},
        {128, false, 0xFF, 7}, {3, true, 0xFF, 0},   {3, false, 0xFF, 0},
    };
    const int model = GetParam();
    const std::vector<unsigned char> program = ReadAsmBinary("paging_read");
    const uint16_t read = static_cast<uint16_t>(program[3] | program[4] << 8);
    const uint16_t done = static_cast<uint16_t>(program[5] | program[6] << 8);
    for (const auto& c : cases) {
        if (c.model != model) continue;
        SCOPED_TRACE(c.picture ? "in the picture" : "in the border");
        const ula::Timing& timing = ula::TimingOf(model);
        bench->Poke(0x8000, program);
        Cpu.PC = 0x8000;
        ASSERT_TRUE(bench->machine().RunUntilPc(read, 10));
        SetFrameTstate(c.picture ? timing.firstContended + 10 * timing.tstatesPerLine + 16 - 7
                                 : 1000);
        ASSERT_TRUE(bench->machine().RunUntilPc(done, 10));
        EXPECT_EQ(ReadByte(0x8007), c.value);
        EXPECT_EQ(ReadByte(0x8008), c.bank);
    }
}

// tests/asm/floating_bus_plus3.asm: the +2A/+3's floating bus on port
// 0x0FFD gives the gate array's attribute (with bit 0 set); with the paging
// locked the port reads 0xFF and the wait goes on.
TEST_P(Contention, APlus3ProgramRacingTheBeamSeesTheAttribute) {
    const int model = GetParam();
    if (model != 3) GTEST_SKIP() << "the +2A/+3's own floating bus";
    ExpectTheRaceEndsOnAnAttribute(*bench, "floating_bus_plus3", model);
    // Locked (bank 0, ROM 1, the normal screen): the wait never ends.
    OutByte(0x7FFD, 0x30);
    Cpu.PC = 0x8000;
    EXPECT_FALSE(bench->machine().RunUntilPc(
        static_cast<uint16_t>(ReadByte(0x8003) | ReadByte(0x8004) << 8), 3));
}

// A `cycles` set by the user still sets the frame: the 48K boots with 80000
// (312 lines of 256 T-states, 79872 a frame), each frame takes that long, and
// memory is contended by the model's figures from the frame's start.
TEST(Cycles, ASetFrameLengthKeepsWorking) {
    CONTENTION_REQUIRE_ROMS(48);
    Bench bench(48, {"--cycles", "80000"});
    ASSERT_TRUE(bench.Start());
    ASSERT_TRUE(bench.machine().RunUntilText("© 1982 Sinclair Research Ltd", 200));
    EXPECT_EQ(cyclesPerLine, 256);
    EXPECT_EQ(cyclesPerFrame, 312 * 256);
    const int64_t before = TstatesRun();
    const int frames = nInterrupts;
    ASSERT_TRUE(bench.machine().RunFrames(10));
    EXPECT_EQ(nInterrupts - frames, 10);
    EXPECT_NEAR(static_cast<double>(TstatesRun() - before), 10.0 * 79872, 100);
    Cpu.IFF1 = Cpu.IFF2 = 0;
    bench.Poke(0x8000, {0x3A, 0x00, 0x40}); // LD A,(0x4000), its read 10 T-states in
    EXPECT_EQ(bench.Time(0x8000, 14335 - 10), 13 + 6);
    EXPECT_EQ(bench.Time(0x8000, 14335 + 128 - 10), 13);
}

// --- the interrupt ----------------------------------------------------------------

// A run of NOPs at 0x8000 with an EI in it, from before the frame's end:
// the interrupt (IM 1, to 0x0038) is taken at the boundary after the
// instruction that follows the EI while /INT is held (32 T-states, 36 on
// the 128K), and not once it is gone.
TEST_P(Contention, TheInterruptIsHeldForItsLength) {
    const struct {
        int model;
        int boundary; // frame T-state of the first boundary that may take it
        bool taken;
    } cases[] = {
        {48, 0, true},    {48, 28, true}, {48, 32, false}, {128, 32, true},
        {128, 36, false}, {3, 28, true},  {3, 32, false},
    };
    const int model = GetParam();
    for (const auto& c : cases) {
        if (c.model != model) continue;
        SCOPED_TRACE(testing::Message() << c.model << " at " << c.boundary);
        std::vector<uint8_t> sled(0x2000, 0x00);
        // The EI ends 4 T-states before the boundary.
        const int frame = ula::TimingOf(c.model).frameTstates;
        const int lead = 400; // T-states of NOPs before the frame's end
        const size_t ei = static_cast<size_t>((lead + c.boundary - 8) / 4);
        sled[ei] = 0xFB;
        bench->Poke(0x8000, sled);
        Cpu.IM = 1;
        Cpu.SP = 0xBF00;
        Cpu.PC = 0x8000;
        SetFrameTstate(frame - lead);
        const int frames = nInterrupts;
        bool entered = false;
        while (!(nInterrupts > frames && Tstates >= 100)) {
            bench->machine().Step();
            entered |= Cpu.PC < 0x4000; // in the ROM's handler
        }
        EXPECT_EQ(entered, c.taken);
    }
}

// EI at `ei` and a HALT after it, IM 2 (the vector at 0x90FF, the bus
// reading 0xFF, leads to a NOP at 0xA0A0), the HALT starting at frame
// T-state `halt`: the frame T-state at which the handler starts, stepping.
int HandlerAfterHalt(Bench& bench, uint16_t ei, int halt) {
    bench.Poke(ei, {0xFB, 0x76}); // EI; HALT
    bench.Poke(0x90FF, {0xA0, 0xA0});
    bench.Poke(0xA0A0, {0x00, 0x76});
    Cpu.IM = 2;
    Cpu.I = 0x90;
    Cpu.SP = 0xBF00;
    Cpu.PC = ei;
    SetFrameTstate(halt - 4);
    const int frames = nInterrupts;
    while (nInterrupts <= frames + 1) {
        bench.machine().Step();
        if (Cpu.PC == 0xA0A1) return Tstates - 4;
    }
    return -1;
}

// In uncontended memory the HALT's passes of 4 T-states run up to the
// frame's end; the interrupt is taken at the first boundary after /INT goes
// low, and the handler's first instruction starts 19 T-states later.
TEST_P(Contention, AHaltWakesAtTheFrameStart) {
    const struct {
        int model;
        int phase; // T-states the HALT starts before a multiple of 4 from the end
        int handler;
    } cases[] = {
        {48, 0, 19},  {48, 1, 22},  {48, 2, 21}, {48, 3, 20},
        {128, 0, 19}, {128, 3, 20}, {3, 0, 19},  {3, 2, 21},
    };
    const int model = GetParam();
    for (const auto& c : cases) {
        if (c.model != model) continue;
        SCOPED_TRACE(testing::Message() << c.model << " phase " << c.phase);
        const int frame = ula::TimingOf(c.model).frameTstates;
        EXPECT_EQ(HandlerAfterHalt(*bench, 0x8000, frame - 400 - c.phase), c.handler);
    }
}

// Halted, the processor fetches the byte after the HALT again and again;
// where that byte is contended each fetch waits, and through the picture
// the fetches fall into step with the pattern: the last of the picture's
// last line starts at its position 6 on the 48K and 128K (after a wait from
// 2), at 129 on the +3 (from 125, its pattern's position 5), so the
// 4 T-state passes after it reach the frame's end at a T-state set by the
// model alone: 69889 on the 48K (frame T-state 1), 70911 on the 128K (3),
// 70910 on the +3 (2). A HALT at 0x7FFF fetches 0x8000, which is not
// contended: it wakes as in plain memory, at the frame's end itself from
// 1000 (a multiple of 4 before it on every model).
TEST_P(Contention, AHaltInContendedMemoryWakesInStepWithThePattern) {
    const struct {
        int model;
        uint16_t halt;
        int start;
        int handler;
    } cases[] = {
        {48, 0x6000, 1000, 20},  {48, 0x6000, 1001, 20},  {48, 0x6000, 1003, 20},
        {48, 0x7FFE, 1000, 20},  {48, 0x7FFF, 1000, 19},  {48, 0x7FFF, 1001, 20},
        {128, 0x6000, 1000, 22}, {128, 0x6000, 1002, 22}, {128, 0x7FFE, 1000, 22},
        {128, 0x7FFF, 1000, 19}, {3, 0x6000, 1000, 21},   {3, 0x6000, 1001, 21},
        {3, 0x7FFE, 1000, 21},   {3, 0x7FFF, 1000, 19},
    };
    const int model = GetParam();
    for (const auto& c : cases) {
        if (c.model != model) continue;
        SCOPED_TRACE(testing::Message() << "HALT at " << c.halt << " from " << c.start);
        EXPECT_EQ(HandlerAfterHalt(*bench, static_cast<uint16_t>(c.halt - 1), c.start), c.handler);
    }
}

// tests/asm/halt_contended.asm, HALT at 24602 from frame T-state 1091: the
// handler starts at the T-state above, stepping; and R, which counts the
// passes, is the same whether the loop steps (the careful body) or runs
// the frame at once (the plain body on the 48K and 128K, which runs the
// HALT's passes up to the frame's end in one go). The passes: 3311 before
// the picture on the 48K, 40 on each line but the last, 16 on it, 3160
// after it: 14127, and R = EI + passes + acknowledge + NOP + LD A,R = 14132
// mod 128 = 52; 128K 3318 + 191 * 41 + 16 + 3218 = 14383, R = 52; +3 3319 +
// 40 + 190 * 41 + 17 + 3216 = 14382, R = 51.
TEST_P(Contention, AProgramHaltedInContendedMemory) {
    const struct {
        int model;
        int handler;
        uint8_t r;
    } cases[] = {{48, 20, 52}, {128, 22, 52}, {3, 21, 51}};
    const int model = GetParam();
    const std::vector<unsigned char> program = ReadAsmBinary("halt_contended");
    for (const auto& c : cases) {
        if (c.model != model) continue;
        const uint16_t woken = static_cast<uint16_t>(program[3] | program[4] << 8);
        // Stepping: the handler's T-state, then its LD A,R and the store.
        bench->Poke(0x6000, program);
        Cpu.PC = 0x6000;
        SetFrameTstate(1000);
        ASSERT_TRUE(bench->machine().RunUntilPc(static_cast<uint16_t>(woken + 1), 2));
        EXPECT_EQ(Tstates - 4, c.handler); // after the handler's NOP
        bench->machine().Step();
        bench->machine().Step();
        EXPECT_EQ(ReadByte(0x6005), c.r);
        // The frame at once (from where RunFrame ends: /INT over).
        bench->Poke(0x6000, program);
        Cpu.PC = 0x6000;
        SetFrameTstate(1000);
        EmulateFrames(2); // the store comes after /INT (the first frame's end)
        EXPECT_EQ(ReadByte(0x6005), c.r);
    }
}

} // namespace
} // namespace qelo::test
