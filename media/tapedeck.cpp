// The tape deck on libspectrum (see tapedeck.h).
#include "media/tapedeck.h"

#include "media/tapeimage.h"

#include <libspectrum.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// A tape that runs this many edges in a row without time passing is taken
// to loop for ever (a jump to itself, a loop of control blocks).
constexpr int kMaxEdgesWithoutTime = 1000000;
// Playing times are found for the panel at insertion by running each block
// through; a block with more edges than this is left without one.
constexpr long kMaxEdgesPerBlock = 4000000;
// A packed tape larger than this when unpacked is refused.
constexpr size_t kMaxImageSize = 64u << 20;

const int kStops = LIBSPECTRUM_TAPE_FLAGS_STOP | LIBSPECTRUM_TAPE_FLAGS_STOP48;

// libspectrum reports errors through one function: the last message is
// kept here for the caller that is waiting for the result.
std::string lastLibraryMessage;

libspectrum_error KeepMessage(libspectrum_error error, const char* format, va_list ap) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, ap);
    lastLibraryMessage = text;
    return error;
}

void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        libspectrum_init();
        libspectrum_error_function = KeepMessage;
    });
}

std::string LibraryMessage(const char* fallback) {
    std::string message = lastLibraryMessage.empty() ? fallback : lastLibraryMessage;
    lastLibraryMessage.clear();
    return message;
}

bool IsStandard(libspectrum_tape_block* block) {
    return libspectrum_tape_block_type(block) == LIBSPECTRUM_TAPE_BLOCK_ROM;
}

// Blocks the LOAD trap may pass over on its way to a standard block: they
// carry no signal a loader could want.
bool CarriesNoData(libspectrum_tape_block* block) {
    switch (libspectrum_tape_block_type(block)) {
    case LIBSPECTRUM_TAPE_BLOCK_PAUSE:
    case LIBSPECTRUM_TAPE_BLOCK_GROUP_START:
    case LIBSPECTRUM_TAPE_BLOCK_GROUP_END:
    case LIBSPECTRUM_TAPE_BLOCK_STOP48:
    case LIBSPECTRUM_TAPE_BLOCK_SET_SIGNAL_LEVEL:
    case LIBSPECTRUM_TAPE_BLOCK_COMMENT:
    case LIBSPECTRUM_TAPE_BLOCK_MESSAGE:
    case LIBSPECTRUM_TAPE_BLOCK_ARCHIVE_INFO:
    case LIBSPECTRUM_TAPE_BLOCK_HARDWARE:
    case LIBSPECTRUM_TAPE_BLOCK_CUSTOM: return true;
    default: return false;
    }
}

size_t DataBytes(libspectrum_tape_block* block) {
    switch (libspectrum_tape_block_type(block)) {
    case LIBSPECTRUM_TAPE_BLOCK_ROM:
    case LIBSPECTRUM_TAPE_BLOCK_TURBO:
    case LIBSPECTRUM_TAPE_BLOCK_PURE_DATA:
    case LIBSPECTRUM_TAPE_BLOCK_RAW_DATA:
    case LIBSPECTRUM_TAPE_BLOCK_DATA_BLOCK: return libspectrum_tape_block_data_length(block);
    default: return 0;
    }
}

// "Program: name" and the like for a standard header block (flag 0, the
// 17 header bytes, the checksum), else "".
std::string HeaderName(libspectrum_tape_block* block) {
    if (!IsStandard(block) || libspectrum_tape_block_data_length(block) != 19) return "";
    const libspectrum_byte* data = libspectrum_tape_block_data(block);
    if (data[0] != 0x00) return "";
    static const char* const kTypes[] = {"Program", "Number array", "Character array", "Bytes"};
    std::string name;
    for (int i = 2; i < 12; i++)
        name += data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '?';
    name.erase(name.find_last_not_of(' ') + 1);
    return std::string(data[1] < 4 ? kTypes[data[1]] : "Header") + ": " + name;
}

} // namespace

bool LooksLikeTap(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = data[at] | data[at + 1] << 8;
        at += 2 + length;
    }
    return size >= 2 && at == size;
}

TapeDeck::TapeDeck() {
    InitLibrary();
}

TapeDeck::~TapeDeck() {
    Eject();
}

bool TapeDeck::Insert(const uint8_t* data, size_t size, const std::string& name,
                      std::string& error) {
    InitLibrary();
    lastLibraryMessage.clear();
    // A gzip or bzip2 file is unpacked here, so that what libspectrum reads
    // has been checked (tapeimage.h).
    std::vector<uint8_t> unpacked;
    std::string why;
    if (!UnpackTapeImage(data, size, kMaxImageSize, unpacked, why)) {
        error = name + ": " + why;
        return false;
    }
    if (!unpacked.empty()) {
        data = unpacked.data();
        size = unpacked.size();
        std::vector<uint8_t> twice;
        if (!UnpackTapeImage(data, size, 0, twice, why) || !twice.empty()) {
            error = name + ": packed twice (unpack it once first)";
            return false;
        }
    }
    libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
    libspectrum_class_t kind = LIBSPECTRUM_CLASS_UNKNOWN;
    // Found from the contents alone: no file name goes to libspectrum.
    if (libspectrum_identify_file_with_class(&type, &kind, nullptr, data, size) !=
        LIBSPECTRUM_ERROR_NONE) {
        error = name + ": " + LibraryMessage("cannot be read");
        return false;
    }
    if (kind != LIBSPECTRUM_CLASS_TAPE) {
        if (!LooksLikeTap(data, size)) {
            error = name + ": not a tape image (TZX, TAP, PZX or CSW)";
            return false;
        }
        type = LIBSPECTRUM_ID_TAPE_TAP;
    }
    // Only the formats the deck is made for: libspectrum's readers of the
    // others (Warajevo, Z80Em, SPC, STA, LTP, WAV) are not safe with every
    // file.
    if (type != LIBSPECTRUM_ID_TAPE_TZX && type != LIBSPECTRUM_ID_TAPE_TAP &&
        type != LIBSPECTRUM_ID_TAPE_PZX && type != LIBSPECTRUM_ID_TAPE_CSW) {
        error = name + ": not a tape image the deck plays (TZX, TAP, PZX or CSW)";
        return false;
    }
    std::vector<uint8_t> mended;
    why = TapeImageFlaw(type, data, size, mended);
    if (!why.empty()) {
        error = name + ": " + why;
        return false;
    }
    if (!mended.empty()) {
        data = mended.data();
        size = mended.size();
    }
    // The tape is ours whatever the read does: after a failed read its
    // blocks are libspectrum's to have freed or kept, and freeing the tape
    // frees what it kept.
    libspectrum_tape* tape = libspectrum_tape_alloc();
    if (libspectrum_tape_read(tape, data, size, type, nullptr) != LIBSPECTRUM_ERROR_NONE ||
        !libspectrum_tape_present(tape)) {
        error = name + ": " + LibraryMessage("not a tape image, or an empty one");
        libspectrum_tape_free(tape);
        return false;
    }
    libspectrum_tape_iterator it;
    for (libspectrum_tape_block* b = libspectrum_tape_iterator_init(&it, tape); b;
         b = libspectrum_tape_iterator_next(&it)) {
        why = TapeBlockFlaw(b);
        if (!why.empty()) {
            error = name + ": " + why;
            libspectrum_tape_free(tape);
            return false;
        }
    }
    Eject();
    mTape = tape;
    mName = name;
    mFailure.clear();
    mLevel = false;
    ListBlocks();
    Position(0);
    mStoppedBy = Halt::kNone;
    return true;
}

void TapeDeck::Eject() {
    if (mTape) libspectrum_tape_free(mTape);
    mTape = nullptr;
    mName.clear();
    mBlocks.clear();
    mCurrent = 0;
    mPlaying = false;
    mAtEnd = false;
}

void TapeDeck::ListBlocks() {
    mBlocks.clear();
    libspectrum_tape_iterator it;
    for (libspectrum_tape_block* b = libspectrum_tape_iterator_init(&it, mTape); b;
         b = libspectrum_tape_iterator_next(&it)) {
        Block block;
        block.type = libspectrum_tape_block_type(b);
        char text[80] = "";
        libspectrum_tape_block_description(text, sizeof text, b);
        block.description = text;
        block.name = HeaderName(b);
        block.bytes = DataBytes(b);
        block.standard = IsStandard(b);
        mBlocks.push_back(block);
    }
    // Each block's playing time: its edges up to the one that ends it.
    for (size_t i = 0; i < mBlocks.size(); i++) {
        if (libspectrum_tape_nth_block(mTape, static_cast<int>(i)) != LIBSPECTRUM_ERROR_NONE) break;
        int64_t total = 0;
        for (long n = 0; n < kMaxEdgesPerBlock; n++) {
            libspectrum_dword length = 0;
            int flags = 0;
            if (libspectrum_tape_get_next_edge(&length, &flags, mTape) != LIBSPECTRUM_ERROR_NONE)
                break;
            total += length;
            if (flags & LIBSPECTRUM_TAPE_FLAGS_BLOCK) {
                mBlocks[i].tstates = total;
                break;
            }
        }
    }
    lastLibraryMessage.clear();
}

// The tape at the start of block `index`, its first edge pending.
void TapeDeck::Position(int index) {
    mCurrent = index;
    mAtEnd = false;
    mBlockPlayedBefore = 0;
    if (libspectrum_tape_nth_block(mTape, index) != LIBSPECTRUM_ERROR_NONE) {
        mFailure = mName + ": " + LibraryMessage("block cannot be played");
        mAtEnd = true;
        return;
    }
    if (!FetchEdge()) mAtEnd = true;
    mEdgeRemaining = mEdgeAt;
}

// The next edge from libspectrum: its length into mEdgeAt (to be added to
// where the last one fell) and its flags.
bool TapeDeck::FetchEdge() {
    libspectrum_dword length = 0;
    int flags = 0;
    if (libspectrum_tape_get_next_edge(&length, &flags, mTape) != LIBSPECTRUM_ERROR_NONE) {
        mFailure = mName + ": " + LibraryMessage("the tape cannot be played on");
        mEdgeAt = mEdgeLength = 0;
        mEdgeFlags = LIBSPECTRUM_TAPE_FLAGS_NO_EDGE;
        return false;
    }
    mEdgeAt = mEdgeLength = length;
    mEdgeFlags = flags;
    return true;
}

void TapeDeck::Play(int64_t now) {
    if (!mTape || mPlaying || mAtEnd) return;
    mPlaying = true;
    mStoppedBy = Halt::kNone;
    mEdgeAt = now + mEdgeRemaining;
    mPlayStart = now;
}

void TapeDeck::HaltAt(Halt reason, int64_t now) {
    if (mPlaying) {
        mEdgeRemaining = std::max<int64_t>(0, mEdgeAt - now);
        mBlockPlayedBefore += now - mPlayStart;
    }
    mPlaying = false;
    mStoppedBy = reason;
}

void TapeDeck::Stop(int64_t now, Halt reason) {
    if (!mPlaying) return;
    Level(now);
    if (mPlaying) HaltAt(reason, now);
}

void TapeDeck::Fail(const std::string& why, int64_t now) {
    mFailure = mName + ": " + why;
    HaltAt(Halt::kFailure, now);
}

void TapeDeck::SelectBlock(int index, int64_t now) {
    if (!mTape || index < 0 || index >= static_cast<int>(mBlocks.size())) return;
    const bool playing = mPlaying;
    if (playing) HaltAt(Halt::kUser, now);
    Position(index);
    if (playing) Play(now);
}

void TapeDeck::SkipPast(int index, int64_t now) {
    if (!mTape) return;
    const bool playing = mPlaying;
    if (playing) HaltAt(Halt::kUser, now);
    if (index + 1 < static_cast<int>(mBlocks.size())) {
        Position(index + 1);
        if (playing) Play(now);
    } else {
        mCurrent = static_cast<int>(mBlocks.size());
        mAtEnd = true;
        mStoppedBy = Halt::kEnd;
    }
}

double TapeDeck::Progress(int64_t now) const {
    if (mCurrent < 0 || mCurrent >= static_cast<int>(mBlocks.size())) return 0;
    const int64_t total = mBlocks[mCurrent].tstates;
    if (total <= 0) return 0;
    const int64_t played = mBlockPlayedBefore + (mPlaying ? now - mPlayStart : 0);
    return std::clamp(static_cast<double>(played) / static_cast<double>(total), 0.0, 1.0);
}

bool TapeDeck::Level(int64_t now) {
    int timeless = 0;
    while (mPlaying && now >= mEdgeAt) {
        const int64_t at = mEdgeAt;
        const int flags = mEdgeFlags;
        const bool before = mLevel;
        // A level flag tells the level of the pulse that ends here (a
        // PZX pulse's, or none for a TZX "set signal level" block): the
        // edge takes the other.
        if (flags & LIBSPECTRUM_TAPE_FLAGS_LEVEL_LOW)
            mLevel = true;
        else if (flags & LIBSPECTRUM_TAPE_FLAGS_LEVEL_HIGH)
            mLevel = false;
        else if (!(flags & LIBSPECTRUM_TAPE_FLAGS_NO_EDGE) &&
                 !(mEdgeLength == 0 && (flags & kStops)))
            mLevel = !mLevel; // a stop of no length is a mark, not an edge
        if (mLevel != before && onEdge) onEdge(at, mLevel);
        if (flags & LIBSPECTRUM_TAPE_FLAGS_TAPE) {
            HaltAt(Halt::kEnd, at);
            mCurrent = static_cast<int>(mBlocks.size());
            mAtEnd = true;
            break;
        }
        if (flags & LIBSPECTRUM_TAPE_FLAGS_BLOCK) {
            int position = mCurrent + 1;
            libspectrum_tape_position(&position, mTape);
            mCurrent = position;
            mBlockPlayedBefore = 0;
            mPlayStart = at;
        }
        if (!FetchEdge()) {
            HaltAt(Halt::kFailure, at);
            break;
        }
        const int64_t length = mEdgeAt;
        mEdgeAt = at + length;
        const bool stop = (flags & LIBSPECTRUM_TAPE_FLAGS_STOP) ||
                          (stop48 && (flags & LIBSPECTRUM_TAPE_FLAGS_STOP48));
        if (stop) {
            HaltAt(Halt::kStopBlock, at);
            break;
        }
        if (length > 0) {
            timeless = 0;
        } else if (++timeless > kMaxEdgesWithoutTime) {
            Fail("the tape goes round without end (a loop or jump that never plays)", at);
            break;
        }
    }
    return mLevel;
}

int TapeDeck::NextStandardBlock(std::vector<uint8_t>& bytes) const {
    if (!mTape || mAtEnd) return -1;
    libspectrum_tape_iterator it;
    libspectrum_tape_block* b = libspectrum_tape_iterator_init(&it, mTape);
    for (int i = 0; b && i < mCurrent; i++)
        b = libspectrum_tape_iterator_next(&it);
    for (int i = mCurrent; b; i++, b = libspectrum_tape_iterator_next(&it)) {
        if (IsStandard(b)) {
            const libspectrum_byte* data = libspectrum_tape_block_data(b);
            bytes.assign(data, data + libspectrum_tape_block_data_length(b));
            return i;
        }
        if (!CarriesNoData(b)) return -1;
    }
    return -1;
}
