// Band-limited synthesis of a signal that is a staircase in emulated time:
// the sound devices report each change of their output level ("a step of
// this size at this T-state"), and the buffer turns the steps into samples
// at the output rate, free of aliasing.
//
// Each step is added as a band-limited step: the impulse of a windowed sinc
// (cut off a little below half the output rate) is added to a buffer of
// differences at the step's sub-sample position (one of kPhases), and the
// samples are the running sum of that buffer. So a step costs kTaps
// additions whatever the output rate, a level that does not change costs
// nothing, and a signal toggling far above the output rate (a beeper loop,
// an ultrasonic AY tone) comes out as its band-limited self instead of an
// aliasing whistle. Each phase of the kernel sums exactly to one in integer
// arithmetic, so the running sum returns exactly to the level and never
// drifts. A one-pole high-pass (about 15 Hz at 48 kHz, the coupling
// capacitor of the real machine's output) takes away the constant part, so
// a machine that makes no sound gives exact digital silence after a short
// decay, whatever level its speaker bit rests at.
//
// Time: the caller counts clocks (T-states) from the start of the current
// frame. EndFrame(length) ends a frame of `length` clocks; the samples up to
// that point are then final and can be read. The clock-to-sample ratio is
// fixed point (32 fractional bits), so the sample count of a run depends
// only on the emulated time: runs are repeatable to the byte.
//
// Threads: one owner (the emulation thread).
#pragma once

#include <cstdint>
#include <vector>

namespace sound {

class Synth {
  public:
    static constexpr int kTaps = 16;       // kernel length, in output samples
    static constexpr int kPhaseBits = 10;  // sub-sample positions: 1024
    static constexpr int kKernelBits = 13; // each kernel phase sums to 1 << 13
    static constexpr int kMaxChannels = 2; // interleaved left, right

    Synth();
    // Sets the clock, the output rate and the channel count (1 or 2) and
    // clears the buffer.
    void Configure(double clockHz, int sampleRate, int channels);
    // Changes the clock (a model change), keeping what is in the buffer.
    void SetClock(double clockHz);
    int Channels() const { return mChannels; }
    int SampleRate() const { return mSampleRate; }

    // A step of `delta` (sample units, int16 full scale) at `clock` clocks
    // after the start of the frame. Stereo: left and right deltas.
    void AddStep(uint32_t clock, int32_t delta) {
        const Position p = At(clock);
        AddKernel(mDiff.data() + p.index, Kernel(p.phase), delta);
        if (p.index + kTaps > mEnd) mEnd = p.index + kTaps;
    }
    void AddStep(uint32_t clock, int32_t left, int32_t right) {
        const Position p = At(clock);
        AddKernel2(mDiff.data() + 2 * p.index, Kernel(p.phase), left, right);
        if (p.index + kTaps > mEnd) mEnd = p.index + kTaps;
    }

    // Ends the frame; returns the number of samples (per channel) that can
    // be read now.
    int EndFrame(uint32_t clocks);
    int Available() const { return int(mOffset >> 32); }
    // Reads up to `count` samples per channel (interleaved when stereo)
    // into out; returns the number read.
    int Read(int16_t* out, int count);
    // Drops the buffered steps and returns to silence.
    void Clear();

  private:
    static constexpr int kPhases = 1 << kPhaseBits;
    static constexpr int kCapacity = 16384; // samples per channel, beyond a frame's

    struct Position {
        uint32_t index, phase;
    };
    Position At(uint32_t clock) const {
        const uint64_t pos = mOffset + uint64_t(clock) * mFactor;
        uint32_t index = uint32_t(pos >> 32);
        if (index > kCapacity) index = kCapacity; // a time far in the future
        return {index, uint32_t(pos >> (32 - kPhaseBits)) & (kPhases - 1)};
    }
    const int16_t* Kernel(uint32_t phase) const { return mKernel[phase]; }
    // Whether every sample from here on is 0 until the next step.
    bool Silent() const;
    static void AddKernel(int32_t* at, const int16_t* kernel, int32_t delta) {
        for (int k = 0; k < kTaps; ++k)
            at[k] += kernel[k] * delta;
    }
    static void AddKernel2(int32_t* at, const int16_t* kernel, int32_t left, int32_t right) {
        for (int k = 0; k < kTaps; ++k) {
            at[2 * k] += kernel[k] * left;
            at[2 * k + 1] += kernel[k] * right;
        }
    }

    int16_t mKernel[kPhases][kTaps];
    std::vector<int32_t> mDiff; // (kCapacity + kTaps) * channels differences
    uint64_t mFactor = 0;       // samples per clock, 32 fractional bits
    uint64_t mOffset = 0;       // the frame's start in samples, 32 fractional bits
    uint32_t mEnd = 0;          // the samples beyond this index hold no steps yet
    int mChannels = 1;
    int mSampleRate = 48000;
    // Per channel: the running sum (the level, kKernelBits fractional bits),
    // and the high-pass filter's last input and output.
    int32_t mSum[kMaxChannels] = {}, mLastIn[kMaxChannels] = {}, mOut[kMaxChannels] = {};
};

} // namespace sound
