// The benchmark workloads of qelo-bench, kept apart from its command line so
// that another headless program (the batch runner) can run them too.
//
// A workload brings a 48K machine up headless the way the start-up does
// (settings record, memory, processor, ROM images, the loop's setup), in
// unpaced mode, boots its ROM and starts its program; Measure then runs the
// execution loop at full speed for a number of frames and times it.
//
//   idle   the 48K ROM (Debian's OpenSE BASIC by default) idling at its prompt
//   basic  a floating-point loop in 48K BASIC on the original Sinclair ROM:
//          10 LET x=0: FOR i=1 TO 1000000: LET x=x+SIN i*1.5: NEXT i
//          put into the program area through the ROM's own MAKE-ROOM and
//          started by typing RUN on the emulated keyboard
//   mix    a Z80 program looping through every instruction group
//          (tools/qelo-bench/mix.asm), run from 0x8000 with interrupts off
//
// The core's globals exist once per process: one workload per process.
#pragma once

#include <cstdint>
#include <string>

namespace qelo::bench {

struct Result {
    long frames;
    uint64_t tstates;
    double seconds;
    double Mhz() const { return seconds > 0 ? tstates / seconds / 1e6 : 0; }
    double TimesRealSpeed() const { return Mhz() / 3.5; }
};

// The names above, in that order.
extern const char* const kWorkloads[3];

// Prepares the machine for the workload; rom is the 48K ROM image ("" for
// the workload's default). Returns false after a message when the workload
// is unknown or a file it needs is missing.
bool Prepare(const std::string& workload, const std::string& rom);

// Runs the prepared machine for the given number of frames.
Result Measure(long frames);

// After Measure: whether the workload is still doing what it should (the
// BASIC loop running without error, the mix inside its program). False
// after a message otherwise.
bool StillRunning();

} // namespace qelo::bench
