// The tape deck on the machine: the one deck (TapeDeck, tapedeck.h) wired
// to the ULA's EAR input, the LOAD trap, the frame work and the settings.
//
// Time: the deck runs on the machine's T-state clock, TapeClock(), counted
// from the loop's start (frames done and T-states into the frame; the
// port is read at the start of the instruction that reads it). It only
// grows.
//
// EAR: while the deck plays, bit 6 of every read of port 0xFE is the
// tape's level at that T-state (TapeEarRead), on every model. With the
// deck stopped or empty the port reads as it always has.
//
// Loading loops: a run of reads of port 0xFE each close to the last (at
// least kLoopReads, each within kLoopGap T-states) is a program listening
// to the tape. With `tapeAutoStart` set such a loop starts the deck (unless
// the deck stopped itself, or was stopped, during this very loop: a stop
// block or the Stop button holds until the program has left its loop);
// with `tapeAutoStop` set the deck stops once no loop has been heard for
// kAutoStopTstates. While the deck plays and a loop is being heard,
// TapeFastLoading() is true and, with `tapeFastLoad` set, the frame work
// does not wait for the frame timer: the load runs as fast as the host
// goes and returns to real speed when it ends.
//
// LOAD trap: with a tape in the deck, the ROM's load-bytes routine reads
// the deck's next standard block at once when `tapeTraps` is set and there
// is one (TapeTrapLoad); otherwise the ROM's own routine runs and hears the
// deck through the EAR bit.
//
// Threads: emulation thread only, but for TapeStatusNow. The window asks for
// deck actions through command codes on the event port (TapeCommand runs
// them between frames).
#pragma once

#include "media/tapedeck.h"

#include <cstdint>
#include <string>
#include <vector>

extern TapeDeck Deck;

// Loading-loop and auto-stop figures.
constexpr int kLoopReads = 64;
constexpr int64_t kLoopGap = 2000;
constexpr int64_t kAutoStopTstates = 2 * 3500000;

// inFrameWork: asked from the frame work (events, the deck's frame), where
// the frame just ended is already counted.
int64_t TapeClock();

// Reads a tape file (any name; the format comes from its contents) into
// the deck, stopped at its first block. False, with a message (and the
// file noted as unusable, core/util.h), when it cannot be read or is no
// tape; the deck keeps what it had.
bool InsertTape(const char* name);
// Whether the contents of a file are a tape image (no message).
bool IsTapeFile(const char* name);
// The snapshot argument and the snapshot panel: a tape file goes into the
// deck, anything else to ReadSnapshot. 0, or -1 with the file reported
// and noted as unusable.
int OpenSnapshotOrTape(const char* name);

// Port 0xFE: the ULA's byte for a read (bit 6 replaced while the deck
// plays); the loop watch and auto start happen here.
uint8_t TapeEarRead(uint8_t ula);

// Once per frame from the frame work: the deck runs up to now, auto stop,
// failures reported. True when this frame should not wait (fast loading).
bool TapeFrame();
bool TapeFastLoading();

// The LOAD trap (ED FC at 0x0556) with a tape in the deck: the standard
// block loaded, or the ROM routine's first two instructions done and PC at
// the third. False when the deck is empty (the file traps then run).
bool TapeTrapLoad();

// The SAVE trap (ED FD) while the MIC output is being recorded
// (taperecording.h): the LD HL,nn it replaced done and PC at the next
// instruction, so that the ROM's own SAVE sends the signal. False
// when nothing records (the trap saves to files then).
bool TapeTrapSave();

// Deck actions from the window: command codes on the event port, four
// characters as the view's (FourCC), written out here. Choosing a block is
// kCmdTapeSelect plus the block's index (below 0x10000).
enum : uint32_t {
    kCmdTapeInsert = 0x74696E73u, // 'tins'; asks for a tape file
    kCmdTapePlay = 0x74706C79u,   // 'tply'; play, or stop when playing
    kCmdTapeRewind = 0x74726577u, // 'trew'
    kCmdTapeEject = 0x74656A63u,  // 'tejc'
    kCmdTapeRecord = 0x74726563u, // 'trec'; asks for a new tape file, or stops recording
    kCmdTapeSelect = 0x54420000u, // 'TB' and the index
};
// Runs one; true when the code was a deck action.
bool TapeCommand(uint32_t code);

// What the deck panel shows, copied by the emulation thread at every frame
// and after every deck action; read from any thread (a lock inside).
struct TapeStatus {
    std::string name; // empty: no tape
    std::vector<TapeDeck::Block> blocks;
    int current = 0;
    bool playing = false;
    bool fastLoading = false;
    double progress = 0;
    unsigned tapeSerial = 0; // grows with every tape inserted or ejected
    std::string recording;   // the file the MIC output is recorded into, "" when none
};
TapeStatus TapeStatusNow();
