// Fuzzes the tape recorder with any series of MIC edges (gaps of every
// length, from none to hours): a recording either says nothing was
// recorded or makes a TZX file that the deck takes and plays to its end
// without a failure.
#include "media/tapedeck.h"
#include "media/taperecorder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TapeRecorder recorder;
    recorder.Start(data[0] & 1);
    // Each pair of bytes is the time to the next edge: its low 15 bits in
    // T-states, scaled up by 2^10 when the top bit is set.
    int64_t t = 0;
    bool level = data[0] & 1;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const uint32_t word = data[i] | data[i + 1] << 8;
        t += (word & 0x8000) ? int64_t(word & 0x7FFF) << 10 : word;
        recorder.Edge(t, level = !level);
    }
    std::vector<uint8_t> tzx;
    std::string error;
    if (!recorder.Finish(tzx, error)) {
        if (error.empty() || !tzx.empty()) abort();
        return 0;
    }
    TapeDeck deck;
    if (!deck.Insert(tzx.data(), tzx.size(), "recorded", error)) abort(); // its own tape
    deck.Play(0);
    deck.AdvanceTo(t + (int64_t(1) << 40));
    if (!deck.AtEnd() || !deck.Failure().empty()) abort();
    return 0;
}
