/*
 * Three tap functions turn port activity, stamped with T-states, into calls on two beepers and the
 * sound chip, which add their steps to one shared synth. FrameEnd closes the frame in the devices,
 * then in the synth, and hands the finished samples to every sink. After that it looks for a
 * changed model or sink list, so such a change takes effect between frames.
 */
#include "sound/sound.h"

#include "config/ZXConfig.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "sound/ay.h"
#include "sound/beeper.h"
#include "sound/synth.h"

#include <algorithm>
#include <vector>

namespace {

// The speaker's level by bits 4 and 3 of the ULA port, in sample units.
constexpr int32_t kSpeakerLevel[4] = {0, 1100, 11400, 12000};

sound::Synth gSynth;
sound::Beeper gBeeper(gSynth);
// The tape's signal on the EAR input, heard as the loading noise, at about
// the MIC bit's weight.
sound::Beeper gTapeNoise(gSynth);
constexpr int32_t kTapeNoiseLevel = 1100;
sound::Ay gAy(gSynth);
std::vector<SoundSink*> gSinks;
std::vector<int16_t> gSamples;
bool gRunning = false; // some sink listens
int gMachine = 48;
int gStereo = -1;

bool HasAy(int machine) {
    return machine != 48;
}

void UlaTap(uint32_t tstate, uint8_t value) {
    // Bit 4 becomes the index's high bit and bit 3 its low one: 0x10 gives index 2, level 11400,
    // and 0x18 gives index 3, level 12000.
    if (gRunning) gBeeper.Change(tstate, kSpeakerLevel[(value >> 3) & 3]);
}

void EarTap(uint32_t tstate, bool level) {
    if (gRunning) gTapeNoise.Change(tstate, level ? kTapeNoiseLevel : 0);
}

void AyTap(uint32_t tstate, int reg, uint8_t value) {
    if (HasAy(gMachine)) gAy.Write(tstate, reg, value);
}

// Starts or stops the synthesis when the sinks or the model change.
void Follow() {
    const int machine = ZXConfig::smpConf ? ZXConfig::smpConf->machine.load() : 48;
    const bool running = !gSinks.empty();
    if (machine != gMachine) {
        gMachine = machine;
        gSynth.SetClock(SoundClockHz(machine));
        gAy.Configure(sound::Ay::Stereo(gStereo < 0 ? 0 : gStereo), SoundClockHz(machine));
        gAy.SetRunning(running && HasAy(machine));
    }
    if (running != gRunning) {
        gRunning = running;
        gSynth.Clear();
        gAy.SetRunning(running && HasAy(machine));
        // The cleared synth sums from 0 again, so the beepers must too: a kept level of 11400
        // would turn a change to 0 into a step of -11400 from silence.
        gBeeper.Reset();
        gTapeNoise.Reset();
    }
}

void FrameEnd(uint32_t length) {
    if (gRunning) {
        // The devices go first, as steps are placed relative to the frame start that
        // gSynth.EndFrame moves on.
        if (HasAy(gMachine)) gAy.EndFrame(length);
        gBeeper.EndFrame(length);
        gTapeNoise.EndFrame(length);
        const int count = gSynth.EndFrame(length);
        const int channels = gSynth.Channels();
        // 69888 T-states at 3.5 MHz make 958.46 samples; the fraction stays in the synth, so the
        // count varies between frames.
        gSamples.resize(size_t(count) * size_t(channels));
        const int got = gSynth.Read(gSamples.data(), count);
        for (SoundSink* sink : gSinks)
            sink->SoundSamples(gSamples.data(), got, channels, gSynth.SampleRate());
    }
    Follow();
}

} // namespace

double SoundClockHz(int machine) {
    return machine == 48 ? 3500000.0 : 3546900.0;
}

void SoundInit() {
    const ZXConfig* conf = ZXConfig::smpConf;
    const int stereo = conf && conf->stereo >= 0 && conf->stereo < 3 ? conf->stereo : 1;
    gMachine = conf ? conf->machine.load() : 48;
    gStereo = stereo;
    gRunning = !gSinks.empty();
    gSynth.Configure(SoundClockHz(gMachine), sound::kSampleRate, stereo == 0 ? 1 : 2);
    gBeeper.Reset();
    gTapeNoise.Reset();
    gAy.Configure(sound::Ay::Stereo(stereo), SoundClockHz(gMachine));
    gAy.SetRunning(gRunning && HasAy(gMachine));
    UlaSoundTap = UlaTap;
    EarSoundTap = EarTap;
    AySoundTap = AyTap;
    FrameEndTap = FrameEnd;
}

void SoundAddSink(SoundSink* sink) {
    // A sink added twice is kept once, so it gets each frame's samples once.
    if (std::find(gSinks.begin(), gSinks.end(), sink) == gSinks.end()) gSinks.push_back(sink);
}

void SoundRemoveSink(SoundSink* sink) {
    gSinks.erase(std::remove(gSinks.begin(), gSinks.end(), sink), gSinks.end());
}

int SoundChannels() {
    return gSynth.Channels();
}
