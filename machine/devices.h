// What the machine calls in the layers above it, attached by the session at
// start-up (StartMachine, session/main.h): the trap opcodes that the media
// and peripherals patch into ROM images (ED FB levels, ED FC load, ED FD
// save, ED FE and ED FF RS232), the +3 disk hook, what a reset clears above
// the machine, and the frame work's termination-signal check and wait for
// real time. A hook that is not attached (null) is skipped: a trap then
// does nothing and execution goes on after it.
//
// Threads: attached before the emulation thread runs; called on it.
#pragma once

#include <cstdint>

struct MachineDevices {
    // By trap opcode - 0xFB (ED FB .. ED FF).
    void (*trap[5])();
    // Before every fetch while the +3's ROM 2 is at 0x0000.
    void (*diskHook)();
    // After every reset.
    void (*reset)();
    // At every frame boundary, before the command events.
    void (*checkSignals)();
    // The frame pacing: started by the loop's set-up with the frame's
    // T-states at the model's clock (or `ms` per frame), waited for once per
    // frame unless the loop is unpaced.
    void (*startPacing)(int machine, int tstatesPerFrame, int ms);
    void (*waitForFrame)();
    // The tape deck on the ULA's EAR input: the ULA's byte of a read of port
    // 0xFE with the tape's level in bit 6; and the deck's frame, once per
    // frame before the wait, true when this frame is not to wait (fast
    // loading).
    uint8_t (*ear)(uint8_t ula);
    bool (*tapeFrame)();
    // A ZX Printer on port 0xFB (A2 low), when one is attached.
    uint8_t (*printerIn)();
    void (*printerOut)(uint8_t value);
};
extern MachineDevices machineDevices;

inline void RunDeviceHook(void (*hook)()) {
    if (hook) hook();
}
