// The codes RST 16 receives, as text.
#include "tools/qelo-run/PrintCapture.h"

#include <gtest/gtest.h>

namespace {

std::string Printed(const std::string& codes) {
    PrintCapture p;
    for (char c : codes)
        p.Put(uint8_t(c));
    return p.Text();
}

TEST(PrintCapture, CodesAsText) {
    struct Case {
        std::string codes;
        std::string text;
    } cases[] = {
        {"hello\r", "hello\n"},
        {"\x5e\x60\x7f", "\u2191\u00a3\u00a9"},
        {"\x80\x83\x8f", " \u2580\u2588"}, // block graphics
        {"\x90\xa4", "??"},                // user-defined graphics
        {"\xf5PRINT ", "PRINT "},          // a token, then its letters
        {std::string("a\x10\x02"
                     "b\x11\x07"
                     "c",
                     7),
         "abc"},                                         // INK 2, PAPER 7
        {std::string("ab\x16\x05\x03x", 6), "ab\n   x"}, // AT 5,3 off column 0
        {std::string("\x16\x00\x02x", 4), "  x"},        // AT 0,2 at column 0
        {std::string("ab\x17\x0a\x00  ", 7), "ab  "},    // TAB's blanks come from the ROM
        {"a\x06", "a"},                                  // so do the comma's
        {"\x01\x07\x0e", ""},                            // other controls
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printed(c.codes), c.text) << c.text;
}

TEST(PrintCapture, AtGoesToANewLineAfterAFullLine) {
    EXPECT_EQ(Printed(std::string(32, 'x') + std::string("\x16\x01\x01y", 4)),
              std::string(32, 'x') + " y");
}

} // namespace
