// qelo-bench: the emulator's speed on fixed workloads. It is a thin driver
// over qelo-run (the whole emulator, headless and unpaced): each workload is
// a set of qelo-run options, run once for the frames its set-up needs and
// once for those plus the measured frames; the difference of the two runs'
// --run-stats figures is the workload's own, free of start-up, boot and
// loading. It prints frames, emulated T-states, host seconds, emulated MHz
// and the speed as a multiple of the real Spectrum's 3.5 MHz.
//
//   qelo-bench [--workload idle|basic|mix|sound|versus|all] [--frames N] [--rom FILE]
//
//   idle   the 48K ROM (Debian's OpenSE BASIC by default) idling at its prompt
//   basic  a floating-point loop in 48K BASIC on the original Sinclair ROM,
//          10 LET x=0: FOR i=1 TO 1000000: LET x=x+SIN i*1.5: NEXT i
//          (floatloop.bas), loaded from a tape with LOAD "" typed on the keys
//   mix    a Z80 program looping through every instruction group (mix.asm),
//          started from a snapshot at 0x8000 with interrupts off
//   sound  AY music and the beeper at once on the 128K (music.asm, loaded by
//          the Tape Loader), its sound written with --run-wav to a scratch file
//   versus the mix on the whole machine, on Qelo's processor alone (mix-core)
//          and on Debian's libz80ex (mix-z80ex), the last two with a flat
//          64 KB memory and no contention (flat.h), for the same T-states;
//          three rounds interleaved, the best of each, and the ratio of the
//          whole machine's speed to libz80ex's
//
// --rom names the 48K ROM image (default: the library's for idle and mix,
// the original Sinclair ROM from $QELO_ROMS or ../shared/roms for basic),
// for sound the folder of the original 128K ROMs (the same default).
// The machine has no Interface 1 and no joystick.
#include "flat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Frames every workload gets before it is measured: the ROM's boot, and for
// basic the typing (from frame 100) and the loading.
constexpr long kSetUpFrames = 250;
constexpr double kRealHz = 3500000.0;

const char* const kWorkloads[] = {"idle", "basic", "mix", "sound"};

fs::path ExeDir() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path(".") : exe.parent_path();
}

struct Figures {
    long long frames = -1, tstates = -1;
    double seconds = -1;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs qelo-run with the arguments; its figures and screen text. False
// after a message when it did not run to the end.
bool RunQelo(const std::vector<std::string>& options, long frames, Figures& figures,
             std::string& text) {
    std::vector<std::string> args = {
        (ExeDir() / "qelo-run").string(), "--run-fast", "--run-stats", "--run-text", "--run-frames",
        std::to_string(frames),           "--if1",      "false",       "--joystick", "false"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    char outPath[] = "/tmp/qelo-bench-out-XXXXXX", errPath[] = "/tmp/qelo-bench-err-XXXXXX";
    const int out = mkstemp(outPath), err = mkstemp(errPath);
    if (out < 0 || err < 0) {
        std::perror("qelo-bench: cannot make a scratch file");
        return false;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    const bool ran = child > 0 && waitpid(child, &status, 0) == child;
    close(out);
    close(err);
    text = ReadAll(outPath);
    const std::string messages = ReadAll(errPath);
    unlink(outPath);
    unlink(errPath);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "qelo-bench: qelo-run failed:\n%s", messages.c_str());
        return false;
    }
    const struct {
        const char* key;
        double* real;
        long long* whole;
    } wanted[] = {{"\nframes: ", nullptr, &figures.frames},
                  {"\nT-states: ", nullptr, &figures.tstates},
                  {"\nhost seconds: ", &figures.seconds, nullptr}};
    const std::string all = "\n" + messages;
    for (const auto& w : wanted) {
        const size_t at = all.rfind(w.key);
        if (at == std::string::npos) {
            std::fprintf(stderr, "qelo-bench: no figures from qelo-run:\n%s", messages.c_str());
            return false;
        }
        const char* value = all.c_str() + at + std::strlen(w.key);
        if (w.real) *w.real = std::atof(value);
        if (w.whole) *w.whole = std::atoll(value);
    }
    return true;
}

// The last screen row holds BASIC's reports: empty while the program runs.
bool NoReport(const std::string& text) {
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0;
}
bool BlankScreen(const std::string& text) {
    return text == std::string(24, '\n');
}

struct Plan {
    std::vector<std::string> options;
    bool (*check)(const std::string& text);
    const char* failure;
};

// The qelo-run options of a workload; false after a message when a file it
// needs is missing.
bool PlanFor(const std::string& workload, const std::string& rom, Plan& plan) {
    const fs::path lib = ExeDir() / "lib";
    std::string image = rom;
    if (workload == "idle") {
        plan = {{}, nullptr, nullptr}; // the ROM's own screen, whatever it shows
    } else if (workload == "basic") {
        if (image.empty()) {
            const char* env = std::getenv("QELO_ROMS");
            const fs::path dir =
                env && *env ? fs::path(env) : ExeDir() / ".." / ".." / "shared" / "roms";
            image = (dir / "spectrum.rom").string();
            if (!fs::is_regular_file(image)) {
                std::fprintf(stderr,
                             "qelo-bench: the basic workload needs the original 48K ROM: "
                             "give it with --rom (not found at %s)\n",
                             image.c_str());
                return false;
            }
        }
        const fs::path tape = lib / "qelo-bench-basic.tap";
        if (!fs::is_regular_file(tape)) {
            std::fprintf(stderr,
                         "qelo-bench: no BASIC tape at %s (zmakebas missing at build time?)\n",
                         tape.c_str());
            return false;
        }
        plan = {{"--tapFormat", "true", "--run-hold", "4", "--run-keys", "j\"\"\\n", "--run-answer",
                 tape.string()},
                NoReport,
                "the BASIC loop is not running"};
    } else if (workload == "mix") {
        const fs::path snapshot = lib / "qelo-bench-mix.sna";
        if (!fs::is_regular_file(snapshot)) {
            std::fprintf(stderr,
                         "qelo-bench: no instruction mix at %s (pasmo missing at build time?)\n",
                         snapshot.c_str());
            return false;
        }
        plan = {{snapshot.string()}, BlankScreen, "the instruction mix left its program"};
    } else if (workload == "sound") {
        const char* env = std::getenv("QELO_ROMS");
        // The 128K ROMs sit beside the 48K ROM --rom names (or in the folder it names).
        fs::path dir = !rom.empty()  ? fs::path(rom)
                       : env && *env ? fs::path(env)
                                     : ExeDir() / ".." / ".." / "shared" / "roms";
        if (!rom.empty() && !fs::is_directory(dir)) dir = dir.parent_path();
        if (dir.empty()) dir = ".";
        if (!fs::is_regular_file(dir / "128-0.rom") || !fs::is_regular_file(dir / "128-1.rom")) {
            std::fprintf(stderr,
                         "qelo-bench: the sound workload needs the original 128K ROMs: give "
                         "their folder or a ROM beside them with --rom (not found in %s)\n",
                         dir.c_str());
            return false;
        }
        const fs::path tape = lib / "qelo-bench-sound.tap";
        if (!fs::is_regular_file(tape)) {
            std::fprintf(stderr,
                         "qelo-bench: no sound program at %s (pasmo missing at build time?)\n",
                         tape.c_str());
            return false;
        }
        const fs::path wav = fs::temp_directory_path() / "qelo-bench-sound.wav";
        plan = {{"--machine", "128", "-L", dir.string(), "--tapFormat", "true", "--run-keys", "\\n",
                 "--run-answer", tape.string(), "--run-wav", wav.string()},
                NoReport,
                "the music program is not running"};
        image.clear();
    } else {
        std::fprintf(stderr, "qelo-bench: no workload \"%s\" (idle, basic, mix, sound, versus)\n",
                     workload.c_str());
        return false;
    }
    if (!image.empty()) plan.options.insert(plan.options.begin(), {"--rom48", image});
    return true;
}

// The workload's own figures: the run with the measured frames less the run
// of the set-up alone; false after a message when qelo-run failed or the
// screen shows the workload not running.
bool Measure(const std::string& workload, long frames, const std::string& rom, Figures& own) {
    Plan plan;
    if (!PlanFor(workload, rom, plan)) return false;
    Figures setUp, whole;
    std::string text;
    if (!RunQelo(plan.options, kSetUpFrames, setUp, text) ||
        !RunQelo(plan.options, kSetUpFrames + frames, whole, text))
        return false;
    own = {whole.frames - setUp.frames, whole.tstates - setUp.tstates,
           whole.seconds - setUp.seconds};
    if (plan.check && !plan.check(text)) {
        std::fprintf(stderr, "qelo-bench: %s; the screen shows:\n%s", plan.failure, text.c_str());
        return false;
    }
    return true;
}

double Mhz(long long tstates, double seconds) {
    return seconds > 0 ? double(tstates) / seconds / 1e6 : 0;
}

void PrintRow(const char* name, long frames, long long tstates, double seconds) {
    const double mhz = Mhz(tstates, seconds);
    std::printf("%-8s %8ld %14lld %9.3f %9.1f %8.1f\n", name, frames, tstates, seconds, mhz,
                mhz * 1e6 / kRealHz);
    std::fflush(stdout);
}

int RunOne(const std::string& workload, long frames, const std::string& rom) {
    Figures own;
    if (!Measure(workload, frames, rom, own)) return 1;
    PrintRow(workload.c_str(), frames, own.tstates, own.seconds);
    return 0;
}

// The instruction mix on the whole machine (as the mix workload) and, for
// the same T-states, on libz80ex and on Qelo's processor alone, each with a
// flat 64 KB memory; in rounds, interleaved, the best of each kept, as the
// host is shared.
int RunVersus(long frames, const std::string& rom) {
    constexpr int kRounds = 3;
    const fs::path snapshot = ExeDir() / "lib" / "qelo-bench-mix.sna";
    bench::FlatImage image;
    std::string error;
    if (!bench::LoadSna(snapshot.string(), image, error)) {
        std::fprintf(stderr, "qelo-bench: %s\n", error.c_str());
        return 1;
    }
    Figures machine;
    bench::FlatRun z80ex, core;
    for (int round = 0; round < kRounds; ++round) {
        Figures own;
        if (!Measure("mix", frames, rom, own)) return 1;
        if (round == 0 || own.seconds < machine.seconds) machine = own;
        const bench::FlatRun a = bench::RunOnZ80ex(image, own.tstates);
        if (round == 0 || a.seconds < z80ex.seconds) z80ex = a;
        const bench::FlatRun b = bench::RunOnQeloCore(image, own.tstates);
        if (round == 0 || b.seconds < core.seconds) core = b;
    }
    PrintRow("mix", frames, machine.tstates, machine.seconds);
    PrintRow("mix-core", frames, core.tstates, core.seconds);
    PrintRow("mix-z80ex", frames, z80ex.tstates, z80ex.seconds);
    const double ratio = Mhz(machine.tstates, machine.seconds) / Mhz(z80ex.tstates, z80ex.seconds);
    std::printf("versus: the whole machine runs the mix %.2f times as fast as libz80ex "
                "(best of %d rounds each)\n",
                ratio, kRounds);
    return 0;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: qelo-bench [--workload idle|basic|mix|sound|versus|all] [--frames N] "
                 "[--rom FILE]\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string workload = "all", rom;
    long frames = 5000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--workload" && i + 1 < argc) {
            workload = argv[++i];
        } else if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end || frames <= 0 || frames > 2000000000L) {
                Usage();
                return 1;
            }
        } else if (arg == "--rom" && i + 1 < argc) {
            rom = argv[++i];
        } else {
            Usage();
            return 1;
        }
    }
    std::printf("%-8s %8s %14s %9s %9s %8s\n", "workload", "frames", "T-states", "seconds", "MHz",
                "x real");
    if (workload == "versus") return RunVersus(frames, rom);
    if (workload != "all") return RunOne(workload, frames, rom);
    int status = 0;
    for (const char* w : kWorkloads)
        if (RunOne(w, frames, rom) != 0) status = 1;
    if (RunVersus(frames, rom) != 0) status = 1;
    return status;
}
