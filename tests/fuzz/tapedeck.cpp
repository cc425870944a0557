// Fuzzes the tape deck with hostile tape images (TZX, TAP, PZX, CSW and the
// compressed forms, as libspectrum finds them): an image either is refused
// with a message or plays. A playing tape is run for a bounded time in
// steps, its blocks chosen and searched for standard blocks as the deck's
// users do; the deck must stay within its bounds and never hang.
#include "media/tapedeck.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TapeDeck deck;
    std::string error;
    if (!deck.Insert(data, size, "fuzz", error)) {
        if (error.empty()) abort(); // a refusal always says why
        return 0;
    }
    const int blocks = static_cast<int>(deck.Blocks().size());
    int64_t now = 0;
    deck.Play(now);
    for (int step = 0; step < 200; step++) {
        now += 10000;
        deck.Level(now);
        if (deck.CurrentBlock() < 0 || deck.CurrentBlock() > blocks) abort();
        const double progress = deck.Progress(now);
        if (progress < 0 || progress > 1) abort();
        if (step % 50 == 49) {
            std::vector<uint8_t> bytes;
            const int standard = deck.NextStandardBlock(bytes);
            if (standard >= blocks) abort();
            if (standard >= 0) deck.SkipPast(standard, now);
            deck.SelectBlock(step % (blocks ? blocks : 1), now);
            deck.Play(now);
        }
    }
    return 0;
}
