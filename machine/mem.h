// Memory: twelve 16 KB pages (0..3 ROM, 4..11 RAM banks 0..7), the four
// processor slots that point at them, the machine models, the ROM images and
// the memory write rule that every byte-wise store obeys.
//
// Pages by model:
//   page   48K              128K             +3
//   0      BASIC (rom48)    ROM 0 (rom1280)  ROM 0 (rompl30)
//   1      unused           ROM 1 = BASIC    ROM 1
//   2      Interface 1 ROM  Interface 1 ROM  ROM 2 (+3DOS)
//   3      Multiface ROM    Multiface ROM    ROM 3 = BASIC
//   4..11  RAM banks 0..7 on every model (bank n is page n + 4)
// The Multiface's 8 KB of RAM is the upper half of page 3.
//
// Modelled: the pages, the paging of the three models (the +3's all-RAM
// maps included), the write rule. The ULA's contention of the pages it
// shares is the processor's bus's (machine/bus.h).
//
// Only PageIn changes TheMemory and RealPageNumbers, so that slot s always
// points at RealMemory[RealPageNumbers[s]]. Reads have no hook: a read of
// address a is byte a & 0x3FFF of TheMemory[a >> 14].
//
// Threads: emulation thread only.
#pragma once

#include "config/ZXConfig.h"
#include "machine/screen.h"

#include <cstddef>
#include <cstdint>

constexpr int kPageSize = 16384;
constexpr int kNumPages = 12;

extern uint8_t* RealMemory[kNumPages]; // by page number, allocated once
extern uint8_t* TheMemory[4];          // by slot; changed only by PageIn
extern int RealPageNumbers[4];         // page in each slot
extern int BasicRom;                   // page of the model's BASIC ROM: 0, 1 or 3
extern int ScreenSelect;               // page of the displayed screen: 9 or 11

// The page of a model's BASIC ROM (48: 0, 128: 1, +3: 3).
int BasicRomOf(int model);

// Allocates the twelve pages (zeroed); a second call is refused.
void InitMemory();
// The power-on map: ROM 0, bank 5, bank 2, bank 0.
void InitPages();
// Maps a page into a slot. RAM at 0x0000 only on the +3; there a ROM mapped
// at 0x0000 also puts banks 5, 2 and the 0x7FFD bank back into slots 1..3.
void PageIn(int slot, int page);
int SelectModel(int model, int reset); // 0 switched, -1 unknown/same/failed
int ReadROMs();                        // 0, or -1 when a model image failed
// Puts a ROM image given as bytes (a snapshot's own, up to 16 KB) into a
// page, as ReadROMs puts a file's, and runs the ROM hooks.
void InstallRomImage(int page, const uint8_t* image, size_t size);

// The devices that patch ROM images with trap opcodes (the tape traps, the
// Interface 1's RS232) register here: after every ReadROMs that succeeded,
// once all the images are in place, the hooks run in the order registered.
typedef void (*RomHook)();
void OnRomsLoaded(RomHook hook);

// A read of address a: byte a & 0x3FFF of the page in slot a >> 14.
inline uint8_t ReadByte(uint16_t address) {
    return TheMemory[address >> 14][address & 0x3FFF];
}
// A little-endian word: the low byte at address, the high byte after it
// (0xFFFF wraps to 0x0000).
inline uint16_t ReadWord(uint16_t address) {
    const uint16_t high = ReadByte(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>(ReadByte(address) | high << 8);
}

// The memory write rule: unchanged bytes are not written; only RAM pages and
// the Multiface RAM (upper 8 KB of page 3 with mf128, never on the +3, where
// page 3 is the BASIC ROM) are writable; changes to the displayed screen are
// reported to the display, before the byte changes, with the processor's
// address, which lies in whichever slot maps the screen page (0xC000.. for
// bank 7 at 0xC000): the display takes the offset within the page
// (address & 0x3FFF), and the T-state from Tstates.
inline void WriteByte(uint16_t address, uint8_t value) {
    const int slot = address >> 14;
    const unsigned offset = address & 0x3FFF;
    uint8_t* cell = TheMemory[slot] + offset;
    if (*cell == value) return;
    const int page = RealPageNumbers[slot];
    if (page <= 3) {
        const ZXConfig& conf = *ZXConfig::smpConf;
        if (page != 3 || address <= 0x1FFF || !conf.mf128 || conf.machine == 3) return;
    }
    // The beam draws what it passed before the byte changes (machine/beam.h).
    if (page == ScreenSelect) {
        if (offset < 0x1800)
            ScreenWrite(address, value);
        else if (offset < 0x1B00)
            AttrWrite(address, value);
    }
    *cell = value;
}
