// The run's sound as a WAV file: a sound sink that keeps every sample the
// machine makes (16-bit PCM, mono or stereo as the `stereo` setting has
// it) and writes them at the end of the run, whole (ReplaceFile).
//
// Threads: the samples come on the emulation thread; Write runs there too
// (from the run's end hook).
#pragma once

#include "sound/sound.h"

#include <cstdint>
#include <string>
#include <vector>

class WavRecorder : public SoundSink {
  public:
    void SoundSamples(const int16_t* samples, int count, int channels, int rate) override;
    // The file: a RIFF header and the samples; false with a message when it
    // cannot be written. A run without a frame gives an empty recording at
    // the output's rate.
    bool Write(const std::string& path) const;
    size_t Frames() const { return mChannels ? mSamples.size() / size_t(mChannels) : 0; }

  private:
    std::vector<int16_t> mSamples;
    int mChannels = 0, mRate = 0;
};

// The bytes of a 16-bit PCM WAV file holding `samples` (interleaved).
std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, int channels, int rate);
