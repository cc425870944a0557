// Tape images unpacked and checked before libspectrum reads them (see
// tapeimage.h).
#include "media/tapeimage.h"

#include <bzlib.h>
#include <libspectrum.h>
#include <zlib.h>

namespace {

constexpr size_t kChunk = 64 * 1024;

bool IsGzip(const uint8_t* data, size_t size) {
    return size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

bool IsBzip2(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 'B' && data[1] == 'Z' && data[2] == 'h';
}

// zlib's stream (gzip when `gzip`, else zlib's own format) unpacked into
// `out`, when `out` is given; false when it does not end well or would
// pass `limit`.
bool Inflate(const uint8_t* data, size_t size, bool gzip, size_t limit, std::vector<uint8_t>* out) {
    z_stream z{};
    if (inflateInit2(&z, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    std::vector<uint8_t> chunk(kChunk);
    size_t total = 0;
    int result = Z_OK;
    while (result == Z_OK && total <= limit) {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&z, Z_NO_FLUSH);
        const size_t got = chunk.size() - z.avail_out;
        total += got;
        if (out) out->insert(out->end(), chunk.begin(), chunk.begin() + got);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END && total <= limit;
}

bool Bunzip(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out) {
    bz_stream bz{};
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return false;
    bz.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
    bz.avail_in = static_cast<unsigned>(size);
    std::vector<uint8_t> chunk(kChunk);
    int result = BZ_OK;
    while (result == BZ_OK && out.size() <= limit) {
        bz.next_out = reinterpret_cast<char*>(chunk.data());
        bz.avail_out = static_cast<unsigned>(chunk.size());
        result = BZ2_bzDecompress(&bz);
        const size_t got = chunk.size() - bz.avail_out;
        out.insert(out.end(), chunk.begin(), chunk.begin() + got);
        if (result == BZ_OK && got == 0 && bz.avail_in == 0) break; // cut short
    }
    BZ2_bzDecompressEnd(&bz);
    return result == BZ_STREAM_END && out.size() <= limit;
}

uint32_t Word32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// CSW: the signature (22 bytes and 0x1A) and the version (major at 0x17);
// version 1: the rate at 0x19, the compression at 0x1B, pulses from 0x20;
// version 2: the rate at 0x19, the pulse count, the compression at 0x21,
// flags, the header extension's length at 0x23, the encoder's name, the
// extension, pulses.
constexpr size_t kCswMajor = 0x17, kCswV1Header = 0x20, kCswV2Header = 0x34;
constexpr size_t kCswV1Compression = 0x1B, kCswV2Compression = 0x21, kCswV2Extension = 0x23;
constexpr size_t kCswRate = 0x19; // 16 bits in version 1, 32 in version 2
constexpr int kCswRle = 1, kCswZrle = 2;

// Sample rates from 1 kHz to one sample a T-state: libspectrum refuses a
// few outside (and loses memory doing so) and plays others wrongly.
bool CswRateUsable(uint32_t rate) {
    return rate >= 1000 && rate <= 3500000;
}

std::string CswFlaw(const uint8_t* data, size_t size, std::vector<uint8_t>& mended) {
    if (size <= kCswMajor) return "a CSW file cut short in its header";
    const int major = data[kCswMajor];
    if (major == 1) {
        if (size <= kCswV1Header) return "a CSW file cut short in its header";
        if (data[kCswV1Compression] != kCswRle) return "a CSW file of an unknown compression";
        if (!CswRateUsable(data[kCswRate] | data[kCswRate + 1] << 8))
            return "a CSW file of an impossible sample rate";
        return "";
    }
    if (major != 2) return "a CSW file of an unknown version";
    if (size < kCswV2Header) return "a CSW file cut short in its header";
    if (!CswRateUsable(Word32(data + kCswRate))) return "a CSW file of an impossible sample rate";
    const int compression = data[kCswV2Compression];
    if (compression != kCswRle && compression != kCswZrle)
        return "a CSW file of an unknown compression";
    const size_t pulses = kCswV2Header + data[kCswV2Extension];
    if (pulses >= size) return "a CSW file with no pulses";
    if (compression == kCswZrle && !Inflate(data + pulses, size - pulses, false, SIZE_MAX, nullptr))
        return "a CSW file whose compressed pulses do not unpack";
    if (data[kCswV2Extension] != 0) {
        mended.assign(data, data + kCswV2Header);
        mended[kCswV2Extension] = 0;
        mended.insert(mended.end(), data + pulses, data + size);
    }
    return "";
}

// PZX: blocks of a four-letter tag, a 32-bit length and that many bytes.
std::string PzxFlaw(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 8 <= size) {
        const uint32_t length = Word32(data + at + 4);
        if (Word32(data + at) == Word32(reinterpret_cast<const uint8_t*>("PULS")) && length == 0)
            return "a PZX pulse block with no pulses";
        if (length > size - at - 8) break; // cut short: libspectrum says so
        at += 8 + length;
    }
    return "";
}

} // namespace

bool UnpackTapeImage(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out,
                     std::string& why) {
    out.clear();
    if (IsGzip(data, size)) {
        if (Inflate(data, size, true, limit, &out) && !out.empty()) return true;
        why = "a gzip file that does not unpack (damaged, or larger than a tape can be)";
    } else if (IsBzip2(data, size)) {
        if (Bunzip(data, size, limit, out) && !out.empty()) return true;
        why = "a bzip2 file that does not unpack (damaged, or larger than a tape can be)";
    } else {
        return true;
    }
    out.clear();
    return false;
}

std::string TapeImageFlaw(int type, const uint8_t* data, size_t size,
                          std::vector<uint8_t>& mended) {
    mended.clear();
    switch (type) {
    case LIBSPECTRUM_ID_TAPE_CSW: return CswFlaw(data, size, mended);
    case LIBSPECTRUM_ID_TAPE_PZX: return PzxFlaw(data, size);
    default: return "";
    }
}

std::string TapeBlockFlaw(libspectrum_tape_block* block) {
    switch (libspectrum_tape_block_type(block)) {
    case LIBSPECTRUM_TAPE_BLOCK_PULSES:
        return libspectrum_tape_block_count(block) == 0 ? "a list of pulses with none in it" : "";
    case LIBSPECTRUM_TAPE_BLOCK_DATA_BLOCK:
        return libspectrum_tape_block_data_length(block) > 0 &&
                       (libspectrum_tape_block_bit0_pulse_count(block) == 0 ||
                        libspectrum_tape_block_bit1_pulse_count(block) == 0)
                   ? "a data block whose bits are no pulses"
                   : "";
    default: return "";
    }
}
