/*
 * Checks that the ROM files the tests and the emulator start from are in place, in the free ROM
 * collection and in the build's lib directory.
 */
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(TestSupport, FreeRomsArePresent) {
    EXPECT_TRUE(std::filesystem::is_regular_file(qelo::test::FreeRom("opense.rom")));
    EXPECT_TRUE(std::filesystem::is_regular_file(qelo::test::FreeRom("opense-stub.rom")));
}

TEST(TestSupport, DefaultRomLinksSitBesideTheExecutables) {
    for (const char* name : {"spectrum.rom", "128-0.rom", "128-1.rom", "pl3-0.rom", "pl3-1.rom",
                             "pl3-2.rom", "pl3-3.rom"})
        EXPECT_TRUE(std::filesystem::is_regular_file(qelo::test::BuildDir() + "/lib/" + name))
            << name;
}
