// Installing the traps into the BASIC ROM page of each model.
#include "TapeFixture.h"

#include "core/util.h"

#include <cstring>

using namespace tape_test;

namespace {

// Checks where SetLoadSaveTraps writes its two-byte trap opcodes, 0xED 0xFC for loading and 0xED
// 0xFD for saving, and when it declines to. The tests fill ROM pages either with just the bytes
// expected at the trap sites or with whole ROM images, choose a model through config->machine, and
// then look at the pages and at the warnings on stderr. Installing overwrites the very bytes that
// are checked, so the sites have to be restored before each further run on the same page.
void PutUnmodifiedSites(uint8_t* rom) {
    rom[0x0556] = 0x14; // INC D
    rom[0x0557] = 0x08; // EX AF,AF'
    rom[0x04C2] = 0x21; // LD HL,0x053F
    rom[0x04C3] = 0x3F;
    rom[0x04C6] = 0x21; // LD HL,0x1F80
    rom[0x04C7] = 0x80;
}

bool Patched(const uint8_t* rom, int site, uint8_t trap) {
    return rom[site] == 0xED && rom[site + 1] == trap;
}

} // namespace

TEST_F(TapeTest, TrapsGoIntoTheBasicRomPageOfEachModel) {
    struct Case {
        int machine, page, saveSite;
    };
    // The machine number decides both the page and the save site; 3 is the +3, whose save routine
    // is trapped four bytes further on, at 0x04C6.
    for (const Case& c : {Case{48, 0, 0x04C2}, Case{128, 1, 0x04C2}, Case{3, 3, 0x04C6}}) {
        // All four pages look unmodified, so a trap in the wrong page cannot be put down to the
        // bytes found there.
        for (int p = 0; p < 4; p++)
            PutUnmodifiedSites(RealMemory[p]);
        config->machine = c.machine;
        testing::internal::CaptureStderr();
        SetLoadSaveTraps();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.machine;
        for (int p = 0; p < 4; p++) {
            const uint8_t* rom = RealMemory[p];
            EXPECT_EQ(Patched(rom, 0x0556, 0xFC), p == c.page) << c.machine << " page " << p;
            EXPECT_EQ(Patched(rom, c.saveSite, 0xFD), p == c.page) << c.machine << " page " << p;
        }
        // The other save site also holds the expected 0x21, so it stays unpatched because of the
        // model and not because of its contents.
        const int otherSite = c.saveSite == 0x04C2 ? 0x04C6 : 0x04C2;
        EXPECT_EQ(RealMemory[c.page][otherSite], 0x21) << c.machine;
    }
}

TEST_F(TapeTest, ModifiedSitesAreLeftAloneWithAWarningEach) {
    struct Case {
        uint8_t load, save;
        const char* loadWarning; // nullptr: patched
        const char* saveWarning;
    };
    const Case cases[] = {
        {0xF3, 0xCD, "modified ROM, LOAD disabled (got 0f3h)",
         "modified ROM, SAVE disabled (got 0cdh)"},
        {0xF3, 0x21, "modified ROM, LOAD disabled (got 0f3h)", nullptr},
        {0x14, 0x00, nullptr, "modified ROM, SAVE disabled (got 000h)"},
    };
    for (const Case& c : cases) {
        uint8_t* rom = RealMemory[0];
        // Undoes the round before: the second case leaves 0xFD at 0x04C3, where the third expects
        // 0x3F again.
        PutUnmodifiedSites(rom);
        rom[0x0556] = c.load;
        rom[0x04C2] = c.save;
        testing::internal::CaptureStderr();
        SetLoadSaveTraps();
        const std::string messages = testing::internal::GetCapturedStderr();
        if (c.loadWarning) {
            EXPECT_TRUE(Mentions(messages, c.loadWarning));
            EXPECT_EQ(rom[0x0556], c.load);
            // The second byte is checked as well, since half a trap would spoil a routine that is
            // meant to run as it is.
            EXPECT_EQ(rom[0x0557], 0x08);
        } else {
            // The two sites are judged separately: a refused SAVE neither stops the LOAD trap nor
            // warns about it.
            EXPECT_FALSE(Mentions(messages, "LOAD disabled"));
            EXPECT_TRUE(Patched(rom, 0x0556, 0xFC));
        }
        if (c.saveWarning) {
            EXPECT_TRUE(Mentions(messages, c.saveWarning));
            EXPECT_EQ(rom[0x04C2], c.save);
            EXPECT_EQ(rom[0x04C3], 0x3F);
        } else {
            EXPECT_FALSE(Mentions(messages, "SAVE disabled"));
            EXPECT_TRUE(Patched(rom, 0x04C2, 0xFD));
        }
    }
}

// The real images: the three BASIC ROMs take both traps; Debian's OpenSE
// BASIC begins its load routine with DI (then INC D), so LOAD stays its own.
TEST_F(TapeTest, RealBasicRomsTakeBothTraps) {
    struct Case {
        int machine, page;
        const char* image;
    };
    for (const Case& c :
         {Case{48, 0, "spectrum.rom"}, Case{128, 1, "128-1.rom"}, Case{3, 3, "pl3-3.rom"}}) {
        QELO_REQUIRE_ROM(path, c.image);
        const Bytes image = qelo::test::ReadFile(path);
        // Checked before the memcpy, which copies as many bytes as the image has.
        ASSERT_EQ(image.size(), 16384u);
        memcpy(RealMemory[c.page], image.data(), image.size());
        config->machine = c.machine;
        testing::internal::CaptureStderr();
        SetLoadSaveTraps();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.image;
        EXPECT_TRUE(Patched(RealMemory[c.page], 0x0556, 0xFC)) << c.image;
        EXPECT_TRUE(Patched(RealMemory[c.page], c.machine == 3 ? 0x04C6 : 0x04C2, 0xFD)) << c.image;
    }
}

TEST_F(TapeTest, OpenSeBasicKeepsItsLoadRoutineAndTakesTheSaveTrap) {
    const Bytes image = qelo::test::ReadFile(qelo::test::FreeRom("opense.rom"));
    ASSERT_EQ(image.size(), 16384u);
    memcpy(RealMemory[0], image.data(), image.size());
    testing::internal::CaptureStderr();
    // The machine is still the fixture's 48, so the traps are meant for page 0 and the save site
    // at 0x04C2.
    SetLoadSaveTraps();
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Mentions(messages, "modified ROM, LOAD disabled (got 0f3h)"));
    EXPECT_FALSE(Mentions(messages, "SAVE disabled"));
    // 0xF3 is the DI itself, left in place, so this ROM's own load routine runs.
    EXPECT_EQ(RealMemory[0][0x0556], 0xF3);
    EXPECT_TRUE(Patched(RealMemory[0], 0x04C2, 0xFD));
}
