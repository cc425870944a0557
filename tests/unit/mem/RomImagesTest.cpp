// Loading the ROM images: sizes, messages and which images each model takes.
#include "tests/support/spies/PoolFixture.h"

#include <gtest/gtest.h>

namespace qelo::test {
namespace {

// Bytes that show where each came from: image byte i is (i * 7 + seed).
std::vector<unsigned char> Image(size_t size, int seed) {
    // The cast keeps the low eight bits. With seed 3, byte 0 is 3, byte 36 is 255 and byte 37
    // wraps from 262 to 6. Images whose seeds differ by less than 256 differ at every offset, so a
    // mix-up can't pass.
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + seed);
    return bytes;
}

// Adds a temporary directory for image files and a Boot that leaves the pages in a known state, so
// the tests can tell loaded bytes from untouched ones.
class RomImages : public PoolFixture {
  protected:
    // Hides the fixture's own Boot, which has to run first because the fill would otherwise come
    // before its set-up. Both peripherals start off, so a test that wants their images must switch
    // them on after this call.
    void Boot(int model) {
        PoolFixture::Boot(model);
        conf().if1 = false;
        conf().mf128 = false;
        for (int page = 0; page < kNumPages; ++page)
            std::fill(RealMemory[page], RealMemory[page] + kPageSize, 0xEE);
    }
    // Returns the full path, ready to be stored in a ROM setting.
    std::string Write(const std::string& name, size_t size, int seed) {
        WriteFile(mDir.file(name), Image(size, seed));
        return mDir.file(name);
    }
    // True when the page starts with the first `size` bytes of the image and
    // keeps the filler 0xEE after them.
    static bool PageHolds(int page, size_t size, int seed) {
        // A size of 0 makes this a check that the whole page is still filler, which is how tests
        // show that nothing was loaded there.
        const std::vector<unsigned char> image = Image(size, seed);
        for (size_t i = 0; i < kPageSize; ++i)
            if (RealMemory[page][i] != (i < size ? image[i] : 0xEE)) return false;
        return true;
    }
    TempDir mDir;
};

TEST_F(RomImages, SizesOtherThan8KOr16KWarnButAreUsed) {
    // used is how many bytes should reach the page. An image of 20000 bytes is cut to the 16384
    // that fit and gives no warning, while 10000, 100 and 0 bytes warn but still count as success.
    struct Case {
        size_t size;
        size_t used;
        bool warned;
    } cases[] = {
        {16384, 16384, false}, {8192, 8192, false}, {10000, 10000, true},
        {20000, 16384, false}, {100, 100, true},    {0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes");
        // Booting again for each case refills the page. Otherwise the 100-byte case would find
        // bytes of the 20000-byte image after its own and fail.
        Boot(48);
        const std::string path = Write("rom" + std::to_string(c.size), c.size, 3);
        conf().rom48 = path;
        EXPECT_EQ(ReadROMs(), 0);
        if (c.warned)
            EXPECT_EQ(spy::Messages(), (Lines{"OrvMesg(1): ROM image <" + path + "> is only " +
                                              std::to_string(c.size) + " bytes"}));
        else
            EXPECT_EQ(spy::Messages(), (Lines{}));
        EXPECT_TRUE(PageHolds(0, c.used, 3));
        EXPECT_EQ(spy::Calls(), (Lines{"RomsLoaded()"}));
    }
}

TEST_F(RomImages, EachModelLoadsItsImagesIntoItsPages) {
    // Pointers to members let one loop fill in the settings of each model; the index in the list
    // is also the page the image must land in.
    struct Case {
        int model;
        std::vector<std::string ZXConfig::*> settings; // in page order from 0
    } cases[] = {
        {48, {&ZXConfig::rom48}},
        {128, {&ZXConfig::rom1280, &ZXConfig::rom1281}},
        {3, {&ZXConfig::rompl30, &ZXConfig::rompl31, &ZXConfig::rompl32, &ZXConfig::rompl33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model);
        Boot(c.model);
        // The seed is 10 plus the page number, so an image loaded into the wrong page does not
        // match.
        for (size_t page = 0; page < c.settings.size(); ++page)
            conf().*c.settings[page] =
                Write("m" + std::to_string(page), 16384, 10 + static_cast<int>(page));
        EXPECT_EQ(ReadROMs(), 0);
        EXPECT_EQ(spy::Log(), (Lines{"RomsLoaded()"}));
        // Pages beyond the model's own images must still be filler: pages 1 to 3 on the 48, pages
        // 2 and 3 on the 128, none on model 3.
        for (size_t page = 0; page < 4; ++page) {
            if (page < c.settings.size())
                EXPECT_TRUE(PageHolds(static_cast<int>(page), 16384, 10 + static_cast<int>(page)))
                    << "page " << page;
            else
                EXPECT_TRUE(PageHolds(static_cast<int>(page), 0, 0)) << "page " << page;
        }
    }
}

TEST_F(RomImages, MissingImageIsReportedWithTheSystemsReason) {
    Boot(48);
    conf().rom48 = mDir.file("absent.rom");
    // Cleared first so that the ENOENT found below must come from the load and not from an earlier
    // call.
    errno = 0;
    EXPECT_EQ(ReadROMs(), -1);
    EXPECT_EQ(spy::Log(),
              (Lines{"OrvMesg(4): can't open ROM image <" + mDir.file("absent.rom") + ">"}));
    EXPECT_EQ(errno, ENOENT); // what the reporter prints as the reason
}

TEST_F(RomImages, UnreadableImageFailsLikeAMissingOne) {
    Boot(48);
    conf().rom48 = mDir.path(); // a directory is refused as it is opened
    EXPECT_EQ(ReadROMs(), -1);
    // Two messages are expected: the first gives the cause, the second is the same one a missing
    // file produces.
    EXPECT_EQ(spy::Log(),
              (Lines{"OrvMesg(3): <" + mDir.path() + "> is a directory, not a regular file",
                     "OrvMesg(4): can't open ROM image <" + mDir.path() + ">"}));
    EXPECT_EQ(errno, EISDIR);
}

TEST_F(RomImages, A128WithoutRom1LoadsRom0AndFailsWithoutPatchingTraps) {
    Boot(128);
    conf().rom1280 = Write("0.rom", 16384, 1);
    conf().rom1281 = mDir.file("1.rom");
    EXPECT_EQ(ReadROMs(), -1);
    // RomsLoaded is absent from the log, so the hooks do not run on a half-loaded set, even though
    // page 0 has already been overwritten.
    EXPECT_EQ(spy::Log(), (Lines{"OrvMesg(4): can't open ROM image <" + mDir.file("1.rom") + ">"}));
    EXPECT_TRUE(PageHolds(0, 16384, 1));
}

TEST_F(RomImages, EveryMissingPlus3ImageIsReported) {
    Boot(3);
    conf().rompl30 = "/nonexistent/0";
    conf().rompl31 = Write("1.rom", 16384, 1);
    conf().rompl32 = "/nonexistent/2";
    conf().rompl33 = "/nonexistent/3";
    // A failure does not stop the loop over the images: image 1 still reaches page 1 after image 0
    // failed, and images 2 and 3 are tried and reported too.
    EXPECT_EQ(ReadROMs(), -1);
    EXPECT_EQ(spy::Log(), (Lines{"OrvMesg(4): can't open ROM image </nonexistent/0>",
                                 "OrvMesg(4): can't open ROM image </nonexistent/2>",
                                 "OrvMesg(4): can't open ROM image </nonexistent/3>"}));
    EXPECT_TRUE(PageHolds(1, 16384, 1));
}

TEST_F(RomImages, PeripheralImagesGoToPages2And3) {
    Boot(128);
    conf().rom1280 = Write("0.rom", 16384, 1);
    conf().rom1281 = Write("1.rom", 16384, 2);
    conf().if1 = conf().mf128 = true;
    conf().if1Rom = Write("if1.rom", 8192, 3);
    conf().mf128Rom = Write("mf.rom", 8192, 4);
    EXPECT_EQ(ReadROMs(), 0);
    EXPECT_EQ(spy::Log(), (Lines{"RomsLoaded()"}));
    // The check covers the filler as well, so an 8192-byte image must leave the upper half of its
    // page untouched.
    EXPECT_TRUE(PageHolds(2, 8192, 3));
    EXPECT_TRUE(PageHolds(3, 8192, 4));
    EXPECT_TRUE(conf().if1 && conf().mf128);
}

TEST_F(RomImages, MissingPeripheralImageDisablesItButDoesNotFail) {
    // asked matters for the Interface 1 alone: unasked, its missing image gives neither the open
    // error nor the warning. The mf128 case has asked false and still reports both.
    struct Case {
        bool ZXConfig::*enabled;
        std::string ZXConfig::*image;
        bool asked; // the command line named the Interface 1
        const char* warning;
    } cases[] = {
        {&ZXConfig::if1, &ZXConfig::if1Rom, true, "OrvMesg(1): IF1 emulation disabled"},
        {&ZXConfig::if1, &ZXConfig::if1Rom, false, nullptr}, // a fresh install: quietly off
        {&ZXConfig::mf128, &ZXConfig::mf128Rom, false, "OrvMesg(1): MF128 emulation disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning ? c.warning : "quiet");
        Boot(48);
        // The main ROM has to be present, so that the result depends on the peripheral image
        // alone.
        conf().rom48 = Write("48.rom", 16384, 1);
        conf().*c.enabled = true;
        conf().if1Asked = c.asked;
        conf().*c.image = mDir.file("none.rom");
        EXPECT_EQ(ReadROMs(), 0);
        if (c.warning)
            EXPECT_EQ(spy::Log(),
                      (Lines{"OrvMesg(4): can't open ROM image <" + mDir.file("none.rom") + ">",
                             c.warning, "RomsLoaded()"}))
                << "the hooks run once every image is in place";
        else
            EXPECT_EQ(spy::Log(), (Lines{"RomsLoaded()"}));
        EXPECT_FALSE(conf().*c.enabled);
        // The running flag goes false while the value to be saved stays true, so one missing file
        // does not alter the user's stored setting.
        EXPECT_TRUE(conf().ValueToSave(c.enabled)) << "switched off for this run only";
    }
}

// Pages 2 and 3 hold this model's own third and fourth ROMs, so loading peripheral images there
// would overwrite them. Seeds 6 and 7 against 5 make that visible, and both flags must stay on
// although they are not acted on.
TEST_F(RomImages, ThePlus3LoadsNoPeripheralImage) {
    Boot(3);
    for (std::string ZXConfig::*image :
         {&ZXConfig::rompl30, &ZXConfig::rompl31, &ZXConfig::rompl32, &ZXConfig::rompl33})
        conf().*image = Write("p.rom", 16384, 5);
    conf().if1 = conf().mf128 = true; // left on by a switch at run time
    conf().if1Rom = Write("if1.rom", 8192, 6);
    conf().mf128Rom = Write("mf.rom", 8192, 7);
    EXPECT_EQ(ReadROMs(), 0);
    EXPECT_TRUE(PageHolds(2, 16384, 5));
    EXPECT_TRUE(PageHolds(3, 16384, 5));
    EXPECT_TRUE(conf().if1 && conf().mf128);
}

} // namespace
} // namespace qelo::test
