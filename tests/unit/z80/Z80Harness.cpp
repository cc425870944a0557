#include "tests/unit/z80/Z80Harness.h"

#include "tests/support/TestSupport.h"

#include <climits>
#include <sstream>
#include <stdexcept>

namespace qelo::test::z80 {

namespace {

std::string Hex(unsigned v, int digits) {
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
const Field kFields[] = {
    QELO_FIELD("A", A, 8),      QELO_FIELD("F", F, 8),      QELO_FIELD("B", B, 8),
    QELO_FIELD("C", C, 8),      QELO_FIELD("D", D, 8),      QELO_FIELD("E", E, 8),
    QELO_FIELD("H", H, 8),      QELO_FIELD("L", L, 8),      QELO_FIELD("AF", AF, 16),
    QELO_FIELD("BC", BC, 16),   QELO_FIELD("DE", DE, 16),   QELO_FIELD("HL", HL, 16),
    QELO_FIELD("AF'", AF_, 16), QELO_FIELD("BC'", BC_, 16), QELO_FIELD("DE'", DE_, 16),
    QELO_FIELD("HL'", HL_, 16), QELO_FIELD("F'", F_, 8),    QELO_FIELD("A'", A_, 8),
    QELO_FIELD("IX", IX, 16),   QELO_FIELD("IY", IY, 16),   QELO_FIELD("IXH", IXH, 8),
    QELO_FIELD("IXL", IXL, 8),  QELO_FIELD("IYH", IYH, 8),  QELO_FIELD("IYL", IYL, 8),
    QELO_FIELD("SP", SP, 16),   QELO_FIELD("PC", PC, 16),   QELO_FIELD("I", I, 8),
    QELO_FIELD("R", R, 8),      QELO_FIELD("IM", IM, 8),    QELO_FIELD("IFF1", IFF1, 8),
    QELO_FIELD("IFF2", IFF2, 8)};
#undef QELO_FIELD

// The F bit of a flag letter.
uint8_t FlagBit(char letter) {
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

const Field& FieldNamed(const std::string& name) {
    for (const Field& field : kFields)
        if (name == field.name) return field;
    throw std::runtime_error("unknown register " + name);
}

} // namespace

Z80Test::Z80Test() {
    ClearState();
}

void Z80Test::Load(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        bus.memory[static_cast<uint16_t>(address + i)] = bytes[i];
}

void Z80Test::LoadProgram(const std::string& group) {
    const std::vector<unsigned char> bin = ReadAsmBinary("z80_" + group);
    Load(0x8000, std::vector<uint8_t>(bin.begin(), bin.end()));
    mCases.clear();
    size_t at = 0;
    for (;;) {
        if (at + 2 > bin.size())
            throw std::runtime_error("directory of z80_" + group + " not ended by dw 0");
        const uint16_t address = static_cast<uint16_t>(bin[at] | bin[at + 1] << 8);
        at += 2;
        if (address == 0) break;
        std::string name;
        while (at < bin.size() && bin[at] != 0)
            name += static_cast<char>(bin[at++]);
        ++at;
        mCases[name] = address;
    }
}

uint16_t Z80Test::CaseAddress(const std::string& name) const {
    const auto it = mCases.find(name);
    if (it == mCases.end()) throw std::runtime_error("no case " + name + " in the program");
    return it->second;
}

void Z80Test::ClearState() {
    Cpu = ::z80::Registers{};
    Cpu.SP = 0xFFF0;
    cpu.after = {};
    cpu.halted = false;
    cpu.t = 0;
    bus.accesses.clear();
    bus.calls.clear();
}

std::string Z80Test::Joined() const {
    std::string s;
    for (const std::string& call : bus.calls)
        s += (s.empty() ? "" : " ") + call;
    return s;
}

void Z80Test::RunOne(const Case& c) {
    SCOPED_TRACE(std::string(c.name) + " given \"" + c.given + "\"");
    ClearState();
    Set(c.given);
    EXPECT_EQ(RunCase(c.name), c.tstates) << "T-states";
    Check(c.expected);
    if (c.calls) {
        EXPECT_EQ(Joined(), c.calls);
    }
}

void Z80Test::Set(const std::string& state) {
    ForEachToken(state, [this](const std::string& name, const std::string& value) {
        if (name == "f") {
            Cpu.F &= 0x28;
            for (char c : std::string("SZHVNC"))
                if (value.find(c) != std::string::npos) Cpu.F |= FlagBit(c);
            return;
        }
        const unsigned v = static_cast<unsigned>(std::stoul(value, nullptr, 16));
        if (name.front() == '(') {
            bus.memory[std::stoul(name.substr(1), nullptr, 16) & 0xFFFF] = static_cast<uint8_t>(v);
            return;
        }
        const Field& field = FieldNamed(name);
        uint8_t* where = reinterpret_cast<uint8_t*>(&Cpu) + field.offset;
        if (field.bits == 8)
            *where = static_cast<uint8_t>(v);
        else
            *reinterpret_cast<uint16_t*>(where) = static_cast<uint16_t>(v);
    });
}

void Z80Test::Check(const std::string& state) {
    ForEachToken(state, [this](const std::string& name, const std::string& value) {
        if (name == "f") {
            std::string actual, expected;
            for (char c : std::string("SZHVNC")) {
                if (Cpu.F & FlagBit(c)) actual += c;
                if (value.find(c) != std::string::npos) expected += c;
            }
            EXPECT_EQ(actual, expected) << "flags";
            return;
        }
        const unsigned v = static_cast<unsigned>(std::stoul(value, nullptr, 16));
        if (name.front() == '(') {
            const unsigned a = std::stoul(name.substr(1), nullptr, 16) & 0xFFFF;
            EXPECT_EQ(Hex(bus.memory[a], 2), Hex(v, 2)) << name;
            return;
        }
        const Field& field = FieldNamed(name);
        const uint8_t* where = reinterpret_cast<const uint8_t*>(&Cpu) + field.offset;
        const unsigned actual =
            field.bits == 8 ? *where : *reinterpret_cast<const uint16_t*>(where);
        EXPECT_EQ(Hex(actual, field.bits / 4), Hex(v, field.bits / 4)) << name;
    });
}

int Z80Test::Step() {
    const int before = cpu.t;
    cpu.Run<true>(INT_MAX, true);
    return cpu.t - before;
}

int Z80Test::RunFrom(uint16_t start, int maxSteps) {
    Cpu.PC = start;
    int total = 0;
    for (int n = 0; n < maxSteps; ++n) {
        if (bus.memory[Cpu.PC] == 0x76) return total;
        total += Step();
    }
    ADD_FAILURE() << "no HALT reached from " << Hex(start, 4);
    return total;
}

int Z80Test::RunCase(const std::string& name) {
    return RunFrom(CaseAddress(name));
}

} // namespace qelo::test::z80
