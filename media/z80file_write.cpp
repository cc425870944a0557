// Writing Z80 snapshots: a version 2 header and one compressed block per RAM
// page. Writing never changes the machine.
#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "media/snapshot.h"
#include "z80/emul.h"

namespace {

constexpr int kV2HeaderSize = 55;

void FillHeader(uint8_t* h) {
    const ZXConfig& conf = *ZXConfig::smpConf;
    // The +3 has no Interface 1, whatever `if1` says: its snapshot is a
    // plain 128K one, and its ROM 2 (+3DOS, page 2 as well) is no
    // Interface 1 ROM to page in on loading.
    const bool plus3 = conf.machine == 3;
    const bool if1 = conf.if1 && !plus3;
    h[0] = Cpu.A;
    h[1] = Cpu.F;
    PutWord(h, 2, Cpu.BC);
    PutWord(h, 4, Cpu.HL);
    PutWord(h, 6, 0); // a version 2 header follows
    PutWord(h, 8, Cpu.SP);
    h[10] = Cpu.I;
    h[11] = Cpu.R & 0x7F;
    h[12] = static_cast<uint8_t>(Cpu.R >> 7 | (LastBorderColor & 7) << 1);
    PutWord(h, 13, Cpu.DE);
    PutWord(h, 15, Cpu.BC_);
    PutWord(h, 17, Cpu.DE_);
    PutWord(h, 19, Cpu.HL_);
    h[21] = Cpu.A_;
    h[22] = Cpu.F_;
    PutWord(h, 23, Cpu.IY);
    PutWord(h, 25, Cpu.IX);
    h[27] = Cpu.IFF1;
    h[28] = Cpu.IFF2;
    // Kempston joystick; the issue 2 bit keeps the keyboard setting, which
    // the reader sets from it.
    h[29] = static_cast<uint8_t>((Cpu.IM & 3) | 0x40 | (conf.issue == 2 ? 0x04 : 0));
    PutWord(h, 30, 23);
    PutWord(h, 32, Cpu.PC);
    h[34] = static_cast<uint8_t>((conf.machine == 48 ? 0 : 3) + (if1 ? 1 : 0));
    h[35] = Last0x7FFD;
    h[36] = (!plus3 && RealPageNumbers[0] == 2) ? 0xFF : 0;
    h[37] = 0;
    h[38] = Last0xFFFD;
    for (int i = 0; i < 16; ++i)
        h[39 + i] = PSG[i];
}

struct Block {
    int page;   // in the page table
    int number; // in the file
};
constexpr Block k48Blocks[] = {{6, 4}, {4, 5}, {9, 8}};

} // namespace

int writeZ80Page(int page, int number, FILE* file) {
    static uint8_t buffer[3 + kZ80PageMaxCompressed];
    const size_t length = CompressZ80Page(RealMemory[page], buffer + 3);
    buffer[0] = static_cast<uint8_t>(length);
    buffer[1] = static_cast<uint8_t>(length >> 8);
    buffer[2] = static_cast<uint8_t>(number);
    if (fwrite(buffer, 1, length + 3, file) != length + 3) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to write memory block %d", page);
        return -1;
    }
    return 0;
}

int writeZ80Format(const char* name) {
    FILE* file = tfopen(name, "w", kSnapshotFileType);
    if (!file) {
        OrvMesg(MESG_ERROR_ERRNO, "couldn't open <%s> for writing", name);
        return -1;
    }
    Z80_StoreFlags();
    uint8_t header[kV2HeaderSize];
    FillHeader(header);
    if (fwrite(header, 1, kV2HeaderSize, file) != kV2HeaderSize) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to write snapshot header");
        fclose(file);
        return -1;
    }
    int last = 0;
    if (ZXConfig::smpConf->machine == 48) {
        for (const Block& block : k48Blocks) {
            last = block.page;
            if (writeZ80Page(block.page, block.number, file) < 0) {
                fclose(file);
                return -1;
            }
        }
    } else {
        for (int page = 4; page < kNumPages; ++page) {
            last = page;
            if (writeZ80Page(page, page - 1, file) < 0) {
                fclose(file);
                return -1;
            }
        }
    }
    // A full disk may only show when the buffer is flushed.
    if (fflush(file) != 0) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to write memory block %d", last);
        fclose(file);
        return -1;
    }
    fclose(file);
    return 0;
}
