// The band-limited synthesis: a step reaches its level and the output then
// returns to exact digital silence; silence leaves nothing behind; frames
// join without a seam; the sample count follows emulated time alone.
#include "sound/synth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kFrame = 69888;

// Runs `frames` frames of `synth`, calling step(frame) before each ends; the
// samples of channel 0.
template <typename F> std::vector<int> Frames(sound::Synth& synth, int frames, F step) {
    std::vector<int> out;
    std::vector<int16_t> buffer(4096);
    for (int f = 0; f < frames; ++f) {
        step(f);
        const int n = synth.Read(buffer.data(), synth.EndFrame(kFrame) > 0 ? 4096 / 2 : 0);
        for (int i = 0; i < n; ++i)
            out.push_back(buffer[size_t(i) * size_t(synth.Channels())]);
    }
    return out;
}

TEST(Synth, AStepRisesToItsLevelAndDecaysToDigitalSilence) {
    sound::Synth synth;
    synth.Configure(3500000, 48000, 1);
    const std::vector<int> out = Frames(synth, 50, [&](int f) {
        if (f == 0) synth.AddStep(1000, 10000);
    });
    int peak = 0;
    for (int v : out)
        peak = std::max(peak, v);
    EXPECT_GT(peak, 9500) << "the step's level, less the high-pass's first droop";
    EXPECT_LT(peak, 11500) << "with little ringing";
    for (size_t i = out.size() - 4800; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << "exact silence in the last 0.1 s, sample " << i;
}

TEST(Synth, ASilenceOfAnyLengthLeavesTheStateAStepStartsFrom) {
    // At a clock of 64 clocks per sample a frame is exactly 1092 samples, so
    // the step falls at the same sub-sample position whatever its frame.
    const auto afterSilence = [](int silentFrames) {
        sound::Synth synth;
        synth.Configure(48000.0 * 64, 48000, 2);
        const std::vector<int> out = Frames(synth, silentFrames + 20, [&](int f) {
            if (f == silentFrames) synth.AddStep(1000, 10000, -5000);
        });
        return std::vector<int>(out.begin() + silentFrames * 1092, out.end());
    };
    const std::vector<int> fresh = afterSilence(0);
    EXPECT_EQ(fresh.size(), 20u * 1092u);
    EXPECT_EQ(afterSilence(1), fresh);
    EXPECT_EQ(afterSilence(100), fresh);
}

TEST(Synth, TheSampleCountFollowsEmulatedTimeExactly) {
    struct Case {
        double clock;
        int frames;
        size_t samples;
    } cases[] = {
        {3500000, 50, 47923},   // 50 x 69888 T-states at 3.5 MHz: 0.998 s
        {3546900, 50, 47289},   // the 128K's clock
        {3500000, 500, 479232}, // no rounding drift over ten seconds
    };
    for (const Case& c : cases) {
        sound::Synth synth;
        synth.Configure(c.clock, 48000, 2);
        EXPECT_EQ(Frames(synth, c.frames, [](int) {}).size(), c.samples) << c.clock;
    }
}

TEST(Synth, AToneAcrossFrameBoundariesHasNoSeam) {
    // A square wave whose edges fall anywhere against the frames: every
    // half period comes out alike, the frame ends included.
    sound::Synth synth;
    synth.Configure(3500000, 48000, 1);
    int level = 0;
    uint32_t t = 0;
    const std::vector<int> out = Frames(synth, 60, [&](int) {
        for (; t < kFrame; t += 1750) { // 1 kHz
            const int next = level ? 0 : 8000;
            synth.AddStep(t, next - level);
            level = next;
        }
        t -= kFrame;
    });
    // After the high-pass has settled, the peaks of all cycles agree.
    int low = 1 << 20, high = -(1 << 20);
    for (size_t i = 48000; i + 48 < out.size(); i += 48) {
        int peak = 0;
        for (size_t j = i; j < i + 48; ++j)
            peak = std::max(peak, std::abs(out[j]));
        low = std::min(low, peak);
        high = std::max(high, peak);
    }
    EXPECT_LE(high - low, 40) << "peaks from " << low << " to " << high;
}

} // namespace
