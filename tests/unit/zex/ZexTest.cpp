// ZEXDOC and ZEXALL, the instruction exercisers of the processor test data
// (zexall/), run to their end on a tiny CP/M host: the program at 0x0100,
// a BDOS at 0x0005 that prints a character (function 2, E) or a string
// ending in '$' (function 9, DE), and a HALT at 0x0000 where the program
// ends. The console text must be the expected one: 67 tests, each "OK".
#include "tests/support/TestSupport.h"
#include "z80/z80.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace qelo::test::zex {
namespace {

struct CpmBus {
    std::array<uint8_t, 65536> memory{};
    ::z80::Registers* regs = nullptr;
    std::string console;
    long long elapsed = 0; // T-states before the current chunk

    uint8_t Fetch(uint16_t a, int&) { return memory[a]; }
    uint8_t Read(uint16_t a, int&) { return memory[a]; }
    void Write(uint16_t a, uint8_t v, int&) { memory[a] = v; }
    uint8_t In(uint16_t, int&) { return 0xFF; }
    void Out(uint16_t, uint8_t, int&) {}
    void Internal(uint16_t, int, int&) {}
    uint8_t Acknowledge(int&) { return 0xFF; }
    uint8_t Peek(uint16_t a) const { return memory[a]; }
    bool Hooked(unsigned pc, bool) const { return pc == 0x0005 || pc == 0x0000; }
    // The BDOS call (the RET at 0x0005 then returns to the caller), or the
    // end.
    void BeforeFetch(uint16_t pc) {
        if (pc == 0x0000) {
            ended = true;
        } else if (regs->C == 2) {
            console += static_cast<char>(regs->E);
        } else if (regs->C == 9) {
            for (uint16_t a = regs->DE; memory[a] != '$'; ++a)
                console += static_cast<char>(memory[a]);
        }
    }
    void AfterFetch(uint16_t) {}
    void Trap(uint8_t, int) {}
    // The processor's count is taken off in chunks; after the HALT at
    // 0x0000 the run ends.
    int Deadline(int& t) {
        elapsed += t;
        t = 0;
        return ended || elapsed > kMost ? ::z80::kStop : kChunk;
    }
    static constexpr long long kMost = 60'000'000'000LL; // well past the end
    bool ended = false;
    static constexpr int kChunk = 1 << 28;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RunExerciser(const std::string& name) {
    const std::string dir = CpuTestsDir();
    if (dir.empty())
        GTEST_SKIP() << "no processor test data ($QELO_CPU_TESTS or ../shared/cpu-tests)";
    const std::string program = ReadFile(dir + "/zexall/" + name + ".com");
    const std::string expected = ReadFile(dir + "/zexall/" + name + ".expected");
    ASSERT_FALSE(program.empty()) << name << ".com";
    ASSERT_FALSE(expected.empty()) << name << ".expected";

    CpmBus bus;
    ::z80::Processor<CpmBus> cpu{bus};
    bus.regs = &cpu.regs;
    for (size_t i = 0; i < program.size() && 0x100 + i < bus.memory.size(); ++i)
        bus.memory[0x100 + i] = static_cast<uint8_t>(program[i]);
    bus.memory[0x0000] = 0x76; // HALT: the program's end
    bus.memory[0x0005] = 0xC9; // RET after the BDOS call
    cpu.regs.PC = 0x0100;
    cpu.regs.SP = 0xF000;
    cpu.Run<false>(CpmBus::kChunk);
    bus.elapsed += cpu.t;

    // Line ends as LF; the expected text also ends its last line.
    std::string console;
    for (char c : bus.console)
        if (c != '\r') console += c;
    if (!console.empty() && console.back() != '\n') console += '\n';
    EXPECT_TRUE(bus.ended) << "the program did not end";
    EXPECT_EQ(console, expected);
    size_t oks = 0;
    for (size_t at = console.find("OK"); at != std::string::npos; at = console.find("OK", at + 2))
        ++oks;
    EXPECT_EQ(oks, 67u);
    std::printf("%s: %lld T-states\n", name.c_str(), bus.elapsed);
}

TEST(Exercisers, Zexdoc) {
    RunExerciser("zexdoc");
}

TEST(Exercisers, Zexall) {
    RunExerciser("zexall");
}

} // namespace
} // namespace qelo::test::zex
