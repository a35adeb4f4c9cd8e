/*
 * Checks MemC_c, a fixed-size byte block that either allocates its own bytes or works on a buffer
 * the caller passes in. Copies into it are cut or zero-padded to the block's size. Word reads by
 * index are refused when the word would not lie wholly inside the block.
 */
#include "foundation/MemC.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MemC, ShortCopiesZeroTheRest)
{
    MemC_c block(8, nullptr);
    const unsigned char full[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(block.setData(full, 8));
    const unsigned char three[3] = {1, 2, 3};
    // A shorter copy zeroes the bytes after it, so none of the earlier 9s remain.
    ASSERT_TRUE(block.setData(three, 3));
    const unsigned char expected[8] = {1, 2, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(block.getData(), expected, 8), 0);

    // A longer copy still succeeds, but only the block's 8 bytes are written.
    ASSERT_TRUE(block.setData(full, 99));
    EXPECT_EQ(std::memcmp(block.getData(), full, 8), 0);
    EXPECT_FALSE(block.setData(nullptr, 3));
}

TEST(MemC, WordAccessIsBoundsChecked)
{
    MemC_c block(10, nullptr);
    const unsigned char bytes[8] = {0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xC0, 0xD0};
    ASSERT_TRUE(block.setData(bytes, 8));

    std::uint32_t word = 0x5555;
    EXPECT_TRUE(block.getWord(1, &word));
    std::uint32_t expected;
    std::memcpy(&expected, bytes + 4, 4);
    EXPECT_EQ(word, expected);

    // In a 10-byte block only words 0 and 1 fit whole (bytes 0..7), since index 2 would need bytes
    // 8..11.
    const int outside[] = {2, -1, 1000};
    for (int index : outside) {
        SCOPED_TRACE(index);
        word = 0x5555;
        EXPECT_FALSE(block.getWord(index, &word));
        EXPECT_EQ(word, 0x5555u);
        // Unlike getWord, the checked form clears the output to 0 when it fails.
        EXPECT_FALSE(block.getWordChecked(index, &word));
        EXPECT_EQ(word, 0u);
        std::uint32_t* pointer = nullptr;
        EXPECT_FALSE(block.getWordPtr(index, &pointer));
    }
    std::uint32_t* pointer = nullptr;
    ASSERT_TRUE(block.getWordPtr(0, &pointer));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(pointer), block.getData());
    EXPECT_FALSE(block.getWordChecked(0, nullptr));
}

TEST(MemC, BorrowedBlocksStayTheOwners)
{
    unsigned char outside[8] = {};
    {
        MemC_c block(8, outside);
        EXPECT_EQ(block.getData(), outside);
        const unsigned char byte = 0x7E;
        block.setData(&byte, 1);
    }
    EXPECT_EQ(outside[0], 0x7E);

    // A negative size gives an empty block, where even word 0 is out of range.
    MemC_c empty(-4, nullptr);
    EXPECT_EQ(empty.getSize(), 0);
    std::uint32_t word = 1;
    EXPECT_FALSE(empty.getWord(0, &word));
}

} // namespace
