// The RS232 traps on real descriptors: pipes, a regular file, a closed or
// full output, and the CR/LF settings.
#include "If1Test.h"

#include "machine/cpu.h"
#include "machine/mem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>

using namespace qelo::test;

namespace {

// SetUp stores this return address low byte first, 0x34 at 0x9000 and 0x12 at 0x9001, the order in
// which a Z80 return pops it. After a trap PC must therefore be 0x1234 and SP 0x9002.
constexpr uint16_t kStack = 0x9000;
constexpr uint16_t kCaller = 0x1234;

// Each test puts its own descriptor on 0 or 1, sets the matching stream type by hand, runs a trap
// through Trap and judges it by Cpu, the bytes that arrived and the text on stderr. Flags are
// mostly preset to the opposite of the expected result, so a trap that leaves them alone can't
// pass.
class Rs232 : public ::testing::Test {
  protected:
    void SetUp() override {
        InitMemory();
        InitPages();
        WriteByte(kStack, kCaller & 0xFF);
        WriteByte(kStack + 1, kCaller >> 8);
    }
    // Runs one trap as the processor does: PC past the trap, SP at the
    // return address. The trap must return to the caller.
    void Trap(void (*trap)(), uint8_t a = 0x00) {
        // PC and SP are set afresh on each call, so traps can run in a row and a PC left at
        // kCaller by the last one can't satisfy the check.
        Cpu.PC = 0x0B9A;
        Cpu.SP = kStack;
        Cpu.A = a;
        trap();
        EXPECT_EQ(Cpu.PC, kCaller);
        EXPECT_EQ(Cpu.SP, kStack + 2);
    }
    // Sends a byte from the Spectrum with stdout on a fresh pipe; returns
    // what arrived.
    std::string Send(uint8_t a) {
        Pipe out;
        fcntl(out.w(), F_SETFL, O_NONBLOCK);
        {
            // The inner block gives stdout back before the pipe is read. Descriptor 1 is a
            // duplicate of the write end, and while any duplicate is open the read loop below
            // would wait forever instead of seeing end of file.
            Redirect r(1, out.w());
            stdoutFileType = kStreamPipe;
            Trap(RS232OpTrap, a);
        }
        out.CloseWrite();
        std::string got;
        char c;
        while (read(out.r(), &c, 1) == 1)
            got += c;
        return got;
    }
    Settings settings;
    ZXConfig& conf = settings.conf();
};

TEST_F(Rs232, AnEmptyPipeGivesNoByteAndLeavesA) {
    Pipe in;
    // The writer stays open, so a blocking read would hang here. The flag belongs to the open pipe
    // end, so descriptor 0 shares it after the redirection.
    fcntl(in.r(), F_SETFL, O_NONBLOCK);
    Redirect r(0, in.r());
    stdinFileType = kStreamPipe;
    for (int stale : {0, EIO}) { // a stale error indicator changes nothing
        Cpu.SetCarry(1);
        Cpu.SetZero(0);
        errno = stale;
        testing::internal::CaptureStderr();
        Trap(RS232IpTrap, 0x42);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Cpu.Carry(), 0);
        EXPECT_EQ(Cpu.Zero(), 1);
        EXPECT_EQ(Cpu.A, 0x42);
    }
}

TEST_F(Rs232, BytesFromAPipeArriveInA) {
    Pipe in;
    fcntl(in.r(), F_SETFL, O_NONBLOCK);
    ASSERT_EQ(write(in.w(), "hi", 2), 2);
    Redirect r(0, in.r());
    stdinFileType = kStreamPipe;
    Cpu.SetCarry(1);
    Cpu.SetZero(0);
    Trap(RS232IpTrap);
    EXPECT_EQ(Cpu.A, 'h');
    Trap(RS232IpTrap);
    EXPECT_EQ(Cpu.A, 'i');
    EXPECT_EQ(Cpu.Carry(), 1) << "flags are left as the ROM set them";
    EXPECT_EQ(Cpu.Zero(), 0);
    // The writer gone: no byte, as from an empty pipe.
    in.CloseWrite();
    // With no writer left, read reports end of file rather than EAGAIN, yet the flags must come
    // out as for an empty pipe: carry 0, zero 1.
    Trap(RS232IpTrap, 0x42);
    EXPECT_EQ(Cpu.Carry(), 0);
    EXPECT_EQ(Cpu.Zero(), 1);
    EXPECT_EQ(Cpu.A, 0x42);
}

TEST_F(Rs232, AFileOfThreeBytesThenEndOfFile) {
    TempDir dir;
    WriteFile(dir.file("in"), {'a', 'b', 'c'});
    int fd = open(dir.file("in").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Redirect r(0, fd);
    // Descriptor 0 keeps its own duplicate, so the file stays open and its position moves on from
    // trap to trap.
    close(fd);
    stdinFileType = kStreamFile;
    for (char expected : {'a', 'b', 'c'}) {
        Cpu.SetCarry(1);
        Cpu.SetZero(1);
        Trap(RS232IpTrap);
        EXPECT_EQ(Cpu.A, expected);
        EXPECT_EQ(Cpu.Carry(), 1);
    }
    // The end of a file clears zero as well as carry, whereas a pipe without a byte sets zero.
    Trap(RS232IpTrap, 0x42);
    EXPECT_EQ(Cpu.Carry(), 0);
    EXPECT_EQ(Cpu.Zero(), 0);
    EXPECT_EQ(Cpu.A, 0x42);
}

TEST_F(Rs232, UnknownInputIsReportedAndGivesNoByte) {
    int fd = open("/dev/null", O_RDONLY);
    Redirect r(0, fd);
    close(fd);
    stdinFileType = ClassifyStream(0);
    ASSERT_EQ(stdinFileType, kStreamUnknown);
    Cpu.SetCarry(1);
    testing::internal::CaptureStderr();
    Trap(RS232IpTrap);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("don't know what I'm reading"), std::string::npos) << err;
    EXPECT_EQ(Cpu.Carry(), 0);
    EXPECT_EQ(Cpu.Zero(), 1);
}

TEST_F(Rs232, LineEndingsOnInput) {
    struct Case {
        bool crlf;
        char sent;
        uint8_t arrives;
    } cases[] = {
        {true, '\n', 13},
        {false, '\n', 10},
        {true, '\r', 13},
        {true, 'x', 'x'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.crlf) + " " + std::to_string(c.sent));
        conf.crlf = c.crlf;
        Pipe in;
        // The byte is waiting before the trap runs, so this pipe can stay in blocking mode.
        ASSERT_EQ(write(in.w(), &c.sent, 1), 1);
        Redirect r(0, in.r());
        stdinFileType = kStreamPipe;
        Trap(RS232IpTrap);
        EXPECT_EQ(Cpu.A, c.arrives);
    }
}

TEST_F(Rs232, LineEndingsOnOutput) {
    struct Case {
        bool crlf, strcr;
        uint8_t a;
        std::string written;
    } cases[] = {
        {false, false, 13, "\r"}, {true, false, 13, "\n"},
        {false, true, 13, ""},    {true, true, 13, ""}, // strcr wins
        {true, true, 10, "\n"},   {true, true, 'A', "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.crlf) + std::to_string(c.strcr) + " " + std::to_string(c.a));
        conf.crlf = c.crlf;
        conf.strcr = c.strcr;
        EXPECT_EQ(Send(c.a), c.written);
    }
}

TEST_F(Rs232, AClosedOutputIsReportedAndTheEmulatorGoesOn) {
    Pipe out;
    out.CloseRead();
    // By default SIGPIPE would end the test process at the write. Ignored, the write fails with
    // EPIPE, which the trap can report. The setting holds for the whole process and isn't undone
    // here.
    std::signal(SIGPIPE, SIG_IGN); // as If1Init arranges
    Redirect r(1, out.w());
    stdoutFileType = kStreamPipe;
    testing::internal::CaptureStderr();
    Trap(RS232OpTrap, 'x');
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("couldn't write to stdout"), std::string::npos) << err;
}

TEST_F(Rs232, AFullPipeIsWaitedForAndNoByteIsLost) {
    Pipe out;
    fcntl(out.w(), F_SETFL, O_NONBLOCK);
    std::string filler;
    char c = '.';
    while (write(out.w(), &c, 1) == 1)
        filler += c;
    ASSERT_EQ(errno, EAGAIN);
    std::string drained;
    std::thread reader([&] {
        // The delay of 0.1 s lets the trap meet the pipe while it is still full.
        usleep(100000);
        char buf[4096];
        ssize_t n;
        while ((n = read(out.r(), buf, sizeof buf)) > 0)
            drained.append(buf, static_cast<size_t>(n));
    });
    {
        Redirect r(1, out.w());
        stdoutFileType = kStreamPipe;
        testing::internal::CaptureStderr();
        Trap(RS232OpTrap, 'Z');
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // The reader's loop ends only when every write end is closed, so both the redirection and this
    // end must go before join, or join would never return.
    out.CloseWrite();
    reader.join();
    EXPECT_EQ(drained, filler + "Z");
}

TEST_F(Rs232, AStuckReaderLosesBytesWithAReport) {
    Pipe out;
    fcntl(out.w(), F_SETFL, O_NONBLOCK);
    char c = '.';
    while (write(out.w(), &c, 1) == 1) {
    }
    // The read end stays open but nobody reads, so each write finds the pipe full instead of
    // failing with EPIPE.
    Redirect r(1, out.w());
    stdoutFileType = kStreamPipe;
    for (int i = 0; i < 3; i++) { // the first waits in vain, the rest at once
        testing::internal::CaptureStderr();
        Trap(RS232OpTrap, 'Z');
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("couldn't write to stdout"), std::string::npos) << err;
    }
}

} // namespace
