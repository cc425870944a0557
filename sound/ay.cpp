#include "sound/ay.h"

#include <algorithm>
#include <vector>

namespace sound {

namespace {

// Bits of each register the chip keeps.
constexpr uint8_t kRegisterMask[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                       0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};

// The volume steps: 3 dB each (a factor of 1/sqrt(2) in amplitude) below
// the loudest, step 0 silent: 1000 * 2^((v - 15) / 2).
constexpr int kVolume[16] = {0, 8, 11, 16, 22, 31, 44, 63, 88, 125, 177, 250, 354, 500, 707, 1000};
// One channel at its loudest, in sample units: three of them and the beeper
// together stay within 16 bits.
constexpr int kChannelPeak = 7000;

// Left and right weights (per cent) of channels A, B, C: a channel at the
// side is heard mostly there, the middle one on both sides.
struct Pan {
    int left, right;
};
constexpr Pan kSide = {100, 30}, kMiddle = {70, 70};

// The noise register: 17 bits, shifted right, the new bit 16 is bit 0 XOR
// bit 3; the output is bit 0. Its whole sequence (2^17 - 1 states from 1)
// as bits, so that any number of shifts is one addition.
constexpr uint32_t kNoiseLength = 131071;

const std::vector<uint8_t> kNoiseBits = [] {
    std::vector<uint8_t> b((kNoiseLength + 7) / 8, 0);
    uint32_t reg = 1;
    for (uint32_t i = 0; i < kNoiseLength; ++i) {
        if (reg & 1) b[i >> 3] = uint8_t(b[i >> 3] | (1u << (i & 7)));
        reg = (reg >> 1) | (((reg ^ (reg >> 3)) & 1u) << 16);
    }
    return b;
}();

bool NoiseBit(uint32_t pos) {
    return (kNoiseBits[pos >> 3] >> (pos & 7)) & 1;
}

// Ticks until a counter flips (at least one: a count beyond a shortened
// period flips at the next tick).
inline uint32_t UntilFlip(uint32_t count, uint32_t period) {
    return count >= period ? 1 : period - count;
}

// Moves a counter on by `ticks`; returns how often it flipped.
inline uint32_t Count(uint32_t& count, uint32_t period, uint32_t ticks) {
    const uint32_t first = UntilFlip(count, period);
    if (ticks < first) {
        count += ticks;
        return 0;
    }
    const uint32_t rest = ticks - first;
    if (rest < period) {
        count = rest;
        return 1;
    }
    count = rest % period;
    return 1 + rest / period;
}

} // namespace

void Ay::Configure(Stereo stereo, double clockHz) {
    const bool two = mSynth.Channels() == 2;
    for (int c = 0; c < 3; ++c) {
        // ABC: B in the middle; ACB: C in the middle, B on the right.
        const int middle = stereo == Stereo::kAcb ? 2 : 1;
        Pan pan = c == middle ? kMiddle : kSide;
        const bool right = c == 2 ? middle != 2 : (c == 1 && middle == 2);
        if (right) std::swap(pan.left, pan.right);
        for (int v = 0; v < 16; ++v) {
            const int full = kChannelPeak * kVolume[v] / 1000;
            mHalfLeft[c][v] = two ? full * pan.left / 200 : full / 2;
            mHalfRight[c][v] = two ? full * pan.right / 200 : 0;
        }
    }
    // A tone of period p sounds at clock / (32 p) (16 T-states a tick, two
    // flips a cycle); above half the output rate it is heard as its average.
    const double limit = clockHz / (16.0 * mSynth.SampleRate());
    mFastPeriod = limit > 1 ? uint32_t(limit - 1e-9) : 0;
    for (int c = 0; c < 3; ++c)
        mFast[c] = mTone[c].period <= mFastPeriod;
    UpdateActive();
    mLeft = mRight = 0;
}

void Ay::SetRunning(bool running) {
    mRunning = running;
    mLeft = mRight = 0;
    mLastTime = 0;
}

int Ay::EnvelopeLevel() const {
    if (mHolding) return mHoldLevel;
    return mAttack ? mStep : 15 - mStep;
}

void Ay::EnvelopeSteps(uint32_t steps) {
    if (mHolding || steps == 0) return;
    const uint32_t total = uint32_t(mStep) + steps;
    if (total < 16) {
        mStep = int(total);
        return;
    }
    const uint8_t shape = mRegs[13];
    const bool cont = shape & 8, alternate = shape & 2, hold = shape & 1;
    if (!cont) {
        mHolding = true;
        mHoldLevel = 0;
    } else if (hold) {
        mHolding = true;
        mHoldLevel = (mAttack != alternate) ? 15 : 0;
    } else {
        mStep = int(total % 16);
        if (alternate && ((total / 16) & 1)) mAttack = !mAttack;
    }
}

void Ay::UpdateActive() {
    unsigned active = 0;
    const uint8_t mixer = mRegs[7];
    for (int c = 0; c < 3; ++c) {
        const uint8_t volume = mRegs[8 + c];
        const bool envelope = volume & 0x10;
        // Silent whatever the sources do: volume 0, or an envelope at rest at 0.
        if (envelope ? mHolding && mHoldLevel == 0 : !(volume & 15)) continue;
        if (!(mixer & (1 << c)) && !mFast[c]) active |= 1u << c;
        if (!(mixer & (8 << c))) active |= 8;
        if (envelope && !mHolding) active |= 16;
    }
    mActive = active;
}

bool Ay::Advance(uint32_t ticks) {
    bool changed = false;
    for (int c = 0; c < 3; ++c)
        if (Count(mTone[c].count, mTone[c].period, ticks) & 1) {
            mToneOut[c] ^= 1;
            changed = true;
        }
    if (const uint32_t shifts = Count(mNoise.count, mNoise.period, ticks)) {
        const bool before = NoiseBit(mNoisePos);
        mNoisePos = shifts == 1 && mNoisePos + 1 < kNoiseLength
                        ? mNoisePos + 1
                        : (mNoisePos + shifts) % kNoiseLength;
        changed |= NoiseBit(mNoisePos) != before;
    }
    if (const uint32_t steps = Count(mEnvelope.count, mEnvelope.period, ticks)) {
        const bool held = mHolding;
        EnvelopeSteps(steps);
        if (mHolding != held) UpdateActive();
        changed = true;
    }
    return changed;
}

void Ay::Run(uint32_t until) {
    while (mNextTick < until) {
        // Ticks before `until`, and the first one at which someone hears a
        // generator flip.
        const uint32_t ticks = (until - mNextTick + kTstatesPerTick - 1) / kTstatesPerTick;
        uint32_t next = ticks + 1;
        for (int c = 0; c < 3; ++c)
            if (mActive & (1u << c))
                next = std::min(next, UntilFlip(mTone[c].count, mTone[c].period));
        if (mActive & 8) next = std::min(next, UntilFlip(mNoise.count, mNoise.period));
        if (mActive & 16) next = std::min(next, UntilFlip(mEnvelope.count, mEnvelope.period));
        if (next > ticks) {
            Advance(ticks);
            mNextTick += ticks * kTstatesPerTick;
            return;
        }
        const bool changed = Advance(next);
        const uint32_t at = mNextTick + (next - 1) * kTstatesPerTick;
        mNextTick += next * kTstatesPerTick;
        if (changed) Emit(at);
    }
}

void Ay::Emit(uint32_t tstate) {
    const uint8_t mixer = mRegs[7];
    const bool noise = NoiseBit(mNoisePos);
    const int envelope = EnvelopeLevel();
    int32_t left = 0, right = 0;
    for (int c = 0; c < 3; ++c) {
        const uint8_t volume = mRegs[8 + c];
        const int level = (volume & 0x10) ? envelope : (volume & 15);
        if (!level) continue;
        if (!(mixer & (8 << c)) && !noise) continue;
        const int halves = (mixer & (1 << c)) ? 2 : mFast[c] ? 1 : mToneOut[c] ? 2 : 0;
        left += mHalfLeft[c][level] * halves;
        right += mHalfRight[c][level] * halves;
    }
    if (left == mLeft && right == mRight) return;
    if (tstate < mLastTime) tstate = mLastTime;
    mLastTime = tstate;
    if (mSynth.Channels() == 2)
        mSynth.AddStep(tstate, left - mLeft, right - mRight);
    else
        mSynth.AddStep(tstate, left - mLeft);
    mLeft = left;
    mRight = right;
}

void Ay::Write(uint32_t tstate, int reg, uint8_t value) {
    reg &= 15;
    if (mRunning) {
        if (tstate < mLastTime) tstate = mLastTime;
        Run(tstate);
    }
    value &= kRegisterMask[reg];
    mRegs[reg] = value;
    switch (reg) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        const int c = reg / 2;
        const uint32_t period = mRegs[2 * c] | (mRegs[2 * c + 1] << 8);
        mTone[c].period = period ? period : 1;
        mFast[c] = mTone[c].period <= mFastPeriod;
        break;
    }
    case 6: mNoise.period = 2 * uint32_t(value ? value : 1); break;
    case 11:
    case 12: {
        const uint32_t period = mRegs[11] | (mRegs[12] << 8);
        mEnvelope.period = 2 * (period ? period : 1);
        break;
    }
    case 13:
        mEnvelope.count = 0;
        mStep = 0;
        mAttack = value & 4;
        mHolding = false;
        break;
    default: break;
    }
    UpdateActive();
    if (mRunning) Emit(tstate);
}

void Ay::EndFrame(uint32_t length) {
    if (!mRunning) return;
    Run(length);
    mNextTick = mNextTick > length ? mNextTick - length : 0;
    mLastTime = mLastTime > length ? mLastTime - length : 0;
}

} // namespace sound
