// Loading from .TAP files: each block is a 16-bit little-endian length n, a
// flag byte, n - 2 data bytes and a checksum (exclusive-or of the flag and
// the data). One trap call consumes one block, so the ROM's search for a
// header walks through the file block by block. At the end of a file the
// user is asked for the next one, which may be of any kind.
#include "core/util.h"
#include "machine/cpu.h"
#include "media/loadsave.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Reads the next block length from `in`. At the end of the file it is
// closed and the user asked for the next: -1 when the question was
// cancelled or the file could not be opened, -2 when the new file is no
// .TAP file (it is then open as `in`, under name, for the other loaders).
int NextBlockLength(std::string& name) {
    for (;;) {
        const int low = getc(LoadingFile.get());
        const int high = low == EOF ? EOF : getc(LoadingFile.get());
        if (high != EOF) return low | high << 8;
        LoadingFile.reset();
        LoadingIsTap = false;
        const char* answer = AskTapeName("Enter file name for load", false);
        if (!answer) return -1;
        name = answer;
        LoadingName = answer;
        LoadingFile.reset(OpenUserFile(answer, "r", kTapeFileType));
        if (!LoadingFile) {
            OrvMesg(MESG_WARNING_ERRNO, "can't open %s", answer);
            return -1;
        }
        if (!IsTapFile(LoadingFile.get())) return -2;
        LoadingIsTap = true;
    }
}

// Reads past the rest of a block (a length beyond the end of the file just
// reaches the end).
void Skip(FILE* file, int count) {
    while (count-- > 0 && getc(file) != EOF) {
    }
}

} // namespace

bool IsTapFile(FILE* file) {
    long long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    rewind(file);
    // The first block must be whole, with its checksum right; the file may
    // end inside a later one (a damaged tape still loads up to there).
    const int low = getc(file);
    const int high = low == EOF ? EOF : getc(file);
    const int length = high == EOF ? 0 : (low | high << 8);
    bool tap = length >= 2 && 2 + length <= size;
    uint8_t parity = 0;
    for (int i = 0; tap && i < length; ++i) {
        const int c = getc(file);
        // The first block is a header (flag 0) or headerless data (255).
        if (c == EOF || (i == 0 && c != 0x00 && c != 0xFF)) tap = false;
        parity ^= static_cast<uint8_t>(c);
    }
    if (tap && parity == 0) {
        rewind(file);
        return true;
    }
    // Or a chain of blocks that ends exactly with the file (a tape whose
    // first checksum is wrong).
    long long at = 0;
    int blocks = 0;
    while (at + 2 <= size && fseek(file, at, SEEK_SET) == 0) {
        const int l = getc(file);
        const int h = l == EOF ? EOF : getc(file);
        if (h == EOF) break;
        const int n = l | h << 8;
        at += 2 + n;
        if (n >= 2) ++blocks; // damaged ones of 0 or 1 bytes are skipped when read
    }
    rewind(file);
    return blocks > 0 && at == size;
}

void LoadTapBlock() {
    std::string name;
    const int length = NextBlockLength(name);
    if (length == -2) { // the next file is of another kind
        if (Cpu.A == 0)
            PresentFileHeader(name);
        else
            LoadSingleBlockData();
        return;
    }
    if (length < 0) {
        TapeErrorExit();
        return;
    }
    LoadTapBlockFrom(LoadingFile.get(), length, LoadingName.c_str());
}

// Why a block that matched the request did not load, or "": the file ended
// inside it (got of its length bytes there) or could not be read.
std::string CutShort(FILE* file, int got, int length) {
    if (ferror(file)) return std::string("it cannot be read: ") + std::strerror(errno);
    if (!feof(file)) return "";
    return "it ends inside a block: " + std::to_string(got) + " of its " + std::to_string(length) +
           " bytes are there";
}

void LoadTapBlockFrom(FILE* file, int length, const char* name) {
    const bool load = Cpu.Carry() != 0;
    Cpu.SetCarry(0);
    if (length < 2) {
        // Not even a flag byte and a checksum: a damaged file. Skipped like a
        // block that does not match.
        OrvMesg(MESG_WARNING, "damaged .TAP block of length %d skipped", length);
        Skip(file, length);
        PopPc();
        return;
    }
    const int flag = getc(file);
    if (flag == EOF) {
        NoteFailedTape(name, CutShort(file, 0, length));
        PopPc();
        return;
    }
    int consumed = 1;
    Cpu.SetCarry(1);
    if (flag != Cpu.A || length != Cpu.DE + 2) {
        Cpu.SetCarry(0);
        Skip(file, length - consumed);
        PopPc();
        return;
    }
    uint8_t parity = static_cast<uint8_t>(flag);
    consumed += TransferBytes(file, load, parity);
    bool damaged = false;
    if (Cpu.Carry()) {
        const int checksum = getc(file);
        if (checksum != EOF) consumed++;
        damaged = checksum != EOF && checksum != parity;
        if (checksum == EOF || damaged) Cpu.SetCarry(0);
    }
    if (const std::string cut = CutShort(file, consumed, length); !cut.empty())
        NoteFailedTape(name, cut);
    else if (damaged)
        NoteFailedTape(name, "the checksum of its block of " + std::to_string(length) +
                                 " bytes is wrong: the tape is damaged");
    if (!Cpu.Carry()) Skip(file, length - consumed);
    PopPc();
}
