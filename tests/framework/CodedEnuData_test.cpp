/*
 * Tests CodedEnuData_c, which packs a null-terminated table of rows into one string of fixed-width
 * item texts plus one packed string per further column, keeping room for extra items appended
 * later without moving the text.
 */
#include "framework/CodedEnuData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CodedEnuData, PacksItemsAndColumnsAndAppendsWithinCapacity)
{
    // Each row is its texts followed by nullptr and a lone nullptr ends the table; the second text
    // of each row goes into column 0.
    const char* const table[] = {
        "Sin ",  "sine", nullptr, //
        "Saw ",  "saw ", nullptr, //
        "Sqr ",  "sqr ", nullptr, //
        nullptr,
    };
    CodedEnuData_c e;
    ASSERT_TRUE(e.build(table, 2));
    EXPECT_EQ(e.getWidth(), 4);
    EXPECT_EQ(e.getCount(), 3);
    // Capacity is the three rows plus the 2 spare items asked for in build.
    EXPECT_EQ(e.getCapacity(), 5);
    EXPECT_STREQ(e.getText(), "Sin Saw Sqr ");
    const char* const* columns = e.getColumnTexts();
    ASSERT_NE(columns, nullptr);
    EXPECT_STREQ(columns[0], "sinesaw sqr ");
    EXPECT_EQ(columns[1], nullptr);

    const char* before = e.getText();
    EXPECT_FALSE(e.addItem("Tri")); // another width
    EXPECT_TRUE(e.addItem("Tri "));
    EXPECT_TRUE(e.addItem("Nse "));
    EXPECT_FALSE(e.addItem("Pls ")); // capacity reached
    EXPECT_EQ(e.getCount(), 5);
    EXPECT_STREQ(e.getText(), "Sin Saw Sqr Tri Nse ");
    EXPECT_STREQ(e.getColumnTexts()[0], "sinesaw sqr Tri Nse ");
    EXPECT_EQ(e.getText(), before); // a descriptor may keep pointing at it
}

TEST(CodedEnuData, KeepsTheFirst256Rows)
{
    std::vector<std::string> names;
    std::vector<const char*> table;
    for (int i = 0; i < 300; ++i)
        names.push_back(std::to_string(1000 + i));
    for (const std::string& n : names) {
        table.push_back(n.c_str());
        table.push_back(nullptr);
    }
    table.push_back(nullptr);
    CodedEnuData_c e;
    ASSERT_TRUE(e.build(table.data(), 0));
    EXPECT_EQ(e.getCount(), 256);
    // The names 1000 to 1255 are four characters each, so the 256 kept rows make 1024 characters;
    // no row has a second text, so there is no column array.
    EXPECT_EQ(std::string(e.getText()).size(), 256u * 4u);
    EXPECT_EQ(e.getColumnTexts(), nullptr);
}

TEST(CodedEnuData, RefusesEmptyOrMalformedTables)
{
    const char* const empty[] = {nullptr};
    const char* const blank[] = {"", nullptr, nullptr};
    const char* const one[] = {"ab", nullptr, nullptr};
    CodedEnuData_c e;
    EXPECT_FALSE(e.build(nullptr, 0));
    EXPECT_FALSE(e.build(empty, 0));
    EXPECT_FALSE(e.build(blank, 0));
    // A negative spare count is refused even for a valid table.
    EXPECT_FALSE(e.build(one, -1));
    EXPECT_EQ(e.getText(), nullptr);
    EXPECT_FALSE(e.addItem("ab"));
    ASSERT_TRUE(e.build(one, 0));
    e.reset();
    EXPECT_EQ(e.getText(), nullptr);
    EXPECT_EQ(e.getCount(), 0);
}

TEST(CodedEnuData, ShortTextsArePaddedNotOverread)
{
    const char* const table[] = {"Long", nullptr, "ab", nullptr, nullptr};
    CodedEnuData_c e;
    ASSERT_TRUE(e.build(table, 0));
    // "ab" is padded with two spaces to the four-character width, without reading past its own
    // end.
    EXPECT_STREQ(e.getText(), "Longab  ");
}

} // namespace
