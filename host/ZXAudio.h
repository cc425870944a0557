// The machine's sound on the host's loudspeaker: a sound sink (sound/sound.h)
// that hands each frame's samples to the audio device (BSoundPlayer).
//
// Emulated time is the master. The emulation thread puts each frame's
// samples into a queue, resampled by a ratio within 3 % of 1 (within 0.1 % once settled) that holds
// the queue near its target (about 36 ms after a frame arrives, 16 ms before the next), so the
// sound follows the machine however the host's and the device's clocks drift, and never drifts away
// from the picture. The device thread takes from the queue. When the queue runs dry (the machine
// stands still: a file panel, an alert, a pause) the sound fades out in a millisecond and stays
// silent, and it comes back faded in once the queue has filled again, so neither end clicks.
//
// Silent: while the `sound` setting is off (the mute key), while the tape
// deck loads fast (media/tapeport.h; back at once when the load ends), while
// the machine runs unpaced or not at its real speed (the frames' real time
// differs from their emulated time by more than a quarter). The device is opened when the
// first frame with a sound in it arrives with `sound` on (a run that stays silent never loads
// the audio libraries); when it cannot be, one warning says why and the machine runs on
// silently.
//
// Threads: SoundSamples and Close run on the emulation thread; the device's
// thread reads the queue. The queue is a single-producer single-consumer
// ring with atomic positions; the figures are atomic counters.
#pragma once

#include "sound/sound.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class BSoundPlayer;
struct media_raw_audio_format;

class ZXAudio : public SoundSink {
  public:
    ZXAudio();
    ~ZXAudio() override;
    void SoundSamples(const int16_t* samples, int count, int channels, int rate) override;
    // Closes the device (at the end of the emulation).
    void Close();

    // Figures for --run-stats: sample frames queued for the device and
    // played by it, the times the queue ran dry while playing, the sample
    // frames left out while the tape loaded fast and those of the silence
    // before the device opened, and whether it opened.
    struct Figures {
        long long queued, played, underruns, fastLoadMuted, beforeOpen;
        bool open;
    };
    Figures GetFigures() const;

    static ZXAudio& Output(); // the program's one output

  private:
    static void PlayBuffer(void* cookie, void* buffer, size_t size,
                           const media_raw_audio_format& format);
    void Fill(int16_t* out, size_t frames);
    bool Open();
    void Push(const int16_t* samples, int count, int channels);
    bool RealSpeed(int count, int rate);
    // Whether every sample is below kQuiet: nothing to open the device for.
    bool Silent(const int16_t* samples, int count) const;

    std::unique_ptr<BSoundPlayer> mPlayer;
    bool mFailed = false; // the device could not be opened: warned once
    // The ring of stereo frames.
    static constexpr size_t kRing = 8192;
    std::vector<int16_t> mRing;
    std::atomic<size_t> mWrite{0}, mRead{0}; // frame counts, modulo nothing
    // Resampling (emulation thread): the position of the next output frame
    // in input frames from the start of the next block (-1 is the last
    // frame of the previous block), the ratio's slow part, and that frame.
    double mPhase = 0, mBase = 1;
    double mLevel = 0; // the queue's smoothed level after a frame
    int16_t mLast[2] = {};
    // Speed (emulation thread): the host time of the last frame and the
    // mean ratio of real to emulated time.
    long long mLastTime = 0;
    double mSpeed = 1;
    // Device thread: whether the queue ran dry and is filling up again, and
    // the fade of the last frame out or of the first frames in.
    bool mStarved = true;
    int mFade = 0;
    int16_t mHeld[2] = {};
    std::atomic<long long> mQueued{0}, mPlayed{0}, mUnderruns{0}, mFastLoadMuted{0}, mBeforeOpen{0};
    std::atomic<bool> mOpened{false}; // the device was opened (it closes at the end)
};
