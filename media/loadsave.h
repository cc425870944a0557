// Tape LOAD, VERIFY and SAVE through ROM traps. SetLoadSaveTraps puts ED FC
// at the start of the BASIC ROM's load-bytes routine (0x0556) and ED FD at
// the start of its save-bytes routine (0x04C2, 0x04C6 on the +3). The traps
// stand in for those routines: they take the ROM's request from A (flag
// byte, 0 for a header), the carry flag (LOAD 1, VERIFY 0), IX (address)
// and DE (count), move the bytes between memory and a host file at once,
// answer through the carry flag and return to the ROM's caller by popping
// PC, or take the ROM's "tape loading error" exit at 0x0806.
//
// Loading knows a file by its contents, whatever `tapFormat` says: .TAP
// files (a chain of blocks with flag byte and checksum), single-block files
// ("ZXF1", the 17-byte header, the data), headerless files (data only),
// plain files presented as CODE, and 49,179-byte files taken for SNA
// snapshots. Saving writes what `tapFormat` chooses: with it (the default)
// every block is appended to one .TAP file, asked for at the first SAVE of
// the run and kept; without it single-block files named after the header in
// one folder, also asked for at the first SAVE of the run unless
// `currentDir` names one (never the working directory by default), or the
// bare data of a headerless save. Every save replaces its file whole (ReplaceFile), so a failed
// SAVE leaves the file as it was and never follows a symbolic link out of the folder: the link
// itself is replaced.
//
// Names that come from Spectrum memory (SAVE "name", LOAD "name") are outside
// input: '/' and NUL become '_', and "." and ".." are refused, so they only
// ever name a file in the save folder (SAVE) or in the save folder, the
// working directory or along the library search path (LOAD). Names the user types into the file
// dialog are used as they are.
//
// Threads: everything here runs on the emulation thread (the traps are
// instructions of the execution loop); the file questions block it.
#pragma once

#include "core/util.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The Spectrum tape header as it lies in memory and in files: type (0
// program, 1 number array, 2 character array, 3 code), name padded with
// spaces, then three 16-bit little-endian values.
constexpr int kHeaderSize = 17;
constexpr int kHeaderNameSize = 10;
struct TapeHeader {
    uint8_t type = 0;
    char name[kHeaderNameSize] = {};
    uint16_t length = 0;
    uint16_t param1 = 0;
    uint16_t param2 = 0;
};

// The header presented for a plain file: CODE at 32768, the name and the
// length filled in from the file.
extern const TapeHeader kPlainFileHeader;

// The file loading reads from: kept open after a header until its data is
// loaded, and for a .TAP file (LoadingIsTap) from block to block until its
// end.
extern FileHandle LoadingFile;
extern bool LoadingIsTap;
extern std::string LoadingName; // the name LoadingFile was opened under
// The .TAP file SAVE appends to, chosen at the first SAVE of the run
// (empty until then).
extern std::string TapeSaveName;
// The folder single-block SAVEs write into: `currentDir` when it names one
// (not the default "."), else asked for at the first such SAVE of the run;
// empty until then.
extern std::string SaveFolderName;
// The single-block file a SAVE is collecting, from its header save to the
// data save that completes it and writes it (no name: none).
struct SingleBlockSave {
    std::string name;
    bool fromMemory = false; // named from the header: links are not followed
    std::vector<uint8_t> bytes;
    bool Pending() const { return !name.empty(); }
};
extern SingleBlockSave PendingSave;

// The file question: Dialog (machine/host.h) unless replaced. Returns a
// name owned by the callee and valid until the next question, or nullptr
// for a cancelled or empty answer.
extern const char* (*AskTapeName)(const char* prompt, bool save);

void SetLoadSaveTraps(); // patches the BASIC ROM page of the current model
void Loader();           // ED FC
void Saver();            // ED FD

// The 17 header bytes at an emulated address (16-bit wrap); stores go
// through the memory write rule.
void HeaderFromMemory(TapeHeader& record, uint16_t address);
void HeaderToMemory(const TapeHeader& record, uint16_t address);
void HeaderFromBytes(TapeHeader& record, const uint8_t* bytes);
void HeaderToBytes(const TapeHeader& record, uint8_t* bytes);

// --- shared by the loaders and the saver ------------------------------------

// Returns to the trapped routine's caller: PC = word at SP, SP += 2.
void PopPc();
// The ROM's "tape loading error" report: PC = 0x0806, stack unchanged.
void TapeErrorExit();
// A tape file that fails in the middle of a load (it ends inside the block
// being loaded, cannot be read, or the block is damaged): the reason is
// reported with the file's name and the file noted as unusable (the
// window's notice; qelo-run fails). The load itself ends as the ROM's does.
void NoteFailedTape(const char* name, const std::string& reason);
constexpr uint16_t kTapeErrorAddress = 0x0806;
// The ROM's load-bytes routine, where the LOAD trap sits.
constexpr uint16_t kLoadBytesAddress = 0x0556;
// Where the SAVE trap sits in the save-bytes routine, and the value of the
// LD HL,nn it replaces there: the routine's first instruction on the 48K
// and 128K ROMs, its third (after LD HL,0x053F and PUSH HL) on the +3's.
constexpr uint16_t kSaveBytesAddress = 0x04C2, kSaveBytesAddressPlus3 = 0x04C6;
constexpr uint16_t kSaveTrapHl = 0x053F, kSaveTrapHlPlus3 = 0x1F80;

// Moves DE bytes between the file and memory at IX as the ROM's routine
// leaves its registers: IX advances per byte and DE counts down, ending at
// 0xFFFF after a full transfer. LOAD stores through the write rule, VERIFY
// compares. The end of the file or a VERIFY difference clears Cpu.Carry() and
// stops. Every byte read is folded into parity; returns the bytes read.
int TransferBytes(FILE* file, bool load, uint8_t& parity);

// A file name taken from Spectrum memory: '/' and NUL mapped to '_'.
std::string NameFromMemory(const char* chars, int length);
// A name in the run's save folder (the name alone while there is none, or
// it is ".").
std::string InSaveFolder(const std::string& name);
// "." and ".." never name a tape file.
bool IsRefusedName(const std::string& name);
// Header name length without trailing spaces (may be 0), and the saver's
// form that keeps the first character.
int TrimmedNameLength(const char* name);
int SaveNameLength(const char* name);

// Whether the file holds .TAP blocks: it begins with a whole block (a length
// of at least 2 that fits, flag 0 or 255, the exclusive-or of flag, data and
// checksum 0),
// or it is a chain of blocks (at least one of them of 2 bytes or more) that
// ends exactly with the file. The file is left at its start.
bool IsTapFile(FILE* file);

// The three loaders behind Loader (which has refreshed the window).
void LoadTapBlock(); // `in` is a .TAP file
// One .TAP block of `length` bytes (flag, data, checksum) from a file at
// the block's flag byte, as the ROM's request asks; returns through PopPc.
// Reads the file to the block's end (or its own end). With a name, a block
// that matches the request but is cut by the end of the file, cannot be
// read or has a wrong checksum is a failed tape (NoteFailedTape).
void LoadTapBlockFrom(FILE* file, int length, const char* name = nullptr);
void LoadSingleBlockHeader(); // single-block mode, A = 0
void LoadSingleBlockData();   // single-block mode, A != 0
// The header request answered from `in`, just opened under name and not a
// .TAP file: its own header, a plain file's, or an SNA snapshot.
void PresentFileHeader(const std::string& name);
