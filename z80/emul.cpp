// The execution loop: one instruction per pass, scan lines of cyclesPerLine
// T-states, the frame work when line 0 completes (events, flashing, refresh,
// the wait for the frame timer, the maskable interrupt), delayed EI, and the
// fixed-address hooks tested before each instruction fetch.
//
// The decoders are included here so that the whole instruction path is one
// function: a pass is the line-length test, the hook test, a direct
// page-table fetch, one table dispatch per opcode byte, and the EI test. The
// processor state that changes on every instruction lives in a small record
// of locals (z80/ops.h, Core) that is written back to Cpu, Tstates and the
// flag variables before any code outside the decoders runs. The hook
// addresses (0x0008, 0x0066, 0x0700, 0x1708) all have the bits of kHookMask
// clear, so most instructions pass the hook test with one AND; at a hook
// address, and for every instruction while page 2 is at 0x0000 on the +3,
// the full test runs out of line.
//
// The loop body is compiled twice: a plain one for speed, and a careful one
// that also tests StopAtPc and the +3's slot 0 and can stop after a single
// pass (EmulateStep). Each frame runs in the body it needs.
#include "z80/emul.h"
#include "core/main.h"
#include "core/pacing.h"
#include "core/util.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "peripherals/fdc.h"
#include "z80/decode_main.h"
#include "z80/ops.h"

#include <climits>

int Tstates, Vline, cyclesPerLine, refreshInterval, nInterrupts;
int delayedEI, EIcount = 1;
bool Unpaced = false;
void (*FrameHook)() = nullptr;
int StopAtPc = -1;
void (*StopAtPcHook)() = nullptr;

namespace {

using namespace z80;

constexpr unsigned kHookMask = 0xE891;
static_assert((0x0008 & kHookMask) == 0 && (0x0066 & kHookMask) == 0 && (0x0700 & kHookMask) == 0 &&
                  (0x1708 & kHookMask) == 0,
              "every hook address must reach the full hook test");

constexpr int kLinesPerFrame = 312;

constexpr bool IsHookAddress(unsigned pc) {
    return pc == 0x0008 || pc == 0x0066 || pc == 0x0700 || pc == 0x1708;
}

// Whether the instruction executed last was the unprefixed HALT, kept between
// calls of Run.
bool lastWasHalt = false;

// Accepts the maskable interrupt at the end of the frame work.
void AcceptInterrupt(bool afterHalt) {
    if (afterHalt) Cpu.PC = static_cast<uint16_t>(Cpu.PC + 1);
    Cpu.IFF2 = Cpu.IFF1;
    Cpu.IFF1 = 0;
    PushWord(Cpu.PC);
    if (Cpu.IM == 2) {
        // The data bus is taken to hold 0xFF.
        Tstates += 19;
        const uint16_t vector = static_cast<uint16_t>(Cpu.I << 8 | 0xFF);
        Cpu.PC = static_cast<uint16_t>(ReadByte(vector) |
                                       ReadByte(static_cast<uint16_t>(vector + 1)) << 8);
    } else {
        Tstates += 13;
        Cpu.PC = 0x0038;
    }
}

__attribute__((noinline, cold)) void FrameWork(bool afterHalt) {
    ++nInterrupts;
    CheckSignals();
    // A snapshot, reset or NMI from the events moves PC off the HALT.
    const uint16_t pcBefore = Cpu.PC;
    CheckEvents();
    if (FrameHook) FrameHook();
    if (nInterrupts % 25 == 0) DoFlashing();
    if (nInterrupts % refreshInterval == 0) ScreenRefresh();
    if (!Unpaced) WaitForFrame();
    if (Cpu.IFF1) AcceptInterrupt(afterHalt && Cpu.PC == pcBefore && ReadByte(Cpu.PC) == 0x76);
}

// Line accounting; true when line 0 completed and the frame work ran.
__attribute__((noinline)) bool LineDone(int cpl, bool afterHalt) {
    Tstates -= cpl;
    const bool frame = Vline == 0;
    if (frame) FrameWork(afterHalt);
    Vline = (Vline + 1) % kLinesPerFrame;
    return frame;
}

// The hooks before the fetch, the fetch (counted into R by the caller) and
// the hook after it, on Cpu.PC.
__attribute__((noinline)) uint8_t FetchWithHooks(uint16_t pc) {
    const ZXConfig& conf = *ZXConfig::smpConf;
    const bool plus3 = conf.machine == 3;
    if (plus3) {
        if (RealPageNumbers[0] == 2) {
            DdCheck();
            pc = Cpu.PC;
        }
    } else if (RealPageNumbers[0] == BasicRom) {
        if ((pc == 0x0008 || pc == 0x1708) && conf.if1)
            PageIn(0, 2);
        else if (pc == 0x0066 && conf.mf128)
            PageIn(0, 3);
    }
    const uint8_t op = ReadByte(pc);
    Cpu.PC = static_cast<uint16_t>(pc + 1);
    // The opcode at 0x0700 of the Interface 1 ROM still executes.
    if (pc == 0x0700 && !plus3 && RealPageNumbers[0] == 2 && conf.if1) PageIn(0, BasicRom);
    return op;
}

Z80_INLINE void EIStep() {
    if (EIcount-- == 0) {
        Cpu.IFF1 = Cpu.IFF2 = 1;
        delayedEI = 0;
        EIcount = 1;
    }
}

// Runs passes from an instruction boundary and returns at the start of the
// pass after the next frame work (true), or earlier when an instruction asks
// to leave (a trap) or, with singlePass, after one pass (false).
//
// The plain body tests nothing per pass but t >= end: its EI step for a pass
// is done at the start of the next one (EI asks for attention), which is the
// same moment, as nothing happens in between. It is entered only with no EI
// pending and never on the +3. The careful body does the EI step at the end
// of each pass and also tests StopAtPc and, for the +3 disk hook, the page in
// slot 0.
template <bool kCareful> __attribute__((noinline)) bool Run(bool singlePass) {
    // One table per opcode page; the prefixes dispatch on the next byte.
#define Z80_MAIN_ADDRESS(n)                                                                        \
    (n) == 0xCB   ? &&prefix_cb                                                                    \
    : (n) == 0xDD ? &&prefix_dd                                                                    \
    : (n) == 0xED ? &&prefix_ed                                                                    \
    : (n) == 0xFD ? &&prefix_fd                                                                    \
                  : &&op_##n,
#define Z80_CB_ADDRESS(n) &&cb_##n,
#define Z80_ED_ADDRESS(n) &&ed_##n,
#define Z80_DD_ADDRESS(n) &&dd_##n,
#define Z80_FD_ADDRESS(n) &&fd_##n,
    static void* const kDispatch[256] = {Z80_OPCODES(Z80_MAIN_ADDRESS)};
    static void* const kDispatchCB[256] = {Z80_OPCODES(Z80_CB_ADDRESS)};
    static void* const kDispatchED[256] = {Z80_OPCODES(Z80_ED_ADDRESS)};
    static void* const kDispatchDD[256] = {Z80_OPCODES(Z80_DD_ADDRESS)};
    static void* const kDispatchFD[256] = {Z80_OPCODES(Z80_FD_ADDRESS)};
#undef Z80_MAIN_ADDRESS
#undef Z80_CB_ADDRESS
#undef Z80_ED_ADDRESS
#undef Z80_DD_ADDRESS
#undef Z80_FD_ADDRESS
    const int cpl = cyclesPerLine;
    Core c{{}, {}, Cpu.PC, Tstates, LiveFlags(), 0, false, lastWasHalt};
    passEnd = INT_MIN; // the first pass looks
    MapMemory(c);
    bool frameDone = false;
    for (;;) {
    pass:
        __attribute__((unused));
        if (Z80_UNLIKELY(c.t >= passEnd)) {
            if constexpr (!kCareful) {
                if (delayedEI) EIStep(); // owed by the previous pass
            }
            if (frameDone || c.leave) break;
            if (!kCareful && c.t < cpl && !delayedEI && !IsHookAddress(c.pc) &&
                Read8(c, c.pc) == 0x76) {
                // A HALT is next: its passes up to the end of the line, at
                // once. Each would take 4 T-states and count one fetch into R.
                const int passes = (cpl - c.t + 3) / 4;
                c.t += 4 * passes;
                c.fetches += static_cast<unsigned>(passes);
                c.halted = true;
            }
            if (c.t >= cpl) {
                Flush(c);
                frameDone = LineDone(cpl, c.halted);
                Reload(c);
            }
            c.halted = false;
            passEnd = frameDone || delayedEI ? INT_MIN : cpl;
        }
        if constexpr (kCareful) {
            if (c.pc == StopAtPc && StopAtPcHook) {
                Flush(c);
                StopAtPcHook();
                Reload(c);
            }
        }
        const unsigned pc = c.pc;
        unsigned op;
        if (Z80_UNLIKELY(((pc & kHookMask) == 0 && IsHookAddress(pc)) ||
                         (kCareful && RealPageNumbers[0] == 2))) {
            Flush(c);
            op = FetchWithHooks(static_cast<uint16_t>(pc));
            Reload(c);
        } else {
            op = Read8(c, pc);
            c.pc = static_cast<uint16_t>(pc + 1);
        }
        ++c.fetches;
        goto* kDispatch[op];
        // The byte after a prefix is fetched and counted like an opcode.
    prefix_cb:
        op = Fetch8(c);
        ++c.fetches;
        goto* kDispatchCB[op];
    prefix_ed:
        op = Fetch8(c);
        ++c.fetches;
        goto* kDispatchED[op];
    prefix_dd:
        op = Fetch8(c);
        ++c.fetches;
        goto* kDispatchDD[op];
    prefix_fd:
        op = Fetch8(c);
        ++c.fetches;
        goto* kDispatchFD[op];
// The end of an unprefixed instruction. The plain body goes on to the next
// one from here, so that each has a dispatch of its own (which the host
// predicts far better than one shared dispatch); whatever needs a look (line
// end, hook address) goes back to the top of the pass.
#define Z80_NEXT                                                                                   \
    if constexpr (kCareful) {                                                                      \
        goto executed;                                                                             \
    } else {                                                                                       \
        const unsigned next = c.pc;                                                                \
        if (Z80_UNLIKELY(c.t >= passEnd || ((next & kHookMask) == 0 && IsHookAddress(next))))      \
            goto pass;                                                                             \
        op = Read8(c, static_cast<uint16_t>(next));                                                \
        c.pc = static_cast<uint16_t>(next + 1);                                                    \
        ++c.fetches;                                                                               \
        goto* kDispatch[op];                                                                       \
    }
// The prefixed pages share the dispatch at the top of the pass: giving them
// their own would add much compile time for little speed.
#define Z80_LABEL_CASES(n)                                                                         \
    op_##n : Exec<kHL, (n)>(c);                                                                    \
    Z80_NEXT                                                                                       \
    cb_##n : CbOp<(n)>(c);                                                                         \
    goto executed;                                                                                 \
    ed_##n : EdOp<(n)>(c);                                                                         \
    goto executed;                                                                                 \
    dd_##n : Exec<kIX, (n)>(c);                                                                    \
    goto executed;                                                                                 \
    fd_##n : Exec<kIY, (n)>(c);                                                                    \
    goto executed;
        Z80_OPCODES(Z80_LABEL_CASES)
#undef Z80_LABEL_CASES
#undef Z80_NEXT
    executed:
        __attribute__((unused));
        if constexpr (kCareful) {
            if (delayedEI) EIStep();
            if (singlePass) break;
        }
    }
    Flush(c);
    lastWasHalt = c.halted;
    return frameDone;
}

} // namespace

int EmulateSetup() {
    const ZXConfig& conf = *ZXConfig::smpConf;
    BasicRom = conf.machine == 48 ? 0 : conf.machine == 128 ? 1 : 3;
    cyclesPerLine = conf.cycles / kLinesPerFrame;
    // The modulo of the frame work needs at least 1.
    refreshInterval = conf.refresh < 1 ? 1 : conf.refresh;
    StartPacing(FramePeriodNs(conf.machine, cyclesPerLine * kLinesPerFrame, conf.ms));
    return 0;
}

void EmulateStep() {
    Run<true>(true);
}

namespace {

// Up to the first pass after the next frame work, in the body it needs.
void RunFrame() {
    for (;;) {
        const bool careful =
            (StopAtPc >= 0 && StopAtPcHook) || delayedEI || ZXConfig::smpConf->machine == 3;
        if (careful ? Run<true>(false) : Run<false>(false)) return;
    }
}

} // namespace

void EmulateFrames(int frames) {
    for (int n = 0; n < frames; ++n)
        RunFrame();
}

int Emulate() {
    const int status = EmulateSetup();
    if (status < 0) return status;
    for (;;)
        RunFrame();
}
