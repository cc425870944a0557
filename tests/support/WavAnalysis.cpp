/*
 * Turns a PCM file into plain sample vectors and measures them. ReadWav checks the header and
 * fills a Wav, Channel extracts one signal, and the remaining functions work on that signal and
 * its rate, holding no state. Range converts seconds to sample indices for the measuring
 * functions. Notes builds on the others: Stretches finds the sound, Rises its cycles, and runs of
 * similar cycles become notes.
 */
#include "tests/support/WavAnalysis.h"

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cmath>

namespace qelo::test {

namespace {

// Assembles a little-endian number from its highest byte down: the bytes 44 ac give ac, then ac44,
// which is 44100. Nothing is bounds-checked here, so the caller must know that at + bytes lies
// within b.
uint32_t Get(const std::vector<unsigned char>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

// The sample range of from..to seconds, within the signal.
std::pair<size_t, size_t> Range(const std::vector<double>& x, int rate, double from, double to) {
    const auto at = [&](double t) {
        // Rounds to the nearest sample and clamps to 0..x.size(): at rate 1000, 0.0126 s is sample
        // 13, and a negative time is sample 0.
        return std::min(x.size(), size_t(std::max(0.0, std::round(t * rate))));
    };
    // A reversed range becomes an empty one, so the callers' loops and iterators cannot run
    // backwards.
    return {at(from), std::max(at(from), at(to))};
}

} // namespace

std::vector<double> Wav::Channel(int channel) const {
    std::vector<double> out(Frames());
    for (size_t i = 0; i < out.size(); ++i) {
        if (channel >= 0) {
            // A channel beyond the last one reads the last one, so asking a mono file for channel
            // 1 gives its single channel.
            out[i] = samples[i * size_t(channels) + size_t(std::min(channel, channels - 1))];
        } else {
            double sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += samples[i * size_t(channels) + size_t(c)];
            out[i] = sum / channels;
        }
    }
    return out;
}

bool ReadWav(const std::string& path, Wav& wav, std::string& error) {
    const std::vector<unsigned char> b = ReadFile(path);
    // The size test comes first because the header fields up to offset 43 are read without further
    // checks.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt ") {
        error = path + ": not a WAV file";
        return false;
    }
    if (Get(b, 20, 2) != 1 || Get(b, 34, 2) != 16) {
        error = path + ": not 16-bit PCM";
        return false;
    }
    wav.channels = int(Get(b, 22, 2));
    wav.rate = int(Get(b, 24, 4));
    const size_t size = Get(b, 40, 4);
    // The data must fill the file exactly and hold whole frames: with two channels, size must be a
    // multiple of 4. The channel count is tested before it is used as a divisor.
    if (std::string(b.begin() + 36, b.begin() + 40) != "data" || 44 + size != b.size() ||
        Get(b, 4, 4) != 36 + size || wav.channels < 1 || size % (2 * size_t(wav.channels))) {
        error = path + ": bad WAV sizes";
        return false;
    }
    wav.samples.resize(size / 2);
    // The cast restores the sign: fffe is read as 65534 and stored as -2.
    for (size_t i = 0; i < wav.samples.size(); ++i)
        wav.samples[i] = int16_t(Get(b, 44 + 2 * i, 2));
    return true;
}

std::vector<Stretch> Stretches(const std::vector<double>& x, int rate, double threshold,
                               double bridge) {
    std::vector<Stretch> out;
    const size_t gap = size_t(bridge * rate);
    size_t start = 0, last = 0;
    bool open = false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) <= threshold) continue;
        // Splits only when loud samples lie more than gap apart. At rate 1000 with a bridge of
        // 0.03, loud samples at 10 and 40 stay in one stretch of 31 samples, while 10 and 41 make
        // two.
        if (open && i - last > gap) {
            out.push_back({double(start) / rate, double(last + 1 - start) / rate});
            open = false;
        }
        if (!open) start = i, open = true;
        last = i;
    }
    // Sound that lasts until the end of the signal has no later loud sample to close it.
    if (open) out.push_back({double(start) / rate, double(last + 1 - start) / rate});
    return out;
}

std::vector<size_t> Rises(const std::vector<double>& x, int rate, double from, double to) {
    const auto [begin, end] = Range(x, rate, from, to);
    // Half the median magnitude: a click or a step in the range does not
    // raise it.
    std::vector<double> magnitudes;
    for (size_t i = begin; i < end; ++i)
        magnitudes.push_back(std::fabs(x[i]));
    if (magnitudes.empty()) return {};
    std::nth_element(magnitudes.begin(), magnitudes.begin() + long(magnitudes.size() / 2),
                     magnitudes.end());
    const double h = magnitudes[magnitudes.size() / 2] / 2;
    std::vector<size_t> rises;
    // It starts at 0, so a range that begins high counts no rise until the signal has been low
    // once.
    int state = 0; // -1 after being low, 1 after being high
    for (size_t i = begin; i < end; ++i) {
        if (state <= 0 && x[i] > h) {
            if (state < 0) {
                // The crossing itself: the last sample at or below zero.
                size_t at = i;
                // Walks back from the sample above h to the first one above zero. With h = 50 and
                // the samples -80, -10, 5, 70, the rise is found at 70 and recorded at the 5.
                while (at > begin && x[at - 1] > 0)
                    --at;
                rises.push_back(at);
            }
            state = 1;
        } else if (state >= 0 && x[i] < -h) {
            state = -1;
        }
    }
    return rises;
}

double Frequency(const std::vector<double>& x, int rate, double from, double to) {
    const std::vector<size_t> r = Rises(x, rate, from, to);
    if (r.size() < 2) return 0;
    // n rises enclose n - 1 cycles: rises at 100, 200 and 300 at rate 44100 give 2 * 44100 / 200 =
    // 441.
    return double(r.size() - 1) * rate / double(r.back() - r.front());
}

std::vector<Note> Notes(const std::vector<double>& x, int rate, int minCycles) {
    std::vector<Note> notes;
    for (const Stretch& part : Stretches(x, rate)) {
        // Each stretch on its own, so that its own peak sets the hysteresis.
        const std::vector<size_t> r = Rises(x, rate, part.start, part.End());
        size_t first = 0;
        const auto close = [&](size_t last) { // rises first..last
            if (int(last - first) >= minCycles)
                notes.push_back({double(r[first]) / rate, double(r[last] - r[first]) / rate,
                                 double(last - first) * rate / double(r[last] - r[first])});
        };
        for (size_t i = 1; i < r.size(); ++i) {
            // The run's first cycle has nothing to be compared with.
            if (i - first < 2) continue;
            const double cycle = double(r[i] - r[i - 1]);
            // The reference is the mean of the run's first cycles, at most four and never the
            // current one. It stays fixed after that, so a slow drift adds up and ends the run. A
            // reference of 100 samples accepts cycles from 98.5 to 101.5.
            const size_t count = std::min<size_t>(i - first - 1, 4);
            const double reference = double(r[first + count] - r[first]) / double(count);
            if (std::fabs(cycle - reference) > 0.015 * reference) {
                close(i - 1);
                // The cycle that did not fit becomes the first cycle of the next run, so
                // neighbouring notes share a rise.
                first = i - 1;
            }
        }
        // Without the test, size() - 1 would wrap around for a stretch with no rises.
        if (!r.empty()) close(r.size() - 1);
    }
    return notes;
}

double Rms(const std::vector<double>& x, int rate, double from, double to) {
    const auto [begin, end] = Range(x, rate, from, to);
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
        sum += x[i] * x[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0;
}

double Amplitude(const std::vector<double>& x, int rate, double from, double to) {
    const auto [begin, end] = Range(x, rate, from, to);
    // On an empty range minmax_element returns the end iterator, which must not be dereferenced.
    if (end == begin) return 0;
    const auto [low, high] = std::minmax_element(x.begin() + long(begin), x.begin() + long(end));
    return (*high - *low) / 2;
}

// An empty range counts as silent, so times past the end of the signal give true.
bool Silent(const std::vector<double>& x, int rate, double from, double to) {
    const auto [begin, end] = Range(x, rate, from, to);
    return std::all_of(x.begin() + long(begin), x.begin() + long(end),
                       [](double v) { return v == 0; });
}

} // namespace qelo::test
