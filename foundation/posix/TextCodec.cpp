// Our own UTF-8 <-> UTF-16 conversion with the Windows calls' contract (see
// TextCodec.h). Each maximal invalid UTF-8 subpart and each lone surrogate
// becomes U+FFFD.
#include "foundation/TextCodec.h"

#include <cstddef>
#include <cstring>

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// The lead byte's payload bits, how many continuation bytes follow, and the range its first
// continuation must fall in.
struct LeadByte {
    int continuations;
    char32_t bits;
    int low;  // allowed range of the first continuation byte
    int high; // (excludes overlong forms, surrogates, > U+10FFFF)
};

// C0, C1 and F5 to FF never lead, nor does a lone 80 to BF. E0 needs A0 or more (no overlong
// form), ED at most 9F (no surrogate), F0 at least 90 (no overlong form) and F4 at most 8F
// (nothing past U+10FFFF).
bool readLead(unsigned char b, LeadByte& lead)
{
    if (b >= 0xC2 && b <= 0xDF)
        lead = {1, char32_t(b & 0x1F), 0x80, 0xBF};
    else if (b >= 0xE0 && b <= 0xEF)
        lead = {2, char32_t(b & 0x0F), b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF};
    else if (b >= 0xF0 && b <= 0xF4)
        lead = {3, char32_t(b & 0x07), b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF};
    else
        return false;
    return true;
}

// A continuation byte out of range is not consumed, so it starts the next decode: E2 82 41 gives
// U+FFFD then 'A', one replacement for each maximal invalid part.
char32_t decodeUtf8(const unsigned char* s, std::size_t n, std::size_t& i)
{
    const unsigned char b0 = s[i++];
    if (b0 < 0x80)
        return b0;
    LeadByte lead;
    if (!readLead(b0, lead))
        return kReplacement;
    char32_t cp = lead.bits;
    for (int k = 0; k < lead.continuations; ++k) {
        if (i >= n || s[i] < lead.low || s[i] > lead.high)
            return kReplacement;
        cp = (cp << 6) | (s[i++] & 0x3F);
        // After the first, every continuation byte may be 80 to BF.
        lead.low = 0x80;
        lead.high = 0xBF;
    }
    return cp;
}

char32_t decodeUtf16(const char16_t* s, std::size_t n, std::size_t& i)
{
    const char32_t u = s[i++];
    if (u < 0xD800 || u > 0xDFFF)
        return u;
    // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = U+1F600. Any other surrogate gives U+FFFD, and the following unit is left for the
    // next call.
    if (u <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
        return 0x10000 + ((u - 0xD800) << 10) + (s[i++] - 0xDC00);
    return kReplacement;
}

// Receives only scalar values (from decodeUtf16 or U+FFFD), so no surrogate and nothing past
// U+10FFFF is encoded.
int encodeUtf8(char32_t cp, char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// The count with the terminator, matching what a -1 count means.
std::size_t lengthWithNul(const char16_t* s)
{
    std::size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n + 1;
}
} // namespace

int utf8ToUtf16(const char* source, int sourceBytes, char16_t* target, int targetUnits)
{
    // A zero count returns 0 as well, so an empty input reads as failure.
    if (!source || sourceBytes == 0 || sourceBytes < -1)
        return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    // With -1 the terminating NUL is converted and counted too.
    const std::size_t n = sourceBytes == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceBytes);
    long units = 0;
    for (std::size_t i = 0; i < n;) {
        const char32_t cp = decodeUtf8(s, n, i);
        // U+1F600 needs a pair: 0x1F600 - 0x10000 = 0xF600, whose top ten bits 0x3D give D83D and
        // low ten bits 0x200 give DE00.
        const int needed = cp >= 0x10000 ? 2 : 1;
        if (target) {
            // Checked before each code point is stored, so a too small target returns 0 with the
            // units already written left in it.
            if (units + needed > targetUnits)
                return 0;
            if (needed == 2) {
                target[units] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                target[units + 1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                target[units] = static_cast<char16_t>(cp);
            }
        }
        units += needed;
    }
    return static_cast<int>(units);
}

int utf16ToUtf8(const char16_t* source, int sourceUnits, char* target, int targetBytes)
{
    if (!source || sourceUnits == 0 || sourceUnits < -1)
        return 0;
    const std::size_t n = sourceUnits == -1 ? lengthWithNul(source) : static_cast<std::size_t>(sourceUnits);
    long bytes = 0;
    char encoded[4];
    for (std::size_t i = 0; i < n;) {
        // Encoded into a small buffer first, so its length is known before the check and the copy.
        const int needed = encodeUtf8(decodeUtf16(source, n, i), encoded);
        if (target) {
            if (bytes + needed > targetBytes)
                return 0;
            std::memcpy(target + bytes, encoded, static_cast<std::size_t>(needed));
        }
        bytes += needed;
    }
    return static_cast<int>(bytes);
}
