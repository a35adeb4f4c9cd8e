/*
 * Packs bytes into a two-byte length (low byte first) followed by tokens, and unpacks them back.
 * Each result lives in a buffer the object owns until the next call of the same kind. pack asks
 * choose for either a literal run or a repeated pattern, and emit writes its token and advances
 * inputCount. Tokens 0x00-0x7F carry t + 1 literal bytes. Tokens 0x80-0x9F repeat a zero,
 * 0xA0-0xBF repeat a one, 0xC0-0xDF repeat the byte that follows, and 0xE0 and up repeat a
 * length-prefixed pattern.
 */
#include "foundation/PackBuf.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// A token must beat this score: sqrt(length) x repeats.
constexpr float kMinScore = 1.99f;
// Room behind the unpacked length for what the last token may add.
constexpr int kUnpackSlack = 513;

// Room for the two length bytes, every input byte sent as a literal, one header per
// kMaxLiteral-byte run, and two spare bytes.
int worstPackedSize(int n)
{
    return 2 + n + (n + PackBuf_c::kMaxLiteral - 1) / PackBuf_c::kMaxLiteral + 2;
}
} // namespace

PackBuf_c::~PackBuf_c()
{
    release();
}

void PackBuf_c::release()
{
    std::free(packed);
    std::free(unpacked);
    packed = nullptr;
    unpacked = nullptr;
}

int PackBuf_c::countRepeats(const unsigned char* bytes, int count, int length)
{
    if (!bytes || length <= 0 || length > kMaxPattern || length > count)
        return 0;
    int repeats = 0;
    // Counts the back-to-back copies that follow the first length bytes, stopping at a mismatch,
    // at the end of the data or at kMaxPattern; "ababab" with length 2 gives 2.
    for (int at = length; at + length <= count && repeats < kMaxPattern; at += length) {
        if (std::memcmp(bytes, bytes + at, static_cast<std::size_t>(length)) != 0)
            break;
        ++repeats;
    }
    return repeats;
}

PackBuf_c::Choice PackBuf_c::choose(const unsigned char* bytes, int count, int depth) const
{
    // Looks ahead one position at a time for the first that qualifies for a
    // pattern token; the bytes before it form a literal run.
    int literal = 0;
    for (;;) {
        float best = kMinScore;
        Choice chosen{0, 0};
        for (int length = 1; length <= kMaxPattern; ++length) {
            const int repeats = countRepeats(bytes + literal, count - literal, length);
            // A 4-byte pattern repeated once scores 2 and qualifies, while a 1-byte pattern needs
            // 2 repeats; the strict > keeps the shorter length on a tie.
            const float score = std::sqrt(static_cast<float>(length)) * static_cast<float>(repeats);
            if (score > best) {
                best = score;
                chosen = {length, repeats};
            }
        }
        if (chosen.length >= 1)
            return literal == 0 ? chosen : Choice{literal, 0};
        ++literal;
        // pack passes depth 0, so a literal run ends at kMaxLiteral bytes or at the end of the
        // input.
        if (depth + literal >= kMaxLiteral || literal >= count)
            return {literal, 0};
    }
}

bool PackBuf_c::put(unsigned char byte)
{
    // A byte past packedCapacity is dropped and false returned; emit ignores that result.
    if (outputCount >= packedCapacity)
        return false;
    packed[outputCount++] = byte;
    return true;
}

void PackBuf_c::emit(const unsigned char* bytes, int length, int repeats)
{
    const int remaining = inputSize - inputCount;
    if (!bytes || !packed || length <= 0 || repeats < 0 || remaining <= 0)
        return;
    if (repeats == 0) {
        int k = length < kMaxLiteral ? length : kMaxLiteral;
        k = k < remaining ? k : remaining;
        put(static_cast<unsigned char>(k - 1));
        for (int i = 0; i < k; ++i)
            put(bytes[i]);
        inputCount += k;
        return;
    }
    const int m = repeats < kMaxPattern ? repeats : kMaxPattern;
    // countRepeats counts only whole copies inside the data, so the counts from choose always fit
    // here.
    if ((m + 1) * length > remaining)
        return;
    // Three zero bytes give m = 2 and the single token 0x81. Other single bytes take a value byte
    // after the token, and longer patterns take a length byte and the pattern.
    if (length == 1 && bytes[0] == 0) {
        put(static_cast<unsigned char>(0x7F + m));
    } else if (length == 1 && bytes[0] == 1) {
        put(static_cast<unsigned char>(0x9F + m));
    } else if (length == 1) {
        put(static_cast<unsigned char>(0xBF + m));
        put(bytes[0]);
    } else {
        put(static_cast<unsigned char>(0xDF + m));
        put(static_cast<unsigned char>(length));
        for (int i = 0; i < length; ++i)
            put(bytes[i]);
    }
    inputCount += (m + 1) * length;
}

void PackBuf_c::pack(unsigned char** data, int* size)
{
    // Bad arguments leave *data and *size as given; a failed allocation sets them to null and 0.
    if (!data || !size || *size < 0 || *size > kMaxInput || (!*data && *size > 0))
        return;
    const unsigned char* input = *data;
    const int n = *size;
    // The input may be our previous result: free that only afterwards.
    auto* output = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(worstPackedSize(n))));
    if (!output) {
        *size = 0;
        *data = nullptr;
        return;
    }
    unsigned char* previous = packed;
    packed = output;
    packedCapacity = worstPackedSize(n);
    inputSize = n;
    // n = 300 is stored as the bytes 44 and 1.
    packed[0] = static_cast<unsigned char>(n % 256);
    packed[1] = static_cast<unsigned char>(n / 256);
    inputCount = 0;
    outputCount = 2;
    while (inputCount < n) {
        const Choice choice = choose(input + inputCount, n - inputCount, 0);
        emit(input + inputCount, choice.length, choice.repeats);
    }
    std::free(previous);
    *size = outputCount;
    *data = packed;
}

bool PackBuf_c::unpackTokens(const unsigned char* in, int s, int n, unsigned char* out, int capacity)
{
    // inputCount and outputCount record how far reading and writing got, also after a failure.
    int pos = 2;
    inputCount = pos;
    outputCount = 0;
    auto produce = [&](const unsigned char* from, int count) {
        if (outputCount + count > capacity)
            return false;
        std::memcpy(out + outputCount, from, static_cast<std::size_t>(count));
        outputCount += count;
        return true;
    };
    auto fill = [&](unsigned char value, int count) {
        if (outputCount + count > capacity)
            return false;
        std::memset(out + outputCount, value, static_cast<std::size_t>(count));
        outputCount += count;
        return true;
    };
    while (pos < s) {
        const unsigned char t = in[pos++];
        // For repeat tokens the low five bits are the copy count minus 2, so 0x81 fills 3 bytes;
        // literal tokens ignore it.
        const int times = (t & 0x1F) + 2;
        bool ok;
        if (t <= 0x7F) {
            // All t + 1 literal bytes must lie inside the stream; pos advances anyway so
            // inputCount shows how far it read.
            ok = pos + t + 1 <= s && produce(in + pos, t + 1);
            pos += t + 1;
        } else if (t <= 0x9F) {
            ok = fill(0, times);
        } else if (t <= 0xBF) {
            ok = fill(1, times);
        } else if (t <= 0xDF) {
            ok = pos < s && fill(in[pos], times);
            ++pos;
        } else {
            ok = pos < s;
            const int length = ok ? in[pos] : 0;
            ++pos;
            ok = ok && pos + length <= s;
            for (int copy = 0; ok && copy < times; ++copy)
                ok = (copy == 0 || outputCount < n) && produce(in + pos, length);
            pos += length;
        }
        inputCount = pos < s ? pos : s;
        // Reaching n bytes while tokens remain fails the unpack, as does any short or overflowing
        // token.
        if (!ok || (pos < s && outputCount >= n))
            return false;
    }
    return true;
}

bool PackBuf_c::unpack(unsigned char** data, int* size)
{
    if (!data || !size || !*data || *size < 2)
        return false;
    const unsigned char* stream = *data;
    const int n = stream[0] + 256 * stream[1];
    // n comes from the stream's own first two bytes, so it is at most 65535.
    const int capacity = n + kUnpackSlack;
    auto* output = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(capacity)));
    if (!output)
        return false;
    // On failure the previous unpacked result, *data and *size all stay as they were.
    if (!unpackTokens(stream, *size, n, output, capacity)) {
        std::free(output);
        return false;
    }
    // The stream may be our previous result: free that only now.
    std::free(unpacked);
    unpacked = output;
    *size = outputCount;
    *data = unpacked;
    return true;
}
