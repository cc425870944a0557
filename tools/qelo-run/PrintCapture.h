// What a program prints through the ROM's RST 16 (PRINT-A) as text: the
// batch runner's --run-print (channel S, the upper screen) and the text of
// --run-printer (channel P). The codes are read as the 48K ROM prints them:
// 0x20..0x7F the character set (0x5E "↑", 0x60 "£", 0x7F "©" in UTF-8),
// 0x80..0x8F the block graphics (Unicode quadrants), the user-defined
// graphics 0x90..0xA4 as "?"; ENTER (0x0D) ends a line; the comma control
// (0x06) moves to the next half of the 32-column line and TAB n to column
// n with blanks; AT y,x starts a new line (unless at its start) and goes to
// column x with blanks; the colour controls 0x10..0x15 and their
// parameters print nothing. Tokens (0xA5..0xFF) print nothing here: the
// ROM spells each out through RST 16 again, letter by letter.
#pragma once

#include <cstdint>
#include <string>

class PrintCapture {
  public:
    // One code as RST 16 received it in A.
    void Put(uint8_t code);
    const std::string& Text() const { return mText; }

  private:
    void Column(int column); // blanks up to that column of the line
    std::string mText;
    int mColumn = 0;  // 0..31
    int mPending = 0; // parameter bytes still to come
    uint8_t mControl = 0;
    uint8_t mFirst = 0; // the first parameter of AT and TAB
};
