// The machine's sound: the speaker of the ULA on every model and the
// AY-3-8912 on the 128K and the +3, mixed by one band-limited synthesis
// (sound/synth.h) at kSampleRate, mono or stereo by the `stereo` setting.
//
// The devices hear the ports through the taps of machine/io.h (each change
// stamped with its T-state in the frame) and the end of every frame through
// the execution loop's FrameEndTap; then the frame's samples go to the
// sinks: the desktop's audio output, qelo-run's WAV file. With no sink
// nothing is synthesised (the sound-chip registers are still kept). Nothing
// here calls an audio interface; the samples depend only on emulated time,
// so the same run gives the same samples.
//
// The speaker's level by the port's bits 4 (speaker) and 3 (MIC): the ULA
// drives one pin with both, the MIC bit at about a tenth of the speaker's
// swing (the output voltages of an issue 3 machine: 0.34, 0.66, 3.56 and
// 3.70 V for neither, MIC, speaker, both).
//
// Threads: SoundInit, the taps and the frame end run on the emulation
// thread; sinks are added and removed before it runs or on it. A sink's
// SoundSamples is called on the emulation thread.
#pragma once

#include <cstdint>

namespace sound {
constexpr int kSampleRate = 48000;
}

class SoundSink {
  public:
    virtual ~SoundSink() = default;
    // `count` samples per channel, interleaved when channels is 2, at `rate`
    // samples per second: one frame's worth.
    virtual void SoundSamples(const int16_t* samples, int count, int channels, int rate) = 0;
};

// Sets the devices up from the settings (model, `stereo`) and installs the
// taps; again after a change of the `stereo` setting.
void SoundInit();
void SoundAddSink(SoundSink* sink);
void SoundRemoveSink(SoundSink* sink);
// The output's channel count as SoundInit set it (1 or 2).
int SoundChannels();

// The processor clock of a model (48, 128 or 3), T-states per second.
double SoundClockHz(int machine);
