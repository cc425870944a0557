// Runs the built qelo-run program as a user runs it, for whole-machine tests
// that want the program's own outputs: its exit status, standard output and
// standard error, with standard input given in full.
//
//   qelo::test::RunResult r = qelo::test::QeloRun({"--run-frames", "150", "--run-text",
//                                                  "-L", romDir});
//   EXPECT_EQ(r.status, 0);
//   EXPECT_NE(r.out.find("1982 Sinclair"), std::string::npos);
//
// The program runs with its own settings and data directories
// (XDG_CONFIG_HOME, XDG_CONFIG_DIRS and XDG_DATA_HOME pointed at a fresh
// temporary folder, or at configHome when given) and in the test's working
// directory. Runs are not bounded here: give --run-frames.
#pragma once

#include <string>
#include <vector>

namespace qelo::test {

struct RunResult {
    int status = -1; // the exit status; -1 when it did not exit normally
    int signal = 0;  // the signal that ended it, or 0
    std::string out; // standard output
    std::string err; // standard error
};

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);
// The figure after "name: " in the --run-stats lines, or -1.
double Figure(const std::string& err, const std::string& name);

// The path of the built program.
std::string QeloRunPath();

// args are the arguments after the program name.
RunResult QeloRun(const std::vector<std::string>& args, const std::string& input = "",
                  const std::string& configHome = "");

// The same, sending the signal once the program has its handler for it in
// place (read from /proc), so a run without --run-frames ends too.
RunResult QeloRunSignalled(const std::vector<std::string>& args, int signal);

} // namespace qelo::test
