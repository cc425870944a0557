// The processor alone on a flat 64 KB memory (see flat.h).
#include "flat.h"

#include "z80/z80.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <z80ex/z80ex.h>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never jumps when the host's time of day is set, so the difference of two
// readings is a true duration.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Little-endian, the low byte first: 0x34 then 0x12 gives 0x1234. The inner casts stop a char
// above 0x7F from being sign-extended into the high byte. The caller must make sure that at + 1 is
// inside the string.
uint16_t Word(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// --- libz80ex: a callback per access ------------------------------------------

Z80EX_BYTE ReadMemory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* memory) {
    // The last argument is the pointer registered with z80ex_create, here the start of a
    // 65536-byte array, which a 16-bit address cannot overrun.
    return static_cast<const uint8_t*>(memory)[address];
}
void WriteMemory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* memory) {
    static_cast<uint8_t*>(memory)[address] = value;
}
Z80EX_BYTE ReadPort(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
    return 0xFF;
}
void WritePort(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE InterruptVector(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

// --- Qelo's processor: the bus inlined ----------------------------------------

struct FlatBus {
    std::array<uint8_t, 65536> memory{};
    long long elapsed = 0; // T-states of the chunks before the current one
    // Total T-states to run; it must be set before the processor starts, as Deadline stops at once
    // while it is 0.
    long long wanted = 0;

    // 16,777,216 T-states: small enough that the int counter of one chunk stays far from overflow,
    // while the long long elapsed carries the total.
    static constexpr int kChunk = 1 << 24;

    // The unnamed int& is the T-state counter; these accesses leave it alone, so memory adds no
    // waiting time.
    Z80_INLINE uint8_t Fetch(uint16_t a, int&) const { return memory[a]; }
    Z80_INLINE uint8_t Read(uint16_t a, int&) const { return memory[a]; }
    Z80_INLINE void Write(uint16_t a, uint8_t v, int&) { memory[a] = v; }
    uint8_t In(uint16_t, int&) { return 0xFF; }
    void Out(uint16_t, uint8_t, int&) {}
    Z80_INLINE void Internal(uint16_t, int, int&) const {}
    uint8_t Acknowledge(int&) const { return 0xFF; }
    Z80_INLINE uint8_t Peek(uint16_t a) const { return memory[a]; }
    Z80_INLINE bool Hooked(unsigned, bool) const { return false; }
    void BeforeFetch(uint16_t) {}
    void AfterFetch(uint16_t) {}
    void Trap(uint8_t, int) {}
    // Moves the finished chunk's count into elapsed, zeroes it and returns the length of the next
    // chunk. With wanted at 20,000,000 and t at 16,777,220, elapsed becomes 16,777,220 and the
    // next limit is 3,222,780. Overshoot is thus taken off the next chunk and does not add up.
    int Deadline(int& t) {
        elapsed += t;
        t = 0;
        if (elapsed >= wanted) return z80::kStop;
        return static_cast<int>(wanted - elapsed < kChunk ? wanted - elapsed : kChunk);
    }
};

} // namespace

bool LoadSna(const std::string& path, FlatImage& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr size_t kHeader = 27, kSize = kHeader + 0xC000;
    // A file that did not open has failbit set without eofbit, and is reported here instead of as
    // a snapshot of 0 bytes.
    if (!in.eof() && !in.good()) {
        error = "cannot read " + path;
        return false;
    }
    // The exact size is what makes the fixed offsets below valid.
    if (bytes.size() != kSize) {
        error = path + " is not a 48K SNA snapshot (" + std::to_string(bytes.size()) +
                " bytes, not 49179)";
        return false;
    }
    // Byte 27 of the file lands at 0x4000 and the last at 0xFFFF; the 16 KB below keep what the
    // image already held.
    for (size_t a = 0; a < 0xC000; ++a)
        image.memory[0x4000 + a] = static_cast<uint8_t>(bytes[kHeader + a]);
    image.i = static_cast<uint8_t>(bytes[0]);
    image.hl_ = Word(bytes, 1);
    image.de_ = Word(bytes, 3);
    image.bc_ = Word(bytes, 5);
    image.af_ = Word(bytes, 7);
    image.hl = Word(bytes, 9);
    image.de = Word(bytes, 11);
    image.bc = Word(bytes, 13);
    image.iy = Word(bytes, 15);
    image.ix = Word(bytes, 17);
    image.iff = (bytes[19] & 4) ? 1 : 0;
    image.r = static_cast<uint8_t>(bytes[20]);
    image.af = Word(bytes, 21);
    const uint16_t sp = Word(bytes, 23);
    image.im = static_cast<uint8_t>(bytes[25] & 3);
    // The snapshot's PC is on its stack.
    image.pc = static_cast<uint16_t>(image.memory[sp] | image.memory[(sp + 1) & 0xFFFF] << 8);
    // Drops the PC just read, as a return would; the cast wraps 0xFFFE to 0x0000.
    image.sp = static_cast<uint16_t>(sp + 2);
    return true;
}

FlatRun RunOnZ80ex(const FlatImage& image, long long tstates) {
    // A copy of its own, since the program writes to memory and the caller uses the same image
    // again for later runs.
    auto memory = std::make_unique<std::array<uint8_t, 65536>>(image.memory);
    Z80EX_CONTEXT* cpu =
        z80ex_create(ReadMemory, memory->data(), WriteMemory, memory->data(), ReadPort, nullptr,
                     WritePort, nullptr, InterruptVector, nullptr);
    const struct {
        Z80_REG_T reg;
        uint16_t value;
    } regs[] = {{regAF, image.af},   {regBC, image.bc},   {regDE, image.de},   {regHL, image.hl},
                {regAF_, image.af_}, {regBC_, image.bc_}, {regDE_, image.de_}, {regHL_, image.hl_},
                {regIX, image.ix},   {regIY, image.iy},   {regSP, image.sp},   {regPC, image.pc},
                {regI, image.i},     {regR, image.r},     {regIM, image.im},   {regIFF1, image.iff},
                {regIFF2, image.iff}};
    for (const auto& reg : regs)
        z80ex_set_reg(cpu, reg.reg, reg.value);
    FlatRun run;
    // The clock starts after the copying and register loading, so these do not count.
    const auto start = Clock::now();
    // Stops after the first step that reaches the target, so the total may pass it by part of a
    // step.
    while (run.tstates < tstates)
        run.tstates += z80ex_step(cpu);
    run.seconds = SecondsSince(start);
    z80ex_destroy(cpu);
    return run;
}

FlatRun RunOnQeloCore(const FlatImage& image, long long tstates) {
    auto bus = std::make_unique<FlatBus>();
    bus->memory = image.memory;
    bus->wanted = tstates;
    z80::Processor<FlatBus> cpu{*bus};
    z80::Registers& r = cpu.regs;
    r.AF = image.af;
    r.BC = image.bc;
    r.DE = image.de;
    r.HL = image.hl;
    r.AF_ = image.af_;
    r.BC_ = image.bc_;
    r.DE_ = image.de_;
    r.HL_ = image.hl_;
    r.IX = image.ix;
    r.IY = image.iy;
    r.SP = image.sp;
    r.PC = image.pc;
    r.I = image.i;
    r.R = image.r;
    r.IM = image.im;
    r.IFF1 = r.IFF2 = image.iff;
    FlatRun run;
    const auto start = Clock::now();
    // The first limit follows the same rule as Deadline, which hands out the later ones; capping
    // before the cast keeps a large total within int.
    cpu.Run<false>(static_cast<int>(tstates < FlatBus::kChunk ? tstates : FlatBus::kChunk));
    run.seconds = SecondsSince(start);
    // Deadline zeroes the counter when it adds it to elapsed, so the sum counts no T-state twice.
    run.tstates = bus->elapsed + cpu.t;
    return run;
}

} // namespace bench
