// The beam seen in qelo-run's PNG pictures (what F10 saves): border stripes
// and a multicolour cell drawn by test programs, checked at known places.
// The picture is 316 x 252 at scale 1: the 256 x 192 of the screen with 30
// pixels of border around it; on the 48K its top row is the frame's line
// 34 (the screen starts on line 64).
#include "host/ZXFile.h"
#include "host/kit/TranslationUtils.h"
#include "tests/support/QeloRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace qelo::test {
namespace {

// The Spectrum's colours as the picture shows them (not BRIGHT).
uint32_t Colour(int c) {
    return ((c & 2) ? 0xBF0000u : 0) | ((c & 4) ? 0x00BF00u : 0) | ((c & 1) ? 0x0000BFu : 0);
}

struct Picture {
    std::unique_ptr<BBitmap> bitmap;
    uint32_t At(int x, int y) const {
        const auto* row =
            static_cast<const uint8_t*>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow();
        const uint8_t* p = row + 4 * x; // blue, green, red, unused
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
};

// A test program loaded on the 48K by LOAD "" and run for some frames; the
// picture at the end.
Picture RunProgram(const TempDir& dir, const std::string& program) {
    const std::string png = dir.file(program + ".png");
    const RunResult r = QeloRun({"--run-fast", "--tapFormat", "true", "--run-hold", "4",
                                 "--run-answer", BuildDir() + "/asm/" + program + ".tap",
                                 "--run-keys", "j\"\"\\n", "--run-frames", "300", "--run-png", png,
                                 "--machine", "48", "--scale", "1", "-L", OriginalRomDir()});
    EXPECT_EQ(r.status, 0) << r.err;
    ZXFile file(png.c_str(), "r");
    Picture p{std::unique_ptr<BBitmap>(BTranslationUtils::GetBitmap(&file))};
    EXPECT_TRUE(p.bitmap) << png;
    if (p.bitmap) {
        EXPECT_EQ(p.bitmap->Bounds().Width(), 315);
        EXPECT_EQ(p.bitmap->Bounds().Height(), 251);
    }
    return p;
}

// The stripes change colour every 1792 T-states (8 lines) from about
// T-state 48 of the frame, colour s for stripe s (mod 8): stripe s's middle
// is line 8 s + 4, picture row 8 s - 30. Both borders of the picture's
// lines show it too.
TEST(BeamPicture, BorderStripesShowEightLinesEach) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const Picture p = RunProgram(dir, "beam_stripes");
    ASSERT_TRUE(p.bitmap);
    for (int s = 4; s <= 35; ++s) {
        const int y = 8 * s - 30;
        EXPECT_EQ(p.At(10, y), Colour(s & 7)) << "stripe " << s << " at row " << y;
        EXPECT_EQ(p.At(305, y), Colour(s & 7)) << "stripe " << s << " at row " << y;
        if (y < 30 || y >= 222) {
            EXPECT_EQ(p.At(158, y), Colour(s & 7)) << "stripe " << s;
        }
    }
}

// One cell's attribute, rewritten before each of its pixel lines is read,
// shows paper 0 to 7 down the cell; the cell beside it keeps one colour.
TEST(BeamPicture, AMulticolourCellShowsEightPapers) {
    QELO_REQUIRE_ROM(rom, "spectrum.rom");
    TempDir dir;
    const Picture p = RunProgram(dir, "beam_multicolour");
    ASSERT_TRUE(p.bitmap);
    for (int line = 0; line < 8; ++line)
        for (int x : {30, 34, 37})
            EXPECT_EQ(p.At(x, 30 + line), Colour(line)) << "line " << line << " x " << x;
    EXPECT_EQ(p.At(38, 30), p.At(38, 37)) << "the next cell is one colour";
}

} // namespace
} // namespace qelo::test
