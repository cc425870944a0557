// A harness for the execution loop's unit tests: the machine's processor
// driven pass by pass over a plain 64 KB RAM map (pages 4..7 in the four
// slots; the displayed screen, page 9, is in none), with the real port map
// and frame work. What the loop makes reach the world around the machine is
// recorded: the machine's host is a recording host, every OUT is heard
// through OutHook, and the +3 disk hook and the traps are attached
// recorders. Each appends a line to Calls(), e.g.
//   "OutByte(00FE,07)"  "RunCommand()"  "DrawScreen(flash 1)"  "SetBorder(7)"
//   "Loader()"  "DdCheck()"
// (RunCommand is the frame work's look for commands, DrawScreen a refresh
// of a marked screen.)
//
// State strings set and check registers, flags and memory, one token each
// (tests/unit/z80/RegisterState.h):
//   "A=7F BC=1234 IX=8000 F'=00 R=05 IM=2 IFF1=1"  registers (hex values)
//   "f=SZHVNC"  the six flags of F: the letters given are 1, the others 0
//   "(9000)=12" a memory byte
// Check() compares only what the string names.
#pragma once

#include "tests/support/Settings.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qelo::test::loop {

std::vector<std::string>& Calls();
// Called by the recorded disk hook and trap functions when set.
extern void (*DdCheckAction)();
extern void (*TrapAction)();

class LoopFixture : public ::testing::Test {
  protected:
    // The settings options (e.g. {"--machine", "128"}) before SetUp runs.
    explicit LoopFixture(std::vector<std::string> options = {"--machine", "48"});
    void SetUp() override;
    void TearDown() override;
    // Replaces the options; for the constructors of derived fixtures.
    void SetOptions(std::vector<std::string> options) { mOptions = std::move(options); }

    ZXConfig& conf() { return mSettings->conf(); }

    void Load(uint16_t address, const std::vector<uint8_t>& bytes);

    // Zero registers, flags and R; SP = 0xFFF0; interrupts off; no calls.
    void ClearState();
    void Set(const std::string& state);
    void Check(const std::string& state);

    // One pass of the loop; the T-states it took (no frame ends unless the
    // test set a frame: cyclesPerFrame and SetFrameTstate).
    int Step();
    // Passes from PC = start until the next instruction is a HALT.
    int RunFrom(uint16_t start, int maxPasses = 1000000);

  private:
    std::vector<std::string> mOptions;
    std::unique_ptr<Settings> mSettings;
};

} // namespace qelo::test::loop
