// The tape deck on its own: tapes made here, played against a T-state
// clock the test owns; every edge is recorded with its T-state.
#include "media/tapedeck.h"
#include "tests/support/TapeImages.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <bzlib.h>
#include <gtest/gtest.h>
#include <libspectrum.h>
#include <utility>
#include <vector>
#include <zlib.h>

namespace {

using qelo::test::Bytes;
using qelo::test::StandardBlock;
using qelo::test::TapeImage;
using qelo::test::Truncated;
using Edge = std::pair<int64_t, bool>;

// Shared by every deck a test plays. Playing clears it when constructed, so the times of one deck
// must be read before the next is made.
std::vector<Edge> recorded;

void Record(int64_t t, bool level) {
    recorded.emplace_back(t, level);
}

// A deck holding `image`, its edges recorded, playing from T-state `start`.
struct Playing {
    // Hooks up the recorder before Play, so that the first edge is not missed. A failed insert is
    // reported with EXPECT because ASSERT returns from the function in a way a constructor does
    // not allow.
    explicit Playing(const Bytes& image, int64_t start = 0) {
        recorded.clear();
        std::string error;
        inserted = deck.Insert(image.data(), image.size(), "test tape", error);
        EXPECT_TRUE(inserted) << error;
        deck.onEdge = Record;
        deck.Play(start);
    }
    // The edges' T-states up to `until`.
    std::vector<int64_t> TimesUntil(int64_t until) {
        // Moves the deck on, then returns the whole record, not just the new edges: after a stop
        // and a second Play the earlier times still stand at the front.
        deck.AdvanceTo(until);
        std::vector<int64_t> times;
        for (const Edge& e : recorded)
            times.push_back(e.first);
        return times;
    }
    TapeDeck deck;
    bool inserted = false;
};

constexpr int64_t kMs = 3500; // T-states per millisecond of tape

// The level starts low, and an edge counts from its own T-state on: at 999 the level is still low,
// at 1000 already high.
TEST(TapeDeck, PureToneFlipsTheLevelEveryPulse) {
    Playing p(TapeImage().Tone(1000, 4).Write());
    EXPECT_FALSE(p.deck.Level(999));
    EXPECT_TRUE(p.deck.Level(1000));
    EXPECT_TRUE(p.deck.Level(1999));
    EXPECT_FALSE(p.deck.Level(2000));
    EXPECT_EQ(p.TimesUntil(10000), (std::vector<int64_t>{1000, 2000, 3000, 4000}));
}

TEST(TapeDeck, PulseSequenceFallsAtTheRunningSums) {
    Playing p(TapeImage().Pulses({100, 250, 40, 3000}).Write(), 500);
    EXPECT_EQ(p.TimesUntil(100000), (std::vector<int64_t>{600, 850, 890, 3890}));
}

// Two pulses end at 2000, 10 ms are 35000 T-states and the last pulse takes 500, so the final edge
// is at 37500. Only that edge is compared, which leaves open whether the pause makes one of its
// own.
TEST(TapeDeck, PauseDelaysTheNextBlockByItsLength) {
    Playing p(TapeImage().Tone(1000, 2).Pause(10).Tone(500, 1).Write());
    const std::vector<int64_t> times = p.TimesUntil(100000);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.back(), 2000 + 10 * kMs + 500);
    EXPECT_FALSE(p.deck.Playing()); // the end of the tape
    EXPECT_TRUE(p.deck.AtEnd());
    EXPECT_EQ(p.deck.StoppedBy(), TapeDeck::Halt::kEnd);
}

TEST(TapeDeck, LoopRepeatsItsBlocks) {
    Playing p(TapeImage().LoopStart(3).Tone(1000, 1).LoopEnd().Tone(10, 1).Write());
    EXPECT_EQ(p.TimesUntil(100000), (std::vector<int64_t>{1000, 2000, 3000, 3010}));
}

// The jump counts from its own block: block 1 plus 2 is block 3, the tone of 300. The 5000 is
// skipped and the edge comes at 100 + 300 = 400.
TEST(TapeDeck, JumpSkipsBlocks) {
    Playing p(TapeImage().Tone(100, 1).Jump(2).Tone(5000, 1).Tone(300, 1).Write());
    EXPECT_EQ(p.TimesUntil(100000), (std::vector<int64_t>{100, 400}));
}

// A pause of 0 is the stop block. The deck is left on the block after it, so Play at 200000 goes
// on with the pulse of 200 and its edge falls at 200200; the time spent stopped does not count as
// tape time.
TEST(TapeDeck, StopTheTapeBlockStopsTheDeckAndPlayGoesOn) {
    Playing p(TapeImage().Tone(100, 1).Pause(0).Tone(200, 1).Write());
    EXPECT_EQ(p.TimesUntil(100000), (std::vector<int64_t>{100}));
    EXPECT_FALSE(p.deck.Playing());
    EXPECT_EQ(p.deck.StoppedBy(), TapeDeck::Halt::kStopBlock);
    EXPECT_EQ(p.deck.CurrentBlock(), 2);
    p.deck.Play(200000);
    EXPECT_EQ(p.TimesUntil(300000), (std::vector<int64_t>{100, 200200}));
}

// With stop48 set the deck halts after the first tone. Without it the block is passed over and the
// other two tones run out at 600, well before 100000.
TEST(TapeDeck, StopIf48KBlockStopsOnlyA48K) {
    for (bool is48 : {true, false}) {
        TapeDeck deck;
        const Bytes image = TapeImage().Tone(100, 1).Stop48().Tone(200, 1).Tone(300, 1).Write();
        std::string error;
        ASSERT_TRUE(deck.Insert(image.data(), image.size(), "t", error)) << error;
        deck.stop48 = is48;
        deck.Play(0);
        deck.AdvanceTo(100000);
        EXPECT_EQ(deck.StoppedBy(), is48 ? TapeDeck::Halt::kStopBlock : TapeDeck::Halt::kEnd)
            << is48;
    }
}

TEST(TapeDeck, StoppedTapeKeepsItsPlace) {
    Playing p(TapeImage().Tone(1000, 3).Write());
    // Stopped 500 T-states into the second pulse, so 500 remain: resumed at 10000, the deck gives
    // its next edges at 10500 and 11500.
    p.deck.Stop(1500);
    p.deck.Play(10000);
    EXPECT_EQ(p.TimesUntil(100000), (std::vector<int64_t>{1000, 10500, 11500}));
}

TEST(TapeDeck, SelectedBlockPlaysFromItsStart) {
    Playing p(TapeImage().Tone(1000, 3).Tone(10, 2).Write());
    // Playing has already started the deck, so it is stopped before a block is chosen. Block 1 is
    // two pulses of 10, hence 60 and 70 from a start at 50.
    p.deck.Stop(0);
    p.deck.SelectBlock(1, 0);
    p.deck.Play(50);
    EXPECT_EQ(p.TimesUntil(100000), (std::vector<int64_t>{60, 70}));
    p.deck.Rewind(200000);
    EXPECT_EQ(p.deck.CurrentBlock(), 0);
    EXPECT_FALSE(p.deck.AtEnd());
}

// The first block lasts 4 x 1000 T-states, so 2000 is half of it. 4001 is just past its end and
// inside the second block, which runs to 4010.
TEST(TapeDeck, ProgressFollowsTheBlock) {
    Playing p(TapeImage().Tone(1000, 4).Tone(10, 1).Write());
    EXPECT_DOUBLE_EQ(p.deck.Progress(0), 0.0);
    p.deck.AdvanceTo(2000);
    EXPECT_DOUBLE_EQ(p.deck.Progress(2000), 0.5);
    p.deck.AdvanceTo(4001);
    EXPECT_EQ(p.deck.CurrentBlock(), 1);
}

TEST(TapeDeck, ListsBlocksWithHeaderNames) {
    const Bytes header = StandardBlock(0, qelo::test::HeaderBytes(0, "hello", 10, 10, 10));
    TapeDeck deck;
    const Bytes image =
        TapeImage().Comment("made here").Rom(header).Rom(StandardBlock(0xFF, {1})).Write();
    std::string error;
    ASSERT_TRUE(deck.Insert(image.data(), image.size(), "t", error)) << error;
    ASSERT_EQ(deck.Blocks().size(), 3u);
    EXPECT_EQ(deck.Blocks()[1].name, "Program: hello");
    EXPECT_EQ(deck.Blocks()[1].bytes, 19u);
    EXPECT_TRUE(deck.Blocks()[1].standard);
    EXPECT_FALSE(deck.Blocks()[0].standard);
    // The pilot tone of a header alone is 8063 pulses of 2168 T-states; sync and data come on top.
    EXPECT_GT(deck.Blocks()[1].tstates, 8063 * 2168);

    std::vector<uint8_t> bytes;
    // The call gives the block's index and its bytes, flag and checksum included. SkipPast then
    // puts the deck behind that block without playing it, and -1 means that none is left.
    EXPECT_EQ(deck.NextStandardBlock(bytes), 1); // past the comment
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), header);
    deck.SkipPast(1, 0);
    EXPECT_EQ(deck.NextStandardBlock(bytes), 2);
    deck.SkipPast(2, 0);
    EXPECT_TRUE(deck.AtEnd());
    EXPECT_EQ(deck.NextStandardBlock(bytes), -1);
}

// Unlike a comment, a turbo block carries signal, so the search ends there instead of going on to
// the standard block behind it.
TEST(TapeDeck, NoStandardBlockBeforeATurboOne) {
    TapeDeck deck;
    const Bytes image =
        TapeImage().TurboData({1, 2}, TapeImage::Turbo{}).Rom(StandardBlock(0xFF, {1})).Write();
    std::string error;
    ASSERT_TRUE(deck.Insert(image.data(), image.size(), "t", error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(deck.NextStandardBlock(bytes), -1);
}

TEST(TapeDeck, TapFilesAreFoundByTheirBlockChain) {
    const Bytes tap =
        qelo::test::Cat({qelo::test::TapBlock(0, qelo::test::HeaderBytes(3, "c", 1, 0, 0)),
                         qelo::test::TapBlock(0xFF, {7})});
    EXPECT_TRUE(LooksLikeTap(tap.data(), tap.size()));
    // A TAP file has no signature and is known by its length words, which must lead exactly to the
    // end of the data; one byte less breaks the chain.
    EXPECT_FALSE(LooksLikeTap(tap.data(), tap.size() - 1));
    TapeDeck deck;
    std::string error;
    ASSERT_TRUE(deck.Insert(tap.data(), tap.size(), "t", error)) << error;
    EXPECT_EQ(deck.Blocks().size(), 2u);
    EXPECT_EQ(deck.Blocks()[0].name, "Bytes: c");
}

TEST(TapeDeck, PzxPulsesSetTheLevelsTheFileGives) {
    // A PZX pulse block starts low and each pulse ends with an edge: low,
    // high, low, then high after the last.
    Playing p(qelo::test::PzxPulses({100, 200, 300}), 1000);
    EXPECT_FALSE(p.deck.Level(1099));
    EXPECT_TRUE(p.deck.Level(1100));
    EXPECT_EQ(p.TimesUntil(100000), (std::vector<int64_t>{1100, 1300, 1600}));
    EXPECT_TRUE(p.deck.Level(100000));
}

TEST(TapeDeck, SetSignalLevelBlockLeavesTheLevelItNames) {
    Playing high(TapeImage().SetLevel(true).Pulses({100, 200}).Write(), 1000);
    EXPECT_TRUE(high.deck.Level(1000));
    EXPECT_FALSE(high.deck.Level(1100));
    EXPECT_TRUE(high.deck.Level(1300));
    // The tone's edge at 50 raises the level and the block pulls it low in the same T-state, so 50
    // reads low; the pulse of 100 then raises it at 150.
    Playing low(TapeImage().Tone(50, 1).SetLevel(false).Pulses({100}).Write(), 0);
    EXPECT_FALSE(low.deck.Level(50));
    EXPECT_TRUE(low.deck.Level(150));
}

TEST(TapeDeck, CswTapeCarriesTheSamePulses) {
    // CSW keeps pulses as samples: each edge within a sample of the TZX's.
    const Bytes tzx = TapeImage().Pulses({2000, 3000, 1000, 5000}).Write();
    const Bytes csw = TapeImage().Pulses({2000, 3000, 1000, 5000}).Write(LIBSPECTRUM_ID_TAPE_CSW);
    Playing a(tzx);
    const std::vector<int64_t> exact = a.TimesUntil(100000);
    Playing b(csw);
    const std::vector<int64_t> sampled = b.TimesUntil(100000);
    ASSERT_GE(sampled.size(), 3u);
    // At 44100 samples a second, for example, a sample lasts about 79 T-states, which the
    // tolerance of 100 covers. Edges after the third are not compared.
    for (size_t i = 0; i < 3; i++)
        EXPECT_NEAR(static_cast<double>(sampled[i]), static_cast<double>(exact[i]), 100.0) << i;
}

// The rule also becomes part of the test's name, so it must be made of letters and digits and be
// unique within its list.
struct BadTape {
    const char* rule;
    Bytes image;
};

void PrintTo(const BadTape& c, std::ostream* os) {
    *os << c.rule;
}

class BadTapeTest : public testing::TestWithParam<BadTape> {};

TEST_P(BadTapeTest, IsRefusedWithAMessage) {
    TapeDeck deck;
    std::string error;
    const Bytes& image = GetParam().image;
    EXPECT_FALSE(deck.Insert(image.data(), image.size(), "bad.tzx", error));
    // Searching backwards from position 0 tests for a prefix. "bad.tzx: " has 9 characters, so a
    // longer message means that a reason follows it.
    EXPECT_EQ(error.rfind("bad.tzx: ", 0), 0u) << error;
    EXPECT_GT(error.size(), 9u);
    EXPECT_FALSE(deck.Loaded());
}

// A TZX whose standard block claims 0xFFFF bytes and holds three.
Bytes AbsurdLength() {
    Bytes image = TapeImage().Rom(StandardBlock(0xFF, {1})).Write();
    // Signature and version take 10 bytes, so the id is at 10, the pause at 11 and 12, and the
    // length, low byte first, at 13 and 14.
    image[10 + 3] = 0xFF; // the block's length word, after id and pause
    image[10 + 4] = 0xFF;
    return image;
}

// Packed as gzip or bzip2 files are.
Bytes Gzipped(const Bytes& data) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes Bzipped(const Bytes& data) {
    // One percent and 600 bytes over the input is the room bzip2 asks for with data that does not
    // shrink. length goes in as that room and comes back as the size used.
    Bytes out(data.size() + data.size() / 100 + 600);
    unsigned length = static_cast<unsigned>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                                       reinterpret_cast<char*>(const_cast<uint8_t*>(data.data())),
                                       static_cast<unsigned>(data.size()), 9, 0, 0),
              BZ_OK);
    out.resize(length);
    return out;
}

// A CSW file (version 2, its pulses compressed) of a few pulses, as
// libspectrum writes it.
constexpr size_t kCswPulses = 0x34; // where the pulses start
Bytes Csw() {
    return TapeImage().Pulses({2000, 3000, 1000, 5000}).Write(LIBSPECTRUM_ID_TAPE_CSW);
}

// Writes the rate at 0x19 as 32 bits, low byte first; the product binds before the shift.
// 0xFFFFFF44 is stored as 44 FF FF FF, which read as a signed number is -188.
Bytes CswOfRate(uint32_t rate) {
    Bytes csw = Csw();
    for (int i = 0; i < 4; i++)
        csw[0x19 + i] = static_cast<uint8_t>(rate >> 8 * i);
    return csw;
}

Bytes CswOfVersion(int major) {
    Bytes csw = Csw();
    csw[0x17] = static_cast<uint8_t>(major);
    return csw;
}

// Each image becomes a test of its own, named after its rule. Image and Tape must stay different,
// since both lists feed the same suite.
INSTANTIATE_TEST_SUITE_P(
    Image, BadTapeTest,
    testing::Values(BadTape{"CswCutInItsHeader", Truncated(Csw(), Csw().size() - 0x30)},
                    BadTape{"CswOfAnUnknownVersion", CswOfVersion(3)},
                    BadTape{"CswCompressedPulsesCutShort", Truncated(Csw(), 3)},
                    BadTape{"CswOfASampleRateTooLow", CswOfRate(3)},
                    BadTape{"CswOfANegativeSampleRate", CswOfRate(0xFFFFFF44)},
                    BadTape{"PzxPulseBlockWithNoPulses", qelo::test::PzxPulses({})},
                    BadTape{"TzxListOfNoPulses", TapeImage().Tone(9, 9).Pulses({}).Write()},
                    BadTape{"GzipCutShort", Truncated(Gzipped(TapeImage().Tone(9, 9).Write()), 5)},
                    BadTape{"Bzip2CutShort",
                            Truncated(Bzipped(TapeImage().Tone(9, 9).Write()), 5)}),
    [](const testing::TestParamInfo<BadTape>& info) { return std::string(info.param.rule); });

// 300 bytes of 0x55 have no signature and fail as a TAP chain too, as their first length word is
// 0x5555 = 21845.
INSTANTIATE_TEST_SUITE_P(
    Tape, BadTapeTest,
    testing::Values(BadTape{"Empty", {}}, BadTape{"NotATape", Bytes(300, 0x55)},
                    BadTape{
                        "TruncatedTzx",
                        Truncated(TapeImage().Rom(StandardBlock(0xFF, Bytes(40, 9))).Write(), 20)},
                    BadTape{"AbsurdBlockLength", AbsurdLength()},
                    BadTape{"TzxSignatureOnly", {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}}),
    [](const testing::TestParamInfo<BadTape>& info) { return std::string(info.param.rule); });

// Tapes come packed too: the deck takes what the file holds, a TAP file
// (which has no signature) as well.
TEST(TapeDeck, PackedTapesAreRead) {
    const Bytes tzx = TapeImage().Tone(1000, 2).Write();
    for (const Bytes& packed : {Gzipped(tzx), Bzipped(tzx)}) {
        Playing p(packed);
        EXPECT_EQ(p.TimesUntil(100000), (std::vector<int64_t>{1000, 2000}));
    }
    const Bytes tap = qelo::test::TapBlock(0xFF, {1, 2, 3});
    Playing p(Gzipped(tap));
    ASSERT_EQ(p.deck.Blocks().size(), 1u);
    EXPECT_TRUE(p.deck.Blocks()[0].standard);
}

// The pulses of Csw() unpacked (plain RLE).
Bytes CswPulses(const Bytes& csw) {
    Bytes pulses(4096);
    uLongf length = pulses.size();
    EXPECT_EQ(uncompress(pulses.data(), &length, csw.data() + kCswPulses, csw.size() - kCswPulses),
              Z_OK);
    pulses.resize(length);
    return pulses;
}

// The same pulses play from the other layouts of a CSW file: version 2
// with a header extension (stored plainly, where a reader that counted the
// extension as pulses would read past the end) and version 1.
TEST(TapeDeck, CswLayoutsCarryTheSamePulses) {
    const Bytes packed = Csw();
    const Bytes pulses = CswPulses(packed);
    const Bytes extension(40, 0xEE);
    // The header up to 0x34 is kept, the extension of 40 bytes follows, and the plain pulses start
    // at 0x34 + 40 = 0x5C. The 0xEE bytes would play as extra pulses if they were not skipped.
    Bytes extended(packed.begin(), packed.begin() + kCswPulses);
    extended[0x21] = 1; // RLE
    extended[0x23] = static_cast<uint8_t>(extension.size());
    extended.insert(extended.end(), extension.begin(), extension.end());
    extended.insert(extended.end(), pulses.begin(), pulses.end());
    // A version 1 header is 0x20 bytes long with the pulses right behind it. It holds the rate in
    // two bytes, hence the check below that the rate fits.
    Bytes version1(packed.begin(), packed.begin() + 0x20);
    version1[0x17] = 1;
    version1[0x18] = 1;
    const uint32_t rate = packed[0x19] | packed[0x1A] << 8 | packed[0x1B] << 16;
    ASSERT_LT(rate, 0x10000u);
    version1[0x19] = static_cast<uint8_t>(rate);
    version1[0x1A] = static_cast<uint8_t>(rate >> 8);
    version1[0x1B] = 1; // RLE
    // Clears what is left of the version 2 header, which would otherwise be read as version 1's
    // flags and reserved bytes.
    std::fill(version1.begin() + 0x1C, version1.end(), 0);
    version1.insert(version1.end(), pulses.begin(), pulses.end());
    Playing a(packed);
    const std::vector<int64_t> expected = a.TimesUntil(100000);
    ASSERT_FALSE(expected.empty());
    for (const Bytes& other : {extended, version1}) {
        Playing b(other);
        EXPECT_EQ(b.TimesUntil(100000), expected);
    }
}

// Tape formats the deck is not made for are refused, whatever libspectrum
// takes them for (this one it takes for a Warajevo tape, whose reader fails
// on it badly).
TEST(TapeDeck, OtherTapeFormatsAreRefused) {
    const Bytes warajevo = {0x13, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3A, 0xFF, 0xFF,
                            0xFF, 0x0B, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00,
                            0x00, 0x30, 0xC8, 0xF1, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x0D, 0xB6};
    TapeDeck deck;
    std::string error;
    EXPECT_FALSE(deck.Insert(warajevo.data(), warajevo.size(), "w.tap", error));
    EXPECT_NE(error.find("not a tape image the deck plays"), std::string::npos) << error;
}

TEST(TapeDeck, JumpToItselfStopsTheDeckWithAMessage) {
    // A jump of 0 leads back to itself and uses no tape time, so AdvanceTo could not reach its
    // target by following it; the deck has to notice and halt, with kFailure rather than kEnd.
    Playing p(TapeImage().Tone(100, 1).Jump(0).Write());
    p.deck.AdvanceTo(1000000);
    EXPECT_FALSE(p.deck.Playing());
    EXPECT_EQ(p.deck.StoppedBy(), TapeDeck::Halt::kFailure);
    EXPECT_NE(p.deck.Failure().find("without end"), std::string::npos) << p.deck.Failure();
}

} // namespace
