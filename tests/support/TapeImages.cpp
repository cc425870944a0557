/*
 * Serialises tape blocks into bytes for tests. Each TapeImage method appends one block, its ID
 * byte first, to a shared buffer and returns the object, so the order of the chained calls is the
 * order on the tape. Write puts the TZX header in front of a copy of that buffer and, for another
 * format, passes the result through libspectrum. The Put helpers fix the byte order for TZX and
 * PZX alike.
 */
#include "tests/support/TapeImages.h"

#include <libspectrum.h>

#include <stdexcept>

namespace qelo::test {

namespace {

// Keeps the low 8 bits only; the wider helpers rely on this and shift without masking.
void PutByte(Bytes& out, uint32_t value) {
    out.push_back(static_cast<unsigned char>(value));
}

// Low byte first: 0x1234 is stored as 34 12.
void PutWord(Bytes& out, uint32_t value) {
    PutByte(out, value);
    PutByte(out, value >> 8);
}

void PutTriple(Bytes& out, uint32_t value) {
    PutWord(out, value);
    PutByte(out, value >> 16);
}

void PutLong(Bytes& out, uint32_t value) {
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

void Append(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

// Blocks are laid out as the TZX format (version 1.20) defines them.
TapeImage& TapeImage::Rom(const Bytes& bytes, uint32_t pauseMs) {
    PutByte(mBlocks, 0x10);
    PutWord(mBlocks, pauseMs);
    // The length field has 16 bits, so a block holds at most 65535 bytes.
    PutWord(mBlocks, static_cast<uint32_t>(bytes.size()));
    Append(mBlocks, bytes);
    return *this;
}

TapeImage& TapeImage::TurboData(const Bytes& bytes, const Turbo& t) {
    PutByte(mBlocks, 0x11);
    // The list order is the field order of the block, which differs from the order of the members
    // in Turbo: the pilot pulse count comes last.
    for (uint32_t value : {t.pilot, t.sync1, t.sync2, t.bit0, t.bit1, t.pilotPulses})
        PutWord(mBlocks, value);
    PutByte(mBlocks, static_cast<uint32_t>(t.bitsInLastByte));
    PutWord(mBlocks, t.pauseMs);
    // Three bytes of length here, against two in the ROM block.
    PutTriple(mBlocks, static_cast<uint32_t>(bytes.size()));
    Append(mBlocks, bytes);
    return *this;
}

TapeImage& TapeImage::Tone(uint32_t pulse, uint32_t count) {
    PutByte(mBlocks, 0x12);
    PutWord(mBlocks, pulse);
    PutWord(mBlocks, count);
    return *this;
}

TapeImage& TapeImage::Pulses(const std::vector<uint32_t>& lengths) {
    PutByte(mBlocks, 0x13);
    // The count is a single byte, so one block takes at most 255 pulses.
    PutByte(mBlocks, static_cast<uint32_t>(lengths.size()));
    for (uint32_t length : lengths)
        PutWord(mBlocks, length);
    return *this;
}

TapeImage& TapeImage::PureData(const Bytes& bytes, uint32_t bit0, uint32_t bit1, uint32_t pauseMs,
                               int bitsInLastByte) {
    PutByte(mBlocks, 0x14);
    PutWord(mBlocks, bit0);
    PutWord(mBlocks, bit1);
    PutByte(mBlocks, static_cast<uint32_t>(bitsInLastByte));
    PutWord(mBlocks, pauseMs);
    PutTriple(mBlocks, static_cast<uint32_t>(bytes.size()));
    Append(mBlocks, bytes);
    return *this;
}

TapeImage& TapeImage::Pause(uint32_t ms) {
    PutByte(mBlocks, 0x20);
    PutWord(mBlocks, ms);
    return *this;
}

TapeImage& TapeImage::SetLevel(bool high) {
    PutByte(mBlocks, 0x2B);
    // The block states the length of its body, here the one level byte that follows.
    PutLong(mBlocks, 1);
    PutByte(mBlocks, high ? 1 : 0);
    return *this;
}

TapeImage& TapeImage::Stop48() {
    PutByte(mBlocks, 0x2A);
    PutLong(mBlocks, 0);
    return *this;
}

TapeImage& TapeImage::LoopStart(int count) {
    PutByte(mBlocks, 0x24);
    PutWord(mBlocks, static_cast<uint32_t>(count));
    return *this;
}

TapeImage& TapeImage::LoopEnd() {
    PutByte(mBlocks, 0x25);
    return *this;
}

TapeImage& TapeImage::Jump(int offset) {
    PutByte(mBlocks, 0x23);
    // Negative offsets are stored in two's complement: -1 becomes 0xFFFF, a jump to the previous
    // block.
    PutWord(mBlocks, static_cast<uint32_t>(offset) & 0xFFFF);
    return *this;
}

TapeImage& TapeImage::Comment(const std::string& text) {
    PutByte(mBlocks, 0x30);
    PutByte(mBlocks, static_cast<uint32_t>(text.size()));
    mBlocks.insert(mBlocks.end(), text.begin(), text.end());
    return *this;
}

Bytes TapeImage::Write(int format) const {
    // The signature, its 0x1A end marker, then major version 1 and minor version 20.
    Bytes tzx = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
    Append(tzx, mBlocks);
    if (!format || format == LIBSPECTRUM_ID_TAPE_TZX) return tzx;
    // Other formats: the TZX read back and written out by libspectrum.
    libspectrum_init();
    libspectrum_tape* tape = libspectrum_tape_alloc();
    libspectrum_byte* buffer = nullptr;
    size_t length = 0;
    // The writer runs only if the read succeeded.
    const bool good =
        libspectrum_tape_read(tape, tzx.data(), tzx.size(), LIBSPECTRUM_ID_TAPE_TZX, nullptr) ==
            LIBSPECTRUM_ERROR_NONE &&
        libspectrum_tape_write(&buffer, &length, tape, static_cast<libspectrum_id_t>(format)) ==
            LIBSPECTRUM_ERROR_NONE;
    // Freed before the check, so the tape is released on the throwing path too.
    libspectrum_tape_free(tape);
    if (!good) throw std::runtime_error("libspectrum could not write the tape");
    Bytes bytes(buffer, buffer + length);
    // libspectrum allocated the buffer, so its own function frees it once the bytes are copied.
    libspectrum_free(buffer);
    return bytes;
}

Bytes PzxPulses(const std::vector<uint32_t>& lengths) {
    Bytes out = {'P', 'Z', 'X', 'T'};
    // The header's length counts just the two version bytes after it.
    PutLong(out, 2);
    PutByte(out, 1); // version 1.0
    PutByte(out, 0);
    Bytes pulses;
    for (uint32_t length : lengths)
        PutWord(pulses, length);
    Append(out, {'P', 'U', 'L', 'S'});
    // The size is in bytes, two per pulse: lengths {100, 200} give 4, then 64 00 C8 00.
    PutLong(out, static_cast<uint32_t>(pulses.size()));
    Append(out, pulses);
    return out;
}

} // namespace qelo::test
