// Packed name lists: fixed-width fields read within the list, titles with
// their trailing blanks removed and the "$" made a blank, prefixes, and the
// rule that only names sharing a prefix up to its "$" are grouped.
#include "editor/menus/MenuNames.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuNames, FieldsAndTitles)
{
    const MenuNames names("Saw$1   Saw$2   Sine    Pulse$A Pulse$B ", 8, 5);
    struct Case {
        int i;
        int skip;
        const char* title;
    };
    const Case cases[] = {{0, 0, "Saw 1"}, {2, 0, "Sine"}, {3, 0, "Pulse A"}, {3, 6, "A"}, {1, 4, "2"},
                          {4, 8, ""},      {4, 20, ""},    {5, 0, ""},        {-1, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << " skip " << c.skip);
        EXPECT_EQ(names.title(c.i, c.skip), c.title);
    }
    EXPECT_EQ(names.field(2), "Sine    ");
    EXPECT_EQ(names.prefixLength(0), 3);
    EXPECT_EQ(names.prefixLength(2), 0);
    EXPECT_EQ(names.prefixLength(3), 5);
}

TEST(MenuNames, OnlyNamesSharingAPrefixWithItsDollarAreGrouped)
{
    const MenuNames names("Saw$1   SawtoothSaw$2   Saw$3   Sine$   Sine$x  Main  $AMain  $BMain$ C", 8, 9);
    struct Case {
        int i;
        bool same;
    };
    const Case cases[] = {
        {0, false}, // "Saw$1" and "Sawtooth": the neighbour has no "$"
        {1, false}, // "Sawtooth" has no prefix
        {2, true},  // "Saw$2", "Saw$3"
        {3, false}, // "Saw$3", "Sine$"
        {4, true},  // "Sine$", "Sine$x"
        {6, true},  // "Main  $A", "Main  $B": blanks belong to the prefix
        {7, false}, // "Main  $B", "Main$ C"
        {8, false}, // the last name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(names.samePrefix(c.i, 9), c.same);
    }
    EXPECT_FALSE(names.samePrefix(2, 3)) << "the end of the range";
}

TEST(MenuNames, AShortListGivesEmptyFieldsBeyondIt)
{
    const MenuNames names("One Two", 4, 5); // two names (the second 3 bytes) for five values
    EXPECT_EQ(names.field(0), "One ");
    EXPECT_EQ(names.field(1), "Two");
    EXPECT_EQ(names.field(2), "");
    EXPECT_EQ(names.title(4, 0), "");
    EXPECT_FALSE(names.samePrefix(1, 5));
    const MenuNames none(nullptr, 4, 5);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.title(0, 0), "");
    EXPECT_TRUE(MenuNames("abc", 0, 3).isEmpty());
}

TEST(MenuNames, NamesAreReadOnlyWithinTheirFields)
{
    // The list text goes on past the fields: nothing beyond width x count is read.
    const MenuNames names("AB$1AB$2AB$3-------", 4, 3);
    EXPECT_EQ(names.field(2), "AB$3");
    EXPECT_EQ(names.field(3), "");
    EXPECT_FALSE(names.samePrefix(2, 5)) << "no fourth name to join";
}

} // namespace
