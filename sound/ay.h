// The AY-3-8912 sound chip of the 128K and the +3: three square-wave tone
// generators, one noise generator, one envelope generator, the mixer and
// the three channel outputs with their logarithmic volume steps.
//
// What is modelled (from the chip's data sheet): the chip runs at half the
// processor's clock (1.7734 MHz); a tone generator's output flips every 8 x
// its 12-bit period (R0..R5) chip clocks, so it sounds at clock / (16 x
// period); the noise generator is a 17-bit shift register (taps 17 and 14)
// shifted every 16 x its 5-bit period (R6) clocks; the envelope steps
// through 16 levels, one step every 16 x its 16-bit period (R11, R12) clocks,
// in any of the 16 shapes of R13 (continue, attack, alternate, hold); a
// write to R13 restarts it. A period of 0 acts as 1. Each generator counts
// up and flips when its count reaches the period, so a shorter period takes
// effect at once, a longer one at the end of the current count. The mixer
// (R7 bits 0..5, a set bit switches the source off) gives each channel
// tone AND noise, and a channel is its volume (R8..R10, bit 4 selects the
// envelope) times that: a channel with both sources off is a constant
// level, which is how programs play samples through the volume registers.
// Volumes follow the data sheet's logarithmic scale, 3 dB a step, level 0
// silent. R14 and R15 (the I/O port) make no sound and are only stored.
//
// What is not: the chip's analogue output stage (the channels add
// linearly), and the I/O port. A tone above half the output rate is heard
// as its average (the band-limited result of such a tone is exactly that),
// and a generator nobody hears is moved on arithmetically when it is next
// heard instead of tick by tick; neither can be told apart in the output.
//
// Time: T-states from the start of the current frame; the chip's tick is
// 8 chip clocks, 16 T-states. Writes must come in the order of their
// T-states within a frame; EndFrame(length) ends a frame.
//
// Threads: the emulation thread.
#pragma once

#include "sound/synth.h"

#include <cstdint>

namespace sound {

class Ay {
  public:
    static constexpr int kTstatesPerTick = 16;
    enum class Stereo { kMono, kAbc, kAcb };

    explicit Ay(Synth& synth) : mSynth(synth) {}
    // Sets how the channels are spread over the synth's channels, and the
    // processor clock (for the tones heard as their average). Keeps the
    // registers.
    void Configure(Stereo stereo, double clockHz);
    // When not running, writes only set the registers: nothing is heard and
    // the generators stand still (there is nobody to listen).
    void SetRunning(bool running);

    // Register `reg` (0..15) takes `value` at `tstate` T-states into the frame.
    void Write(uint32_t tstate, int reg, uint8_t value);
    // The frame of `length` T-states has ended.
    void EndFrame(uint32_t length);
    uint8_t Register(int reg) const { return mRegs[reg & 15]; }

  private:
    struct Counter {
        uint32_t count = 0, period = 1;
    };
    void Run(uint32_t until);
    bool Advance(uint32_t ticks); // whether an output may have changed
    void EnvelopeSteps(uint32_t steps);
    void UpdateActive();
    void Emit(uint32_t tstate);
    int EnvelopeLevel() const;

    Synth& mSynth;
    bool mRunning = false;
    uint8_t mRegs[16] = {};
    Counter mTone[3], mNoise, mEnvelope;
    uint8_t mToneOut[3] = {};
    uint32_t mNoisePos = 0; // position in the noise register's sequence
    // The envelope: the step within the current ramp, its direction, and
    // whether it has come to rest (at mHoldLevel).
    int mStep = 0;
    bool mAttack = false, mHolding = true;
    int mHoldLevel = 0;
    // Which generators someone hears (bits 0..2 tones, 3 noise, 4 envelope),
    // and which tones are above half the output rate.
    unsigned mActive = 0;
    bool mFast[3] = {};
    uint32_t mFastPeriod = 4; // the longest such tone period
    uint32_t mNextTick = 0;   // T-state of the next tick
    uint32_t mLastTime = 0;   // of the latest write or output change
    // Amplitudes per channel and volume step, halved (a tone heard as its
    // average counts 1, a high output 2), for the synth's left and right.
    int32_t mHalfLeft[3][16] = {}, mHalfRight[3][16] = {};
    int32_t mLeft = 0, mRight = 0; // the output now
};

} // namespace sound
