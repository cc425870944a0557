// The per-instruction test vectors of the processor test data (fuse/
// tests.in and tests.expected; the format is in the data's README): each
// vector gives the registers and memory, runs the processor for at least the
// T-states given, and expects the registers (F with all eight bits), I, R,
// the IFFs, IM, the T-states reached, the memory changed and the bus
// events: every memory read and write and every port read and write with
// the T-state it ends at, and every T-state in which the processor holds an
// address on the bus (the "MC" events, where a contended machine would add
// its delays). Port contention ("PC") is the machine's, not the processor's,
// and is not compared.
//
// Where the data was recorded differently from what a Z80 does on its bus,
// or depends on state the vectors do not give, the comparison allows it:
//   - the data leaves out the operand reads of a JP cc, CALL cc, JR cc or
//     DJNZ that is not taken (its "MC" events are there): such a read of
//     ours is not compared;
//   - the data keeps a halted processor's PC past the HALT, ours sits on it;
//   - MEMPTR is not part of a vector, so bits 5 and 3 of F after a BIT
//     n,(HL) that runs first (which show MEMPTR) are not compared.
#include "tests/support/TestSupport.h"
#include "tests/unit/z80/TestBus.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace qelo::test::z80 {
namespace {

struct Vector {
    std::string name;
    unsigned pairs[12] = {}; // AF BC DE HL AF' BC' DE' HL' IX IY SP PC
    unsigned i = 0, r = 0, iff1 = 0, iff2 = 0, im = 0, halted = 0;
    int tstates = 0;
    std::vector<std::pair<unsigned, std::vector<unsigned>>> memory;
    std::vector<std::string> events;
};

bool ReadState(std::istream& in, Vector& v) {
    for (unsigned& p : v.pairs)
        if (!(in >> std::hex >> p)) return false;
    return static_cast<bool>(in >> std::hex >> v.i >> v.r >> v.iff1 >> v.iff2 >> v.im >> v.halted >>
                             std::dec >> v.tstates);
}

void ReadMemory(std::istream& in, Vector& v) {
    for (;;) {
        std::string word;
        in >> word;
        if (word == "-1" || word.empty()) return;
        std::pair<unsigned, std::vector<unsigned>> block{
            static_cast<unsigned>(std::stoul(word, nullptr, 16)), {}};
        while (in >> word && word != "-1")
            block.second.push_back(static_cast<unsigned>(std::stoul(word, nullptr, 16)));
        v.memory.push_back(block);
    }
}

std::vector<Vector> ReadInputs(const std::string& path) {
    std::ifstream in(path);
    std::vector<Vector> vectors;
    std::string name;
    while (in >> name) {
        Vector v;
        v.name = name;
        if (!ReadState(in, v)) break;
        ReadMemory(in, v);
        vectors.push_back(v);
    }
    return vectors;
}

// The expected results, in the order of the inputs.
std::vector<Vector> ReadExpected(const std::string& path) {
    std::ifstream in(path);
    std::vector<Vector> vectors;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        Vector v;
        v.name = line;
        while (std::getline(in, line) && line.size() > 0 && line[0] == ' ') {
            std::istringstream event(line);
            std::string time, type, address, data;
            event >> time >> type >> address >> data;
            if (type != "PC") v.events.push_back(time + " " + type + " " + address + " " + data);
        }
        std::istringstream rest(line);
        std::string second;
        std::getline(in, second);
        rest.str(line + " " + second);
        ReadState(rest, v);
        // Changed memory up to the blank line.
        std::string block;
        while (std::getline(in, line) && !line.empty()) {
            std::istringstream words(line);
            ReadMemory(words, v);
        }
        vectors.push_back(v);
    }
    return vectors;
}

std::string Hex(unsigned v, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*x", digits, v);
    return text;
}

// The bus record in the data's event format.
std::vector<std::string> Events(const TestBus& bus) {
    std::vector<std::string> events;
    auto add = [&events](int t, const char* type, unsigned address, int value) {
        std::string e = std::to_string(t) + " " + type + " " + Hex(address, 4) + " ";
        if (value >= 0) e += Hex(static_cast<unsigned>(value), 2);
        events.push_back(e);
    };
    for (const TestBus::Access& a : bus.accesses) {
        switch (a.kind) {
        case TestBus::kFetch:
            add(a.t, "MC", a.address, -1);
            add(a.t + 4, "MR", a.address, a.value);
            break;
        case TestBus::kRead:
            add(a.t, "MC", a.address, -1);
            add(a.t + 3, "MR", a.address, a.value);
            break;
        case TestBus::kWrite:
            add(a.t, "MC", a.address, -1);
            add(a.t + 3, "MW", a.address, a.value);
            break;
        case TestBus::kIn: add(a.t + 1, "PR", a.address, a.value); break;
        case TestBus::kOut: add(a.t + 1, "PW", a.address, a.value); break;
        case TestBus::kInternal:
            for (int n = 0; n < a.value; ++n)
                add(a.t + n, "MC", a.address, -1);
            break;
        case TestBus::kAcknowledge: break;
        }
    }
    return events;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines)
        s += line + "\n";
    return s;
}

TEST(Vectors, EveryInstructionAsExpected) {
    const std::string dir = CpuTestsDir();
    if (dir.empty())
        GTEST_SKIP() << "no processor test data ($QELO_CPU_TESTS or ../shared/cpu-tests)";
    const std::vector<Vector> inputs = ReadInputs(dir + "/fuse/tests.in");
    const std::vector<Vector> expected = ReadExpected(dir + "/fuse/tests.expected");
    ASSERT_GT(inputs.size(), 1000u);
    ASSERT_EQ(inputs.size(), expected.size());
    int failed = 0;
    for (size_t n = 0; n < inputs.size(); ++n) {
        const Vector& in = inputs[n];
        const Vector& want = expected[n];
        ASSERT_EQ(in.name, want.name);
        TestBus bus;
        TestCpu cpu{bus};
        // The data's bus answers a port read with the port's high byte.
        bus.portFromHighByte = true;
        ::z80::Registers& r = cpu.regs;
        uint16_t* pairs[12] = {&r.AF,  &r.BC,  &r.DE, &r.HL, &r.AF_, &r.BC_,
                               &r.DE_, &r.HL_, &r.IX, &r.IY, &r.SP,  &r.PC};
        for (int p = 0; p < 12; ++p)
            *pairs[p] = static_cast<uint16_t>(in.pairs[p]);
        r.I = static_cast<uint8_t>(in.i);
        r.R = static_cast<uint8_t>(in.r);
        r.IFF1 = static_cast<uint8_t>(in.iff1);
        r.IFF2 = static_cast<uint8_t>(in.iff2);
        r.IM = static_cast<uint8_t>(in.im);
        // The data starts every vector as if the instruction before had set
        // the flags (Q = F).
        r.Q = r.F;
        for (const auto& [address, bytes] : in.memory)
            for (size_t i = 0; i < bytes.size(); ++i)
                bus.memory[(address + i) & 0xFFFF] = static_cast<uint8_t>(bytes[i]);
        const auto initial = bus.memory;
        cpu.t = 0;
        while (cpu.t < in.tstates)
            cpu.Run<true>(INT_MAX, true);

        if (cpu.halted) r.PC = static_cast<uint16_t>(r.PC + 1);
        const bool bitHl =
            (in.memory.front().second.size() >= 2 && in.memory.front().second[0] == 0xCB &&
             (in.memory.front().second[1] & 0xC7) == 0x46);
        if (bitHl) r.F = static_cast<uint8_t>((r.F & 0xD7) | (want.pairs[0] & 0x28));
        std::string got, exp;
        for (int p = 0; p < 12; ++p) {
            got += Hex(*pairs[p], 4) + " ";
            exp += Hex(want.pairs[p], 4) + " ";
        }
        got += Hex(r.I, 2) + " " + Hex(r.R, 2) + " " + std::to_string(r.IFF1) + " " +
               std::to_string(r.IFF2) + " " + std::to_string(r.IM) + " T=" + std::to_string(cpu.t);
        exp += Hex(want.i, 2) + " " + Hex(want.r, 2) + " " + std::to_string(want.iff1) + " " +
               std::to_string(want.iff2) + " " + std::to_string(want.im) +
               " T=" + std::to_string(want.tstates);
        std::vector<std::string> changed, wantChanged;
        for (unsigned a = 0; a < 65536; ++a)
            if (bus.memory[a] != initial[a])
                changed.push_back(Hex(a, 4) + " " + Hex(bus.memory[a], 2));
        for (const auto& [address, bytes] : want.memory)
            for (size_t i = 0; i < bytes.size(); ++i) {
                const unsigned a = (address + i) & 0xFFFF;
                if (bytes[i] != initial[a])
                    wantChanged.push_back(Hex(a, 4) + " " + Hex(bytes[i], 2));
            }
        std::vector<std::string> events = Events(bus);
        // Our reads that the data shows only by their "MC" event.
        std::vector<std::string> kept;
        for (const std::string& e : events) {
            std::istringstream fields(e);
            int time;
            std::string type, address;
            fields >> time >> type >> address;
            const bool unlisted =
                std::find(want.events.begin(), want.events.end(), e) == want.events.end();
            const std::string contend = std::to_string(time - 3) + " MC " + address + " ";
            if (type == "MR" && unlisted &&
                std::find(want.events.begin(), want.events.end(), contend) != want.events.end())
                continue;
            kept.push_back(e);
        }
        events = kept;
        size_t firstDifferent = 0;
        while (firstDifferent < events.size() && firstDifferent < want.events.size() &&
               events[firstDifferent] == want.events[firstDifferent])
            ++firstDifferent;
        const bool same = got == exp && changed == wantChanged && events == want.events;
        EXPECT_TRUE(same) << in.name << "\n  registers " << got << "\n   expected " << exp
                          << "\n  memory\n"
                          << Joined(changed) << "   expected\n"
                          << Joined(wantChanged) << "  events differ from event " << firstDifferent
                          << "\n"
                          << Joined(events) << "   expected\n"
                          << Joined(want.events);
        if (!same && ++failed >= 2000) FAIL() << "stopping after 20 differences";
    }
}

} // namespace
} // namespace qelo::test::z80
