// A gtest fixture for unit tests of memory and ports: a settings record, the
// page pool allocated and mapped as after a reset of the chosen model, and
// the recorders installed with an empty log (see Spies.h; the test folder
// must use spies.cmake).
#pragma once

#include "machine/io.h"
#include "machine/mem.h"
#include "tests/support/Settings.h"
#include "tests/support/spies/Spies.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qelo::test {

// A log or a list of expected log lines.
using Lines = std::vector<std::string>;

class PoolFixture : public ::testing::Test {
  protected:
    // Maps the model's power-on layout with fresh latches; each page's first
    // byte is its page number, so tests can see which page a slot shows.
    void Boot(int model) {
        conf().machine = model;
        BasicRom = BasicRomOf(model);
        InitMemory();
        Last0x7FFD = Last0x1FFD = Last0xFFFD = 0;
        ScreenSelect = 9;
        InitPages();
        for (int page = 0; page < kNumPages; ++page)
            RealMemory[page][0] = static_cast<uint8_t>(page);
        spy::Install();
    }

    ZXConfig& conf() { return mSettings.conf(); }

    static std::vector<int> Map() {
        return {RealPageNumbers[0], RealPageNumbers[1], RealPageNumbers[2], RealPageNumbers[3]};
    }

    // PageIn's invariant: every slot points at the page it names.
    static bool MapConsistent() {
        for (int slot = 0; slot < 4; ++slot)
            if (TheMemory[slot] != RealMemory[RealPageNumbers[slot]]) return false;
        return true;
    }

    Settings mSettings;
};

} // namespace qelo::test
