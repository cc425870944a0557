/*
 * Gathers 16-bit sound during a run and turns it into a WAV image in memory. SoundSamples appends
 * blocks, the first fixing the format; Write has WavFile put the header before them and passes
 * everything to ReplaceFile in one call.
 */
#include "tools/qelo-run/Wav.h"

#include "core/util.h"

#include <bit>
#include <cstring>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

} // namespace

std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, int channels, int rate) {
    const uint32_t data = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + data);
    PutTag(out, "RIFF");
    // Counts the bytes after this field: the 44-byte header less its first 8, so 8 bytes of
    // samples give 44.
    Put32(out, 36 + data);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, uint32_t(channels));
    Put32(out, uint32_t(rate));
    Put32(out, uint32_t(rate * channels * 2)); // bytes per second
    Put16(out, uint32_t(channels * 2));        // bytes per sample frame
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, data);
    // The samples are little-endian on the host already.
    static_assert(std::endian::native == std::endian::little);
    const size_t header = out.size();
    out.resize(header + data);
    // An empty vector may return a null data(), which memcpy must not get even for zero bytes.
    if (data) std::memcpy(out.data() + header, samples.data(), data);
    return out;
}

void WavRecorder::SoundSamples(const int16_t* samples, int count, int channels, int rate) {
    // Zero mChannels means no block has come yet; a later block in another format is dropped
    // whole.
    if (mChannels && (channels != mChannels || rate != mRate)) return; // one format per file
    mChannels = channels;
    mRate = rate;
    // count is per channel: 100 stereo frames add 200 values.
    mSamples.insert(mSamples.end(), samples, samples + size_t(count) * size_t(channels));
}

bool WavRecorder::Write(const std::string& path) const {
    // Without a block both members are still zero, which would describe no playable format.
    const int channels = mChannels ? mChannels : SoundChannels();
    const std::vector<uint8_t> bytes =
        WavFile(mSamples, channels, mRate ? mRate : sound::kSampleRate);
    if (!ReplaceFile(path.c_str(), bytes.data(), bytes.size())) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to write <%s>", path.c_str());
        return false;
    }
    return true;
}
