// The Z80 page compression, byte for byte, and its expansion.
#include "tests/unit/snapshot/SnapshotFixture.h"

namespace qelo::test {
namespace {

Bytes Compress(const Bytes& page) {
    Bytes out(kZ80PageMaxCompressed);
    out.resize(CompressZ80Page(page.data(), out.data()));
    return out;
}

// How a run of n bytes v (v not ED) is written: coded pieces of at most 255,
// a remainder under five as plain bytes.
Bytes PlainRun(int n, uint8_t v) {
    Bytes out;
    while (n > 0) {
        const int run = n > 255 ? 255 : n;
        if (run > 4)
            out.insert(out.end(), {0xED, 0xED, static_cast<unsigned char>(run), v});
        else
            out.insert(out.end(), static_cast<size_t>(run), v);
        n -= run;
    }
    return out;
}

// A page that starts with the given bytes and is zero after them.
Bytes PageStarting(const Bytes& head) {
    Bytes page(kPageSize, 0);
    std::copy(head.begin(), head.end(), page.begin());
    return page;
}

TEST(Compression, ZeroPageIs64FullRunsAndARunOf64) {
    Bytes expected;
    for (int i = 0; i < 64; ++i)
        expected.insert(expected.end(), {0xED, 0xED, 0xFF, 0x00});
    expected.insert(expected.end(), {0xED, 0xED, 0x40, 0x00});
    const Bytes out = Compress(Bytes(kPageSize, 0));
    EXPECT_EQ(out.size(), 260u);
    EXPECT_EQ(out, expected);
}

TEST(Compression, CasesByteForByte) {
    struct Case {
        const char* rule;
        Bytes head;     // the page's first bytes, zero after them
        Bytes expected; // what they compress to
    } cases[] = {
        {"two EDs are a run", {0xED, 0xED, 0x01}, {0xED, 0xED, 0x02, 0xED, 0x01}},
        {"three EDs are a run", {0xED, 0xED, 0xED, 0x01}, {0xED, 0xED, 0x03, 0xED, 0x01}},
        {"four EDs are a run", {0xED, 0xED, 0xED, 0xED, 0x01}, {0xED, 0xED, 0x04, 0xED, 0x01}},
        {"a lone ED takes the next byte along, the rest of the run is too short",
         {0xED, 0x11, 0x11, 0x11, 0x11, 0x11, 0x01},
         {0xED, 0x11, 0x11, 0x11, 0x11, 0x11, 0x01}},
        {"a lone ED takes a zero along out of a run", {0x01, 0xED}, {0x01, 0xED, 0x00}},
        {"four equal bytes stay plain", {7, 7, 7, 7, 1}, {7, 7, 7, 7, 1}},
        {"five equal bytes are a run", {7, 7, 7, 7, 7, 1}, {0xED, 0xED, 5, 7, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Bytes 0..n of the page are the head; a zero tail follows, written as
        // runs (unless the head's last step took a zero along).
        const Bytes out = Compress(PageStarting(c.head));
        ASSERT_GE(out.size(), c.expected.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.expected.size())),
                  c.expected);
        const int consumed = static_cast<int>(c.head.size()) + (c.head.back() == 0xED ? 1 : 0);
        EXPECT_EQ(Bytes(out.begin() + static_cast<long>(c.expected.size()), out.end()),
                  PlainRun(kPageSize - consumed, 0));
    }
}

TEST(Compression, RunsStopAt255AndAtThePageEnd) {
    Bytes page(kPageSize, 0x22);
    page[256] = 0x01; // 256 bytes 22: a full run and one plain byte
    Bytes expected = {0xED, 0xED, 0xFF, 0x22, 0x22, 0x01};
    const Bytes rest = PlainRun(kPageSize - 257, 0x22);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Compress(page), expected);
}

TEST(Compression, AnEdInTheLastByteStandsAlone) {
    Bytes page(kPageSize, 0);
    page[kPageSize - 1] = 0xED;
    Bytes expected = PlainRun(kPageSize - 1, 0);
    expected.push_back(0xED);
    EXPECT_EQ(Compress(page), expected);
}

TEST(Compression, WorstCaseFitsTheBuffer) {
    Bytes page(kPageSize);
    for (int i = 0; i < kPageSize; ++i)
        page[i] = i % 3 == 2 ? 0x01 : 0xED;
    const Bytes out = Compress(page);
    // 5461 triples of five bytes, and the final ED alone.
    EXPECT_EQ(out.size(), 5461u * 5 + 1);
    EXPECT_LE(out.size(), kZ80PageMaxCompressed);
}

TEST(Compression, PagesComeBackWhole) {
    for (unsigned seed = 0; seed < 16; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes page = SnapshotTest::PagePattern(seed);
        const Bytes packed = Compress(page);
        Bytes back(kPageSize, 0x55);
        EXPECT_EQ(DecompressZ80Block(packed.data(), packed.size(), back.data()),
                  static_cast<size_t>(kPageSize));
        EXPECT_EQ(back, page);
    }
}

TEST(Expansion, CasesOfTheReader) {
    struct Case {
        const char* rule;
        Bytes data;
        Bytes expected; // the page's first bytes
        size_t received;
    } cases[] = {
        {"plain bytes", {1, 2, 3}, {1, 2, 3}, 3},
        {"a run", {0xED, 0xED, 3, 9, 1}, {9, 9, 9, 1}, 4},
        {"a run of zero stores nothing", {0xED, 0xED, 0, 9, 1}, {1}, 1},
        {"a lone ED is a byte and the next starts anew",
         {0xED, 1, 0xED, 0xED, 2, 5},
         {0xED, 1, 5, 5},
         4},
        {"a lone ED at the end is a byte", {1, 0xED}, {1, 0xED}, 2},
        {"a run code cut short ends the data", {1, 0xED, 0xED, 3}, {1}, 1},
        {"a run code cut after ED ED ends the data", {1, 0xED, 0xED}, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Bytes page(kPageSize, 0x77);
        EXPECT_EQ(DecompressZ80Block(c.data.data(), c.data.size(), page.data()), c.received);
        EXPECT_EQ(Bytes(page.begin(), page.begin() + static_cast<long>(c.expected.size())),
                  c.expected);
        EXPECT_EQ(page[c.expected.size()], 0x77);
    }
}

TEST(Expansion, NothingGoesPastThePage) {
    // 65 full runs are 16575 bytes: the last 191 are dropped.
    Bytes data;
    for (int i = 0; i < 65; ++i)
        data.insert(data.end(), {0xED, 0xED, 0xFF, 0x33});
    std::vector<unsigned char> guarded(kPageSize + 512, 0x00);
    EXPECT_EQ(DecompressZ80Block(data.data(), data.size(), guarded.data()),
              static_cast<size_t>(kPageSize));
    EXPECT_EQ(guarded[kPageSize - 1], 0x33);
    EXPECT_EQ(guarded[kPageSize], 0x00);
}

} // namespace
} // namespace qelo::test
