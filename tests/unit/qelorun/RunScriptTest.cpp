// Run scripts: the steps read from their lines, and the messages for bad ones.
#include "tools/qelo-run/RunScript.h"

#include <gtest/gtest.h>

namespace {

// Feeds script text to ParseRunScript and checks what comes back, either the steps or the error.
// The first test reads one script whose lines stand out of frame order and compares each step with
// a table. The second reads one faulty script at a time and compares the whole message, line
// number included.
TEST(RunScript, ReadsEveryActionInFrameOrder) {
    std::vector<ScriptStep> steps;
    std::string error;
    // Frame 100 stands after a frame 200 line here but comes first in the result, while steps of
    // one frame keep their script order: text before mem, then dump, png, snapshot. The doubled
    // backslash puts a backslash and an n into the script, not a line end.
    ASSERT_TRUE(ParseRunScript("# a comment\n"
                               "\n"
                               "200 text 0 OK, 0:1\r\n"
                               "100 keys p 2+2\\n\n"
                               "200 mem 0x5c3b=204\n"
                               "  300\tdump a.scr\n"
                               "300 png a.png\n"
                               "300 snapshot a.z80\n"
                               "400 stop\n",
                               steps, error))
        << error;
    ASSERT_EQ(steps.size(), 7u);
    const struct {
        long frame;
        ScriptStep::Action action;
        const char* argument;
    } expected[] = {
        {100, ScriptStep::kKeys, "p 2+2\\n"},  {200, ScriptStep::kText, "0 OK, 0:1"},
        {200, ScriptStep::kMem, "0x5c3b=204"}, {300, ScriptStep::kDump, "a.scr"},
        {300, ScriptStep::kPng, "a.png"},      {300, ScriptStep::kSnapshot, "a.z80"},
        {400, ScriptStep::kStop, ""},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].frame, expected[i].frame) << i;
        EXPECT_EQ(steps[i].action, expected[i].action) << i;
        EXPECT_EQ(steps[i].argument, expected[i].argument) << i;
    }
    // The argument has seven characters, but the backslash and n make one stroke, which leaves
    // six.
    EXPECT_EQ(steps[0].strokes.size(), 6u);
    // The address is read as hexadecimal and the value as decimal within one argument.
    EXPECT_EQ(steps[2].address, 0x5C3B);
    EXPECT_EQ(steps[2].value, 204);
}

TEST(RunScript, RefusesWhatItCannotRead) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"keys a\n", "line 1: a step begins with its frame (1 or more)"},
        {"0 stop\n", "line 1: a step begins with its frame (1 or more)"},
        {"\n10\n", "line 2: no action after the frame"},
        {"10 jump\n", "line 1: unknown action 'jump'"},
        {"10 text\n", "line 1: text needs an argument"},
        {"10 stop now\n", "line 1: stop takes no argument"},
        {"10 mem 1\n", "line 1: mem needs ADDR=VALUE (0 to 65535, 0 to 255)"},
        {"10 keys {F1}\n", "line 1: unknown key name {F1} at offset 0"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(ParseRunScript(c.text, steps, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

} // namespace
