// The +3 disk drives A and B on CPCEMU .DSK images, standard and extended,
// served by intercepting the +3DOS ROM's low-level disk routines (DdCheck
// runs before every instruction while ROM 2 is at 0x0000 on the +3).
//
// No disk controller is emulated. At the entry points of the ROM's sector
// read, write, check, format and login routines, and of its boot routine,
// the hooks below do the work straight on the image and return to the ROM
// with the results in registers and flags as the ROM expects them; the
// ROM's other low-level routines (motor, seek, status) are answered with a
// plain return or a success. Each sector access opens the image, reads its
// disk and track information blocks, moves one sector and closes the image
// again, so nothing is cached and an image replaced on the host is used at
// the next access.
//
// Images are read as single-sided: track t is the t-th track block of the
// file whatever its side. A sector is named by a logical number: the ID
// wanted is that number plus the ID of the first sector of the track.
//
// Threads: emulation thread only (InsertDisk is called from the command
// events, which run there too).
#pragma once

#include "core/util.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

void InitFDC();
void InsertDisk(const char* name, char drive); // 'A' or 'B', either case
// The image name of drive 0 (A) or 1 (B); empty when there is none.
std::string DriveImageName(int drive);
// Whether the image can be opened and is a DSK or extended DSK image whose
// tracks the +3 drive can serve; when not, reports why (an error message).
bool DiskImageUsable(const char* name);
// Why an image (size bytes) cannot be used, or "" when it can.
std::string DiskImageProblem(const uint8_t* image, size_t size);
void DdCheck();

// The area's workings, in their own namespace: the Interface 1 has a
// `drives` table of its own.
namespace fdc {

// One drive. tracks, sides and trackSize are refreshed from the image on
// every access; path names the image (empty: none).
struct diskDef {
    uint8_t tracks;
    uint8_t sides;
    uint16_t trackSize;
    std::string path;
    FileHandle file; // the image while an access is under way, else none
    unsigned warned; // kWarn* bits: refusals already reported for this image
};
extern diskDef drives[2]; // A, B

// sbuff receives the sector read (up to 128 << 5 bytes); wbuff holds the
// sector to be written (up to 128 << 3 bytes).
constexpr int kReadBufferSize = 4096;
constexpr int kWriteBufferSize = 1024;
extern uint8_t sbuff[kReadBufferSize];
extern uint8_t wbuff[kWriteBufferSize];

// The bytes exchanged with emulated memory per sector.
constexpr int kSectorBytes = 512;

// Access modes of discRW.
constexpr int kDiskRead = 255;
constexpr int kDiskWrite = 254;

// Results of discRW; the hooks hand all but kDiskOk to the ROM in A.
enum {
    kDiskNoImage = 0,       // cannot open the image or read its first 256 bytes
    kDiskWriteFailed = 1,   // cannot reopen for update, or write the whole sector
    kDiskNoSector = 2,      // track out of reach, or no sector with the wanted ID
    kDiskReadFailed = 3,    // the sector cannot be read whole
    kDiskNoTrack = 4,       // the track information block cannot be read whole
    kDiskNoAddressMark = 5, // the track is not formatted (no sectors)
    kDiskBadFormat = 6,     // a magic is missing, or the track cannot be served
    kDiskBadMode = 7,       // neither read nor write, or no such memory bank
    kDiskUnsuitable = 9,    // formatting: a track layout the image cannot hold
    kDiskOk = 255,
};

// Refusals reported once per inserted image (diskDef::warned).
enum : unsigned {
    kWarnSizeCode = 1u << 0,
    kWarnSectorCount = 1u << 1,
    kWarnTrack = 1u << 2,
    kWarnBank = 1u << 3,
    kWarnFormat = 1u << 4,
};

// A +3 image is some 200 KB; anything beyond a few megabytes is no disk.
constexpr size_t kMaxImageSize = 8u << 20;

// The most sectors one track information block can describe.
constexpr int kMaxSectors = (256 - 24) / 8;

// Reads (kDiskRead, into sbuff) or writes (kDiskWrite, from wbuff) the
// logical sector of a track; *id receives the ID of the sector found.
// Returns one of the codes above. The image is closed on every return.
int discRW(int mode, int track, int sector, diskDef& drive, uint8_t* id);

// The layout of a track to format: the size of its sectors (128 << sizeCode
// bytes), their IDs (C track, H side, R sector, N size code) in order, the
// gap and the filler byte every sector is filled with.
struct TrackFormat {
    struct Sector {
        uint8_t c, h, r, n;
    };
    uint8_t sizeCode = 2;
    std::vector<Sector> sectors;
    uint8_t gap = 0x52;
    uint8_t filler = 0xE5;
};
// Lays out track block `block` of an image (the whole file) as formatted,
// adding blocks when the image has fewer; "" on success, else why it
// cannot (the image is then as it was).
std::string FormatTrackBlock(std::vector<uint8_t>& image, int block, const TrackFormat& format);
// Formats a track of the drive's image in the file: a result code above
// (kDiskWriteFailed for an image that cannot be written, kDiskUnsuitable,
// reported once, for a layout the image cannot hold).
int FormatTrack(diskDef& drive, int track, const TrackFormat& format);

// The hooks, on the registers of the ROM's call: bit 0 of C the drive, B the
// RAM bank of the buffer, D the track, E the logical sector, HL the buffer.
// Success: half-carry 0, subtract 0, carry 1. Failure: half-carry 1,
// subtract 0, carry 0, the code in A. Formatting: D the track, E the
// filler, HL the format buffer (C, H, R, N of each sector), IX the
// extended disk parameter block (size code at +15, sectors a track at +19,
// format gap at +24).
void dosBoot();
void ddLogin();
void ddReadSector();
void ddWriteSector();
void ddCheckSector();
void ddFormat();

} // namespace fdc
