// Recording a program's own SAVE: the T-states at which the MIC output
// changes level, made into a new TZX tape when the recording ends.
//
// The recorder knows no machine: every call takes a T-state of a clock
// that only grows (the machine's, tapeport.h). The pulses are the times
// from one edge to the next. At the end they are cut into pieces at every
// gap (no edge for longer than kGapTstates), and each piece becomes blocks:
//   - one standard block (TZX 0x10) when the piece is what the ROM's SAVE
//     sends: a pilot tone of at least kMinPilot pulses of 2,168 T-states,
//     the sync pulses of 667 and 735, then whole bytes of bit pairs of 855
//     (0) or 1,710 (1), every pulse within kTolerance of its length; one
//     pulse after the data (the ROM putting the MIC output back) is let
//     go. Its pause is the gap after it. Such a block loads through the
//     LOAD trap too.
//   - one turbo block (0x11) when the piece is what turbo savers send: a
//     pilot tone of at least kMinPilot pulses, two sync pulses, then pairs
//     of bit pulses of two lengths (the longer at least half as long again
//     as the shorter), every pulse within kTolerance of the mean of its
//     kind, which the block plays;
//   - otherwise the pulses as they came, to the T-state: runs of at least
//     kMinTone equal pulses as pure tones (0x12), the others as lists of
//     pulses (0x13, 255 at the most each); the gap after it as a pause
//     (0x20), which ends with the edge that begins the next piece. A block
//     setting the level (0x2B) comes first when the tape before does not
//     leave the level the piece had (at the start, after a standard block).
// A piece of fewer than kMinPulses pulses (a key click: the ROM's beeper
// sets the MIC output too; a lone border change) carries nothing a loader
// reads and is left out, its time joining the gap around it. Silence
// before the first piece is not recorded; the last block has no pause. Pauses are whole
// milliseconds of 3,500 T-states (the TZX clock), so the first edge after a gap falls within 1,750
// T-states of where it was; one longer than 65,535 ms is cut to that. libspectrum writes the file.
//
// Threads: one owner (the emulation thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TapeRecorder {
  public:
    static constexpr int64_t kGapTstates = 65535;
    static constexpr double kTolerance = 0.1;
    static constexpr int kMinPilot = 256;
    static constexpr int kMinTone = 16;
    static constexpr int kMinPulses = 16;
    // Edges kept at the most (8 bytes each; hours of signal): later ones
    // are dropped and Full() says so.
    static constexpr size_t kMaxEdges = 20000000;

    // Starts a new recording with the output at `level`.
    void Start(bool level);
    bool Recording() const { return mRecording; }
    // The output changed to `level` at T-state `t` (ignored when it is the
    // level it had, or when not recording).
    void Edge(int64_t t, bool level);
    size_t Edges() const { return mEdges.size(); }
    bool Full() const { return mEdges.size() >= kMaxEdges; }
    // Ends the recording: the tape as a TZX file, or false with the
    // reason (nothing recorded; libspectrum failing).
    bool Finish(std::vector<uint8_t>& tzx, std::string& error);

  private:
    bool mRecording = false;
    bool mStartLevel = false;
    bool mLevel = false;
    std::vector<int64_t> mEdges;
};
