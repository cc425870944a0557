// Blank CPCEMU .DSK images as the disk drives read them, filled as a fresh
// FORMAT leaves a disk: every sector holds the filler byte 0xE5.
//
// Both formats have 40 tracks on one side, 9 sectors of 512 bytes a track:
// - BlankFormat::Plus3: sector IDs 1 to 9 in order, the first sector of
//   track 0 holding the +3 disk specification (type 0, single-sided,
//   40 tracks, 9 sectors, 512 bytes, 1 reserved track, 1K blocks, 2
//   directory blocks, gaps 0x2A and 0x52), the rest of it 0xE5;
// - BlankFormat::Data: the CPC data format, IDs 0xC1 to 0xC9 interleaved
//   as the CPC formats them (C1 C6 C2 C7 C3 C8 C4 C9 C5), no reserved
//   track and no specification;
// - BlankFormat::Unformatted: an extended image of 40 tracks none of which
//   is formatted (every track size 0), a new disk for FORMAT.
#pragma once

#include <cstdint>
#include <vector>

enum class BlankFormat { Plus3, Data, Unformatted };

std::vector<uint8_t> BlankDiskImage(BlankFormat format);

// Writes a blank image to a new file; fails (false, errno set) when the
// file exists already unless overwrite is true.
bool WriteBlankDisk(const char* path, BlankFormat format, bool overwrite);
