// RS232 through a Spectrum program: a BASIC program on the original 48K ROM
// and the Interface 1 reads a line from #4 opened on "b" and prints it back;
// standard input and output are pipes or a file, with the CR/LF settings,
// and they are still blocking after the exit hooks.
#include "If1Machine.h"
#include "tests/unit/if1/If1Test.h"

#include "core/util.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace qelo::test {
namespace {

const If1Setup kSetup{48, "if1.rom", "48K"};

struct Echo {
    std::string options; // "crlf strcr" as "--crlf", "--strcr" values
    bool crlf, strcr;
    std::string typed, printed;
};

void PrintTo(const Echo& e, std::ostream* os) {
    *os << e.options;
}

std::string Drain(int fd) {
    fcntl(fd, F_SETFL, O_NONBLOCK);
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    return got;
}

// Runs the echo program with descriptors 0 and 1 on in and out; the ROM's
// report, or the screen when none came.
std::string RunEcho(const Echo& c, int in, int out) {
    const std::vector<std::string> extra{"--crlf", c.crlf ? "true" : "false", "--strcr",
                                         c.strcr ? "true" : "false"};
    std::string missing;
    std::vector<std::string> args = RomOptions(kSetup, &missing);
    args.insert(args.end(), extra.begin(), extra.end());
    Redirect r0(0, in), r1(1, out);
    If1Machine m(kSetup, args);
    if (!m.Boot()) return "no boot";
    m.Line("10{OPEN#}4;\"b\":{INPUT}#4;a$:{PRINT}#4;a$");
    std::string report = m.Command("{RUN}");
    RunQuitHooks();
    return report;
}

class Rs232Machine : public ::testing::TestWithParam<Echo> {};

TEST_P(Rs232Machine, EchoesALineFromAPipe) {
    std::string missing;
    RomOptions(kSetup, &missing);
    QELO_SKIP_MISSING_ROM(missing);
    const Echo& c = GetParam();
    Pipe in, out;
    ASSERT_EQ(write(in.w(), c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    EXPECT_EQ(RunEcho(c, in.r(), out.w()), "0 OK, 10:3");
    EXPECT_EQ(Drain(out.r()), c.printed);
    EXPECT_TRUE(Blocking(in.r()));
    EXPECT_TRUE(Blocking(out.w()));
}

const Echo kEchoes[] = {
    {"crlf", true, false, "hello\n", "hello\n"},
    {"plain", false, false, "hello\r", "hello\r"},
    {"strcr", false, true, "hello\r", "hello"},
    {"strcr_wins", true, true, "hello\n", "hello"},
};
INSTANTIATE_TEST_SUITE_P(LineEnds, Rs232Machine, ::testing::ValuesIn(kEchoes),
                         [](const auto& info) { return info.param.options; });

TEST(Rs232MachineFile, EchoesALineFromAFile) {
    std::string missing;
    RomOptions(kSetup, &missing);
    QELO_SKIP_MISSING_ROM(missing);
    TempDir dir;
    WriteFile(dir.file("in.txt"), {'f', 'i', 'l', 'e', '\n'});
    int in = open(dir.file("in.txt").c_str(), O_RDONLY);
    Pipe out;
    EXPECT_EQ(RunEcho({"crlf", true, false, "", ""}, in, out.w()), "0 OK, 10:3");
    EXPECT_EQ(Drain(out.r()), "file\n");
    close(in);
}

} // namespace
} // namespace qelo::test
