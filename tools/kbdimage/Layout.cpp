/*
 * Builds the constant table of key legends, four rows of ten keys. Three small helpers fill the
 * same KeyCap fields for digit keys, letter keys and keys known only by their cap kind. The fields
 * are set by position, so a change to their order in KeyCap has to be followed in all three.
 */
#include "Layout.h"

namespace kbdimage {

namespace {

constexpr KeyCap Digit(const char* main, const char* function, const char* symbol,
                       const char* colourName, int colour, const char* below) {
    // The colour number moves behind the legend below the key: the 1 key ends as "BLUE", "DEF FN",
    // 1. Keys 8 and 9 pass an empty name and -1, the value keys without a colour carry.
    return {main, function, symbol, colourName, below, colour, 1.0f, Cap::kNormal};
}

constexpr KeyCap Letter(const char* main, const char* keyword, const char* symbol,
                        const char* above, const char* below) {
    // The legend above a letter takes the field that holds a digit's colour name, so Q has "SIN"
    // where 1 has "BLUE".
    return {main, keyword, symbol, above, below, -1, 1.0f, Cap::kNormal};
}

constexpr KeyCap Named(Cap cap, float width) {
    // No text is stored here, so whoever reads the table must tell these keys apart by cap. Width
    // varies only for them: 1.25 for Caps Shift and 1.5 for Break Space, against 1.0 for digits
    // and letters.
    return {"", "", "", "", "", -1, width, cap};
}

} // namespace

// The legends of the 48K's keys, as the ROM's keyword tables give them.
const std::array<Row, 4> kRows = {{
    {0.0f,
     10,
     {Digit("1", "EDIT", "!", "BLUE", 1, "DEF FN"), Digit("2", "CAPS LOCK", "@", "RED", 2, "FN"),
      Digit("3", "TRUE VIDEO", "#", "MAGENTA", 3, "LINE"),
      Digit("4", "INV. VIDEO", "$", "GREEN", 4, "OPEN #"),
      Digit("5", "\u2190", "%", "CYAN", 5, "CLOSE #"),
      Digit("6", "\u2193", "&", "YELLOW", 6, "MOVE"),
      Digit("7", "\u2191", "'", "WHITE", 7, "ERASE"), Digit("8", "\u2192", "(", "", -1, "POINT"),
      Digit("9", "GRAPHICS", ")", "", -1, "CAT"), Digit("0", "DELETE", "_", "BLACK", 0, "FORMAT")}},
    {0.5f,
     10,
     {Letter("Q", "PLOT", "<=", "SIN", "ASN"), Letter("W", "DRAW", "<>", "COS", "ACS"),
      Letter("E", "REM", ">=", "TAN", "ATN"), Letter("R", "RUN", "<", "INT", "VERIFY"),
      Letter("T", "RAND", ">", "RND", "MERGE"), Letter("Y", "RETURN", "AND", "STR$", "["),
      Letter("U", "IF", "OR", "CHR$", "]"), Letter("I", "INPUT", "AT", "CODE", "IN"),
      Letter("O", "POKE", ";", "PEEK", "OUT"), Letter("P", "PRINT", "\"", "TAB", "\u00A9")}},
    {0.75f,
     10,
     {Letter("A", "NEW", "STOP", "READ", "~"), Letter("S", "SAVE", "NOT", "RESTORE", "|"),
      Letter("D", "DIM", "STEP", "DATA", "\\"), Letter("F", "FOR", "TO", "SGN", "{"),
      Letter("G", "GO TO", "THEN", "ABS", "}"), Letter("H", "GO SUB", "\u2191", "SQR", "CIRCLE"),
      Letter("J", "LOAD", "-", "VAL", "VAL$"), Letter("K", "LIST", "+", "LEN", "SCREEN$"),
      Letter("L", "LET", "=", "USR", "ATTR"), Named(Cap::kEnter, 1.0f)}},
    {0.0f,
     10,
     {Named(Cap::kCapsShift, 1.25f), Letter("Z", "COPY", ":", "LN", "BEEP"),
      Letter("X", "CLEAR", "\u00A3", "EXP", "INK"), Letter("C", "CONT", "?", "LPRINT", "PAPER"),
      Letter("V", "CLS", "/", "LLIST", "FLASH"), Letter("B", "BORDER", "*", "BIN", "BRIGHT"),
      Letter("N", "NEXT", ",", "INKEY$", "OVER"), Letter("M", "PAUSE", ".", "PI", "INVERSE"),
      Named(Cap::kSymbolShift, 1.0f), Named(Cap::kBreakSpace, 1.5f)}},
}};

} // namespace kbdimage
