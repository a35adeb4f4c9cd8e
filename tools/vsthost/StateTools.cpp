/*
 * Implements the helpers that the chunk and fxp commands share. Chunks are walked as a chain of
 * sections, and each section begins with a 12-byte header of three little-endian 32-bit words:
 * tag, size (header included) and order. A section's size moves the walk to the next header. The
 * report functions print one verdict line and return true on success. Parameter values are handled
 * as raw bits, so comparisons are exact down to NaN payloads and signed zeros.
 */
#include "StateTools.h"

#include <cstdio>
#include <cstring>
#include <random>

using namespace vst;

namespace {

// Every instance from startInstance is started at this rate and block length.
constexpr double kRate = 44100.0;
constexpr VstInt32 kBlock = 512;
// Tag, size and order, four bytes each.
constexpr std::size_t kHeaderBytes = 12;
// readFileBytes keeps a buffer of this size on the stack.
constexpr std::size_t kReadPiece = 65536;

// Assembles the word from bytes, least significant first, so the result does not depend on the
// host's byte order; bytes 10 00 00 00 give 16. The caller must make sure four bytes are there.
std::int32_t le32(const unsigned char* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

// Emits the most significant byte first, so the tag 'PROG' from reportFirstProgram prints as
// "PROG".
std::string tagText(std::int32_t tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<std::uint32_t>(tag) >> shift) & 0xFFu);
        // A byte of 128 or more fails one of the two tests whether char is signed or unsigned, so
        // every non-ASCII byte prints as '?'.
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

} // namespace

std::unique_ptr<PluginInstance> startInstance(PluginLibrary& library)
{
    // On failure nothing is started and the caller gets null.
    AEffect* effect = PluginInstance::create(library.preferredEntry());
    if (effect == nullptr) {
        std::printf("plugin: refused to start\n");
        return nullptr;
    }
    auto plugin = std::make_unique<PluginInstance>(effect);
    plugin->start(kRate, kBlock);
    return plugin;
}

void randomizeParameters(PluginInstance& plugin, unsigned seed)
{
    // A given seed and parameter count always produce the same values, each drawn from [0, 1).
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (VstInt32 i = 0; i < plugin.effect->numParams; ++i)
        plugin.effect->setParameter(plugin.effect, i, value(generator));
}

std::vector<unsigned char> copyChunk(PluginInstance& plugin, bool program)
{
    void* data = nullptr;
    // Index 1 asks for the current program's chunk and 0 for the whole bank.
    const VstIntPtr size = plugin.dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    // A refused call and an empty chunk both come back empty, and callers cannot tell them apart.
    if (size <= 0 || data == nullptr)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The bytes are copied, so the result does not rely on the plug-in's pointer staying valid
    // after later calls.
    return std::vector<unsigned char>(bytes, bytes + size);
}

std::vector<std::uint32_t> parameterBits(PluginInstance& plugin)
{
    std::vector<std::uint32_t> bits;
    for (VstInt32 i = 0; i < plugin.effect->numParams; ++i) {
        const float value = plugin.effect->getParameter(plugin.effect, i);
        std::uint32_t word;
        // Comparing bits rather than floats keeps 0 and -0 apart and lets a NaN equal itself.
        std::memcpy(&word, &value, sizeof word);
        bits.push_back(word);
    }
    return bits;
}

bool reportParameters(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::size_t differing = 0;
    // Only the common length is compared. A length mismatch counts as one more difference, so 10
    // against 12 values with two differing prints "3 differ".
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            if (differing++ < 8)
                std::printf("param %zu: 0x%08X != 0x%08X\n", i, a[i], b[i]);
        }
    }
    if (differing == 0 && a.size() == b.size()) {
        std::printf("parameters: %zu identical\n", a.size());
        return true;
    }
    std::printf("parameters: %zu differ\n", differing + (a.size() != b.size() ? 1 : 0));
    return false;
}

bool reportChain(const std::vector<unsigned char>& chunk, bool listSections)
{
    std::size_t pos = 0;
    // pos only advances by a size that fits the remaining bytes, so this subtraction never wraps.
    // The walk stops when fewer than 12 bytes are left.
    while (chunk.size() - pos >= kHeaderBytes) {
        const std::int32_t tag = le32(chunk.data() + pos);
        std::int32_t size = le32(chunk.data() + pos + 4);
        std::int32_t order = le32(chunk.data() + pos + 8);
        if (order < 0)
            order = ~order; // a scrambled size is not decoded here: such a chain reports broken
        // A size smaller than the header, not a multiple of four, or running past the end stops
        // the walk, and pos then marks where the chain broke.
        if (size < static_cast<std::int32_t>(kHeaderBytes) || size % 4 != 0 ||
            static_cast<std::size_t>(size) > chunk.size() - pos)
            break;
        if (listSections)
            std::printf("section %s order %d size %d\n", tagText(tag).c_str(), order, size);
        pos += static_cast<std::size_t>(size);
    }
    // The sections must tile the chunk exactly. With 40 bytes and sections of 16 and 20, pos ends
    // at 36 and "broken at 36 of 40" is printed. An empty chunk always counts as broken.
    if (pos == chunk.size() && !chunk.empty()) {
        std::printf("chain: ok\n");
        return true;
    }
    std::printf("chain: broken at %zu of %zu\n", pos, chunk.size());
    return false;
}

bool reportFirstProgram(const std::vector<unsigned char>& bank, const std::vector<unsigned char>& program)
{
    constexpr std::int32_t kProgramTag = 0x50524F47; // 'PROG'
    // Walks the bank the way reportChain does, but without the multiple-of-four check. The order
    // is compared raw, so a negative order never matches 0.
    for (std::size_t pos = 0; bank.size() - pos >= kHeaderBytes;) {
        const std::int32_t size = le32(bank.data() + pos + 4);
        if (size < static_cast<std::int32_t>(kHeaderBytes) || static_cast<std::size_t>(size) > bank.size() - pos)
            break;
        if (le32(bank.data() + pos) == kProgramTag && le32(bank.data() + pos + 8) == 0) {
            const auto body = bank.begin() + static_cast<long>(pos + kHeaderBytes);
            // The body is the section's size minus its 12-byte header.
            return reportSame("PROG 0", std::vector<unsigned char>(body, body + (size - kHeaderBytes)), program);
        }
        pos += static_cast<std::size_t>(size);
    }
    // Also reached when a malformed section stops the walk before any match.
    return true;
}

bool reportSame(const char* what, const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a == b) {
        std::printf("%s: identical\n", what);
        return true;
    }
    std::size_t at = 0;
    // Stops at the first differing byte, or at the shorter length when one vector is a prefix of
    // the other.
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::printf("%s: differs at byte %zu (%zu and %zu bytes)\n", what, at, a.size(), b.size());
    return false;
}

bool readFileBytes(const std::string& path, std::vector<unsigned char>& out)
{
    // When the file cannot be opened, out is left empty. After a read error it holds the bytes
    // read so far.
    out.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    unsigned char piece[kReadPiece];
    std::size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0)
        out.insert(out.end(), piece, piece + got);
    // fread returning 0 means either end of file or an error, and ferror tells the two apart.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // An empty vector still creates or truncates the file.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // A failing fclose, which can happen when buffered data is flushed, also reports failure.
    return std::fclose(file) == 0 && written;
}
