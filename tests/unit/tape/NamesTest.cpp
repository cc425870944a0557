// Header records and the names taken from them.
#include "TapeFixture.h"

using namespace tape_test;

TEST(TapeNames, NamesFromMemoryCannotLeaveTheDirectory) {
    struct Case {
        std::string raw, name;
    };
    // Each slash and the NUL byte turn into one underscore, while dots and spaces pass, so "../x"
    // gives ".._x". The explicit length 3 keeps the NUL and the "b" after it in the string.
    const Case cases[] = {
        {"game", "game"},
        {"../x", ".._x"},
        {"/etc/pass", "_etc_pass"},
        {std::string("a\0b", 3), "a_b"},
        {"a b", "a b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameFromMemory(c.raw.data(), static_cast<int>(c.raw.size())), c.name) << c.raw;
}

// These two names hold no slash to replace, so they need a refusal of their own. It goes by the
// whole name: "..." and ". " are allowed.
TEST(TapeNames, DotAndDotDotAreRefused) {
    EXPECT_TRUE(IsRefusedName("."));
    EXPECT_TRUE(IsRefusedName(".."));
    for (const char* name : {"...", ".a", "a.", "x", ". ", ""})
        EXPECT_FALSE(IsRefusedName(name)) << name;
}

TEST(TapeNames, TrailingSpacesAreTrimmed) {
    struct Case {
        const char* name; // 10 characters
        int load, save;
    };
    // The two lengths differ just for ten spaces: 0 on load, but 1 on save, so that a file name
    // remains. Leading and inner spaces count, as " a b" gives 4.
    const Case cases[] = {
        {"test      ", 4, 4}, {"abcdefghij", 10, 10}, {"          ", 0, 1},
        {"a         ", 1, 1}, {" a b      ", 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimmedNameLength(c.name), c.load) << '"' << c.name << '"';
        EXPECT_EQ(SaveNameLength(c.name), c.save) << '"' << c.name << '"';
    }
}

TEST(TapeHeader, BytesRoundTripLittleEndian) {
    // The numbers have unequal high and low bytes, so a swap shows: 0x8001 would come back as
    // 0x0180.
    const Bytes bytes = HeaderBytes(3, "screen", 6912, 16384, 0x8001);
    TapeHeader record;
    HeaderFromBytes(record, bytes.data());
    EXPECT_EQ(record.type, 3);
    EXPECT_EQ(std::string(record.name, 10), "screen    ");
    EXPECT_EQ(record.length, 6912);
    EXPECT_EQ(record.param1, 16384);
    EXPECT_EQ(record.param2, 0x8001);
    uint8_t back[kHeaderSize];
    HeaderToBytes(record, back);
    EXPECT_EQ(Bytes(back, back + kHeaderSize), bytes);
}

TEST(TapeHeader, PreparedIsCodeAt32768) {
    EXPECT_EQ(kPlainFileHeader.type, 3);
    EXPECT_EQ(std::string(kPlainFileHeader.name, 10), "xxxxxxxxxx");
    EXPECT_EQ(kPlainFileHeader.length, 0);
    EXPECT_EQ(kPlainFileHeader.param1, 0x8000);
    EXPECT_EQ(kPlainFileHeader.param2, 0);
}

TEST_F(TapeTest, HeadersInMemoryWrapAndStoresObeyTheWriteRule) {
    const Bytes bytes = HeaderBytes(0, "wrap", 0x1234, 10, 0x5678);
    Poke(0xFFF8, bytes); // 8 bytes at the top of RAM, 9 in the ROM at 0x0000
    TapeHeader record;
    HeaderFromMemory(record, 0xFFF8);
    uint8_t back[kHeaderSize];
    HeaderToBytes(record, back);
    EXPECT_EQ(Bytes(back, back + kHeaderSize), bytes);

    // Both parts are cleared first, so that the bytes found afterwards can only come from
    // HeaderToMemory.
    Poke(0xFFF8, Bytes(8, 0));
    Poke(0x0000, Bytes(9, 0));
    HeaderToMemory(record, 0xFFF8);
    EXPECT_EQ(Peek(0xFFF8, 8), Bytes(bytes.begin(), bytes.begin() + 8));
    EXPECT_EQ(Peek(0x0000, 9), Bytes(9, 0)) << "ROM bytes stay";
}
