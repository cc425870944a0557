// The tape deck: a tape image (TZX, TAP, PZX, CSW and their compressed
// forms, read by libspectrum) played as a signal against the machine's
// T-state clock.
//
// The deck knows no machine: every call that moves the tape takes `now`, a
// count of T-states that only grows (the machine's clock, see tapeport.h).
// While the deck plays, the tape's edges fall at fixed T-states; Level(now)
// runs the tape up to `now` edge by edge and answers the level of the
// signal at that T-state, so a program that samples the signal sees every
// edge exactly where the tape puts it, however often it looks. Stopped, the
// tape keeps its place: the edge that was due comes as many T-states after
// the next Play as it still had to go.
//
// What the tape says besides edges is obeyed as libspectrum reports it:
// an edge may set the level instead of flipping it (libspectrum names the
// level of the pulse that ends at the edge, so the edge sets the other:
// PZX pulses alternate from their initial level, and a TZX "set signal
// level" block leaves the level it names), or be no edge at all
// (the end of a pause); the TZX "stop the tape" block stops the deck, and
// "stop the tape if in 48K mode" stops it when `stop48` is set; the end of
// the tape stops it. Loops, jumps and the other TZX control blocks are
// followed by libspectrum. A tape that fails (libspectrum reports an
// error, or the tape runs a million edges without time passing, a jump or
// loop that never ends) stops the deck with a message in Failure().
//
// The deck also gives the LOAD trap what it needs: the standard block the
// tape would play next (a TAP block or a TZX 0x10 block, with flag byte and
// checksum), found past the blocks that carry no signal, and a way to move
// the tape past it.
//
// Threads: one owner (the emulation thread); no locking inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct libspectrum_tape;

class TapeDeck {
  public:
    // One block of the tape as the deck panel lists it.
    struct Block {
        int type = 0;            // the TZX block id (libspectrum's block type)
        std::string description; // libspectrum's name of the type
        std::string name;        // the file name of a standard header block, else ""
        size_t bytes = 0;        // data bytes the block holds (0 for control blocks)
        int64_t tstates = -1;    // its playing time, -1 when it could not be found
        bool standard = false;   // a block the LOAD trap can take
    };

    // Why the deck stopped last.
    enum class Halt { kNone, kUser, kAutoStop, kStopBlock, kEnd, kFailure };

    TapeDeck();
    ~TapeDeck();
    TapeDeck(const TapeDeck&) = delete;
    TapeDeck& operator=(const TapeDeck&) = delete;

    // Takes a tape image. The format is found from the contents (a TAP file,
    // which has no signature, is recognised by its chain of block lengths);
    // `name` is only used in messages. False, with the reason in `error` and
    // the deck as it was, when the image is not a tape or is damaged.
    bool Insert(const uint8_t* data, size_t size, const std::string& name, std::string& error);
    void Eject();
    bool Loaded() const { return mTape != nullptr; }
    const std::string& Name() const { return mName; }
    const std::vector<Block>& Blocks() const { return mBlocks; }

    void Play(int64_t now);
    void Stop(int64_t now, Halt reason = Halt::kUser);
    bool Playing() const { return mPlaying; }
    Halt StoppedBy() const { return mStoppedBy; }
    // True from the end of the tape until a block is chosen (or a rewind).
    bool AtEnd() const { return mAtEnd; }
    // Puts the tape at the start of block `index` (stopping it first when it
    // plays, and playing on from there). Out of range: nothing happens.
    void SelectBlock(int index, int64_t now);
    void Rewind(int64_t now) { SelectBlock(0, now); }
    int CurrentBlock() const { return mCurrent; }
    // How far the current block has played, 0..1 (0 when unknown).
    double Progress(int64_t now) const;

    // The tape's signal at `now`, after running it up to there. Not
    // playing, the level stays where the tape left it.
    bool Level(int64_t now);
    void AdvanceTo(int64_t now) { Level(now); }
    // "Stop the tape if in 48K mode" blocks stop the deck while set.
    bool stop48 = true;
    // Called at every change of the level, with its T-state (the tape noise).
    void (*onEdge)(int64_t t, bool level) = nullptr;

    // The standard block from the current one on, past blocks without a
    // signal (comments, groups, pauses, ...): its bytes (flag, data,
    // checksum) and index, or -1 when the next block with a signal is not
    // standard or the tape is at its end.
    int NextStandardBlock(std::vector<uint8_t>& bytes) const;
    // Moves the tape to the start of the block after `index` (its end when
    // there is none), keeping it playing or stopped.
    void SkipPast(int index, int64_t now);

    // The reason of the last failure (empty when none).
    const std::string& Failure() const { return mFailure; }

  private:
    void ListBlocks();
    void Position(int index);
    bool FetchEdge(); // false (reported in mFailure) when libspectrum fails
    void Fail(const std::string& why, int64_t now);
    void HaltAt(Halt reason, int64_t now);

    libspectrum_tape* mTape = nullptr;
    std::string mName;
    std::vector<Block> mBlocks;
    int mCurrent = 0;
    bool mPlaying = false;
    bool mAtEnd = false;
    Halt mStoppedBy = Halt::kNone;
    bool mLevel = false;
    // The pending edge: the T-state it falls at while playing (or the
    // T-states it still has to go while stopped) and its flags.
    int64_t mEdgeAt = 0;
    int64_t mEdgeRemaining = 0;
    int64_t mEdgeLength = 0; // what libspectrum gave for it
    int mEdgeFlags = 0;
    // Time played in the current block, for Progress: the T-state its play
    // began (while playing) and what it had played before.
    int64_t mBlockPlayedBefore = 0;
    int64_t mPlayStart = 0;
    std::string mFailure;
};

// Whether bytes form a TAP file: block lengths, each followed by that many
// bytes, that end exactly at the end of the data (and at least one block).
bool LooksLikeTap(const uint8_t* data, size_t size);
