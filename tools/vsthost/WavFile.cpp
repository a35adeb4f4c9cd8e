/*
 * Serialises audio channels into a RIFF WAVE file in memory, then writes it in one call. The put
 * helpers append little-endian integers and four-character tags; writeWavFile builds the RIFF
 * header, an 18-byte fmt chunk and the data chunk, interleaving samples frame by frame as 32-bit
 * float or 16-bit PCM.
 */
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;

// Appends the low 16 bits of v, least significant byte first.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

void putTag(std::vector<std::uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

} // namespace

// Returns false for no channels, a file that cannot be opened, a short write or a failed close.
// Channel 0 sets the frame count: shorter channels are padded with zeros, longer ones are cut.
bool writeWavFile(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate, bool pcm16)
{
    if (channels.empty())
        return false;
    const std::size_t frames = channels[0].size();
    const std::uint32_t channelCount = static_cast<std::uint32_t>(channels.size());
    const std::uint32_t bytesPerSample = pcm16 ? 2 : 4;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channelCount * bytesPerSample);

    std::vector<std::uint8_t> out;
    out.reserve(dataBytes + 64);
    putTag(out, "RIFF");
    // Counts everything after this field: the WAVE tag, the fmt chunk's header and 18 bytes, and
    // the data chunk's header and samples.
    put32(out, 4 + (8 + 18) + (8 + dataBytes));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 18);
    put16(out, pcm16 ? kFormatPcm : kFormatFloat);
    put16(out, channelCount);
    put32(out, static_cast<std::uint32_t>(sampleRate));
    // Stereo 16-bit at 44100 Hz gives a byte rate of 176400 and a block align of 4.
    put32(out, static_cast<std::uint32_t>(sampleRate) * channelCount * bytesPerSample);
    put16(out, channelCount * bytesPerSample);
    put16(out, bytesPerSample * 8);
    // The fmt extension size, zero, filling the chunk out to 18 bytes.
    put16(out, 0);
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::size_t i = 0; i < frames; ++i) {
        for (const std::vector<float>& channel : channels) {
            const float sample = i < channel.size() ? channel[i] : 0.0f;
            if (pcm16) {
                // Clamping keeps the scaled value within int16: 1.0 becomes 32767 and -1.0 becomes
                // -32767.
                const float clamped = std::clamp(sample, -1.0f, 1.0f);
                put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0f))));
            } else {
                std::uint32_t bits = 0;
                static_assert(sizeof bits == sizeof sample);
                // Floats are written by their bit pattern, so NaNs and infinities reach the file
                // unchanged.
                std::copy_n(reinterpret_cast<const std::uint8_t*>(&sample), 4, reinterpret_cast<std::uint8_t*>(&bits));
                put32(out, bits);
            }
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}
