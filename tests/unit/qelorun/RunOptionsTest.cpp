// Taking the run options out of a command line, and the messages for bad ones.
#include "tools/qelo-run/RunOptions.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using qelo::test::TempDir;
using qelo::test::WriteFile;

using Args = std::vector<std::string>;

// Checks TakeRunOptions, which edits an argument list in place: it moves the --run- options into a
// RunOptions and leaves the rest for the emulator. Each test builds a list with With, parses it
// into a fresh RunOptions and compares the fields, the remaining arguments or the error text.
// Tables cover many short command lines, while the longer tests set many options at once to show
// that they do not disturb one another.
Args With(Args rest) {
    // The list is a copy, so the case tables stay unchanged. The program name goes first, as in
    // argv, and has to survive the parsing.
    rest.insert(rest.begin(), "qelo-run");
    return rest;
}

TEST(RunOptions, TakesOutOnlyTheRunOptions) {
    struct Case {
        Args in, left;
    } cases[] = {
        {{"--run-frames", "300", "-L", "roms", "--run-text"}, {"-L", "roms"}},
        {{"--run-frames=300", "game.sna"}, {"game.sna"}},
        {{"--machine", "128", "--run-fast", "--scale", "2"}, {"--machine", "128", "--scale", "2"}},
        // The value of a qelo option is never a run option.
        {{"-L", "--run-frames", "--run-text"}, {"-L", "--run-frames"}},
        {{"-hL", "--run-x"}, {"-hL", "--run-x"}},
        {{"--libDir", "--run-x"}, {"--libDir", "--run-x"}},
        {{"--lib", "--run-x"}, {"--lib", "--run-x"}},
        {{"--rom48=--run-x", "--run-text"}, {"--rom48=--run-x"}},
        {{"--mono", "--run-text"}, {"--mono"}},
        // "--" ends the options.
        {{"--run-text", "--", "--run-frames"}, {"--", "--run-frames"}},
    };
    // An option that takes a value shields the next argument: after -L, "--run-frames" is a
    // directory name and stays. The same goes for -hL, where L ends a group of short options, and
    // for --lib, a shortened --libDir. After --mono, which takes no value, --run-text is still
    // taken out.
    for (const Case& c : cases) {
        Args args = With(c.in);
        RunOptions options;
        std::string error;
        ASSERT_TRUE(TakeRunOptions(args, options, error)) << c.in[0] << ": " << error;
        EXPECT_EQ(args, With(c.left)) << c.in[0];
    }
}

TEST(RunOptions, ReadsEveryValue) {
    // Values come both as a separate argument and after an equals sign. A repeated --run-answer
    // adds to the list in the order given, and a lone "-" is a value there, not an option.
    Args args = With({"--run-frames",
                      "5000",
                      "--run-fast",
                      "--run-keys",
                      "p2+2\\n",
                      "--run-keys-at",
                      "0",
                      "--run-hold",
                      "5",
                      "--run-answer",
                      "a.tap",
                      "--run-answer=-",
                      "--run-answer",
                      "b.z80",
                      "--run-model",
                      "128",
                      "--run-dump",
                      "s.scr",
                      "--run-png=s.png",
                      "--run-text",
                      "--run-stats",
                      "--run-until-pc",
                      "0x12aB"});
    RunOptions o;
    std::string error;
    ASSERT_TRUE(TakeRunOptions(args, o, error)) << error;
    // Every argument here belongs to a run option, so only the program name may remain.
    EXPECT_EQ(args, With({}));
    EXPECT_EQ(o.frames, 5000);
    EXPECT_TRUE(o.fast);
    EXPECT_TRUE(o.haveKeys);
    EXPECT_EQ(o.keys, "p2+2\\n");
    EXPECT_EQ(o.keysAt, 0);
    EXPECT_EQ(o.hold, 5);
    EXPECT_EQ(o.answers, (std::vector<std::string>{"a.tap", "-", "b.z80"}));
    EXPECT_EQ(o.model, 128);
    EXPECT_EQ(o.dump, "s.scr");
    EXPECT_EQ(o.png, "s.png");
    EXPECT_TRUE(o.text);
    EXPECT_TRUE(o.stats);
    EXPECT_EQ(o.untilPc, 0x12AB);
}

TEST(RunOptions, ReadsTheTestRunnersValues) {
    TempDir dir;
    // The file ends in a line break, which must reach the keys unchanged: the expected text is "10
    // p\n".
    WriteFile(dir.file("keys.txt"), {'1', '0', ' ', 'p', '\n'});
    // A leading @ makes the value of --run-keys the name of a file to read. In --run-until-mem
    // both sides of the equals sign may be decimal or hexadecimal.
    Args args = With({"--run-until-text", "0 OK", "--run-until-mem", "0x5c3b=0xCC",
                      "--run-until-silent", "25", "--run-exit-port=255", "--run-print", "-",
                      "--run-printer", "p.txt", "--run-script", "s.txt", "--run-stats-json", "-",
                      "--run-keys", "@" + dir.file("keys.txt")});
    RunOptions o;
    std::string error;
    ASSERT_TRUE(TakeRunOptions(args, o, error)) << error;
    EXPECT_EQ(args, With({}));
    EXPECT_TRUE(o.haveUntilText);
    EXPECT_EQ(o.untilText, "0 OK");
    EXPECT_EQ(o.untilMemAddress, 0x5C3B);
    EXPECT_EQ(o.untilMemValue, 0xCC);
    EXPECT_EQ(o.untilSilent, 25);
    EXPECT_EQ(o.exitPort, 255);
    EXPECT_EQ(o.print, "-");
    EXPECT_EQ(o.printer, "p.txt");
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.statsJson, "-");
    EXPECT_EQ(o.keys, "10 p\n") << "the keys from the file";
    EXPECT_TRUE(o.HasCondition());
}

TEST(RunOptions, Defaults) {
    Args args = With({});
    RunOptions o;
    std::string error;
    ASSERT_TRUE(TakeRunOptions(args, o, error));
    EXPECT_EQ(o.frames, -1);
    EXPECT_FALSE(o.fast);
    EXPECT_FALSE(o.haveKeys);
    EXPECT_EQ(o.keysAt, 100);
    EXPECT_EQ(o.hold, 3);
    EXPECT_EQ(o.model, 0);
    // Address 0 is a valid target, so "not given" has to be -1. The frame count uses the same
    // mark.
    EXPECT_EQ(o.untilPc, -1);
    EXPECT_FALSE(o.text || o.stats);
}

TEST(RunOptions, NumbersAndModels) {
    // Each case sets one option, and the other columns hold the defaults, so a value stored in the
    // wrong field is noticed.
    struct Case {
        Args in;
        long frames, untilPc;
        int model;
    } cases[] = {
        {{"--run-frames", "1"}, 1, -1, 0},
        {{"--run-frames", "2147483647"}, 2147483647, -1, 0},
        {{"--run-until-pc", "0"}, -1, 0, 0},
        {{"--run-until-pc", "4660"}, -1, 4660, 0},
        {{"--run-until-pc", "0xFFFF"}, -1, 0xFFFF, 0},
        {{"--run-until-pc", "0X0038"}, -1, 0x38, 0},
        {{"--run-model", "48"}, -1, -1, 48},
        {{"--run-model", "3"}, -1, -1, 3},
    };
    // 2147483647 is the largest frame count accepted. Addresses may be decimal, such as 4660 for
    // 0x1234, or hexadecimal with either 0x or 0X.
    for (const Case& c : cases) {
        Args args = With(c.in);
        RunOptions o;
        std::string error;
        ASSERT_TRUE(TakeRunOptions(args, o, error)) << c.in[1] << ": " << error;
        // The label c.in[1] is the option's value, so each case in this table needs at least two
        // arguments.
        EXPECT_EQ(o.frames, c.frames) << c.in[1];
        EXPECT_EQ(o.untilPc, c.untilPc) << c.in[1];
        EXPECT_EQ(o.model, c.model) << c.in[1];
    }
}

TEST(RunOptions, RefusesBadOnesWithAClearMessage) {
    struct Case {
        Args in;
        const char* message;
    } cases[] = {
        {{"--run-frames"}, "--run-frames needs a value"},
        {{"--run-text", "--run-keys"}, "--run-keys needs a value"},
        {{"--run-frames", "abc"}, "--run-frames: 'abc' is not a number"},
        {{"--run-frames", "-5"}, "--run-frames: '-5' is not a number"},
        {{"--run-frames", "12x"}, "--run-frames: '12x' is not a number"},
        {{"--run-frames", "99999999999999999999"},
         "--run-frames: '99999999999999999999' is not a number"},
        {{"--run-frames", "0"}, "--run-frames: 0 is out of range (1 to 2147483647)"},
        {{"--run-frames=2147483648"}, "--run-frames: 2147483648 is out of range (1 to 2147483647)"},
        {{"--run-hold", "0"}, "--run-hold: 0 is out of range (1 to 100000)"},
        {{"--run-keys-at", ""}, "--run-keys-at: '' is not a number"},
        {{"--run-until-pc", "0x10000"}, "--run-until-pc: 0x10000 is out of range (0 to 65535)"},
        {{"--run-until-pc", "0xZZ"}, "--run-until-pc: '0xZZ' is not a number"},
        {{"--run-model", "64"}, "--run-model: '64' is not a model (48, 128 or 3)"},
        {{"--run-model", "+3"}, "--run-model: '+3' is not a model (48, 128 or 3)"},
        {{"--run-answer", ""}, "--run-answer: the name is empty (use '-' to cancel a question)"},
        {{"--run-dump="}, "--run-dump: the file name is empty"},
        {{"--run-png", ""}, "--run-png: the file name is empty"},
        {{"--run-fast=yes"}, "--run-fast takes no value"},
        {{"--run-bogus"}, "unknown run option --run-bogus"},
        {{"--run-frame", "5"}, "unknown run option --run-frame"},
        {{"--run-"}, "unknown run option --run-"},
        {{"--run-until-text", ""}, "--run-until-text: the text is empty"},
        {{"--run-until-mem", "23611"},
         "--run-until-mem: '23611' is not ADDR=VALUE (0 to 65535, 0 to 255)"},
        {{"--run-until-mem", "65536=1"},
         "--run-until-mem: '65536=1' is not ADDR=VALUE (0 to 65535, 0 to 255)"},
        {{"--run-until-mem", "1=256"},
         "--run-until-mem: '1=256' is not ADDR=VALUE (0 to 65535, 0 to 255)"},
        {{"--run-until-silent", "0"}, "--run-until-silent: 0 is out of range (1 to 2147483647)"},
        {{"--run-exit-port", "0x10000"}, "--run-exit-port: 0x10000 is out of range (0 to 65535)"},
        {{"--run-print", ""}, "--run-print: the file name is empty"},
        {{"--run-script="}, "--run-script: the file name is empty"},
        {{"--run-keys", "@/nonexistent/keys.txt"},
         "--run-keys: can't read </nonexistent/keys.txt>: No such file or directory"},
    };
    // Two kinds of bad number are kept apart. Text that cannot be read as a number, including a
    // signed one or one with twenty digits, is "not a number"; a readable one outside the limits,
    // such as 0 or 2147483648 frames, is "out of range" and is quoted as typed. An option name
    // must match in full, so --run-frame is unknown even though --run-frames exists.
    for (const Case& c : cases) {
        Args args = With(c.in);
        RunOptions o;
        std::string error;
        // Some cases have a single argument, so the message serves as the label instead of
        // c.in[1].
        EXPECT_FALSE(TakeRunOptions(args, o, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

} // namespace
