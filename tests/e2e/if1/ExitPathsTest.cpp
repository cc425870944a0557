// No way out of a run with the Interface 1 changes the file status flags of
// standard input and output: a termination signal, a fatal message, the
// quit command's Quit(0), a start that fails before the Interface 1 starts,
// and deaths that run no code at all (SIGKILL, SIGSEGV, SIGABRT, SIGUSR1)
// with RS232 traffic on a terminal. Each run is a child process on pipes or
// a pty that the test keeps open.
#include "If1Machine.h"
#include "tests/unit/if1/If1Test.h"

#include "core/util.h"
#include "machine/mem.h"
#include "session/main.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>

namespace qelo::test {
namespace {

const If1Setup kSetup{48, "if1.rom", "48K"};

struct Way {
    const char* name;
    int status;            // the child's exit status
    void (*out)(Machine&); // how the run ends
    bool romsMissing = false;
};

void Signal(Machine& m, int sig) {
    raise(sig); // noted by the handler, acted on at the next frame
    m.RunFrames(3);
}

const Way kWays[] = {
    {"SIGINT", 2, [](Machine& m) { Signal(m, SIGINT); }},
    {"SIGHUP", 2, [](Machine& m) { Signal(m, SIGHUP); }},
    {"SIGTERM", 2, [](Machine& m) { Signal(m, SIGTERM); }},
    {"SIGQUIT", 2, [](Machine& m) { Signal(m, SIGQUIT); }},
    {"fatal", 1,
     [](Machine&) { OrvMesg(MESG_FATAL, "a condition the emulator cannot go on from"); }},
    {"quit", 0, [](Machine&) { Quit(0); }},
    {"failed_start", 1, [](Machine&) {}, true},
};

void PrintTo(const Way& w, std::ostream* os) {
    *os << w.name;
}

// Runs body in a child process whose standard input and output are the
// pipes' ends; the child's wait status.
template <class Body> int InChildOnPipes(const Pipe& in, const Pipe& out, Body body) {
    return InChild([&] {
        dup2(in.r(), 0);
        dup2(out.w(), 1);
        body();
    });
}

class ExitPaths : public ::testing::TestWithParam<Way> {};

TEST_P(ExitPaths, LeaveTheStreamsBlocking) {
    std::string missing;
    std::vector<std::string> args = RomOptions(kSetup, &missing);
    QELO_SKIP_MISSING_ROM(missing);
    const Way& way = GetParam();
    if (way.romsMissing) args.insert(args.end(), {"--rom48", "/nonexistent/spectrum.rom"});
    Pipe in, out;
    int status = InChildOnPipes(in, out, [&] {
        Machine m(args);
        if (way.romsMissing) zx_main(m.settings().argc(), m.settings().argv());
        if (!m.StartFull()) _exit(50);
        if (fcntl(0, F_GETFL) & O_NONBLOCK) _exit(51);
        m.RunFrames(10);
        way.out(m);
        _exit(52); // the way out did not end the run
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), way.status);
    EXPECT_TRUE(Blocking(in.r()));
    EXPECT_TRUE(Blocking(out.w()));
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitPaths, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

// The run on a terminal: a BASIC program prints through RS232 to standard
// output, then the process dies by a signal that runs no exit hook. The
// terminal's flags are what they were before the run.
class KilledOnATerminal : public ::testing::TestWithParam<int> {};

TEST_P(KilledOnATerminal, LeavesTheTerminalsFlagsUnchanged) {
    QELO_REQUIRE_IF1_ROMS(args, kSetup, std::vector<std::string>{});
    const int sig = GetParam();
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const int before = fcntl(slave, F_GETFL);
    int status = InChild([&] {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        dup2(slave, 0);
        dup2(slave, 1);
        If1Machine m(kSetup, args);
        if (!m.Boot()) _exit(50);
        m.Line("10{OPEN#}4;\"b\":{PRINT}#4;\"hello\"");
        if (m.Command("{RUN}").find("0 OK") == std::string::npos) _exit(51);
        m.machine().RunFrames(5);
        signal(sig, SIG_DFL);
        raise(sig);
        _exit(52);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(fcntl(slave, F_GETFL), before);
    EXPECT_FALSE(fcntl(slave, F_GETFL) & O_NONBLOCK);
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    EXPECT_NE(got.find("hello"), std::string::npos) << got;
    close(master);
    close(slave);
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledOnATerminal,
                         ::testing::Values(SIGKILL, SIGSEGV, SIGABRT, SIGUSR1),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

} // namespace
} // namespace qelo::test

namespace qelo::test {
namespace {

// A run-time switch to the +3 keeps the Interface 1 out of the +3's way
// (it boots to its menu), and the exit work still runs at the end.
TEST(If1AndPlus3, TheExitWorkRunsAfterASwitchToThePlus3) {
    std::string missing;
    std::vector<std::string> args = RomOptions(kSetup, &missing);
    if (missing.empty())
        missing = MissingOriginalRom({"pl3-0.rom", "pl3-1.rom", "pl3-2.rom", "pl3-3.rom"});
    QELO_SKIP_MISSING_ROM(missing);
    for (int n = 0; n < 4; n++) {
        std::string rom = "pl3-" + std::to_string(n) + ".rom";
        args.insert(args.end(), {"--rompl3" + std::to_string(n), OriginalRom(rom)});
    }
    Pipe in, out;
    int status = InChildOnPipes(in, out, [&] {
        Machine m(args);
        if (!m.StartFull()) _exit(50);
        m.RunFrames(50);
        if (SelectModel(3, 1) != 0) _exit(53);
        if (!m.RunUntilText("+3 BASIC", 400)) _exit(54);
        Quit(0);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Blocking(in.r()));
    EXPECT_TRUE(Blocking(out.w()));
}

} // namespace
} // namespace qelo::test
