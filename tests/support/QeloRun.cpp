/*
 * Runs the built program in a forked child and gathers how it ended and what it wrote. Both public
 * entry points go through Run, which passes the standard streams through files in a temporary
 * folder, optionally waits for a signal handler before sending the signal, reaps the child and
 * only then reads the output files. The text helpers pick results out of that output.
 */
#include "tests/support/QeloRun.h"

#include "tests/support/TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qelo::test {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

double Figure(const std::string& err, const std::string& name) {
    const std::string key = name + ": ";
    // The key must start the line: with name "frames", "frames: 150" gives 150, while "total
    // frames: 150" is passed over.
    for (const std::string& line : Lines(err))
        if (line.compare(0, key.size(), key) == 0) return std::atof(line.c_str() + key.size());
    return -1;
}

std::string QeloRunPath() {
    return BuildDir() + "/qelo-run";
}

namespace {

// Whether the process has a handler for the signal (SigCgt in /proc).
bool Catches(pid_t pid, int signal) {
    // SigCgt is a hexadecimal mask in which signal n is bit n - 1, so signal 15 tests bit 14
    // (0x4000). A status file that cannot be opened yields no lines and so false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 7, "SigCgt:") == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

RunResult Run(const std::vector<std::string>& args, const std::string& input,
              const std::string& configHome, int signal) {
    TempDir dir;
    const std::string home = configHome.empty() ? dir.path() : configHome;
    // Files rather than pipes, so a child with much output cannot block on a full pipe while the
    // parent waits for it to end.
    const std::string inPath = dir.file("stdin"), outPath = dir.file("stdout"),
                      errPath = dir.file("stderr");
    WriteFile(inPath, std::vector<unsigned char>(input.begin(), input.end()));

    std::vector<std::string> full = {QeloRunPath()};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of full, which must not change or go away before execv.
    for (std::string& a : full)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    RunResult result;
    const pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so the test's own environment stays as it was.
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", home.c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        execv(argv[0], argv.data());
        // Reached only when execv fails; the test then sees status 127.
        _exit(127);
    }
    if (child < 0) return result;
    if (signal) {
        // A handler, not the default action, must take the signal.
        while (!Catches(child, signal) && waitpid(child, nullptr, WNOHANG) == 0)
            usleep(1000);
        kill(child, signal);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    const std::vector<unsigned char> out = ReadFile(outPath), err = ReadFile(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

} // namespace

RunResult QeloRun(const std::vector<std::string>& args, const std::string& input,
                  const std::string& configHome) {
    return Run(args, input, configHome, 0);
}

RunResult QeloRunSignalled(const std::vector<std::string>& args, int signal) {
    return Run(args, "", "", signal);
}

} // namespace qelo::test
