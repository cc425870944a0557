// The machine's sound, heard through the WAV files of qelo-run --run-wav:
// the 48K ROM's BEEP, a program toggling the speaker at exact rates, the
// 128K's PLAY, a program writing the sound-chip registers (tones, stereo,
// volumes, noise, the sixteen envelope shapes), silence, and the same bytes
// on every run.
#include "machine/ulatiming.h"
#include "tests/support/QeloRun.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qelo::test {
namespace {

constexpr double kAyClock = 3546900.0 / 2;

std::string Tape(const std::string& name) {
    return BuildDir() + "/asm/" + name + ".tap";
}

// Runs qelo-run with args and a WAV file, and reads it back.
Wav Record(const TempDir& dir, std::vector<std::string> args) {
    const std::string file = dir.file("run.wav");
    args.insert(args.begin(), {"--run-fast", "--run-wav", file});
    const RunResult r = QeloRun(args);
    EXPECT_EQ(r.status, 0) << r.err;
    Wav wav;
    std::string error;
    EXPECT_TRUE(ReadWav(file, wav, error)) << error;
    return wav;
}

// A tape program loaded on the 48K by LOAD "" (or on the 128K by its Tape
// Loader, the first line of the menu), run for `frames` frames.
std::vector<std::string> LoadTape(const std::string& tape, int machine, int frames) {
    std::vector<std::string> args = {"--tapFormat",  "true",
                                     "--run-hold",   "4",
                                     "--run-answer", tape,
                                     "--run-frames", std::to_string(frames),
                                     "--machine",    std::to_string(machine),
                                     "-L",           OriginalRomDir()};
    args.insert(args.end(), {"--run-keys", machine == 48 ? "j\"\"\\n" : "\\n"});
    return args;
}

// The mean T-states from toggle to toggle of a loop of `period` T-states
// whose OUT to the ULA port (uncontended high byte) starts its I/O cycle 8
// T-states in: during the picture the ULA holds that cycle back by the wait
// of its second T-state.
double MeanToggleTstates(int period) {
    const ula::Timing& timing = ula::kTiming48;
    long long t = 0;
    const int toggles = 100000;
    for (int i = 0; i < toggles; ++i)
        t += period + ula::Delay(timing, static_cast<int>((t + 8 + 1) % timing.frameTstates));
    return static_cast<double>(t) / toggles;
}

std::vector<Stretch> Longer(const std::vector<Stretch>& all, double seconds) {
    std::vector<Stretch> out;
    for (const Stretch& s : all)
        if (s.length > seconds) out.push_back(s);
    return out;
}

TEST(Sound, BeepOnThe48KPlaysMiddleCAndItsOctave) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const Wav wav = Record(dir, LoadTape(BasicTape("sound_beep"), 48, 400));
    ASSERT_EQ(wav.rate, 48000);
    const std::vector<Note> notes = Notes(wav.Channel(), wav.rate);
    ASSERT_EQ(notes.size(), 2u) << "BEEP 1,0 and BEEP .5,12, nothing else that long";
    struct Expected {
        double hz, seconds;
    } expected[] = {{261.626, 1.0}, {523.251, 0.5}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(notes[i].hz, expected[i].hz, expected[i].hz * 0.005) << i;
        EXPECT_NEAR(notes[i].length, expected[i].seconds, expected[i].seconds * 0.02) << i;
    }
}

TEST(Sound, AToggledSpeakerSoundsAtTheRateOfTheToggles) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const Wav wav = Record(dir, LoadTape(Tape("sound_toggle"), 48, 450));
    const std::vector<double> x = wav.Channel();
    const std::vector<Stretch> tones = Longer(Stretches(x, wav.rate), 0.3);
    // The loop's period N = 53 + 13 K T-states per toggle, and the OUT's
    // contention; K = 0 is the pulse train far above hearing, which must
    // leave no whistle behind.
    const int kLoops[] = {200, 73, 8, 0, 73};
    ASSERT_EQ(tones.size(), 5u);
    const double reference = Rms(x, wav.rate, tones[1].start + 0.1, tones[1].start + 0.4);
    for (size_t i = 0; i < 5; ++i) {
        const double from = tones[i].start + 0.1, to = tones[i].start + 0.4;
        if (kLoops[i] == 0) {
            EXPECT_LT(Rms(x, wav.rate, from + 0.1, to), reference * 0.01) << "no aliasing";
            continue;
        }
        const double hz = 3500000.0 / (2 * MeanToggleTstates(53 + 13 * kLoops[i]));
        EXPECT_NEAR(Frequency(x, wav.rate, from, to), hz, hz * 0.005) << i;
    }
}

TEST(Sound, PlayOnThe128KPlaysTheScaleInOrder) {
    QELO_SKIP_MISSING_ROM(MissingOriginalRom({"128-0.rom", "128-1.rom"}));
    TempDir dir;
    // 128 BASIC from the menu; its editor takes a moment to start.
    const Wav wav =
        Record(dir, {"--machine", "128", "--run-keys", "{DOWN}\\n{WAIT 25}play \"O4cdefgab\"\\n",
                     "--run-frames", "700", "-L", OriginalRomDir()});
    const std::vector<Note> notes = Notes(wav.Channel(), wav.rate);
    ASSERT_EQ(notes.size(), 7u);
    const int kSemitones[] = {0, 2, 4, 5, 7, 9, 11}; // c d e f g a b above the C of octave 4
    for (size_t i = 0; i < 7; ++i) {
        const double hz = 130.813 * std::pow(2.0, kSemitones[i] / 12.0);
        EXPECT_NEAR(notes[i].hz, hz, hz * 0.005) << "note " << i;
        EXPECT_GT(notes[i].length, 0.4) << "note " << i;
    }
}

// The stretches of the sound-chip program: the tones of A, B and C, the
// volumes 15, 12 and 9, the noise, and the sixteen envelope shapes.
struct AyRun {
    Wav wav;
    std::vector<Stretch> parts;
};

AyRun RunAyProgram(const TempDir& dir, const std::string& stereo) {
    std::vector<std::string> args = LoadTape(Tape("sound_ay"), 128, 1000);
    args.insert(args.end(), {"--stereo", stereo});
    AyRun run{Record(dir, args), {}};
    const std::vector<Stretch> all = Stretches(run.wav.Channel(), run.wav.rate);
    // From tone A on: the clicks of the keys before it are far shorter.
    for (const Stretch& s : all)
        if (!run.parts.empty() || s.length > 0.3) run.parts.push_back(s);
    return run;
}

TEST(Sound, TheSoundChipsTonesHaveTheirPeriodsAndPlaces) {
    QELO_SKIP_MISSING_ROM(MissingOriginalRom({"128-0.rom", "128-1.rom"}));
    struct Case {
        const char* stereo;
        double leftOverRight[3]; // of A, B, C
    } cases[] = {
        {"abc", {100 / 30.0, 1, 30 / 100.0}},
        {"acb", {100 / 30.0, 30 / 100.0, 1}},
        {"mono", {1, 1, 1}},
    };
    const int kPeriods[] = {254, 127, 320};
    for (const Case& c : cases) {
        TempDir dir;
        const AyRun run = RunAyProgram(dir, c.stereo);
        ASSERT_EQ(run.parts.size(), 23u) << c.stereo;
        EXPECT_EQ(run.wav.channels, std::string(c.stereo) == "mono" ? 1 : 2);
        const std::vector<double> x = run.wav.Channel(), left = run.wav.Channel(0),
                                  right = run.wav.Channel(1);
        for (int ch = 0; ch < 3; ++ch) {
            const double from = run.parts[size_t(ch)].start + 0.1, to = from + 0.3;
            const double hz = kAyClock / (16 * kPeriods[ch]);
            EXPECT_NEAR(Frequency(x, run.wav.rate, from, to), hz, hz * 0.005) << c.stereo << ch;
            EXPECT_NEAR(Rms(left, run.wav.rate, from, to) / Rms(right, run.wav.rate, from, to),
                        c.leftOverRight[ch], c.leftOverRight[ch] * 0.03)
                << c.stereo << " channel " << ch;
        }
    }
}

// The sound-chip program in mono, its parts and its samples.
class MonoAyProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        QELO_SKIP_MISSING_ROM(MissingOriginalRom({"128-0.rom", "128-1.rom"}));
        run = RunAyProgram(dir, "mono");
        ASSERT_EQ(run.parts.size(), 23u);
        x = run.wav.Channel();
        rate = run.wav.rate;
    }
    TempDir dir;
    AyRun run;
    std::vector<double> x;
    int rate = 0;
};

TEST_F(MonoAyProgram, TheSoundChipsVolumesAndNoise) {
    const auto middle = [&](size_t part) {
        return Rms(x, rate, run.parts[part].start + 0.05, run.parts[part].start + 0.25);
    };
    // Volumes 15, 12, 9: 3 dB a step.
    EXPECT_NEAR(middle(4) / middle(3), std::pow(2.0, -1.5), 0.354 * 0.05);
    EXPECT_NEAR(middle(5) / middle(3), std::pow(2.0, -3.0), 0.125 * 0.05);
    // Noise: irregular cycles, where the tone's are all alike.
    const auto spread = [&](size_t part) {
        const std::vector<size_t> r =
            Rises(x, rate, run.parts[part].start + 0.05, run.parts[part].start + 0.45);
        double sum = 0, squares = 0;
        for (size_t i = 1; i < r.size(); ++i) {
            const double cycle = double(r[i] - r[i - 1]);
            sum += cycle;
            squares += cycle * cycle;
        }
        const double n = double(r.size() - 1), mean = sum / n;
        return std::sqrt(squares / n - mean * mean) / mean;
    };
    EXPECT_LT(spread(3), 0.05) << "a tone";
    EXPECT_GT(spread(6), 0.4) << "noise";
    // Its register shifts 1773450 / (16 x 16) times a second; about every
    // other shift changes the output.
    const double changes = kAyClock / (16 * 16) / 2;
    const double hz = Frequency(x, rate, run.parts[6].start + 0.05, run.parts[6].start + 0.45);
    EXPECT_GT(hz, changes * 0.25);
    EXPECT_LT(hz, changes);
}

TEST_F(MonoAyProgram, TheSoundChipsSixteenEnvelopeShapes) {
    // Envelope period 1024: a step of 16 x 1024 chip clocks, a ramp of 16.
    const double step = 16 * 1024 / kAyClock, ramp = 16 * step;
    // Each ramp of the first three: D down, U up, H held at the top, Z held
    // at 0.
    const char* const kShapes[16] = {"DZZ", "DZZ", "DZZ", "DZZ", "UZZ", "UZZ", "UZZ", "UZZ",
                                     "DDD", "DZZ", "DUD", "DHH", "UUU", "UHH", "UDU", "UZZ"};
    for (int shape = 0; shape < 16; ++shape) {
        const Stretch& part = run.parts[size_t(7 + shape)];
        // A shape that starts at the bottom is silent for its first step.
        const double start = part.start - ((shape & 4) ? step : 0);
        const double top = Amplitude(x, rate, start, start + 3 * ramp);
        const auto level = [&](double at) { // the tone's amplitude over 2 ms
            return Amplitude(x, rate, at - 0.001, at + 0.001) / top;
        };
        std::string seen;
        for (int k = 0; k < 3; ++k) {
            const double early = level(start + (k + 0.3) * ramp);
            const double late = level(start + (k + 0.7) * ramp);
            seen += early > 0.6 && late > 0.6       ? 'H'
                    : early < 0.005 && late < 0.005 ? 'Z'
                    : late > 3 * early              ? 'U'
                    : early > 3 * late              ? 'D'
                                                    : '?';
        }
        EXPECT_EQ(seen, kShapes[shape]) << "shape " << shape;
    }
}

TEST(Sound, AQuietMachineIsDigitalSilence) {
    const std::vector<std::vector<std::string>> cases = {
        {"--machine", "48"},
        {"--machine", "128"},
    };
    for (const std::vector<std::string>& c : cases) {
        TempDir dir;
        std::vector<std::string> args = c;
        args.insert(args.end(), {"--run-frames", "150"});
        const Wav wav = Record(dir, args);
        EXPECT_NEAR(wav.Seconds(), 150 * 0.02, 0.1) << c[1];
        EXPECT_TRUE(Silent(wav.Channel(0), wav.rate, 0, wav.Seconds())) << c[1];
        EXPECT_TRUE(Silent(wav.Channel(1), wav.rate, 0, wav.Seconds())) << c[1];
    }
}

TEST(Sound, EveryRunGivesTheSameBytes) {
    TempDir dir;
    const std::vector<std::string> base = {"--run-keys", "p2+2\\n",      "--run-keys-at",
                                           "20",         "--run-frames", "100"};
    std::vector<std::vector<unsigned char>> files;
    for (const bool fast : {true, true, false}) {
        const std::string file = dir.file("run" + std::to_string(files.size()) + ".wav");
        std::vector<std::string> args = base;
        args.insert(args.end(), {"--run-wav", file});
        if (fast) args.push_back("--run-fast");
        const RunResult r = QeloRun(args);
        ASSERT_EQ(r.status, 0) << r.err;
        files.push_back(ReadFile(file));
    }
    ASSERT_GT(files[0].size(), 44u);
    Wav wav;
    std::string error;
    ASSERT_TRUE(ReadWav(dir.file("run0.wav"), wav, error)) << error;
    EXPECT_FALSE(Silent(wav.Channel(), wav.rate, 0, wav.Seconds())) << "the keys click";
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(files[0], files[2]) << "paced and unpaced alike";
}

TEST(Sound, AWavFileThatCannotBeWrittenFailsTheRun) {
    const RunResult r =
        QeloRun({"--run-fast", "--run-frames", "5", "--run-wav", "/nonexistent/dir/x.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("failed to write </nonexistent/dir/x.wav>"), std::string::npos) << r.err;
}

TEST(Sound, TheWindowPlaysAtTheEmulatedRateOnADevice) {
    // SDL's dummy driver: a device that takes the samples in real time.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const RunResult r = QeloRun({"--sound", "true", "--run-keys", "p2+2\\n", "--run-keys-at", "20",
                                 "--run-frames", "150", "--run-stats"});
    ASSERT_EQ(r.status, 0) << r.err;
    const double seconds = Figure(r.err, "T-states") / 3500000.0;
    // The device opens with the first sound (the click of the first key):
    // the silence before it is not queued.
    const double queued = Figure(r.err, "sound frames queued") +
                          Figure(r.err, "sound frames before the device opened");
    EXPECT_NEAR(queued, seconds * 48000, seconds * 48000 * 0.05) << r.err;
    EXPECT_GT(Figure(r.err, "sound frames played"), 0) << r.err;
    EXPECT_EQ(r.err.find("no sound"), std::string::npos) << r.err;
}

TEST(Sound, NoDeviceIsOneWarningAndTheMachineRunsOn) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // The device is opened for the first sound: the keys' clicks once
    // the ROM has booted.
    const RunResult r =
        QeloRun({"--sound", "true", "--run-frames", "250", "--run-fast", "--run-keys", "p2+2\\n",
                 "--run-keys-at", "100", "--run-text", "-L", OriginalRomDir()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warning = "warning: no sound: the audio device could not be opened";
    const size_t at = r.err.find(warning);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(warning, at + 1), std::string::npos) << "only once";
    EXPECT_NE(r.out.find("0 OK"), std::string::npos) << r.out;
}

TEST(Sound, ASilentRunOpensNoDevice) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const RunResult r = QeloRun({"--sound", "true", "--run-frames", "150", "--run-fast",
                                 "--run-text", "-L", OriginalRomDir()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("no sound"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("1982"), std::string::npos) << r.out;
}

} // namespace
} // namespace qelo::test
