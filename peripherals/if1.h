// The Interface 1: start-up and exit, RS232 over standard input and output
// through ROM traps, and eight Microdrives on .MDR cartridge images at port
// level.
//
// RS232: SetRs232Traps patches the Interface 1 ROM (page 2) so that its
// serial input and output routines become the trap opcodes ED FE and ED FF;
// the traps read and write one byte on descriptors 0 and 1 when poll says
// they can, so that the emulation never waits for the host. Their file
// status flags are never changed: the terminal or pipe is shared with the
// shell, and a process that dies in any way (SIGKILL included) leaves it as
// it found it.
//
// Microdrives: the Interface 1 ROM runs unchanged against ports 0xEF
// (control and status) and 0xE7 (data). Each cartridge is a 137,923-byte
// image: 254 sectors of 543 bytes (a 15-byte header block and a 528-byte
// data block) forming an endless tape loop, then one write-protect byte.
// Status polls slide the tape one byte forward until the next block start
// (SYNC) and toggle GAP every tenth poll. Images stay in memory once read;
// at most two are kept, the least recently started one is evicted. A
// changed image is written back when its drive stops, when another drive
// starts and at exit, always through a temporary file renamed into place,
// so a cartridge file is never half written; an image that cannot be
// written back keeps its changes in memory (it is neither evicted nor
// forgotten) and is tried and reported again.
//
// The Interface 1 ROM reads the write-protect line before every block it
// writes and stops with "Drive 'write' protected" when it is set; that is
// the one failed write a real Interface 1 tells the program of. So when a
// drive starts, Qelo writes pending changes and reserves the room for the
// drive's write-back: the new file of a cartridge's size beside it, which
// the write-back then fills and renames into place, so a disk that fills up
// while the drive runs cannot fail it. When there is no room (a full disk, a
// read-only folder or file system) the drive reads as write-protected, and
// the program is told before it writes, rather than "OK" for changes the file
// never gets. A write-back that still fails (the folder made read-only
// meanwhile) keeps the changes in memory, is reported, and makes the exit
// status 1.
//
// Threads: everything runs on the emulation thread.
#pragma once

#include <cstdint>

// --- start-up, exit and RS232 -------------------------------------------------

void If1Init();
void if1Quit();
void SetRs232Traps();
// Registered by If1Init to run after every load of the ROM images
// (OnRomsLoaded): once the Interface 1 has started, its RS232 traps go back
// into the fresh image, so RS232 keeps reaching standard input and output
// after F9. If1Init also attaches the ports below to the port map (if1Ports).
void If1RomReloaded();
void RS232IpTrap(); // ED FE
void RS232OpTrap(); // ED FF

// What descriptors 0 and 1 are connected to, found by If1Init.
enum { kStreamTerminal = 0, kStreamFile = 1, kStreamPipe = 2, kStreamUnknown = -1 };
extern int stdinFileType;
extern int stdoutFileType;

// Classifies a descriptor as one of the kStream values (the caller reports
// unknown kinds).
int ClassifyStream(int fd);

// --- Microdrives ---------------------------------------------------------------

constexpr int kMdrSectorSize = 543;
constexpr int kMdrSectors = 254;
constexpr int kMdrTapeLength = kMdrSectorSize * kMdrSectors; // 137,922 bytes of tape
constexpr int kMdrFileSize = kMdrTapeLength + 1;             // + the write-protect byte
constexpr int kMdrHeaderSize = 15;                           // data block starts here
constexpr int kNumDrives = 8;

// The Microdrive state lives in its own namespace: the +3 disk code has
// globals of the same names.
namespace mdr {

struct DriveRecord {
    int fd = -1;            // descriptor while the file is read or written
    int tapePos = 0;        // 0 .. kMdrTapeLength - 1
    int ready = 0;          // passed the start-up check or was read in
    int writeProtected = 1; // never written back
    // The cartridge file cannot be written now (found when the motor
    // starts): the drive reads as write-protected until the next start.
    int writeRefused = 0;
    int modified = 0;               // changed since last read or written back
    int lastUse = 0;                // driveSeq when last started; 0 for never
    const char* fileName = nullptr; // from the settings m1..m8; not owned
    uint8_t* image = nullptr;       // kMdrFileSize bytes, owned; none when not loaded
};

extern DriveRecord drives[kNumDrives + 1]; // 1..8; index 0 unused
extern int driveRunning;                   // 1..8, or 0 for none
extern int driveCount;                     // select pulses since the count was reset
extern int lastByte;                       // last control byte as the logic left it
extern int preamble;                       // data bytes still to be thrown away
// Set when a write has filled the block it began in: the rest of that
// write falls into the gap after the block (kept for a data block, see
// the gaps below, dropped after a header) until the next write starts
// with 0xE2.
extern int blockFilled;
extern int gapClock; // status reads since the motor started
extern int gapBit;   // the GAP line, flips every tenth read
extern int driveSeq; // grows by one per motor start

// The first tape position of the sector that holds a position.
inline int SectorStart(int pos) {
    return pos - pos % kMdrSectorSize;
}

} // namespace mdr

void setupCartridgeFiles(const char* const names[8]);
int loadCartridgeFile(int drive); // 1 read, 0 failed (reported)
// Writes a changed, writable image back. Returns 1 when nothing is left
// unwritten, 0 when the changes stay pending in memory (reported).
int unloadCartridgeFile(int drive);
// When its drive starts: writes changes still pending from a failed
// write-back, then reserves the room for the next one (kept until the drive
// stops); sets writeRefused when either failed (reported when it becomes
// set).
void checkCartridgeWritable(int drive);
void startDrive(int drive);
void stopDrive(int drive);
// Writes back every image in memory; what still cannot be written is
// reported as lost. The Microdrive half of if1Quit.
void flushCartridges();

// Replaces an existing cartridge file by the image (kMdrFileSize bytes)
// through a temporary file beside it; false with errno set when it failed,
// the old file then untouched.
bool ReplaceCartridgeFile(const char* name, const uint8_t* image);
// Makes a blank cartridge of unformatted sectors (every tape byte 0) that
// the Interface 1 ROM can FORMAT. An existing file is replaced only with
// force. False with errno set when it failed.
bool WriteBlankCartridge(const char* name, bool writeProtected, bool force);

// The gaps after the data blocks: what a write sent on past the end of a
// data block (FORMAT's padding), read back by a read that runs on past it
// until the next status read. In memory only, up to kMdrGapSize bytes per
// sector; a gap never written reads as 0.
constexpr int kMdrGapSize = 128;
void ClearGaps(int drive);
void GapWriteStart(int drive, int sector);
void GapWrite(uint8_t v);
void GapWriteEnd();
void GapReadStart(int drive, int sector);
bool GapReading();
uint8_t GapRead();
void GapReadEnd();

void OutPortEF(uint8_t value);
void OutPortE7(uint8_t value);
uint8_t InPortEF();
uint8_t InPortE7();
