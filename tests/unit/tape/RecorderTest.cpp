// The tape recorder on its own: edges given at T-states the test picks,
// the tape it makes played back through the deck.
#include "media/tapedeck.h"
#include "media/taperecorder.h"
#include "tests/support/TapeImages.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using qelo::test::Bytes;
using qelo::test::StandardBlock;

std::vector<int64_t> played;

void Heard(int64_t t, bool) {
    played.push_back(t);
}

// The recording made of edges after `pulses` (from T-state 1000), played
// back: the deck holding it, its edges in `played`, relative to the first.
struct Recorded {
    explicit Recorded(const std::vector<uint32_t>& pulses, bool startLevel = false) {
        TapeRecorder recorder;
        recorder.Start(startLevel);
        int64_t t = 1000;
        bool level = startLevel;
        recorder.Edge(t, level = !level);
        for (uint32_t p : pulses)
            recorder.Edge(t += p, level = !level);
        std::string error;
        EXPECT_TRUE(recorder.Finish(tzx, error)) << error;
        EXPECT_TRUE(deck.Insert(tzx.data(), tzx.size(), "recorded.tzx", error)) << error;
        played.clear();
        deck.onEdge = Heard;
        deck.Play(0);
        deck.AdvanceTo(int64_t(1) << 40);
        const int64_t first = played.empty() ? 0 : played.front();
        for (int64_t& e : played)
            e -= first;
    }
    Bytes tzx;
    TapeDeck deck;
};

// The pulses the ROM's SAVE sends for `bytes`, with the given pilot
// length; `wobble` T-states are added to every other pulse.
std::vector<uint32_t> RomPulses(const Bytes& bytes, int pilot, int wobble = 0) {
    std::vector<uint32_t> p(static_cast<size_t>(pilot), 2168);
    p.push_back(667);
    p.push_back(735);
    for (uint8_t b : bytes)
        for (int bit = 7; bit >= 0; bit--) {
            const uint32_t length = (b >> bit) & 1 ? 1710 : 855;
            p.push_back(length);
            p.push_back(length);
        }
    for (size_t i = 0; i < p.size(); i += 2)
        p[i] += static_cast<uint32_t>(wobble);
    return p;
}

// Pulses of the tape starting at its first edge, relative to it.
std::vector<int64_t> Times(const std::vector<uint32_t>& pulses) {
    std::vector<int64_t> t = {0};
    for (uint32_t p : pulses)
        t.push_back(t.back() + p);
    return t;
}

TEST(TapeRecorder, RomSaveSignalBecomesAStandardBlock) {
    const Bytes block = StandardBlock(0xFF, {1, 2, 3, 0x80, 0x7F, 0xAA});
    for (int wobble : {0, 30, -40}) {
        std::vector<uint32_t> pulses = RomPulses(block, 3223, wobble);
        pulses.push_back(5000); // the ROM putting the MIC output back
        Recorded r(pulses);
        ASSERT_EQ(r.deck.Blocks().size(), 1u) << wobble;
        EXPECT_TRUE(r.deck.Blocks()[0].standard);
        std::vector<uint8_t> bytes;
        r.deck.Rewind(0);
        EXPECT_EQ(r.deck.NextStandardBlock(bytes), 0);
        EXPECT_EQ(bytes, block);
    }
}

TEST(TapeRecorder, GapSeparatesBlocksAndBecomesTheirPause) {
    const Bytes header = StandardBlock(0x00, Bytes(17, 0x20));
    const Bytes data = StandardBlock(0xFF, {9, 8, 7});
    std::vector<uint32_t> pulses = RomPulses(header, 8063);
    pulses.push_back(3500 * 1000); // a second without an edge
    const std::vector<uint32_t> second = RomPulses(data, 3223);
    pulses.insert(pulses.end(), second.begin(), second.end());
    Recorded r(pulses);
    ASSERT_EQ(r.deck.Blocks().size(), 2u);
    EXPECT_TRUE(r.deck.Blocks()[0].standard);
    EXPECT_TRUE(r.deck.Blocks()[1].standard);
    // The first block plays its signal, then the second after the pause.
    int64_t signal = 0;
    for (uint32_t p : RomPulses(header, 8063))
        signal += p;
    EXPECT_EQ(r.deck.Blocks()[0].tstates, signal + 3500 * 1000);
}

// A turbo saver's signal: its own pilot, sync and bit lengths, a last byte
// of 5 bits, every pulse a little off.
TEST(TapeRecorder, TurboSignalBecomesATurboBlock) {
    std::vector<uint32_t> pulses;
    for (int i = 0; i < 1000; i++)
        pulses.push_back(2000 + (i % 3) * 20);
    pulses.insert(pulses.end(), {400, 450});
    const Bytes data = {0xA5, 0x0F, 0xFF, 0x10};
    for (size_t bit = 0; bit < 8 * 3 + 5; bit++) {
        const uint32_t length = (data[bit / 8] >> (7 - bit % 8)) & 1 ? 1400 : 700;
        pulses.push_back(length + bit % 5);
        pulses.push_back(length - bit % 3);
    }
    Recorded r(pulses);
    ASSERT_EQ(r.deck.Blocks().size(), 1u);
    EXPECT_EQ(r.deck.Blocks()[0].type, 0x11);
    EXPECT_EQ(r.deck.Blocks()[0].bytes, 4u);
    // Each pulse played within 10 % of the one recorded.
    ASSERT_EQ(played.size(), pulses.size());
    for (size_t i = 1; i < pulses.size(); i++)
        EXPECT_NEAR(static_cast<double>(played[i] - played[i - 1]), pulses[i],
                    pulses[i] * TapeRecorder::kTolerance)
            << i;
}

TEST(TapeRecorder, OtherSignalsPlayBackToTheTState) {
    // A turbo-like signal, a tone and pulses of every length a list holds.
    std::vector<uint32_t> pulses(400, 1234);
    for (uint32_t i = 0; i < 700; i++)
        pulses.push_back(100 + (i * 97) % 60000);
    pulses.push_back(3500 * 50); // a gap: a pause block of 50 ms
    for (uint32_t i = 0; i < 20; i++)
        pulses.push_back(300 + 10 * i);
    Recorded r(pulses);
    const std::vector<int64_t> expected = Times(pulses);
    EXPECT_EQ(played, expected);
}

TEST(TapeRecorder, LevelIsKeptAsRecorded) {
    for (bool start : {false, true}) {
        Recorded r(std::vector<uint32_t>(17, 1000), start);
        EXPECT_EQ(r.deck.Level(int64_t(1) << 40), start) << "18 edges bring it back";
    }
}

// A key click (the ROM's beeper sets the MIC output too) is a few pulses
// that carry nothing: left out, its time joins the gap around it.
TEST(TapeRecorder, ClicksAreLeftOut) {
    std::vector<uint32_t> pulses = {400000, 600, 500000}; // a click between gaps
    const std::vector<uint32_t> tone(300, 2168);
    pulses.insert(pulses.end(), tone.begin(), tone.end());
    Recorded r(pulses);
    ASSERT_EQ(r.deck.Blocks().size(), 2u);
    EXPECT_EQ(r.deck.Blocks()[0].type, 0x2B); // the level, then the tone
    EXPECT_EQ(r.deck.Blocks()[1].type, 0x12);
}

TEST(TapeRecorder, NothingRecordedIsSaid) {
    for (const std::vector<int64_t>& edges :
         {std::vector<int64_t>{}, std::vector<int64_t>{100, 200, 300}}) {
        TapeRecorder recorder;
        recorder.Start(false);
        recorder.Edge(50, false); // no change
        bool level = false;
        for (int64_t t : edges)
            recorder.Edge(t, level = !level);
        Bytes tzx;
        std::string error;
        EXPECT_FALSE(recorder.Finish(tzx, error));
        EXPECT_NE(error.find("nothing was recorded"), std::string::npos) << error;
        EXPECT_FALSE(recorder.Recording());
        EXPECT_TRUE(tzx.empty());
    }
}

} // namespace
