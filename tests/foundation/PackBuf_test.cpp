/*
 * Checks PackBuf_c, which packs a byte buffer into a token stream and unpacks it again, both in
 * place through a pointer and a size passed by address. Each stream starts with the unpacked
 * length in two bytes, low byte first (200 becomes 0xC8, 0x00), so at most 65535 bytes can be
 * packed. The helpers copy each result out into a vector before the packer is used again. The
 * tests cover exact streams, random round trips, refused inputs and malformed streams.
 */
#include "foundation/PackBuf.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// pack replaces data and size with the packer's own result; a null data pointer gives an empty
// vector.
Bytes packed(Bytes input, PackBuf_c& packer)
{
    unsigned char* data = input.data();
    int size = static_cast<int>(input.size());
    packer.pack(&data, &size);
    return data ? Bytes(data, data + size) : Bytes{};
}

// The unpacked bytes, or {0xEE} as a marker when the stream is refused.
Bytes unpacked(Bytes stream, PackBuf_c& packer)
{
    unsigned char* data = stream.data();
    int size = static_cast<int>(stream.size());
    if (!packer.unpack(&data, &size))
        return {0xEE};
    return Bytes(data, data + size);
}

Bytes distinctBytes(int n)
{
    Bytes bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(static_cast<unsigned char>(i));
    return bytes;
}

// A 72-byte literal run: token 0x47, then bytes 128..199.
Bytes lastOf200()
{
    Bytes run = {0x47};
    for (int i = 128; i < 200; ++i)
        run.push_back(static_cast<unsigned char>(i));
    return run;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PackBuf, PacksTheStatedExamplesExactly)
{
    const struct {
        const char* name;
        Bytes input;
        Bytes stream;
    } cases[] = {
        {"AAAAAB", {'A', 'A', 'A', 'A', 'A', 'B'}, {0x06, 0x00, 0xC3, 0x41, 0x00, 0x42}},
        {"eight zeros", Bytes(8, 0), {0x08, 0x00, 0x86}},
        {"three ones", Bytes(3, 1), {0x03, 0x00, 0xA1}},
        {"pattern", {1, 2, 3, 4, 1, 2, 3, 4}, {0x08, 0x00, 0xE0, 0x04, 1, 2, 3, 4}},
        {"empty", {}, {0x00, 0x00}},
        {"200 distinct", distinctBytes(200), concat(concat({0xC8, 0x00, 0x7F}, distinctBytes(128)), lastOf200())},
        {"34 zeros", Bytes(34, 0), {0x22, 0x00, 0x9F, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackBuf_c packer;
        EXPECT_EQ(packed(c.input, packer), c.stream);
        EXPECT_EQ(unpacked(c.stream, packer), c.input);
    }
}

TEST(PackBuf, RoundTripsRandomDataUpToTheLimit)
{
    // A fixed seed makes a failing size and alphabet repeat on every run.
    std::mt19937 random(20240611);
    // The sizes straddle 128, the longest literal run in the 200-byte case, and end at 65535, the
    // largest length the two-byte header holds.
    const int sizes[] = {1, 2, 127, 128, 129, 1000, 4097, 65535};
    for (int size : sizes) {
        // An alphabet of 3 values gives many repeats, while 256 values give mostly literal data.
        for (int alphabet : {256, 3}) {
            SCOPED_TRACE(testing::Message() << size << " bytes of " << alphabet << " values");
            Bytes input(static_cast<std::size_t>(size));
            for (unsigned char& b : input)
                b = static_cast<unsigned char>(random() % alphabet);
            PackBuf_c packer;
            const Bytes stream = packed(input, packer);
            ASSERT_GE(stream.size(), 2u);
            // Upper bound: 2 header bytes, every input byte as a literal, and one token per
            // started 128 bytes; for 1000 bytes that is 2 + 1000 + 8 = 1010.
            EXPECT_LE(stream.size(), 2u + input.size() + (input.size() + 127) / 128);
            EXPECT_EQ(unpacked(stream, packer), input);
        }
    }
}

TEST(PackBuf, RefusesWhatItCannotPack)
{
    PackBuf_c packer;
    Bytes big(65536, 7);
    unsigned char* data = big.data();
    int size = 65536;
    // 65536 is one past what the header holds, so pack leaves both the pointer and the size as
    // they were.
    packer.pack(&data, &size);
    EXPECT_EQ(data, big.data());
    EXPECT_EQ(size, 65536);

    size = -5;
    packer.pack(&data, &size);
    EXPECT_EQ(data, big.data());
    EXPECT_EQ(size, -5);

    // Null arguments must not crash, and unpack reports them as refused.
    packer.pack(nullptr, &size);
    packer.pack(&data, nullptr);
    EXPECT_FALSE(packer.unpack(nullptr, &size));
    EXPECT_FALSE(packer.unpack(&data, nullptr));
}

TEST(PackBuf, RefusesEveryMalformedStream)
{
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"no bytes", {}},
        {"one byte", {0x05}},
        {"literal cut short", {0x05, 0x00, 0x04, 'a', 'b'}},
        {"byte run without its value", {0x05, 0x00, 0xC3}},
        {"pattern without its length", {0x05, 0x00, 0xE0}},
        {"pattern cut short", {0x08, 0x00, 0xE0, 0x04, 1, 2}},
        {"overrun before the last token", {0x02, 0x00, 0x82, 0x00, 'x'}},
        {"pattern repeats past the length", {0x02, 0x00, 0xE0, 0x02, 'a', 'b', 0x00, 'x'}},
        {"zero length, tokens follow", {0x00, 0x00, 0x00, 'x', 0x00, 'y'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackBuf_c packer;
        EXPECT_EQ(unpacked(c.stream, packer), Bytes{0xEE});
    }
}

TEST(PackBuf, TheLastTokenMayRunPastTheLength)
{
    PackBuf_c packer;
    // The length says 1, yet 5 zero bytes come out, because the final token may run past the
    // stated length.
    EXPECT_EQ(unpacked({0x01, 0x00, 0x83}, packer), Bytes(5, 0));
    EXPECT_EQ(unpacked({0x03, 0x00, 0xE0, 0x02, 'a', 'b'}, packer), (Bytes{'a', 'b', 'a', 'b'}));
    // A pattern may not start another copy once the length is reached.
    EXPECT_EQ(unpacked({0x03, 0x00, 0xE2, 0x02, 'a', 'b'}, packer), Bytes{0xEE});
}

TEST(PackBuf, ResultsMayBeFedBackIn)
{
    PackBuf_c packer;
    Bytes input(300, 9);
    unsigned char* data = input.data();
    int size = 300;
    packer.pack(&data, &size);
    // The second pack takes the first one's result as its input, so both calls work on data the
    // packer itself returned.
    packer.pack(&data, &size);
    ASSERT_TRUE(packer.unpack(&data, &size));
    ASSERT_TRUE(packer.unpack(&data, &size));
    EXPECT_EQ(Bytes(data, data + size), input);
}

TEST(PackBuf, CountsRepeatsOfThePatternOnly)
{
    const unsigned char bytes[] = {1, 2, 1, 2, 1, 2, 1, 3};
    // Copies are counted after the first: with length 2, the pair {1,2} recurs at offsets 2 and 4,
    // then {1,3} breaks the run, giving 2. For 100 zeros the count stops at 32, even though 99
    // copies follow.
    EXPECT_EQ(PackBuf_c::countRepeats(bytes, 8, 2), 2);
    EXPECT_EQ(PackBuf_c::countRepeats(bytes, 8, 1), 0);
    EXPECT_EQ(PackBuf_c::countRepeats(bytes, 8, 4), 0);
    EXPECT_EQ(PackBuf_c::countRepeats(bytes, 8, 9), 0);
    EXPECT_EQ(PackBuf_c::countRepeats(bytes, 8, 33), 0);
    const Bytes zeros(100, 0);
    EXPECT_EQ(PackBuf_c::countRepeats(zeros.data(), 100, 1), 32);
}

} // namespace
