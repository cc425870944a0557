// Snapshots: the format dispatch (by contents on loading, by name on
// saving), SNA files (48K and 128K), Z80 files (versions 1-3 read; version 2
// written for the 48K and 128K, version 3 for the +3), SZX files, the
// multiload level trap and screen dumps (.scr, or PNG for a name ending in
// .png). Everything runs on the emulation thread between two instructions,
// so the machine stands still while a file is read or written.
//
// Every reader is bounded and reads the whole file first (media/
// snapshot_image.h): a short, truncated or hostile file ends the load with a
// message and -1, never with a read or write outside a buffer or a page, and
// the machine stays exactly as it was. A save never changes the running
// machine and replaces the file whole, so a failed save leaves the old file.
//
// Threads: emulation thread only (LastSnapshotName included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Little-endian words in the headers of snapshot files.
inline uint16_t Word(const uint8_t* bytes, int offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}
inline void PutWord(uint8_t* bytes, int offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// The name the last snapshot load was asked for (or, for "levels,file", the
// "levels" part with ".sna"): the base of the level file names. Emptied by
// the processor reset.
constexpr int kLastSnapshotNameSize = 256;
extern char LastSnapshotName[kLastSnapshotNameSize];

// 0 or -1. A "=z" or "=s" after the name selects Z80 or SNA; the name is
// left as it is (the selector is dropped from a copy).
int ReadSnapshot(const char* name);
int WriteSnapshot(const char* name);
int ReadSnaFile(const char* name);
int WriteSnaFile(const char* name);
int ReadZ80File(const char* name);
int WriteZ80File(const char* name);
int ReadSzxFile(const char* name);
int WriteSzxFile(const char* name); // compressed pages
// The +3's disk drives as snapshots see them (peripherals/fdc.h), attached
// by the session at start-up. Without them (all null) a snapshot names no
// disk and the disk names it holds are left unused.
struct SnapshotDrives {
    std::string (*imageName)(int drive);          // 0 A, 1 B; empty: none
    void (*insert)(const char* name, char drive); // 'A' or 'B'
};
extern SnapshotDrives snapshotDrives;

// The Z80 compression of one 16 KB page (ED ED n v stands for n bytes v).
// The worst case, a page of ED ED x triples, grows by five thirds.
constexpr size_t kZ80PageMaxCompressed = 27307;
// Compresses 16384 bytes into out (room for kZ80PageMaxCompressed bytes);
// returns the number of bytes emitted.
size_t CompressZ80Page(const uint8_t* page, uint8_t* out);
// Expands a block's n compressed bytes into a 16 KB page; bytes beyond the
// page are dropped and a run code cut off by the end of the data ends it.
// Returns the number of bytes the page received (at most 16384).
size_t DecompressZ80Block(const uint8_t* data, size_t n, uint8_t* page);
// The same expansion into capacity bytes at out (the version 1 image): bytes
// beyond it are dropped but counted, so the result may exceed capacity.
size_t ExpandZ80Data(const uint8_t* data, size_t n, uint8_t* out, size_t capacity);

// The model a loaded snapshot runs on: selected without reset (a machine of
// that model keeps its paging), and after a switch the paging latches and
// the shown screen are made to match the power-on map the switch set up.
// Either way the 0x0000 slot gets the model's own ROM back when the
// Interface 1 or Multiface ROM is paged in there (a snapshot pages the
// Interface 1 ROM in itself when it was). True when the model changed.
bool SelectSnapshotModel(int model);

void LevelLoaderTrap(); // ED FB: level A from LastSnapshotName at HL
// The level file name for a snapshot name: the text from the last '.' (or
// the end) replaced by the level number and ".dat". False, with out left
// unusable, when it does not fit size bytes.
bool LevelFileName(char* out, size_t size, const char* snapshotName, int level);

// 0 or -1: 6912 bytes of the shown screen, or the picture for a .png name.
int WriteScreenDump(const char* name);
// Writes the window's picture as PNG (set by whoever has the picture). 0/-1.
extern int (*WritePictureDump)(const char* name);
