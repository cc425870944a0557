// The I/O port map: the ULA (keyboard half-rows, border), the joystick
// interfaces (machine/joystick.h: Kempston A5 low, Fuller 0x7F), 128K and +3 paging, the sound-chip
// registers, the Interface 1 and Multiface ports and the unconnected bus.
//
// Decoding is by the full 16-bit address, partial as on the real machines:
// A5 low is the Kempston port, A0 low the ULA (A8..A15 select half-rows;
// bits 7 and 5 read 1, bit 6 the EAR input), the paging ports as the real
// machines decode them (128K: A15 and A1 low; +3: A1 low with A15..A12
// 0001 for 0x1FFD and A15 low, A14 high for 0x7FFD), the sound-chip ports
// by A15, A14 and A1 (0xFFFD register select and read, 0xBFFD register
// data), 0xEF/0xE7 the Interface 1, 0x3F/0xBF the Multiface (page out /
// page in) and A2 low a ZX Printer when one is attached (machineDevices,
// machine/devices.h). The +3 has neither Interface 1 nor Multiface: their ports stay
// quiet while `machine` is 3, whatever `if1` and `mf128` say after a model
// switch.
//
// Modelled besides: the floating bus (a read no device answers gives the
// bitmap or attribute byte the ULA reads at the I/O cycle's last T-state,
// 0xFF in the border and between its reads; on the +3 only the printer
// port's decode with A0 high answers, with the screen byte or the last byte
// of contended memory the processor used, and not once paging is locked);
// on the 128K a read of its paging port latching the byte read as a write;
// the I/O contention of the ULA port and of a contended high byte (the
// bus's, machine/bus.h and contention.cpp). Not modelled: the +3's
// printer port and disk controller ports (0x2FFD, 0x3FFD) as devices.
//
// The sound devices listen through two taps: every ULA port byte and every
// sound-chip register write (128K and +3), with the T-state in the frame.
//
// Threads: InByte/OutByte run on the emulation thread. KeyPorts and
// JoystickKeys are also written by the window's thread (key events); every
// access on either side is one atomic byte operation, no lock.
#pragma once

#include <atomic>
#include <cstdint>

// Shared with the window's thread (atomic bytes): eight half-rows (active
// low, 0xFF at start) and a spare row no port reads.
extern std::atomic<uint8_t> KeyPorts[9];
extern int LastBorderColor; // 0..7, 7 at start
// The last byte written to the ULA port (its EAR and MIC bits set what bit
// 6 reads back with no tape signal).
extern uint8_t LastUlaOut;
// Last values accepted by the paging ports and the selected sound-chip
// register (which may be 16..255; such a number reaches no register).
extern uint8_t Last0x7FFD, Last0x1FFD, Last0xFFFD;
extern uint8_t PSG[16];

// The taps of the sound devices (sound/sound.h), none while null: a byte to
// the ULA port and a write to sound-chip register `reg` (0..15), each with
// the T-state since the start of the frame at which it happens.
extern void (*UlaSoundTap)(uint32_t tstate, uint8_t value);
extern void (*AySoundTap)(uint32_t tstate, int reg, uint8_t value);
// The tape's signal as it reaches the EAR input (the tape deck's edges, so
// that the loading noise is heard), level true for high.
extern void (*EarSoundTap)(uint32_t tstate, bool level);
// Every byte written to the ULA port while a tape records its MIC output
// (media/taperecording.h), at the write's T-state; none while null.
extern void (*MicTap)(uint8_t value);

// The Interface 1's ports 0xEF and 0xE7 (peripherals/if1.h), attached by
// If1Init; while none are attached (all null) the ports read like nothing.
struct If1Ports {
    void (*outEF)(uint8_t value);
    void (*outE7)(uint8_t value);
    uint8_t (*inEF)();
    uint8_t (*inE7)();
};
extern If1Ports if1Ports;

uint8_t InByte(uint16_t port);
void OutByte(uint16_t port, uint8_t value);
// Called first on every OUT when set (the batch runner's exit port).
extern void (*OutHook)(uint16_t port, uint8_t value);
void OutBank678(uint8_t value); // the +3 port 0x1FFD

// Atomic byte operations on the keyboard matrix and the joystick keys.
inline void PressBits(std::atomic<uint8_t>& row, uint8_t andMask) {
    row.fetch_and(andMask, std::memory_order_relaxed);
}
inline void ReleaseBits(std::atomic<uint8_t>& row, uint8_t orMask) {
    row.fetch_or(orMask, std::memory_order_relaxed);
}
