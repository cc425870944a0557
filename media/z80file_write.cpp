// Writing Z80 snapshots: a version 2 header for the 48K and the 128K, which
// every program reads, and a version 3 header with the +3 type and the last
// 0x1FFD value for the +3, so that its ROM and all-RAM paging survive; then
// one compressed block per RAM page. Writing never changes the machine.
#include "core/util.h"
#include "machine/mem.h"
#include "media/snapshot.h"
#include "media/snapshot_image.h"

namespace {

constexpr int kV2HeaderSize = 55;
constexpr int kV3HeaderSize = 87; // an additional header of 55 bytes

// The T-state counter of version 3: the T-states since the interrupt, as a
// count down within the frame's quarter (bytes 55-56) and that quarter's
// number (byte 57), 0 standing for the last quarter.
void PutTstates(uint8_t* h) {
    const int frame = cyclesPerFrame;
    const int quarter = frame / 4 > 0 ? frame / 4 : 1;
    int t = Tstates;
    if (t < 0) t = 0;
    int k = t / quarter;
    if (k > 3) k = 3;
    const int low = (k + 1) * quarter - 1 - t;
    PutWord(h, 55, static_cast<uint16_t>(low < 0 ? 0 : low));
    h[57] = static_cast<uint8_t>((k + 3) % 4);
}

void FillHeader(const SnapshotImage& image, uint8_t* h, int size) {
    const z80::Registers& c = image.cpu;
    h[0] = c.A;
    h[1] = c.F;
    PutWord(h, 2, c.BC);
    PutWord(h, 4, c.HL);
    PutWord(h, 6, 0); // an additional header follows
    PutWord(h, 8, c.SP);
    h[10] = c.I;
    h[11] = c.R & 0x7F;
    h[12] = static_cast<uint8_t>(c.R >> 7 | (image.border & 7) << 1);
    PutWord(h, 13, c.DE);
    PutWord(h, 15, c.BC_);
    PutWord(h, 17, c.DE_);
    PutWord(h, 19, c.HL_);
    h[21] = c.A_;
    h[22] = c.F_;
    PutWord(h, 23, c.IY);
    PutWord(h, 25, c.IX);
    h[27] = c.IFF1;
    h[28] = c.IFF2;
    // Kempston joystick; the issue 2 bit keeps the keyboard setting, which
    // the reader sets from it.
    h[29] = static_cast<uint8_t>((c.IM & 3) | 0x40 | (image.issue == 2 ? 0x04 : 0));
    PutWord(h, 30, static_cast<uint16_t>(size - 32));
    PutWord(h, 32, c.PC);
    if (image.machine == 3) {
        h[34] = 7;
    } else {
        h[34] = static_cast<uint8_t>((image.machine == 48 ? 0 : 3) + (image.if1 ? 1 : 0));
    }
    h[35] = image.last7ffd;
    h[36] = image.if1Paged ? 0xFF : 0;
    h[37] = 0;
    h[38] = image.lastfffd;
    for (int i = 0; i < 16; ++i)
        h[39 + i] = image.psg[i];
    if (size == kV3HeaderSize) {
        PutTstates(h);
        h[61] = h[62] = 0xFF; // 0x0000 to 0x3FFF hold ROM
        h[86] = image.last1ffd;
    }
}

void AppendBlock(const SnapshotBytes& bank, int number, SnapshotBytes& bytes) {
    static uint8_t buffer[3 + kZ80PageMaxCompressed];
    SnapshotBytes filler;
    const uint8_t* page = bank.data();
    if (bank.size() != kBankSize) {
        filler.assign(kBankSize, 0xFF);
        page = filler.data();
    }
    const size_t length = CompressZ80Page(page, buffer + 3);
    PutWord(buffer, 0, static_cast<uint16_t>(length));
    buffer[2] = static_cast<uint8_t>(number);
    bytes.insert(bytes.end(), buffer, buffer + length + 3);
}

} // namespace

void BuildZ80(const SnapshotImage& image, SnapshotBytes& bytes) {
    const int size = image.machine == 3 ? kV3HeaderSize : kV2HeaderSize;
    bytes.assign(static_cast<size_t>(size), 0);
    FillHeader(image, bytes.data(), size);
    if (image.machine == 48) {
        // Banks 2, 0 and 5 as pages 4, 5 and 8.
        AppendBlock(image.banks[2], 4, bytes);
        AppendBlock(image.banks[0], 5, bytes);
        AppendBlock(image.banks[5], 8, bytes);
    } else {
        for (int bank = 0; bank < 8; ++bank)
            AppendBlock(image.banks[bank], bank + 3, bytes);
    }
}

int WriteZ80File(const char* name) {
    SnapshotBytes bytes;
    BuildZ80(CaptureSnapshot(), bytes);
    return SaveSnapshotBytes(name, bytes, kSnapshotFileType);
}
