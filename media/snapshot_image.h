// A snapshot held in memory: everything a snapshot file may carry, read from
// a file before anything of the machine changes, or taken from the machine
// before a file is written. The readers parse a whole file into one of these
// and refuse it whole when any part is wrong; only then does ApplySnapshot
// put it into the machine. The writers turn a CaptureSnapshot into the bytes
// of their format, and SaveSnapshotBytes replaces the file in one piece.
//
// Threads: emulation thread only.
#pragma once

#include "machine/cpu.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using SnapshotBytes = std::vector<uint8_t>;

struct SnapshotImage {
    int machine = 48;     // the model it runs on: 48, 128 or 3
    bool ram16 = false;   // a 16K machine: only bank 5 holds RAM
    z80::Registers cpu{}; // F holds the flags; WZ (MEMPTR) and Q as the chip has them
    bool eiLast = false;  // the last instruction was EI (no interrupt yet)
    bool halted = false;  // the processor sits on the HALT at PC
    bool popPc = false;   // PC lies on the stack (48K SNA): popped once applied
    int border = 7;
    int issue = 0; // keyboard issue 2 or 3; 0 leaves the setting
    bool if1 = false, if1Paged = false;
    // An Interface 1 ROM of the file's own (SZX; 8 or 16 KB), used in place of
    // `if1Rom` until the ROMs are next loaded; empty: the configured one.
    SnapshotBytes if1Rom;
    uint8_t last7ffd = 0, last1ffd = 0, lastfffd = 0;
    uint8_t psg[16] = {};
    // RAM banks 0..7 of 16 KB each; an empty one is not in the snapshot.
    std::array<SnapshotBytes, 8> banks;
    // The +3's drives (SZX): image names, empty when not recorded.
    bool hasDrives = false;
    std::string drive[2];
};

constexpr size_t kBankSize = 16384;

// The banks a model's snapshot must hold (16K: bank 5; 48K: 5, 2 and 0).
bool BankNeeded(const SnapshotImage& image, int bank);

// Reads the whole of a snapshot file along the library path into bytes (at
// most maxSize of them): -1 with the reason reported when it cannot be
// opened, read or is larger.
int ReadSnapshotBytes(const char* name, SnapshotBytes& bytes, size_t maxSize);
// Writes the bytes as the file name in one piece (core ReplaceFile), tagged
// as a snapshot (or a screen dump): an old file stays as it was when the
// save fails, which is reported. 0 or -1.
int SaveSnapshotBytes(const char* name, const SnapshotBytes& bytes, int fileType);

// The running machine as a snapshot (the flags stored into F first).
SnapshotImage CaptureSnapshot();
// Puts a checked image into the machine: 0, or -1 (reported, nothing
// changed) when the model's ROM images cannot be read.
int ApplySnapshot(const SnapshotImage& image);

// The readers and writers of each format, on bytes. A reader reports what
// is wrong and returns -1 without touching the machine.
int ParseSna(const SnapshotBytes& bytes, const char* name, SnapshotImage& image);
int ParseZ80(const SnapshotBytes& bytes, const char* name, SnapshotImage& image);
int ParseSzx(const SnapshotBytes& bytes, const char* name, SnapshotImage& image);
// A 48K SNA needs PC stacked in RAM: -1 (reported) when SP does not allow it.
int BuildSna(const SnapshotImage& image, SnapshotBytes& bytes);
void BuildZ80(const SnapshotImage& image, SnapshotBytes& bytes);
bool IsSzx(const SnapshotBytes& bytes); // the "ZXST" mark
void BuildSzx(const SnapshotImage& image, SnapshotBytes& bytes, bool compress);

// The SNA sizes: 48K, and 128K with five or six further banks.
constexpr size_t kSna48Size = 49179;
constexpr size_t kSna128Size = 131103;
constexpr size_t kSna128LongSize = 147487;
