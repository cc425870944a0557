// Formatting one track of a CPCEMU .DSK image, standard or extended, as the
// +3DOS format routine asks (see fdc.h).
//
// The new track block is the 256-byte track information block (track and
// side from the first sector's C and H, size code, sector count, gap and
// filler, one entry per sector with its ID in the order given) and the
// sectors, each filled with the filler byte. A standard image keeps one size for every
// track block: a larger new track makes every block that large (their
// sectors stay where they are), a smaller one is padded. An extended image
// stores the new block in its own size and moves the tracks after it.
// Track blocks beyond the image's last are added: empty (no sectors) in a
// standard image, unformatted (size 0) in an extended one.
#include "core/util.h"
#include "peripherals/fdc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fdc {
namespace {

constexpr size_t kInfo = 256;
constexpr size_t kTableAt = 52;
constexpr int kMaxFormatSizeCode = 3; // what a sector write can fill

void PutTrackInfo(uint8_t* info, int block, int sides, uint8_t sizeCode) {
    std::memset(info, 0, kInfo);
    std::memcpy(info, "Track-Info\r\n", 12);
    info[16] = static_cast<uint8_t>(block / sides);
    info[17] = static_cast<uint8_t>(block % sides);
    info[20] = sizeCode;
}

// The new track block, unpadded.
std::vector<uint8_t> TrackBlock(int block, int sides, const TrackFormat& format, bool extended) {
    const size_t length = static_cast<size_t>(128) << format.sizeCode;
    uint8_t info[kInfo];
    PutTrackInfo(info, block, sides, format.sizeCode);
    if (!format.sectors.empty()) {
        info[16] = format.sectors[0].c;
        info[17] = format.sectors[0].h;
    }
    info[21] = static_cast<uint8_t>(format.sectors.size());
    info[22] = format.gap;
    info[23] = format.filler;
    for (size_t i = 0; i < format.sectors.size(); ++i) {
        const TrackFormat::Sector& s = format.sectors[i];
        uint8_t* entry = info + 24 + 8 * i;
        entry[0] = s.c;
        entry[1] = s.h;
        entry[2] = s.r;
        entry[3] = s.n;
        if (extended) {
            entry[6] = static_cast<uint8_t>(length);
            entry[7] = static_cast<uint8_t>(length >> 8);
        }
    }
    std::vector<uint8_t> track(info, info + kInfo);
    track.resize(kInfo + format.sectors.size() * length, format.filler);
    return track;
}

std::string PlaceExtended(std::vector<uint8_t>& image, int block, int blocks, int newBlocks,
                          std::vector<uint8_t> track) {
    track.resize((track.size() + 255) / 256 * 256, 0);
    if (track.size() > 255 * 256) return "the track is larger than an extended image can hold";
    size_t start = kInfo;
    for (int b = 0; b < block && b < blocks; ++b)
        start += static_cast<size_t>(image[kTableAt + b]) << 8;
    const size_t old = block < blocks ? static_cast<size_t>(image[kTableAt + block]) << 8 : 0;
    if (start + old > image.size()) return "its tracks lie beyond the end of the file";
    if (image.size() - old + track.size() > kMaxImageSize)
        return "the image would be larger than any disk image";
    // Blocks added between the old last and the new one stay unformatted.
    for (int b = blocks; b < newBlocks; ++b)
        image[kTableAt + b] = 0;
    image.erase(image.begin() + static_cast<long>(start),
                image.begin() + static_cast<long>(start + old));
    image.insert(image.begin() + static_cast<long>(start), track.begin(), track.end());
    image[kTableAt + block] = static_cast<uint8_t>(track.size() / 256);
    return "";
}

std::string PlaceStandard(std::vector<uint8_t>& image, int block, int blocks, int newBlocks,
                          int sides, const std::vector<uint8_t>& track) {
    const size_t trackSize = image[50] | image[51] << 8;
    const size_t newSize = std::max(trackSize, track.size());
    if (newSize > 0xFFFF) return "the track is larger than a standard image can hold";
    if (kInfo + static_cast<size_t>(blocks) * trackSize > image.size())
        return "its tracks lie beyond the end of the file";
    if (kInfo + static_cast<size_t>(newBlocks) * newSize > kMaxImageSize)
        return "the image would be larger than any disk image";
    std::vector<uint8_t> out(image.begin(), image.begin() + kInfo);
    out.reserve(kInfo + static_cast<size_t>(newBlocks) * newSize);
    for (int b = 0; b < newBlocks; ++b) {
        const size_t at = out.size();
        if (b == block) {
            out.insert(out.end(), track.begin(), track.end());
        } else if (b < blocks) {
            const auto from = image.begin() + static_cast<long>(kInfo + b * trackSize);
            out.insert(out.end(), from, from + static_cast<long>(trackSize));
        } else {
            uint8_t empty[kInfo];
            PutTrackInfo(empty, b, sides, 0);
            out.insert(out.end(), empty, empty + kInfo);
        }
        out.resize(at + newSize, 0);
    }
    out[50] = static_cast<uint8_t>(newSize);
    out[51] = static_cast<uint8_t>(newSize >> 8);
    image.swap(out);
    return "";
}

} // namespace

std::string FormatTrackBlock(std::vector<uint8_t>& image, int block, const TrackFormat& format) {
    if (image.size() < kInfo) return "it is too short for a disk information block";
    const bool extended = std::memcmp(image.data(), "EXTENDED", 8) == 0;
    if (!extended && std::memcmp(image.data(), "MV - CPC", 8) != 0)
        return "it is not a CPCEMU DSK image";
    if (format.sectors.size() > static_cast<size_t>(kMaxSectors))
        return std::to_string(format.sectors.size()) +
               " sectors are more than a track information block lists";
    if (format.sizeCode > kMaxFormatSizeCode)
        return "sectors of " + std::to_string(128 << std::min<int>(format.sizeCode, 8)) +
               " bytes are a layout the +3 drive cannot serve";
    const int sides = image[49] ? image[49] : 1;
    const int blocks = image[48] * sides;
    const int limit = extended ? static_cast<int>(kInfo - kTableAt) : 255 * sides;
    if (block < 0 || block >= limit)
        return "track " + std::to_string(block) + " is beyond the tracks an image can hold";
    const int newBlocks = std::max(blocks, (block / sides + 1) * sides);
    if (newBlocks > limit)
        return "track " + std::to_string(block) + " is beyond the tracks an image can hold";
    const std::vector<uint8_t> track = TrackBlock(block, sides, format, extended);
    std::string problem = extended ? PlaceExtended(image, block, blocks, newBlocks, track)
                                   : PlaceStandard(image, block, blocks, newBlocks, sides, track);
    if (problem.empty()) image[48] = static_cast<uint8_t>(newBlocks / sides);
    return problem;
}

namespace {

// Writes the bytes of image that differ from old, in place: the image kept
// its size, so only the formatted track and the disk information block can
// have changed.
bool WriteChanges(FILE* file, const std::vector<uint8_t>& old, const std::vector<uint8_t>& image) {
    const auto first = std::mismatch(old.begin(), old.end(), image.begin()).first;
    if (first == old.end()) return true;
    const auto last = std::mismatch(old.rbegin(), old.rend(), image.rbegin()).first.base();
    const long from = first - old.begin();
    const size_t count = static_cast<size_t>(last - first);
    return fseek(file, from, SEEK_SET) == 0 &&
           fwrite(image.data() + from, 1, count, file) == count && fflush(file) == 0;
}

} // namespace

int FormatTrack(diskDef& drive, int track, const TrackFormat& format) {
    FileHandle file(OpenUserFile(drive.path.c_str(), "r+b", kDiskFileType));
    if (!file)
        return errno == EACCES || errno == EROFS || errno == EPERM ? kDiskWriteFailed
                                                                   : kDiskNoImage;
    std::vector<uint8_t> old(kMaxImageSize + 1);
    const size_t got = fread(old.data(), 1, old.size(), file.get());
    if (ferror(file.get()) || got > kMaxImageSize) return kDiskNoImage;
    old.resize(got);
    std::vector<uint8_t> image = old;
    if (const std::string problem = FormatTrackBlock(image, track, format); !problem.empty()) {
        if (!(drive.warned & kWarnFormat)) {
            drive.warned |= kWarnFormat;
            OrvMesg(MESG_WARNING, "disk image <%s>: can't format track %d: %s", drive.path.c_str(),
                    track, problem.c_str());
        }
        return kDiskUnsuitable;
    }
    if (image.size() == old.size()) {
        const bool written = WriteChanges(file.get(), old, image);
        return CloseChecked(file) && written ? kDiskOk : kDiskWriteFailed;
    }
    // Another size: the image is replaced whole, at the file the name led
    // to (through the library path, or a link).
    std::error_code error;
    const std::filesystem::path opened =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fileno(file.get())), error);
    file.reset();
    if (error) errno = error.value();
    if (error || !ReplaceFile(opened.c_str(), image.data(), image.size())) {
        OrvMesg(MESG_ERROR_ERRNO, "can't write disk image <%s>", drive.path.c_str());
        return kDiskWriteFailed;
    }
    return kDiskOk;
}

} // namespace fdc
