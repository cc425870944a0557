// qelo-bench: boots a headless 48K machine, runs a CPU-bound workload for a
// number of frames without pacing, and prints the frames, emulated T-states,
// host seconds, emulated MHz and the speed as a multiple of the real
// Spectrum's 3.5 MHz.
//
//   qelo-bench [--workload idle|basic|mix|all] [--frames N] [--rom FILE]
//
// --rom names the 48K ROM image for the workloads (default: Debian's OpenSE
// BASIC for idle and mix, the original Sinclair ROM from $QELO_ROMS or
// ../shared/roms for basic). "all" (the default) runs each workload in a
// process of its own, since the emulation core exists once per process.
#include "tools/qelo-bench/Workloads.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void Usage() {
    std::fprintf(stderr, "usage: qelo-bench [--workload idle|basic|mix|all] [--frames N] "
                         "[--rom FILE]\n");
}

void PrintHeader() {
    std::printf("%-8s %8s %14s %9s %9s %8s\n", "workload", "frames", "T-states", "seconds", "MHz",
                "x real");
}

int RunOne(const std::string& workload, long frames, const std::string& rom) {
    if (!qelo::bench::Prepare(workload, rom)) return 1;
    const qelo::bench::Result r = qelo::bench::Measure(frames);
    std::printf("%-8s %8ld %14llu %9.3f %9.1f %8.1f\n", workload.c_str(), r.frames,
                static_cast<unsigned long long>(r.tstates), r.seconds, r.Mhz(), r.TimesRealSpeed());
    std::fflush(stdout);
    return qelo::bench::StillRunning() ? 0 : 1;
}

int RunAll(long frames, const std::string& rom) {
    int status = 0;
    for (const char* workload : qelo::bench::kWorkloads) {
        const std::string count = std::to_string(frames);
        std::vector<std::string> args = {"qelo-bench", "--workload", workload,
                                         "--frames",   count,        "--no-header"};
        if (!rom.empty()) {
            args.push_back("--rom");
            args.push_back(rom);
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            execv("/proc/self/exe", argv.data());
            std::perror("qelo-bench: cannot run itself");
            _exit(127);
        }
        int childStatus = 0;
        if (child < 0 || waitpid(child, &childStatus, 0) < 0 || !WIFEXITED(childStatus) ||
            WEXITSTATUS(childStatus) != 0)
            status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::string workload = "all", rom;
    long frames = 5000;
    bool header = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--workload" && i + 1 < argc) {
            workload = argv[++i];
        } else if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end || frames <= 0) {
                Usage();
                return 1;
            }
        } else if (arg == "--rom" && i + 1 < argc) {
            rom = argv[++i];
        } else if (arg == "--no-header") {
            header = false;
        } else {
            Usage();
            return 1;
        }
    }
    if (header) PrintHeader();
    if (workload == "all") return RunAll(frames, rom);
    return RunOne(workload, frames, rom);
}
