// The keyboard picture: the generator's TIFF writer and key table, and
// decoding pictures through the kit (gdk-pixbuf) from a ZXFile, including
// files that hold no picture.
#include "Layout.h"
#include "Tiff.h"
#include "host/ZXFile.h"
#include "host/kit/PictureSize.h"
#include "host/kit/TranslationUtils.h"
#include "tests/support/Settings.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

namespace {

// A 5 x 3 picture whose every pixel differs.
std::vector<uint8_t> Pixels(int width, int height) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red steps by 40 a column and green by 80 a row, while blue is the pixel's running
            // number. In the 16 x 16 picture used further down, red wraps from column 7 on (280
            // becomes 24), but blue still runs from 0 to 255, so no two pixels are alike.
            rgb.push_back(uint8_t(40 * x));
            rgb.push_back(uint8_t(80 * y));
            rgb.push_back(uint8_t(x + y * width));
        }
    return rgb;
}

// The stream lives just for this call, so the bitmap must hold its own pixels by the time it is
// returned. The caller owns it through the unique_ptr, and null means that no picture came out.
// The path is not checked for being openable, which lets a test pass one that does not exist.
std::unique_ptr<BBitmap> Decode(const std::string& path) {
    ZXFile file(path.c_str(), "r");
    return std::unique_ptr<BBitmap>(BTranslationUtils::GetBitmap(&file));
}

// A GIF of one frame with a two-colour table: the screen's size, then the
// frame's place and size; the frame's pixels are one code block.
std::vector<uint8_t> Gif(int screenWidth, int screenHeight, int left, int top, int width,
                         int height) {
    // GIF stores sizes as 16 bits, low byte first: 60000 is 0xEA60 and is written as 0x60, 0xEA. A
    // value above 65535 would lose its high bits here.
    auto word = [](int v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    for (int v : {screenWidth, screenHeight})
        for (uint8_t b : word(v))
            gif.push_back(b);
    // The last of these bytes, 0x2C, announces a frame, so the frame's place and size have to
    // follow it directly.
    for (uint8_t b : {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C})
        gif.push_back(b);
    for (int v : {left, top, width, height})
        for (uint8_t b : word(v))
            gif.push_back(b);
    // The pixel data stays the same whatever frame size was asked for. A frame named as 61937 x
    // 61937 therefore still makes a file of 35 bytes.
    for (uint8_t b : {0, 2, 2, 0x44, 0x01, 0, 0x3B})
        gif.push_back(b);
    return gif;
}

// Gives the pixel as 0xRRGGBB. The row is found through BytesPerRow rather than the width, since
// rows may be padded, and the unused fourth byte is left out so that its value cannot upset a
// comparison.
uint32 PixelOf(const BBitmap& b, int x, int y) {
    const auto* row = static_cast<const uint8*>(b.Bits()) + size_t(y) * b.BytesPerRow();
    const uint8* p = row + 4 * x; // blue, green, red, unused
    return (uint32(p[2]) << 16) | (uint32(p[1]) << 8) | p[0];
}

// GoogleTest builds a new fixture for each test, so the folder and the settings record last for
// one test and are gone after it.
struct PictureTest : ::testing::Test {
    qelo::test::TempDir dir;
    qelo::test::Settings settings;
};

} // namespace

TEST_F(PictureTest, ATiffWeWriteDecodesToTheSamePixels) {
    const std::vector<uint8_t> rgb = Pixels(5, 3);
    const std::string path = dir.file("small.tiff");
    ASSERT_TRUE(kbdimage::WriteTiff(path, 5, 3, rgb));
    const std::unique_ptr<BBitmap> bitmap = Decode(path);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
    // Bounds are inclusive: 5 x 3 pixels have their last column at 4 and their last row at 2.
    EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 4, 2));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The source is packed in threes without row padding. Pixel (4, 2) is number 14, so
            // its bytes start at 42 and are 160, 160, 14, which should read back as 0xA0A00E.
            const size_t i = 3 * size_t(y * 5 + x);
            EXPECT_EQ(PixelOf(*bitmap, x, y),
                      (uint32(rgb[i]) << 16) | (uint32(rgb[i + 1]) << 8) | rgb[i + 2])
                << x << "," << y;
        }
}

TEST_F(PictureTest, TheTiffHeaderIsBaselineLittleEndian) {
    const std::vector<uint8_t> tiff = kbdimage::EncodeTiff(2, 1, {1, 2, 3, 4, 5, 6});
    // This has to stop the test when it fails, because the checks below build iterators up to byte
    // 14.
    ASSERT_GE(tiff.size(), 14u);
    // The length 4 is given because the text ends in a zero byte, at which a string built from the
    // bare literal would stop after three characters.
    EXPECT_EQ(std::string(tiff.begin(), tiff.begin() + 4), std::string("II*\0", 4));
    EXPECT_EQ(std::vector<uint8_t>(tiff.begin() + 8, tiff.begin() + 14),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}))
        << "one uncompressed strip right after the header";
    // Two by two pixels need 12 bytes and get 3. A mismatch is answered with an empty result.
    EXPECT_TRUE(kbdimage::EncodeTiff(2, 2, {1, 2, 3}).empty()) << "sizes that do not match";
    // Here the zero bytes do match the zero area, so the width of 0 has to be refused for its own
    // sake.
    EXPECT_TRUE(kbdimage::EncodeTiff(0, 1, {}).empty());
}

// Each case breaks the file at a different point, from no bytes at all to a directory offset of
// 0x7FFFFFF0 in a file of eight bytes. In each of them the answer has to be a null bitmap.
TEST_F(PictureTest, FilesWithoutAPictureGiveNone) {
    // The pixels take 16 * 16 * 3 = 768 bytes and begin after the 8 byte header. The cut at 300
    // therefore keeps 292 of them and loses the rest.
    const std::vector<uint8_t> good = kbdimage::EncodeTiff(16, 16, Pixels(16, 16));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"truncated pixels", std::vector<uint8_t>(good.begin(), good.begin() + 300)},
        {"a directory past the end", {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        qelo::test::WriteFile(path, c.bytes);
        EXPECT_EQ(Decode(path), nullptr) << c.name;
    }
    // This name was never written, so the stream itself fails to open. GetBitmap is still handed
    // that stream and has to answer null.
    EXPECT_EQ(Decode(dir.file("missing.tiff")), nullptr);
}

TEST_F(PictureTest, APictureTooLargeToKeepIsRefused) {
    // A PNG whose header claims 100000 x 100000 pixels, with a correct check
    // sum, so the decoder learns the size before anything fails.
    const std::vector<uint8_t> ihdr = {'I',  'H',  'D',  'R', 0, 0x01, 0x86, 0xA0, 0,
                                       0x01, 0x86, 0xA0, 8,   2, 0,    0,    0};
    // A PNG check sum covers the chunk's type and data but not its length, which is why it runs
    // over exactly these 17 bytes.
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t byte : ihdr) {
        crc ^= byte;
        // The term 0u - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so
        // the polynomial is mixed in just for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    // The closing 0, 0, 0, 13 is the chunk's length, high byte first. It counts the 13 data bytes
    // and leaves out the four letters of the type.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    png.reserve(64); // (and GCC 12 sees no overrun in the insert)
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    // PNG numbers go high byte first, so the shift runs down from 24 to 0.
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(uint8_t(crc >> shift));
    const std::string path = dir.file("huge.png");
    qelo::test::WriteFile(path, png);
    EXPECT_EQ(Decode(path), nullptr);
}

// Width and height come from whichever is larger, the screen or a frame, and a frame's offset adds
// nothing: one pixel at 60000, 60000 on a 2 x 2 screen still answers 2 x 2. Bytes that are not a
// GIF answer 0 x 0. The "GIF79a" case would otherwise read as 257 x 257, so its zeros show that
// the signature is looked at.
TEST_F(PictureTest, AGifNamesItsLargestScreenOrFrame) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int64 width, height;
    } cases[] = {
        {"one pixel", Gif(1, 1, 0, 0, 1, 1), 1, 1},
        {"a large screen", Gif(61937, 61937, 0, 0, 1, 1), 61937, 61937},
        {"a large frame", Gif(1, 1, 0, 0, 61937, 61937), 61937, 61937},
        {"a far frame is its size only", Gif(2, 2, 60000, 60000, 1, 1), 2, 2},
        {"cut in the frame's header",
         [] {
             std::vector<uint8_t> g = Gif(3, 3, 0, 0, 50, 50);
             // Of the 35 bytes 23 stay, which is three after the 0x2C mark. The frame's 50 x 50 is
             // cut off, so the screen's 3 x 3 is the largest size that can still be read.
             g.resize(g.size() - 12);
             return g;
         }(),
         3, 3},
        {"no GIF", {'G', 'I', 'F', '7', '9', 'a', 1, 1, 1, 1, 0, 0, 0}, 0, 0},
        {"too short", {'G', 'I', 'F', '8'}, 0, 0},
    };
    for (const auto& c : cases) {
        const kit::PictureSize size = kit::LargestDeclaredArea(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(size.width, c.width) << c.name;
        EXPECT_EQ(size.height, c.height) << c.name;
    }
}

TEST_F(PictureTest, AGifTooLargeIsRefusedBeforeItIsDecoded) {
    // gdk-pixbuf's GIF decoder allocates the screen and each frame at the
    // size the file names (15 GB here) before it tells that size, so the
    // refusal must come from the header alone.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool decodes;
    } cases[] = {
        {"small.gif", Gif(1, 1, 0, 0, 1, 1), true},
        {"screen.gif", Gif(61937, 61937, 0, 0, 1, 1), false},
        {"frame.gif", Gif(1, 1, 0, 0, 61937, 61937), false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        qelo::test::WriteFile(path, c.bytes);
        ZXFile file(path.c_str(), "r");
        // Made anew for each case, so a reason from one file cannot pass for that of the next. A
        // picture that decodes has to leave it empty.
        std::string why;
        const std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(&file, why));
        EXPECT_EQ(bitmap != nullptr, c.decodes) << c.name;
        // Both refused files name the same size, once for the screen and once for the frame, so
        // one text serves for the two.
        EXPECT_EQ(why, c.decodes ? ""
                                 : "it names a picture of 61937 x 61937 pixels, more than the "
                                   "33554432 a picture may have")
            << c.name;
    }
}

// An empty file gets a reason of its own, while bytes that no decoder knows bring back
// gdk-pixbuf's message.
TEST_F(PictureTest, ARefusedPictureSaysWhy) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"empty", {}, "it is empty"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "Unrecognized image file format"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        qelo::test::WriteFile(path, c.bytes);
        ZXFile file(path.c_str(), "r");
        std::string why;
        EXPECT_EQ(BTranslationUtils::GetBitmap(&file, why), nullptr) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

TEST_F(PictureTest, TheKeyTableHoldsTheFortyKeysInFourRowsOfTen) {
    std::set<std::string> mains;
    int named = 0;
    for (const kbdimage::Row& row : kbdimage::kRows) {
        EXPECT_EQ(row.count, 10);
        // The indent counts towards the row's width, so a row that is shifted to the right has
        // less room for its keys.
        float width = row.indent;
        for (int i = 0; i < row.count; ++i) {
            const kbdimage::KeyCap& k = row.keys[i];
            width += k.width;
            // Ordinary caps must differ in their main character, as insert reports a repeated one.
            // The other caps are just counted, which splits the forty keys into 36 and 4.
            if (k.cap == kbdimage::Cap::kNormal)
                EXPECT_TRUE(mains.insert(k.main).second) << k.main << " twice";
            else
                ++named;
        }
        EXPECT_LE(width, 10.75f);
    }
    EXPECT_EQ(named, 4) << "ENTER, CAPS SHIFT, SYMBOL SHIFT, BREAK SPACE";
    EXPECT_EQ(mains.size(), 36u);
    for (const char* c : {"0", "9", "A", "Z", "Q", "M"})
        EXPECT_EQ(mains.count(c), 1u) << c;
}

TEST_F(PictureTest, TheKeysCarryTheLegendsOfTheMachine) {
    // One line per key checked: character, keyword, symbol, above, below.
    const struct {
        const char *main, *keyword, *symbol, *above, *below;
    } cases[] = {
        {"1", "EDIT", "!", "BLUE", "DEF FN"}, {"0", "DELETE", "_", "BLACK", "FORMAT"},
        {"Q", "PLOT", "<=", "SIN", "ASN"},    {"P", "PRINT", "\"", "TAB", "\u00A9"},
        {"A", "NEW", "STOP", "READ", "~"},    {"H", "GO SUB", "\u2191", "SQR", "CIRCLE"},
        {"K", "LIST", "+", "LEN", "SCREEN$"}, {"X", "CLEAR", "\u00A3", "EXP", "INK"},
        {"M", "PAUSE", ".", "PI", "INVERSE"}, {"Y", "RETURN", "AND", "STR$", "["},
    };
    for (const auto& c : cases) {
        const kbdimage::KeyCap* found = nullptr;
        // The search does not stop at a match, so a repeated character would give the last key.
        // The test above makes sure that ordinary caps have none. Building a string from main also
        // needs it to be non-null on all caps, the named ones included.
        for (const kbdimage::Row& row : kbdimage::kRows)
            for (int i = 0; i < row.count; ++i)
                if (std::string(row.keys[i].main) == c.main) found = &row.keys[i];
        ASSERT_NE(found, nullptr) << c.main;
        // The legends are C strings, so their texts are compared here and not their addresses.
        EXPECT_STREQ(found->keyword, c.keyword) << c.main;
        EXPECT_STREQ(found->symbol, c.symbol) << c.main;
        EXPECT_STREQ(found->above, c.above) << c.main;
        EXPECT_STREQ(found->below, c.below) << c.main;
    }
}

#ifdef QELO_HAVE_KEYBOARD_PICTURE
TEST_F(PictureTest, TheBuildDrawsTheDefaultPictureIntoLib) {
    // The default kbdImage, found along the default library path.
    ZXFile file(settings.conf().kbdImage.c_str(), "r");
    ASSERT_TRUE(file.IsOpen()) << "lib/ZXKeyboard.tiff in the build tree";
    const std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(&file));
    ASSERT_NE(bitmap, nullptr);
    // The bounds are inclusive, so the drawn picture has 900 x 452 pixels. A change of the
    // drawing's size has to be matched here.
    EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 899, 451));
}
#endif
