// The ULA's contention on the Spectrum's bus: the delay table of the model
// and the waits of an I/O cycle (machine/bus.h, machine/ulatiming.h).
#include "machine/bus.h"
#include "machine/ulatiming.h"

#include <algorithm>

namespace {

// An instruction may run past the end of the frame's last line before the
// frame work: none runs longer than this, waits included.
constexpr int kOverrun = 256;

} // namespace

void SpectrumBus::SetTiming(int machine) {
    const ula::Timing& timing = ula::TimingOf(machine);
    mMachine = machine;
    mIoContended = timing.ioContended;
    const int frame = std::max(timing.frameTstates, cyclesPerFrame);
    mDelays.assign(static_cast<size_t>(frame + kOverrun), 0);
    for (int t = 0; t < frame; ++t)
        mDelays[static_cast<size_t>(t)] = static_cast<uint8_t>(ula::Delay(timing, t));
    mDelay = mDelays.data();
    mDelayCount = static_cast<unsigned>(mDelays.size());
}

// The I/O cycle by its port: the ULA port (A0 low) and a high byte in a
// contended slot, as the 48K and 128K delay it. C is one T-state that waits
// for the ULA, N one that does not:
//   high byte   ULA port        other port
//   plain       N, C + 3        N, N, N, N
//   contended   C, C + 3        C, C, C, C
int SpectrumBus::IoDelay(uint16_t port, int t) const {
    if (!mIoContended) return 0;
    const bool ula = !(port & 0x01);
    const int start = t;
    if (!Contended(port)) {
        if (ula) t += DelayAt(t + 1);
        return t - start;
    }
    if (ula) {
        t += DelayAt(t);
        t += DelayAt(t + 1);
        return t - start;
    }
    for (int i = 0; i < 4; ++i)
        t += DelayAt(t) + 1;
    return t - start - 4;
}

// Each pass waits for the ULA at its start; the byte fetched is the last
// the processor read in contended memory.
SpectrumBus::HaltRun SpectrumBus::ContendedHaltPasses(uint16_t next, int limit, int t) {
    unsigned passes = 0;
    do {
        t += DelayAt(t) + 4;
        ++passes;
    } while (t < limit);
    mLastContended = Peek(next);
    return {t, passes};
}
