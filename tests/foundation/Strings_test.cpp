/*
 * Checks the string helpers: trimming, splitting, comparing, finding, replacing, and converting
 * between UTF-8 and UTF-16. The conversions return UTF-16 text held in a WideBlock. wideText turns
 * a block into a u16string and marks a null block as <null>, so a null result cannot pass for an
 * empty one.
 */
#include "foundation/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string wideText(const char16_t* block)
{
    return block ? std::u16string(block) : std::u16string(u"<null>");
}

TEST(Strings, TrimRemovesOnlySpacesAtBothEnds)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"   ", ""}, {" a b ", "a b"}, {"", ""}, {"\ta \n", "\ta \n"}, {"  x", "x"}, {"x  ", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        // Only the space character is trimmed; tabs and newlines stay, even at the ends.
        EXPECT_EQ(strTrim(text), c.out);
    }
}

TEST(Strings, SplitSkipsEmptyPieces)
{
    StringList_c list;
    // Runs of spaces split as one separator, and getText keeps the original text unchanged.
    list.setText("  fxp  tun ");
    ASSERT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.get(0), "fxp");
    EXPECT_EQ(list.get(1), "tun");
    // Indexes outside the list give an empty string.
    EXPECT_EQ(list.get(2), "");
    EXPECT_EQ(list.get(-1), "");
    EXPECT_EQ(list.getText(), "  fxp  tun ");

    for (const char* blank : {"", "   "}) {
        SCOPED_TRACE(blank);
        list.setText(blank);
        EXPECT_EQ(list.getCount(), 0);
    }
    list.setText(static_cast<const char*>(nullptr));
    EXPECT_EQ(list.getCount(), 0);

    std::vector<std::string> pieces{"stale"};
    // strSplit replaces the vector's old contents and drops the empty pieces between separators.
    strSplit(";;a;;b;", pieces, ';');
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));

    list.setText("a b");
    list.clear();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getText(), "");
}

TEST(Strings, CompareAndFindWithAndWithoutCase)
{
    EXPECT_EQ(strCompare("abc", "ABC", false), 0);
    // With case, a lower-case letter sorts after its upper-case form, as in ASCII.
    EXPECT_GT(strCompare("abc", "ABC", true), 0);
    EXPECT_LT(strCompare("ab", "abc", true), 0);
    EXPECT_LT(strCompare("ab", "abc", false), 0);
    // Bytes compare as unsigned: a UTF-8 lead byte sorts after ASCII.
    EXPECT_GT(strCompare("\xC3\xA4", "z", true), 0);

    const struct {
        const char* hay;
        const char* needle;
        bool caseSensitive;
        int pos;
    } finds[] = {
        {"Hello", "LL", false, 2}, {"Hello", "LL", true, -1}, {"Hello", "", true, 0},
        {"", "a", false, -1},      {"abcabc", "ca", true, 2},
    };
    for (const auto& f : finds) {
        SCOPED_TRACE(std::string(f.hay) + " / " + f.needle);
        EXPECT_EQ(strFind(f.hay, f.needle, f.caseSensitive), f.pos);
    }
}

TEST(Strings, ReplaceAllNeverSearchesInsertedText)
{
    std::string text = "aXa";
    // The search resumes after each inserted replacement, so the a's it inserts are not replaced
    // again.
    EXPECT_EQ(strReplaceAll(text, "a", "aa", 0), "aaXaa");

    text = "C:\\a:b";
    // Starting at index 2 spares the drive's colon.
    strReplaceAllC(text, ":", "", 2);
    EXPECT_EQ(text, "C:\\ab");

    text = "abab";
    // An empty search text changes nothing. strReplaceAll changes the text in place, so start 1
    // spares the first ab and leaves ab, and the next call's start of 99 lies past that end.
    EXPECT_EQ(strReplaceAll(text, "", "x", 0), "abab");
    EXPECT_EQ(strReplaceAll(text, "ab", "", 1), "ab");
    EXPECT_EQ(strReplaceAll(text, "b", "c", 99), "ab");

    text = "a/b/c";
    // The replacement starts at index 2, so the first slash stays.
    strReplaceChar(text, '/', '\\', 2);
    EXPECT_EQ(text, "a/b\\c");
    EXPECT_EQ(strLeft("abc", 2), "ab");
    // A count longer than the text returns the whole text.
    EXPECT_EQ(strLeft("abc", 7), "abc");
}

TEST(Strings, ToLowerChangesOnlyAsciiLetters)
{
    std::string text = "AbZ\xC3\x84\xFF\x80@[";
    // Bytes at or above 0x80 stay as they are, as do @ and [ just outside the letter range.
    EXPECT_EQ(strToLower(text), "abz\xC3\x84\xFF\x80@[");
}

TEST(Strings, Utf16RoundTripKeepsSurrogatePairs)
{
    // "G", u-umlaut, euro sign, and U+1D11E (musical G clef, a surrogate pair).
    const std::string utf8 = "G\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E";
    const std::u16string utf16 = u"G\u00FC\u20AC\xD834\xDD1E";

    // Five UTF-16 units (G, ü, € and the two halves of the clef) make 10 bytes, and the terminator
    // adds 2, giving 12.
    EXPECT_EQ(utf16ByteLength(utf8), 12);
    const WideBlock wide(utf8ToWide(utf8));
    EXPECT_EQ(wideText(wide.get()), utf16);
    EXPECT_EQ(wideToUtf8(wide.get()), utf8);

    const WideBlock viaZ(utf8ToWideZ(utf8.c_str()));
    EXPECT_EQ(wideText(viaZ.get()), utf16);
}

TEST(Strings, EmptyAndNullTexts)
{
    // Even empty text needs 2 bytes for the terminator.
    EXPECT_EQ(utf16ByteLength(""), 2);
    const WideBlock empty(utf8ToWide(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty.get()[0], 0);
    EXPECT_EQ(wideToUtf8(nullptr), "");
    EXPECT_EQ(wideToUtf8(u""), "");
    // A null source gives a null block, while a count of 0 gives an empty, terminated one.
    EXPECT_EQ(utf8ToWideN(nullptr, -1), nullptr);
    const WideBlock none(utf8ToWideN("abc", 0));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none.get()[0], 0);
}

TEST(Strings, CountedConversionIsTerminated)
{
    const WideBlock wide(utf8ToWideN("abcdef", 3));
    // Only the first 3 bytes are converted, and a terminator follows them.
    EXPECT_EQ(wideText(wide.get()), u"abc");
}

TEST(Strings, InvalidUtf8BecomesReplacementCharacters)
{
    const WideBlock wide(utf8ToWide("a\xFF"
                                    "b"));
    // An invalid byte becomes U+FFFD, and a lone surrogate converts to that character's UTF-8
    // bytes EF BF BD.
    EXPECT_EQ(wideText(wide.get()), u"a\uFFFDb");
    const char16_t loneSurrogate[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(wideToUtf8(loneSurrogate), "x\xEF\xBF\xBDy");
}

} // namespace
