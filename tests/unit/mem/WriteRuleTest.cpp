// The memory write rule: what a store changes and what it reports.
#include "tests/support/spies/PoolFixture.h"

#include <gtest/gtest.h>

namespace qelo::test {
namespace {

using WriteRule = PoolFixture;

// One store with its set-up and its outcome. The fields down to value prepare the machine; stored
// and calls say what must follow. With stored false the old byte must be read back, and an empty
// calls means that nothing may be logged.
struct Store {
    const char* rule;
    int model;
    bool mf128;
    std::vector<int> map; // pages of slots 0..3
    int screen;           // ScreenSelect
    uint16_t address;
    uint8_t before, value;
    bool stored;
    std::vector<std::string> calls;
};

TEST_F(WriteRule, Table) {
    const std::vector<int> normal = {0, 9, 6, 4};
    // Screen reports depend on the page shown and the offset in it, not on the slot. Offsets 0 to
    // 0x17FF are bitmap and pass the offset to Draw: 0x57FF gives 17ff. Attributes run from 0x1800
    // to 0x1AFF and are expected as a Cell of the full address. Page 3 takes stores only from
    // offset 0x2000 up, with mf128 on, and not on model 3.
    const Store cases[] = {
        {"ROM byte stays", 48, false, normal, 9, 0x0000, 0xF3, 0x00, false, {}},
        {"ROM byte stays on the 128K", 128, false, {1, 9, 6, 4}, 9, 0x3FFF, 0x01, 0x02, false, {}},
        {"unchanged screen byte reports nothing",
         48,
         false,
         normal,
         9,
         0x4000,
         0x55,
         0x55,
         true,
         {}},
        {"bitmap byte", 48, false, normal, 9, 0x4000, 0x00, 0x55, true, {"Draw(0000)"}},
        {"last bitmap byte", 48, false, normal, 9, 0x57FF, 0x00, 0x01, true, {"Draw(17ff)"}},
        {"attribute byte", 48, false, normal, 9, 0x5800, 0x38, 0x07, true, {spy::Cell(0x5800)}},
        {"last attribute byte",
         48,
         false,
         normal,
         9,
         0x5AFF,
         0x38,
         0x07,
         true,
         {spy::Cell(0x5AFF)}},
        {"above the attributes", 48, false, normal, 9, 0x5B00, 0x00, 0x07, true, {}},
        {"plain RAM", 48, false, normal, 9, 0x8000, 0x00, 0xAA, true, {}},
        {"top of RAM", 48, false, normal, 9, 0xFFFF, 0x00, 0xAA, true, {}},
        {"bank 5 while bank 7 is shown", 128, false, {0, 9, 6, 4}, 11, 0x4000, 0, 1, true, {}},
        {"bank 7 shown at 0xC000",
         128,
         false,
         {0, 9, 6, 11},
         11,
         0xC000,
         0,
         1,
         true,
         {"Draw(0000)"}},
        {"bank 7 attribute at 0xD800",
         128,
         false,
         {0, 9, 6, 11},
         11,
         0xD800,
         0,
         1,
         true,
         {spy::Cell(0xD800)}},
        {"bank 7 not shown", 128, false, {0, 9, 6, 11}, 9, 0xC000, 0, 1, true, {}},
        {"Multiface RAM", 48, true, {3, 9, 6, 4}, 9, 0x2000, 0, 1, true, {}},
        {"top of Multiface RAM", 128, true, {3, 9, 6, 4}, 9, 0x3FFF, 0, 1, true, {}},
        {"Multiface ROM half", 48, true, {3, 9, 6, 4}, 9, 0x1FFF, 0, 1, false, {}},
        {"page 3 without mf128", 48, false, {3, 9, 6, 4}, 9, 0x2000, 0, 1, false, {}},
        {"+3 ROM 3 with mf128 left on", 3, true, {3, 9, 6, 4}, 9, 0x2000, 0, 1, false, {}},
        {"+3 all-RAM slot 0", 3, false, {4, 5, 6, 7}, 9, 0x0000, 0, 1, true, {}},
        {"+3 bank 5 at 0x4000 in all-RAM",
         3,
         false,
         {8, 9, 10, 11},
         9,
         0x4000,
         0,
         1,
         true,
         {"Draw(0000)"}},
    };
    for (const Store& c : cases) {
        SCOPED_TRACE(c.rule);
        Boot(c.model);
        conf().mf128 = c.mf128;
        for (int slot = 0; slot < 4; ++slot)
            PageIn(slot, c.map[slot]);
        ScreenSelect = c.screen;
        // For 0xD800 the slot is 3 and the offset 0x1800.
        const int page = RealPageNumbers[c.address >> 14];
        // Pokes the page directly, since WriteByte would refuse to set the starting value in a ROM
        // page.
        RealMemory[page][c.address & 0x3FFF] = c.before;
        // Cleared after the set-up, so that the log holds only what the store itself reports.
        spy::Clear();
        WriteByte(c.address, c.value);
        EXPECT_EQ(ReadByte(c.address), c.stored ? c.value : c.before);
        EXPECT_EQ(spy::Log(), c.calls);
    }
}

} // namespace
} // namespace qelo::test
