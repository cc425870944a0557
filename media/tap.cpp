// Loading from .TAP files: each block is a 16-bit little-endian length n, a
// flag byte, n - 2 data bytes and a checksum (exclusive-or of the flag and
// the data). One trap call consumes one block, so the ROM's search for a
// header walks through the file block by block.
#include "core/util.h"
#include "machine/cpu.h"
#include "media/loadsave.h"

namespace {

// Opens the next .TAP file when none is open and reads the next block
// length. At the end of a file the user is asked for the next one. Returns
// -1 when the question was cancelled or the file could not be opened.
int NextBlockLength() {
    for (;;) {
        if (!in) {
            const char* name = AskTapeName("Enter .TAP file name for load", false);
            if (!name) return -1;
            in = OpenUserFile(name, "r", kTapeFileType);
            if (!in) return -1;
        }
        const int low = getc(in);
        const int high = low == EOF ? EOF : getc(in);
        if (high != EOF) return low | high << 8;
        fclose(in);
        in = nullptr;
    }
}

// Reads past the rest of a block (a length beyond the end of the file just
// reaches the end).
void Skip(FILE* file, int count) {
    while (count-- > 0 && getc(file) != EOF) {
    }
}

} // namespace

void LoadTapBlock() {
    const int length = NextBlockLength();
    if (length < 0) {
        TapeErrorExit();
        return;
    }
    LoadTapBlockFrom(in, length);
}

void LoadTapBlockFrom(FILE* file, int length) {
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
    if (Cpu.Carry()) {
        const int checksum = getc(file);
        if (checksum != EOF) consumed++;
        if (checksum == EOF || checksum != parity) Cpu.SetCarry(0);
    }
    if (!Cpu.Carry()) Skip(file, length - consumed);
    PopPc();
}
