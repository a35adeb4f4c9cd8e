/*
 * Tests the scrambling of section size words and the reading of 12-byte section headers. Single
 * bits are checked against a separate copy of the bit table, each result XORed with 0x8AD0, and a
 * million random words are checked to come back unchanged through encoding and decoding in both
 * orders. The header reader takes a little-endian tag, size and order word and reports whether the
 * size was scrambled.
 */
#include "framework/ChunkSection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

TEST(ChunkSection, TwelveByteSectionScramblesTo8A40)
{
    // Bits 2 and 3 of 12 move to bits 4 and 7, giving 0x90, and 0x90 XOR 0x8AD0 is 0x8A40.
    EXPECT_EQ(encodeSectionSize(12u), 0x8A40u);
    EXPECT_EQ(decodeSectionSize(0x8A40u), 12u);
}

TEST(ChunkSection, ScrambleMovesTheListedBits)
{
    struct BitCase {
        int from, to;
    };
    // An independent copy of the bit table; fixed bits stay where they are.
    const BitCase cases[] = {{0, 17}, {1, 9},   {2, 4},   {3, 7},   {4, 0},   {5, 15},  {6, 1},
                             {7, 14}, {8, 18},  {9, 16},  {10, 5},  {14, 3},  {15, 8},  {16, 2},
                             {17, 6}, {18, 10}, {11, 11}, {12, 12}, {13, 13}, {19, 19}, {31, 31}};
    for (const BitCase& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(encodeSectionSize(1u << c.from) ^ 0x8AD0u, 1u << c.to);
    }
}

TEST(ChunkSection, EncodingAndDecodingAreInverse)
{
    // A fixed seed makes the million words the same on every run.
    std::mt19937 random(20240607u);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint32_t w = random();
        ASSERT_EQ(decodeSectionSize(encodeSectionSize(w)), w);
        ASSERT_EQ(encodeSectionSize(decodeSectionSize(w)), w);
    }
}

TEST(ChunkSection, HeaderReaderUndoesTheScramble)
{
    unsigned char bytes[12];
    writeLe32(bytes, makeTypeId('S', 'Y', 'G', '1'));
    writeLe32(bytes + 4, static_cast<std::int32_t>(encodeSectionSize(40)));
    // Writing the order word as its complement ~3 is what marks the size as scrambled: the reader
    // reports order 3 and the decoded size 40.
    writeLe32(bytes + 8, ~3);
    EXPECT_EQ(bytes[0], '1');
    EXPECT_EQ(bytes[3], 'S');

    SectionHeader h;
    ASSERT_TRUE(readSectionHeader(bytes, sizeof bytes, h));
    EXPECT_EQ(h.tag, 0x53594731);
    EXPECT_EQ(h.size, 40);
    EXPECT_EQ(h.order, 3);
    EXPECT_TRUE(h.scrambled);

    // Plain size and order words are taken as they are, with scrambled false.
    writeLe32(bytes + 4, 40);
    writeLe32(bytes + 8, 3);
    ASSERT_TRUE(readSectionHeader(bytes, sizeof bytes, h));
    EXPECT_EQ(h.size, 40);
    EXPECT_EQ(h.order, 3);
    EXPECT_FALSE(h.scrambled);

    // Eleven bytes, one short of a header, and a null buffer are refused.
    EXPECT_FALSE(readSectionHeader(bytes, 11, h));
    EXPECT_FALSE(readSectionHeader(nullptr, 12, h));
}

} // namespace
