// What the tape deck hands libspectrum: a tape image unpacked (gzip,
// bzip2) here rather than by libspectrum, and checked for the damage that
// libspectrum 1.5's readers do not survive cleanly.
//
// Those readers report most damage as an error and leave the tape they
// were given safe to free (libspectrum_tape_free; its blocks are the
// tape's, the tape the caller's). A few damaged files make them read past
// the buffer or lose memory they allocated, which no caller can free:
//   - CSW: a header shorter than its version's, a version or compression
//     other than 1 or 2, a sample rate below 1 kHz or above 3.5 MHz (some
//     libspectrum refuses, leaking, or plays as nonsense), compressed
//     pulses (Z-RLE) that do not unpack, and
//     (plain RLE) a header extension, which the reader skips but still
//     counts as pulses;
//   - PZX: a pulse block (PULS) of no bytes.
// Such a file is refused here with the reason, or mended (the CSW header
// extension, which carries nothing the deck uses, is dropped). Some blocks
// read well but crash libspectrum when it plays them; the tape it has read
// is refused for them (TapeBlockFlaw):
//   - a list of pulses (TZX 0x13) with none in it;
//   - a data block (PZX DATA) with data whose bits are sent as no pulses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Unpacks a gzip or bzip2 file into `out` (at most `limit` bytes). True
// with `out` empty when the data is not packed; false with the reason in
// `why` when it is packed and does not unpack.
bool UnpackTapeImage(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out,
                     std::string& why);

// Checks an image of libspectrum's type `type` (a libspectrum_id_t).
// Returns the reason it cannot be handed to libspectrum, or "" when it
// can: as it is (`mended` left empty) or as the mended copy in `mended`.
std::string TapeImageFlaw(int type, const uint8_t* data, size_t size, std::vector<uint8_t>& mended);

struct libspectrum_tape_block;
// The reason a block libspectrum has read cannot be played, or "".
std::string TapeBlockFlaw(libspectrum_tape_block* block);
