// The tape deck on the machine (see tapeport.h).
#include "media/tapeport.h"

#include "config/ZXConfig.h"
#include "core/fileuse.h"
#include "core/util.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "media/loadsave.h"
#include "media/snapshot.h"
#include "media/taperecording.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

TapeDeck Deck;

namespace {

// Tape files larger than this are refused before they are read whole.
constexpr long kMaxTapeFileSize = 64L << 20;
// A pause in the reads this long ends a loading loop for the auto start:
// a program that stopped the deck (or saw it stop) and went on to other
// things may have it started again by its next loop.
constexpr int64_t kRearmGap = 35000;

int64_t lastClock = 0;
// The loop watch.
int64_t lastRead = INT64_MIN / 2;
int closeReads = 0;
int64_t lastLoopRead = INT64_MIN / 2;
int64_t playSince = 0; // the T-state the deck last started
bool armed = true;     // the auto start may start the deck
bool wasPlaying = false;
bool fastLoading = false;
std::string reportedFailure;

// The panel's copy of the deck (TapeStatusNow): written here, read by the
// window's thread.
std::mutex statusLock;
TapeStatus status;
unsigned tapeSerial = 0;

void PublishStatus(int64_t now) {
    std::lock_guard<std::mutex> hold(statusLock);
    if (status.tapeSerial != tapeSerial) {
        status.name = Deck.Name();
        status.blocks = Deck.Blocks();
        status.tapeSerial = tapeSerial;
    }
    status.current = Deck.CurrentBlock();
    status.playing = Deck.Playing();
    status.fastLoading = fastLoading;
    status.progress = Deck.Progress(now);
    status.recording = RecordingName();
}

const ZXConfig& Conf() {
    return *ZXConfig::smpConf;
}

int64_t FrameTstates() {
    return cyclesPerFrame;
}

// Reads a whole file; false with a message.
bool ReadTapeFile(const char* name, std::vector<uint8_t>& bytes, bool quiet) {
    const FileHandle handle(OpenOrvFile(name, "r", -1));
    FILE* const file = handle.get();
    if (!file) {
        if (!quiet) OrvMesg(MESG_WARNING_ERRNO, "can't open tape file <%s>", name);
        return false;
    }
    bool good = std::fseek(file, 0, SEEK_END) == 0;
    const long size = good ? std::ftell(file) : -1;
    good = good && size >= 0 && size <= kMaxTapeFileSize && std::fseek(file, 0, SEEK_SET) == 0;
    if (good) {
        bytes.resize(static_cast<size_t>(size));
        good = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    if (!good && !quiet) OrvMesg(MESG_ERROR, "can't read tape file <%s>", name);
    return good;
}

// The deck's state changes the machine notices: a start records when,
// a stop (by a block, the end, a failure or the user) holds the auto start
// until the program leaves its loop.
void NoteDeckState(int64_t now) {
    const bool playing = Deck.Playing();
    if (playing && !wasPlaying) playSince = now;
    if (!playing && wasPlaying) armed = false;
    wasPlaying = playing;
    if (Deck.Failure() != reportedFailure) {
        reportedFailure = Deck.Failure();
        if (!reportedFailure.empty()) OrvMesg(MESG_ERROR, "%s", reportedFailure.c_str());
    }
}

// An edge of the tape, to the sound (T-states into the current frame; one
// that fell in the frame just ended counts at the start of this one).
void EdgeHeard(int64_t t, bool level) {
    if (!EarSoundTap) return;
    const int64_t frameStart = static_cast<int64_t>(nInterrupts) * FrameTstates();
    EarSoundTap(static_cast<uint32_t>(std::max<int64_t>(0, t - frameStart)), level);
}

void Play(int64_t now) {
    Deck.stop48 = Conf().machine == 48;
    Deck.Play(now);
    NoteDeckState(now);
}

} // namespace

int64_t TapeClock() {
    // In the frame work the frame is already counted and Tstates is what ran past its end.
    lastClock = std::max(lastClock, static_cast<int64_t>(nInterrupts) * FrameTstates() + Tstates);
    return lastClock;
}

bool InsertTape(const char* name) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadTapeFile(name, bytes, false)) {
        NoteUnusableFile(std::string("tape <") + name + ">");
        return false;
    }
    if (!Deck.Insert(bytes.data(), bytes.size(), name, error)) {
        OrvMesg(MESG_ERROR, "%s", error.c_str());
        NoteUnusableFile(std::string("tape <") + name + ">");
        return false;
    }
    Deck.onEdge = EdgeHeard;
    wasPlaying = false;
    armed = true;
    reportedFailure.clear();
    ++tapeSerial;
    PublishStatus(TapeClock());
    OrvMesg(MESG_INFO, "tape <%s> inserted: %zu blocks", name, Deck.Blocks().size());
    return true;
}

bool IsTapeFile(const char* name) {
    std::vector<uint8_t> bytes;
    if (!ReadTapeFile(name, bytes, true)) return false;
    // A 48K SNA snapshot is never taken for a TAP file.
    if (bytes.size() == 49179) return false;
    TapeDeck probe;
    std::string error;
    return probe.Insert(bytes.data(), bytes.size(), name, error);
}

int OpenSnapshotOrTape(const char* name) {
    if (IsTapeFile(name)) {
        if (!InsertTape(name)) return -1;
        NoteFileUsed(name, kTapeFileType);
        return 0;
    }
    const std::string what = std::string("snapshot <") + name + ">";
    if (ReadSnapshot(name) == 0) return 0;
    NoteUnusableFile(what);
    return -1;
}

uint8_t TapeEarRead(uint8_t ula) {
    const int64_t now = TapeClock();
    if (now - lastRead <= kLoopGap) {
        if (++closeReads >= kLoopReads) lastLoopRead = now;
    } else {
        if (now - lastRead > kRearmGap) armed = true;
        closeReads = 0;
    }
    lastRead = now;
    if (!Deck.Loaded()) return ula;
    if (!Deck.Playing() && armed && closeReads >= kLoopReads && Conf().tapeAutoStart &&
        !Deck.AtEnd())
        Play(now);
    if (!Deck.Playing() && !wasPlaying) return ula;
    const bool level = Deck.Level(now);
    NoteDeckState(now);
    return static_cast<uint8_t>((ula & ~0x40) | (level ? 0x40 : 0));
}

bool TapeFrame() {
    fastLoading = false;
    const int64_t now = TapeClock();
    if (Deck.Loaded()) {
        Deck.AdvanceTo(now);
        NoteDeckState(now);
        const int64_t heard = std::max(lastLoopRead, playSince);
        if (Deck.Playing() && Conf().tapeAutoStop && now - heard > kAutoStopTstates) {
            Deck.Stop(now, TapeDeck::Halt::kAutoStop);
            NoteDeckState(now);
        }
        fastLoading = Deck.Playing() && now - lastLoopRead <= 2 * FrameTstates();
    }
    PublishStatus(now);
    return fastLoading && Conf().tapeFastLoad;
}

bool TapeFastLoading() {
    return fastLoading;
}

TapeStatus TapeStatusNow() {
    std::lock_guard<std::mutex> hold(statusLock);
    return status;
}

bool TapeTrapLoad() {
    if (!Deck.Loaded()) return false;
    std::vector<uint8_t> bytes;
    const int block = Conf().tapeTraps ? Deck.NextStandardBlock(bytes) : -1;
    if (block >= 0) {
        if (const FileHandle file(fmemopen(bytes.data(), bytes.size(), "r")); file) {
            LoadTapBlockFrom(file.get(), static_cast<int>(bytes.size()));
            const int64_t now = TapeClock();
            Deck.SkipPast(block, now);
            NoteDeckState(now);
            return true;
        }
    }
    // The ROM's routine goes on from its third instruction, after the two
    // the trap took the place of: INC D and EX AF,AF'.
    const uint8_t d = static_cast<uint8_t>(Cpu.D + 1);
    Cpu.DE = static_cast<uint16_t>(d << 8 | Cpu.E);
    Cpu.F = static_cast<uint8_t>((Cpu.F & z80::kFlagC) | (d & 0x80 ? z80::kFlagS : 0) |
                                 (d == 0 ? z80::kFlagZ : 0) | ((d & 0x0F) == 0 ? z80::kFlagH : 0) |
                                 (d == 0x80 ? z80::kFlagV : 0));
    std::swap(Cpu.AF, Cpu.AF_);
    Cpu.PC = kLoadBytesAddress + 2;
    return true;
}

bool TapeTrapSave() {
    if (!Recording()) return false;
    const bool plus3 = Conf().machine == 3;
    Cpu.HL = plus3 ? kSaveTrapHlPlus3 : kSaveTrapHl;
    Cpu.PC = static_cast<uint16_t>((plus3 ? kSaveBytesAddressPlus3 : kSaveBytesAddress) + 3);
    return true;
}

namespace {

bool RunTapeCommand(uint32_t code) {
    const int64_t now = TapeClock();
    switch (code) {
    case kCmdTapeInsert: {
        const char* name = AskTapeName("Tape to insert", false);
        if (name) InsertTape(name);
        return true;
    }
    case kCmdTapePlay:
        if (Deck.Playing())
            Deck.Stop(now);
        else
            Play(now);
        NoteDeckState(now);
        return true;
    case kCmdTapeRewind:
        Deck.Rewind(now);
        NoteDeckState(now);
        return true;
    case kCmdTapeRecord:
        if (Recording()) {
            StopRecording();
        } else {
            const char* name = AskTapeName("Record to a new tape (TZX)", true);
            if (name) StartRecording(name);
        }
        return true;
    case kCmdTapeEject:
        Deck.Eject();
        ++tapeSerial;
        NoteDeckState(now);
        return true;
    default:
        if ((code & 0xFFFF0000u) == kCmdTapeSelect) {
            Deck.SelectBlock(static_cast<int>(code & 0xFFFF), now);
            NoteDeckState(now);
            return true;
        }
        return false;
    }
}

} // namespace

bool TapeCommand(uint32_t code) {
    const bool done = RunTapeCommand(code);
    if (done) PublishStatus(TapeClock());
    return done;
}
