// The tape traps' shared state and the pieces every loader and the saver use:
// the header record, returning to the ROM, and the byte transfer.
#include "media/loadsave.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/cpu.h"
#include "machine/host.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/tapeport.h"

// Type 3 is a CODE block in the Spectrum's tape format, where param1 is the start address, here
// 0x8000.
const TapeHeader kPlainFileHeader = {
    3, {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}, 0, 0x8000, 0};

FileHandle LoadingFile;
bool LoadingIsTap = false;
std::string LoadingName;
SingleBlockSave PendingSave;
std::string TapeSaveName;
std::string SaveFolderName;
const char* (*AskTapeName)(const char* prompt, bool save) = Dialog;

// Needs 17 readable bytes; the three words are little-endian, so 0x00, 0x1B at bytes 11 and 12
// give length 0x1B00 = 6912.
void HeaderFromBytes(TapeHeader& record, const uint8_t* bytes) {
    record.type = bytes[0];
    for (int i = 0; i < kHeaderNameSize; i++)
        record.name[i] = static_cast<char>(bytes[1 + i]);
    record.length = static_cast<uint16_t>(bytes[11] | bytes[12] << 8);
    record.param1 = static_cast<uint16_t>(bytes[13] | bytes[14] << 8);
    record.param2 = static_cast<uint16_t>(bytes[15] | bytes[16] << 8);
}

void HeaderToBytes(const TapeHeader& record, uint8_t* bytes) {
    bytes[0] = record.type;
    for (int i = 0; i < kHeaderNameSize; i++)
        bytes[1 + i] = static_cast<uint8_t>(record.name[i]);
    const uint16_t words[3] = {record.length, record.param1, record.param2};
    for (int i = 0; i < 3; i++) {
        bytes[11 + 2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        bytes[12 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
    }
}

void HeaderFromMemory(TapeHeader& record, uint16_t address) {
    uint8_t bytes[kHeaderSize];
    for (int i = 0; i < kHeaderSize; i++)
        bytes[i] = ReadByte(static_cast<uint16_t>(address + i));
    HeaderFromBytes(record, bytes);
}

// WriteByte drops bytes aimed at ROM, so a header sent there is lost without a report.
void HeaderToMemory(const TapeHeader& record, uint16_t address) {
    uint8_t bytes[kHeaderSize];
    HeaderToBytes(record, bytes);
    for (int i = 0; i < kHeaderSize; i++)
        WriteByte(static_cast<uint16_t>(address + i), bytes[i]);
}

// Works as a Z80 RET, taking the return address off the emulated stack.
void PopPc() {
    Cpu.PC = ReadWord(Cpu.SP);
    Cpu.SP = static_cast<uint16_t>(Cpu.SP + 2);
}

void TapeErrorExit() {
    Cpu.PC = kTapeErrorAddress;
}

void NoteFailedTape(const char* name, const std::string& reason) {
    if (!name || !*name) return;
    OrvMesg(MESG_ERROR, "tape <%s> failed to load: %s", name, reason.c_str());
    NoteUnusableFile(std::string("tape <") + name + ">");
}

// Stores up to DE bytes from IX on, or compares them when load is false; carry is cleared at end
// of file or on a mismatch and otherwise left as the caller set it.
int TransferBytes(FILE* file, bool load, uint8_t& parity) {
    int count = 0;
    while (Cpu.DE--) {
        const int c = getc(file);
        if (c == EOF) {
            Cpu.SetCarry(0);
            break;
        }
        count++;
        const uint8_t byte = static_cast<uint8_t>(c);
        // Parity and count take in the byte before the compare, so a mismatching byte is included
        // in both, while IX stays at its address.
        parity ^= byte;
        if (load) {
            WriteByte(Cpu.IX, byte);
        } else if (ReadByte(Cpu.IX) != byte) {
            Cpu.SetCarry(0);
            break;
        }
        Cpu.IX++;
    }
    return count;
}

void Loader() {
    ScreenRefresh();
    // TapeTrapLoad gets the first chance; after it an open tap file supplies the block, and
    // failing that A, the flag byte the ROM expects, chooses: 0 a header, anything else data.
    if (TapeTrapLoad()) return;
    if (LoadingFile && LoadingIsTap)
        LoadTapBlock();
    else if (Cpu.A == 0)
        LoadSingleBlockHeader();
    else
        LoadSingleBlockData();
}
