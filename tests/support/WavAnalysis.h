// A small analysis of the WAV files qelo-run writes (--run-wav), for tests
// of the sound: the file read back, the stretches where there is sound, the
// pitch of a stretch from its zero crossings, the notes of a melody, the
// level of a stretch. Times are in seconds from the start of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelo::test {

struct Wav {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples; // interleaved
    size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
    double Seconds() const { return rate ? double(Frames()) / rate : 0; }
    // One channel (0 left, 1 right), or their mean (-1).
    std::vector<double> Channel(int channel = -1) const;
};

// Reads a 16-bit PCM WAV file; false with the reason in error.
bool ReadWav(const std::string& path, Wav& wav, std::string& error);

struct Stretch {
    double start, length;
    double End() const { return start + length; }
};
// The stretches where some sample's magnitude exceeds threshold, with gaps
// shorter than `bridge` seconds closed.
std::vector<Stretch> Stretches(const std::vector<double>& x, int rate, double threshold = 8,
                               double bridge = 0.03);

// The times (in samples) at which the signal rises through zero, counted
// only after it was below minus half its median magnitude and then above
// plus that (so that ringing near a step does not count), between from and
// to seconds.
std::vector<size_t> Rises(const std::vector<double>& x, int rate, double from, double to);
// The pitch between from and to, from the rises; 0 with fewer than two.
double Frequency(const std::vector<double>& x, int rate, double from, double to);

// The notes of a melody: within each stretch of sound, runs of at least
// minCycles cycles whose lengths stay within 1.5 % of the run's first ones,
// with their pitch.
struct Note {
    double start, length, hz;
};
std::vector<Note> Notes(const std::vector<double>& x, int rate, int minCycles = 20);

// Root mean square, and half the distance between the lowest and highest
// sample, between from and to; whether every sample there is zero.
double Rms(const std::vector<double>& x, int rate, double from, double to);
double Amplitude(const std::vector<double>& x, int rate, double from, double to);
bool Silent(const std::vector<double>& x, int rate, double from, double to);

} // namespace qelo::test
