// The I/O port map: the ULA (keyboard half-rows, border), the Kempston
// joystick, 128K and +3 paging, the sound-chip registers, the Interface 1 and
// Multiface ports and the unconnected bus.
//
// Threads: InByte/OutByte run on the emulation thread. KeyPorts and
// InPorts[0x1F] are also written by the window's thread (key events); every
// access on either side is one atomic byte operation, no lock.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> KeyPorts[9]; // eight half-rows (active low) and a spare row
extern std::atomic<uint8_t> InPorts[256]; // only 0x1F: the Kempston byte (active high)
extern int LastBorderColor;               // 0..7, 7 at start
extern uint8_t Last0x7FFD, Last0x1FFD, Last0xFFFD;
extern uint8_t PSG[16];

uint8_t InByte(uint16_t port);
void OutByte(uint16_t port, uint8_t value);
void OutBank678(uint8_t value);

// Atomic byte operations on the keyboard matrix and the Kempston byte.
inline void PressBits(std::atomic<uint8_t>& row, uint8_t andMask) {
    row.fetch_and(andMask, std::memory_order_relaxed);
}
inline void ReleaseBits(std::atomic<uint8_t>& row, uint8_t orMask) {
    row.fetch_or(orMask, std::memory_order_relaxed);
}
