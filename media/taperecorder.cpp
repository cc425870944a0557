// The MIC output recorded into a TZX tape (see taperecorder.h).
#include "media/taperecorder.h"

#include <libspectrum.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// What the ROM's SAVE sends, in T-states.
constexpr int64_t kPilot = 2168, kSync1 = 667, kSync2 = 735, kBit0 = 855, kBit1 = 1710;
// Converts at 3.5 MHz, so one millisecond is 3500 T-states.
constexpr int64_t kTstatesPerMs = 3500;
// The next three limits follow the TZX fields: 16 bits for a pause in milliseconds, 8 bits for the
// pulses in one list, 16 bits for the pulses in one tone.
constexpr uint32_t kMaxPauseMs = 65535;
constexpr size_t kMaxListPulses = 255;
constexpr uint32_t kMaxTonePulses = 65535;

// The tolerance is a fraction of `length`, so the arguments are not interchangeable: the reference
// length goes second.
bool Near(int64_t pulse, int64_t length) {
    return std::llabs(pulse - length) <= static_cast<int64_t>(length * TapeRecorder::kTolerance);
}

// Rounds to the nearest millisecond: a gap of 5250 T-states gives (5250 + 1750) / 3500 = 2, and
// 5249 gives 1. The lower clamp keeps a real gap from becoming 0, which Finish uses for "no
// pause"; longer gaps are cut to 65535 ms.
uint32_t PauseMs(int64_t gap) {
    const int64_t ms = (gap + kTstatesPerMs / 2) / kTstatesPerMs;
    return static_cast<uint32_t>(std::clamp<int64_t>(ms, 1, kMaxPauseMs));
}

// A run of edges with no gap inside: its pulses and the level after its
// first edge.
struct Piece {
    // T-states between neighbouring edges, so n edges give n - 1 pulses.
    std::vector<uint32_t> pulses;
    bool level = false;
};

// The bytes of a piece that is a standard block (flag, data, checksum, as
// they were sent), or false.
bool Standard(const std::vector<uint32_t>& pulses, std::vector<uint8_t>& bytes) {
    size_t i = 0;
    while (i < pulses.size() && Near(pulses[i], kPilot))
        i++;
    // The size test comes before the two sync reads and keeps them in range. It lets a piece with
    // no data through; the zero test below refuses that.
    if (i < static_cast<size_t>(TapeRecorder::kMinPilot) || i + 2 > pulses.size() ||
        !Near(pulses[i], kSync1) || !Near(pulses[i + 1], kSync2))
        return false;
    i += 2;
    size_t data = pulses.size() - i;
    // A byte is 8 bits of two pulses, 16 in all. Two bytes may thus come as 32 pulses or as 33
    // with the trailing one, which is dropped.
    if (data % 16 == 1) data--; // the ROM putting the output back
    if (data == 0 || data % 16 != 0) return false;
    bytes.assign(data / 16, 0);
    // Both pulses of a pair must match the same bit length. Bits arrive highest first: bit 10
    // lands in byte 1 under mask 0x20. A mismatch returns with `bytes` partly filled, so the
    // caller must ignore it on false.
    for (size_t bit = 0; bit < data / 2; bit++) {
        const uint32_t a = pulses[i + 2 * bit], b = pulses[i + 2 * bit + 1];
        if (Near(a, kBit1) && Near(b, kBit1))
            bytes[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        else if (!Near(a, kBit0) || !Near(b, kBit0))
            return false;
    }
    return true;
}

// A piece that is a pilot tone, two sync pulses and bit pairs of two
// lengths (what turbo savers send), as a turbo block's timings (the mean
// length of each kind of pulse) and bytes.
struct Turbo {
    uint32_t pilot = 0, pilotPulses = 0, sync1 = 0, sync2 = 0, bit0 = 0, bit1 = 0;
    // From 1 to 8; a full last byte is 8, not 0.
    size_t bitsInLastByte = 8;
    std::vector<uint8_t> bytes;
};

// Averages the pulses in [from, to) that lie on the wanted side of `below`, rounded to nearest, or
// gives 0 when there are none. The sum is 64 bits wide so that long runs do not overflow it.
uint32_t Mean(const std::vector<uint32_t>& pulses, size_t from, size_t to, uint32_t below,
              bool wantBelow) {
    uint64_t sum = 0, count = 0;
    for (size_t k = from; k < to; k++)
        if ((pulses[k] < below) == wantBelow) sum += pulses[k], count++;
    return count ? static_cast<uint32_t>((sum + count / 2) / count) : 0;
}

bool TurboTimings(const std::vector<uint32_t>& pulses, Turbo& t) {
    size_t i = 1;
    while (i < pulses.size() && Near(pulses[i], pulses[0]))
        i++;
    // Past this test at least one pulse follows the syncs, so the minimum and maximum below have
    // something to point at.
    if (i < static_cast<size_t>(TapeRecorder::kMinPilot) || i + 2 >= pulses.size()) return false;
    t.pilot = Mean(pulses, 0, i, UINT32_MAX, true);
    t.pilotPulses = static_cast<uint32_t>(i);
    // The run was gathered by likeness to its first pulse, which may itself be off; here every
    // pilot pulse must also fit the mean that will be written in its place.
    for (size_t k = 0; k < i; k++)
        if (!Near(pulses[k], t.pilot)) return false;
    t.sync1 = pulses[i];
    t.sync2 = pulses[i + 1];
    const size_t data = i + 2;
    if ((pulses.size() - data) % 2) return false;
    const auto [lo, hi] = std::minmax_element(pulses.begin() + data, pulses.end());
    // With a shortest pulse of 855 the longest must reach 855 + 427 = 1282. Lengths of 855 and
    // 1710 pass, and the threshold between them is also 1282.
    if (*hi < *lo + *lo / 2) return false; // one length: 0 and 1 cannot be told apart
    const uint32_t threshold = (*lo + *hi) / 2;
    t.bit0 = Mean(pulses, data, pulses.size(), threshold, true);
    t.bit1 = Mean(pulses, data, pulses.size(), threshold, false);
    const size_t bits = (pulses.size() - data) / 2;
    // Rounded up to whole bytes: 12 bits take 2 bytes, with 4 bits used in the last.
    t.bytes.assign((bits + 7) / 8, 0);
    t.bitsInLastByte = bits % 8 ? bits % 8 : 8;
    for (size_t bit = 0; bit < bits; bit++) {
        const uint32_t a = pulses[data + 2 * bit], b = pulses[data + 2 * bit + 1];
        const bool one = a >= threshold;
        // A pulse far from both means, such as one of a third length, refuses the whole piece,
        // which Finish then writes raw instead of with altered timings.
        if ((b >= threshold) != one || !Near(a, one ? t.bit1 : t.bit0) ||
            !Near(b, one ? t.bit1 : t.bit0))
            return false;
        if (one) t.bytes[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
    return true;
}

// Builds a libspectrum tape block by block, in the order of the calls, and turns it into TZX bytes
// with Write. It owns the tape and frees it once, hence no copying.
class TzxWriter {
  public:
    TzxWriter() : mTape(libspectrum_tape_alloc()) {}
    ~TzxWriter() { libspectrum_tape_free(mTape); }
    TzxWriter(const TzxWriter&) = delete;
    TzxWriter& operator=(const TzxWriter&) = delete;

    void StandardBlock(const std::vector<uint8_t>& bytes, uint32_t pauseMs) {
        libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_ROM);
        // The block takes over this buffer and libspectrum frees it with the tape, so it must come
        // from libspectrum's allocator and not point into `bytes`.
        libspectrum_byte* data = libspectrum_new(libspectrum_byte, bytes.size());
        std::memcpy(data, bytes.data(), bytes.size());
        libspectrum_tape_block_set_data_length(block, bytes.size());
        libspectrum_tape_block_set_data(block, data);
        libspectrum_tape_block_set_pause(block, pauseMs);
        libspectrum_tape_append_block(mTape, block);
    }

    void TurboBlock(const Turbo& t, uint32_t pauseMs) {
        libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_TURBO);
        libspectrum_byte* data = libspectrum_new(libspectrum_byte, t.bytes.size());
        std::memcpy(data, t.bytes.data(), t.bytes.size());
        libspectrum_tape_block_set_pilot_length(block, t.pilot);
        libspectrum_tape_block_set_pilot_pulses(block, t.pilotPulses);
        libspectrum_tape_block_set_sync1_length(block, t.sync1);
        libspectrum_tape_block_set_sync2_length(block, t.sync2);
        libspectrum_tape_block_set_bit0_length(block, t.bit0);
        libspectrum_tape_block_set_bit1_length(block, t.bit1);
        libspectrum_tape_block_set_bits_in_last_byte(block, t.bitsInLastByte);
        libspectrum_tape_block_set_data_length(block, t.bytes.size());
        libspectrum_tape_block_set_data(block, data);
        libspectrum_tape_block_set_pause(block, pauseMs);
        libspectrum_tape_append_block(mTape, block);
    }

    void Level(bool high) {
        libspectrum_tape_block* block =
            libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_SET_SIGNAL_LEVEL);
        libspectrum_tape_block_set_level(block, high ? 1 : 0);
        libspectrum_tape_append_block(mTape, block);
    }

    void Tone(uint32_t length, uint32_t count) {
        libspectrum_tape_block* block =
            libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_PURE_TONE);
        libspectrum_tape_block_set_pulse_length(block, length);
        libspectrum_tape_block_set_count(block, count);
        libspectrum_tape_append_block(mTape, block);
    }

    void Pulses(const uint32_t* lengths, size_t count) {
        libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_PULSES);
        libspectrum_dword* copy = libspectrum_new(libspectrum_dword, count);
        std::copy(lengths, lengths + count, copy);
        libspectrum_tape_block_set_count(block, count);
        libspectrum_tape_block_set_pulse_lengths(block, copy);
        libspectrum_tape_append_block(mTape, block);
    }

    void Pause(uint32_t ms) {
        libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_PAUSE);
        libspectrum_tape_block_set_pause(block, ms);
        // The same pause in T-states: 2 ms becomes 7000.
        libspectrum_tape_block_set_pause_tstates(block, ms * kTstatesPerMs);
        libspectrum_tape_block_set_level(block, 0);
        libspectrum_tape_append_block(mTape, block);
    }

    bool Write(std::vector<uint8_t>& tzx) {
        // A null buffer of length 0 makes libspectrum allocate the output, which is copied into
        // `tzx` and released with libspectrum's own free.
        libspectrum_byte* buffer = nullptr;
        size_t length = 0;
        if (libspectrum_tape_write(&buffer, &length, mTape, LIBSPECTRUM_ID_TAPE_TZX) !=
            LIBSPECTRUM_ERROR_NONE)
            return false;
        tzx.assign(buffer, buffer + length);
        libspectrum_free(buffer);
        return true;
    }

  private:
    libspectrum_tape* mTape;
};

// The pulses as they came: pure tones for runs of equal pulses, lists of
// pulses for the rest.
void WriteRaw(TzxWriter& out, const std::vector<uint32_t>& pulses) {
    // The first pulse not yet written. Runs too short for a tone stay pending from here until a
    // tone or the end flushes them.
    size_t listStart = 0;
    auto flushList = [&](size_t end) {
        // 600 pending pulses go out as lists of 255, 255 and 90.
        for (size_t at = listStart; at < end; at += kMaxListPulses)
            out.Pulses(pulses.data() + at, std::min(kMaxListPulses, end - at));
    };
    size_t i = 0;
    while (i < pulses.size()) {
        size_t run = 1;
        // Equality is exact here, not Near, so raw timings survive unchanged. A run of 70000 stops
        // at 65535, and the other 4465 start the next run.
        while (i + run < pulses.size() && pulses[i + run] == pulses[i] && run < kMaxTonePulses)
            run++;
        if (run >= static_cast<size_t>(TapeRecorder::kMinTone)) {
            // Pending pulses must go out before the tone to keep the signal's order.
            flushList(i);
            out.Tone(pulses[i], static_cast<uint32_t>(run));
            listStart = i + run;
        }
        i += run;
    }
    flushList(pulses.size());
}

} // namespace

void TapeRecorder::Start(bool level) {
    mRecording = true;
    mStartLevel = mLevel = level;
    mEdges.clear();
}

void TapeRecorder::Edge(int64_t t, bool level) {
    // Dropping calls that repeat the level makes the stored edges alternate, and Finish relies on
    // that to work out levels from an edge's index.
    if (!mRecording || level == mLevel || Full()) return;
    mLevel = level;
    mEdges.push_back(t);
}

// Splits the edges into runs at long gaps, writes each run in the most compact form that fits, and
// puts the gaps back as pauses. The edges stay stored until the next Start; `tzx` is changed only
// on success.
bool TapeRecorder::Finish(std::vector<uint8_t>& tzx, std::string& error) {
    mRecording = false;
    if (mEdges.empty()) {
        error = "nothing was recorded (the MIC output did not change)";
        return false;
    }
    // Runs of edges with no gap inside, by the indexes of their first and
    // last edges; the short ones are left out.
    std::vector<std::pair<size_t, size_t>> runs;
    size_t first = 0;
    // `k` goes one past the last edge so that the final run is closed too. With ten edges and a
    // long gap after edge 3, k = 4 closes run 0 to 3 and k = 10 closes run 4 to 9.
    for (size_t k = 1; k <= mEdges.size(); k++) {
        if (k < mEdges.size() && mEdges[k] - mEdges[k - 1] <= kGapTstates) continue;
        if (k - 1 - first >= static_cast<size_t>(kMinPulses)) runs.emplace_back(first, k - 1);
        first = k;
    }
    if (runs.empty()) {
        error = "nothing was recorded (no signal of more than a few pulses)";
        return false;
    }

    TzxWriter out;
    bool levelKnown = false; // whether the tape so far leaves the level recorded
    for (size_t n = 0; n < runs.size(); n++) {
        const auto [from, to] = runs[n];
        Piece p;
        for (size_t k = from + 1; k <= to; k++)
            p.pulses.push_back(static_cast<uint32_t>(mEdges[k] - mEdges[k - 1]));
        // Edge 0 leaves the opposite of the start level, edge 1 the start level again, and so on:
        // starting low, even edges leave the signal high.
        p.level = (from % 2 == 0) != mStartLevel; // after edge `from`
        const bool last = n + 1 == runs.size();
        // Measured to the next run that was kept, so the time of short runs left out between them
        // is part of the pause.
        const uint32_t pause = last ? 0 : PauseMs(mEdges[runs[n + 1].first] - mEdges[to]);
        std::vector<uint8_t> bytes;
        Turbo turbo;
        // Standard goes first because a piece with the ROM's timings can pass TurboTimings as
        // well.
        if (Standard(p.pulses, bytes)) {
            out.StandardBlock(bytes, pause);
            // The level after a data block is not tracked, so a raw piece that follows states its
            // own.
            levelKnown = false;
            continue;
        }
        if (TurboTimings(p.pulses, turbo)) {
            out.TurboBlock(turbo, pause);
            levelKnown = false;
            continue;
        }
        if (!levelKnown) out.Level(p.level);
        WriteRaw(out, p.pulses);
        // A pause ends with an edge, the one that began the next piece
        // (when no edge between was left out).
        if (pause) out.Pause(pause);
        // If this run ends at edge 99 and the next starts at 100, the pause's closing edge stands
        // for edge 100. If the next starts at 104, edges were left out and the level has to be set
        // again.
        levelKnown = !last && runs[n + 1].first == to + 1;
    }
    if (!out.Write(tzx)) {
        error = "libspectrum could not write the tape";
        return false;
    }
    return true;
}
