// The session: the entry of the emulation core and its start-up order, above
// the machine and the devices it starts. The emulation thread calls zx_main
// with the arguments left by option parsing: element 0 is the program name,
// element 1 (if any) a snapshot to load.
//
// Start-up (initEmulator), in this order: the sound devices, the host joystick
// (when `joystick` is on; through the machine's host, machine/host.h), then
// the machine (StartMachine: memory, processor, ROM images with the tape
// traps patched in after each load, which failing ends the start-up with -1,
// +3 disks, Interface 1), then the snapshot of argv[1] or random noise in the
// 6912 screen bytes (seeded with the process id), a first screen refresh,
// and the handlers of SIGINT, SIGHUP, SIGTERM and SIGQUIT.
#pragma once

[[noreturn]] void zx_main(int argc, char** argv);
int initEmulator(int argc, char** argv); // 0 started, -1 failed
// The seed of the screen noise at a start without a snapshot: -1 (the
// default) seeds with the process id, so it differs from run to run; the
// batch runner sets 0 so that its runs repeat byte for byte.
extern long NoiseSeed;
// The machine's part of the start-up (see above): 0, or -1 when a ROM image
// of the model failed. First it attaches the devices to the machine: the
// trap opcodes, the +3 disk hook, the reset, the signal check and the frame
// pacing (machine/devices.h), the +3 drives for snapshots (media/snapshot.h)
// and the tape traps as a ROM hook (OnRomsLoaded).
int StartMachine();

// Termination signals (SIGINT, SIGHUP, SIGTERM, SIGQUIT) only note the signal
// in the handler; the execution loop calls CheckSignals at every frame
// boundary, which performs Quit(2) on the emulation thread when one came.
// A second signal before that (a shutdown that hangs) takes the signal's
// default action. The note is a sig_atomic_t written by the handler on any
// thread and read by the emulation thread.
//
// The handler also ends the frame wait (WakePacing) and wakes the thread
// "Signal watcher", which calls the observer the host set: it ends any file
// panel or alert the emulation thread waits in, as cancelled, so the
// shutdown follows at once. The observer pointer is an atomic.
void quitEmulator(int signal);
void CheckSignals();
void SetSignalObserver(void (*observer)());
