#include "host/ZXAudio.h"

#include "config/ZXConfig.h"
#include "core/os/os.h"
#include "core/util.h"
#include "host/kit/SoundPlayer.h"
#include "machine/cpu.h"
#include "media/tapeport.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRate = sound::kSampleRate;
constexpr size_t kDeviceFrames = 480; // the device's buffer: 10 ms
// The queue's target just after a frame arrived (36 ms), and the level at
// which it starts playing again after running dry (25 ms).
constexpr double kTarget = 1728;
constexpr size_t kStartFill = 1200;
constexpr int kFade = 48; // frames: 1 ms
// Below this (of 32767) a sample is silence: the device is not opened for it.
constexpr int kQuiet = 16;

} // namespace

ZXAudio::ZXAudio() : mRing(2 * kRing) {}

ZXAudio::~ZXAudio() = default;

ZXAudio& ZXAudio::Output() {
    static ZXAudio output;
    return output;
}

bool ZXAudio::Open() {
    media_raw_audio_format format;
    format.frame_rate = kRate;
    format.channel_count = 2;
    format.buffer_size = kDeviceFrames * 2 * sizeof(int16_t);
    mPlayer = std::make_unique<BSoundPlayer>(&format, "Qelo", PlayBuffer, this);
    if (mPlayer->InitCheck() != B_OK || mPlayer->Start() != B_OK) {
        OrvMesg(MESG_WARNING, "no sound: the audio device could not be opened (%s)",
                mPlayer->Error().c_str());
        mPlayer.reset();
        mFailed = true;
        return false;
    }
    OnQuit([] { ZXAudio::Output().Close(); });
    return true;
}

void ZXAudio::Close() {
    mPlayer.reset();
}

bool ZXAudio::RealSpeed(int count, int rate) {
    const long long now = system_time();
    const double real = double(now - mLastTime) / 1e6, emulated = double(count) / rate;
    const bool fresh = mLastTime == 0 || real > 0.25; // the first frame, or after a stand-still
    mLastTime = now;
    if (fresh) {
        mSpeed = 1;
        return true;
    }
    mSpeed = 0.9 * mSpeed + 0.1 * (emulated > 0 ? real / emulated : 1);
    return mSpeed > 0.75 && mSpeed < 1.33;
}

void ZXAudio::SoundSamples(const int16_t* samples, int count, int channels, int rate) {
    const ZXConfig* conf = ZXConfig::smpConf;
    if (!conf || !conf->sound) {
        mLastTime = 0; // muted: the queue runs dry and fades out
        return;
    }
    if (!mPlayer) {
        // The device opens with the machine's first sound: a run that stays
        // silent (a program at its prompt, a game without sound) never loads
        // the audio libraries nor keeps the device from others.
        if (mFailed) return;
        if (Silent(samples, count * channels)) {
            mBeforeOpen += count;
            return;
        }
        if (!Open()) return;
        mOpened = true;
    }
    // Fast loading: silent from its first frame, and back at real speed at
    // once after its last (the speed is measured anew).
    if (conf->tapeFastLoad && TapeFastLoading()) {
        mLastTime = 0;
        mFastLoadMuted += count;
        return;
    }
    if (Unpaced || !RealSpeed(count, rate)) return;
    Push(samples, count, channels);
}

bool ZXAudio::Silent(const int16_t* samples, int count) const {
    for (int i = 0; i < count; ++i)
        if (std::abs(samples[i]) > kQuiet) return false;
    return true;
}

void ZXAudio::Push(const int16_t* samples, int count, int channels) {
    const size_t write = mWrite.load(std::memory_order_relaxed);
    const size_t fill = write - mRead.load(std::memory_order_acquire);
    // The ratio of output to input frames: its slow part follows the
    // clocks' drift, its quick part the queue's level.
    // The device takes whole buffers, so the level is smoothed first.
    mLevel = 0.8 * mLevel + 0.2 * (double(fill) + count);
    const double error = (mLevel - kTarget) / kTarget;
    mBase = std::clamp(mBase - 0.0005 * error, 0.98, 1.02);
    const double ratio = std::clamp(mBase * (1 - 0.01 * error), 0.97, 1.03);
    const double step = 1 / ratio;
    size_t out = write;
    const auto frame = [&](int i, int c) {
        return i < 0 ? mLast[c] : samples[size_t(i) * size_t(channels) + size_t(c % channels)];
    };
    for (; mPhase < count - 1; mPhase += step) {
        if (out - write + fill >= kRing) break; // full: the rest is dropped
        const int i = int(std::floor(mPhase));
        const double f = mPhase - i;
        for (int c = 0; c < 2; ++c) {
            const double a = frame(i, c), b = frame(i + 1, c);
            mRing[2 * (out % kRing) + size_t(c)] = int16_t(std::lround(a + f * (b - a)));
        }
        ++out;
    }
    mPhase = std::max(mPhase - count, -1.0);
    if (count > 0)
        for (int c = 0; c < 2; ++c)
            mLast[c] = frame(count - 1, c);
    mWrite.store(out, std::memory_order_release);
    mQueued += (long long)(out - write);
}

void ZXAudio::PlayBuffer(void* cookie, void* buffer, size_t size, const media_raw_audio_format&) {
    static_cast<ZXAudio*>(cookie)->Fill(static_cast<int16_t*>(buffer),
                                        size / (2 * sizeof(int16_t)));
}

void ZXAudio::Fill(int16_t* out, size_t frames) {
    size_t read = mRead.load(std::memory_order_relaxed);
    size_t available = mWrite.load(std::memory_order_acquire) - read;
    if (mStarved && available >= kStartFill) {
        mStarved = false;
        mFade = -kFade; // fade in
    }
    long long played = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (!mStarved && available > 0) {
            double gain = 1;
            if (mFade < 0) gain = double(kFade + mFade++) / kFade;
            for (int c = 0; c < 2; ++c) {
                mHeld[c] = mRing[2 * (read % kRing) + size_t(c)];
                out[2 * i + size_t(c)] = int16_t(std::lround(mHeld[c] * gain));
            }
            ++read;
            --available;
            ++played;
            continue;
        }
        if (!mStarved) { // ran dry: fade the last frame out
            mStarved = true;
            mFade = kFade;
            ++mUnderruns;
        }
        const double gain = mFade > 0 ? double(mFade--) / kFade : 0;
        for (int c = 0; c < 2; ++c)
            out[2 * i + size_t(c)] = int16_t(std::lround(mHeld[c] * gain));
    }
    mRead.store(read, std::memory_order_release);
    mPlayed += played;
}

ZXAudio::Figures ZXAudio::GetFigures() const {
    return {mQueued.load(),        mPlayed.load(),     mUnderruns.load(),
            mFastLoadMuted.load(), mBeforeOpen.load(), mOpened.load()};
}
