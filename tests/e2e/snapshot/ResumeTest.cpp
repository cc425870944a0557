// A BASIC program counting on screen, saved in a snapshot, the machine reset
// (its ROM clears the memory), the snapshot loaded: the count goes on from
// where it was saved.
#include "machine/cpu.h"
#include "machine/mem.h"
#include "media/snapshot.h"
#include "tests/support/Machine.h"
#include "tests/support/TapeQuestions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qelo::test {
namespace {

struct Resume {
    const char* name;
    int model;
    const char* rom; // the original ROM the model needs
    const char* file;
};

class ResumeTest : public ::testing::TestWithParam<Resume> {
  protected:
    // The number on the top row, or -1.
    static long Count() {
        const std::string row = Machine::ScreenRow(0);
        const size_t end = row.find(' ');
        try {
            return std::stol(row.substr(0, end));
        } catch (...) {
            return -1;
        }
    }

    // All of RAM and the registers, to see that a save changes nothing.
    static std::vector<uint8_t> Image() {
        std::vector<uint8_t> image;
        for (int page = 4; page < kNumPages; ++page)
            image.insert(image.end(), RealMemory[page], RealMemory[page] + kPageSize);
        const auto* cpu = reinterpret_cast<const uint8_t*>(&Cpu);
        image.insert(image.end(), cpu, cpu + 24);
        image.insert(image.end(), {Cpu.R, Cpu.I, Cpu.IM, Cpu.IFF1, Cpu.IFF2});
        for (int flag : {Cpu.Sign(), Cpu.Zero(), Cpu.HalfCarry(), Cpu.ParityOverflow(),
                         Cpu.Subtract(), Cpu.Carry()})
            image.push_back(static_cast<uint8_t>(flag));
        return image;
    }
};

TEST_P(ResumeTest, CountGoesOnAfterSaveAndLoad) {
    const Resume& c = GetParam();
    QELO_REQUIRE_ROM(rom, c.rom);
    TempDir work;
    Machine m({"-L", OriginalRomDir(), "--machine", std::to_string(c.model), "--if1", "false",
               "--tapFormat", "true"});
    ASSERT_TRUE(m.Start());
    TapeQuestions::Install();
    TapeQuestions::answers = {BasicTape("snap_count")};
    if (c.model == 48) {
        ASSERT_TRUE(m.RunUntilText("1982 Sinclair Research Ltd", 300)) << m.ScreenText();
        ASSERT_TRUE(m.RunFrames(20));
        ASSERT_TRUE(m.Type("j\"\"\n")); // LOAD ""
    } else {
        ASSERT_TRUE(m.RunUntilText("Tape Loader", 300)) << m.ScreenText();
        ASSERT_TRUE(m.RunFrames(20));
        ASSERT_TRUE(m.Tap({Key::Enter})); // the menu's first item: LOAD ""
    }
    ASSERT_TRUE(m.RunFrames(100));
    const long saved = Count();
    const std::string bottom = Machine::ScreenRow(23);
    ASSERT_GT(saved, 20) << m.ScreenText();

    const std::vector<uint8_t> before = Image();
    std::string name = work.file(c.file);
    ASSERT_EQ(WriteSnapshot(name.data()), 0);
    EXPECT_EQ(Image(), before);

    // A reset: the ROM clears memory and shows its start screen.
    Z80_Reset();
    ASSERT_TRUE(m.RunFrames(200));
    ASSERT_TRUE(m.ScreenContains(c.model == 48 ? "1982 Sinclair Research Ltd" : "128 BASIC"))
        << m.ScreenText();
    ASSERT_EQ(Count(), -1) << m.ScreenText();

    ASSERT_EQ(ReadSnapshot(name.data()), 0);
    EXPECT_EQ(Count(), saved);
    ASSERT_TRUE(m.RunFrames(10));
    const long later = Count();
    EXPECT_GT(later, saved) << m.ScreenText();
    ASSERT_TRUE(m.RunFrames(50));
    EXPECT_GT(Count(), later) << m.ScreenText();
    EXPECT_EQ(Machine::ScreenRow(23), bottom) << m.ScreenText(); // no report
}

INSTANTIATE_TEST_SUITE_P(Models, ResumeTest,
                         testing::Values(Resume{"Sna48", 48, "spectrum.rom", "count.sna"},
                                         Resume{"Z80_48", 48, "spectrum.rom", "count.z80"},
                                         Resume{"Z80_128", 128, "128-0.rom", "count.z80"}),
                         [](const testing::TestParamInfo<Resume>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace qelo::test
