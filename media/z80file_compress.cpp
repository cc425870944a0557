// The compression of Z80 snapshot pages: ED ED n v stands for n bytes v,
// every other byte for itself. The writer's choices decide the bytes of
// every file written, so they follow one fixed rule (see CompressZ80Page).
#include "machine/mem.h"
#include "media/snapshot.h"

namespace {

constexpr uint8_t kEscape = 0xED;
constexpr int kMaxRun = 255;

} // namespace

// Runs longer than four are coded (ED ED n v takes four bytes), and so are
// runs of two to four ED bytes, which could not stand for themselves. A
// single ED takes the following byte with it unchanged, so that the reader
// never sees ED ED where no run code was meant.
size_t CompressZ80Page(const uint8_t* page, uint8_t* out) {
    size_t emitted = 0;
    int offset = 0;
    while (offset < kPageSize) {
        const uint8_t byte = page[offset];
        int run = 1;
        while (offset + run < kPageSize && run < kMaxRun && page[offset + run] == byte)
            ++run;
        if (run > 4 || (byte == kEscape && run >= 2)) {
            out[emitted++] = kEscape;
            out[emitted++] = kEscape;
            out[emitted++] = static_cast<uint8_t>(run);
            out[emitted++] = byte;
            offset += run;
        } else if (byte == kEscape) {
            out[emitted++] = kEscape;
            ++offset;
            if (offset < kPageSize) out[emitted++] = page[offset++];
        } else {
            for (int i = 0; i < run; ++i)
                out[emitted++] = byte;
            offset += run;
        }
    }
    return emitted;
}

size_t ExpandZ80Data(const uint8_t* data, size_t n, uint8_t* out, size_t capacity) {
    size_t produced = 0;
    auto put = [&](uint8_t value) {
        if (produced < capacity) out[produced] = value;
        ++produced;
    };
    size_t i = 0;
    while (i < n) {
        if (data[i] == kEscape && i + 1 < n && data[i + 1] == kEscape) {
            if (i + 3 >= n) break; // the data ends inside the run code
            for (int count = data[i + 2]; count > 0; --count)
                put(data[i + 3]);
            i += 4;
        } else {
            put(data[i++]); // a lone ED is an ordinary byte
        }
    }
    return produced;
}

size_t DecompressZ80Block(const uint8_t* data, size_t n, uint8_t* page) {
    const size_t produced = ExpandZ80Data(data, n, page, kPageSize);
    return produced < kPageSize ? produced : kPageSize;
}
