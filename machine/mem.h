// Memory: twelve 16 KB pages (0..3 ROM, 4..11 RAM banks 0..7), the four
// processor slots that point at them, the machine models, the ROM images and
// the memory write rule that every byte-wise store obeys.
//
// Threads: emulation thread only.
#pragma once

#include "config/ZXConfig.h"
#include "machine/screen.h"

#include <cstdint>

constexpr int kPageSize = 16384;
constexpr int kNumPages = 12;

extern uint8_t* RealMemory[kNumPages]; // by page number, allocated once
extern uint8_t* TheMemory[4];          // by slot; changed only by PageIn
extern int RealPageNumbers[4];         // page in each slot
extern int BasicRom;                   // page of the model's BASIC ROM: 0, 1 or 3
extern int ScreenSelect;               // page of the displayed screen: 9 or 11

void InitMemory();
void InitPages();
void PageIn(int slot, int page);
int SelectModel(int model, int reset); // 0 switched, -1 unknown/same/failed
int ReadROMs();                        // 0, or -1 when a model image failed

// A read of address a: byte a & 0x3FFF of the page in slot a >> 14.
inline uint8_t ReadByte(uint16_t address) { return TheMemory[address >> 14][address & 0x3FFF]; }

// The memory write rule: unchanged bytes are not written; only RAM pages and
// the Multiface RAM (upper 8 KB of page 3 with mf128) are writable; changes
// to the displayed screen are reported to the display.
inline void WriteByte(uint16_t address, uint8_t value) {
    const int slot = address >> 14;
    const unsigned offset = address & 0x3FFF;
    uint8_t* cell = TheMemory[slot] + offset;
    if (*cell == value)
        return;
    const int page = RealPageNumbers[slot];
    if (page <= 3 && !(page == 3 && address > 0x1FFF && ZXConfig::smpConf->mf128))
        return;
    *cell = value;
    if (page == ScreenSelect) {
        if (offset < 0x1800)
            ScreenWrite(address, value);
        else if (offset < 0x1B00)
            AttrWrite(address, value);
    }
}
