#include "sound/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sound {

namespace {

// The cut-off, in cycles per output sample: a little below half the rate,
// so that the kernel's transition band ends near the rate's half.
constexpr double kCutoff = 0.45;
// The high-pass: out -= out >> kHighPassShift per sample, a time constant of
// 512 samples (about 15 Hz at 48 kHz).
constexpr int kHighPassShift = 9;

double Blackman(double u) { // u in -1..1
    return 0.42 + 0.5 * std::cos(M_PI * u) + 0.08 * std::cos(2 * M_PI * u);
}

} // namespace

Synth::Synth() {
    // Phase p puts the step at p / kPhases of a sample after the index it is
    // added at; tap j is the sample (kTaps / 2 - 1) before the step's own.
    constexpr int kHalf = kTaps / 2;
    for (int p = 0; p < kPhases; ++p) {
        double taps[kTaps];
        double total = 0;
        for (int j = 0; j < kTaps; ++j) {
            const double x = j - (kHalf - 1) - double(p) / kPhases;
            const double arg = 2 * kCutoff * x;
            const double sinc = arg == 0 ? 1 : std::sin(M_PI * arg) / (M_PI * arg);
            taps[j] = 2 * kCutoff * sinc * Blackman(x / kHalf);
            total += taps[j];
        }
        int sum = 0, largest = 0;
        for (int j = 0; j < kTaps; ++j) {
            mKernel[p][j] = int16_t(std::lround(taps[j] / total * (1 << kKernelBits)));
            sum += mKernel[p][j];
            if (mKernel[p][j] > mKernel[p][largest]) largest = j;
        }
        mKernel[p][largest] = int16_t(mKernel[p][largest] + ((1 << kKernelBits) - sum));
    }
    Configure(3500000, 48000, 1);
}

void Synth::Configure(double clockHz, int sampleRate, int channels) {
    mSampleRate = sampleRate;
    mChannels = channels == 2 ? 2 : 1;
    mDiff.assign(size_t(kCapacity + kTaps) * size_t(mChannels), 0);
    SetClock(clockHz);
    Clear();
}

void Synth::SetClock(double clockHz) {
    mFactor = uint64_t(std::llround(double(mSampleRate) / clockHz * 4294967296.0));
}

void Synth::Clear() {
    std::fill(mDiff.begin(), mDiff.end(), 0);
    mOffset = 0;
    mEnd = 0;
    for (int c = 0; c < kMaxChannels; ++c)
        mSum[c] = mLastIn[c] = mOut[c] = 0;
}

// No step in the buffer, every level steady and every filter output at a
// resting value: from here on the filter keeps its state (out >> shift is
// 0) and every sample rounds to 0.
bool Synth::Silent() const {
    if (mEnd != 0) return false;
    for (int c = 0; c < mChannels; ++c)
        if (mSum[c] != mLastIn[c] || mOut[c] < 0 || mOut[c] >= (1 << kHighPassShift)) return false;
    static_assert((1 << kHighPassShift) <= (1 << (kKernelBits - 1)),
                  "a resting output rounds to 0");
    return true;
}

int Synth::EndFrame(uint32_t clocks) {
    mOffset += uint64_t(clocks) * mFactor;
    const uint64_t limit = uint64_t(kCapacity) << 32;
    if (mOffset > limit) mOffset = limit; // nobody read: keep the newest
    return Available();
}

int Synth::Read(int16_t* out, int count) {
    count = std::min(count, Available());
    if (count <= 0) return 0;
    const int channels = mChannels;
    if (Silent()) { // what the loop below gives, without it
        std::fill(out, out + size_t(count) * size_t(channels), int16_t(0));
        mOffset -= uint64_t(count) << 32;
        return count;
    }
    for (int c = 0; c < channels; ++c) {
        const int32_t* diff = mDiff.data() + c;
        int32_t sum = mSum[c], last = mLastIn[c], y = mOut[c];
        for (int i = 0; i < count; ++i) {
            sum += diff[i * channels];
            y += sum - last;
            last = sum;
            y -= y >> kHighPassShift;
            int32_t sample = (y + (1 << (kKernelBits - 1))) >> kKernelBits;
            sample = std::clamp(sample, int32_t(-32768), int32_t(32767));
            out[i * channels + c] = int16_t(sample);
        }
        mSum[c] = sum;
        mLastIn[c] = last;
        mOut[c] = y;
    }
    // What lies beyond the samples read moves to the front.
    const size_t used = size_t(count) * size_t(channels);
    const uint32_t end = std::max<uint32_t>(mEnd, uint32_t(count));
    const size_t rest = size_t(end - uint32_t(count)) * size_t(channels);
    std::memmove(mDiff.data(), mDiff.data() + used, rest * sizeof(int32_t));
    std::fill(mDiff.begin() + long(rest), mDiff.begin() + long(rest + used), 0);
    mEnd = end - uint32_t(count);
    mOffset -= uint64_t(count) << 32;
    return count;
}

} // namespace sound
