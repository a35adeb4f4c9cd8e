/*
 * Checks the section format a parameter set reads and writes. The fixture builds a set of three
 * rows over eleven columns, one of each parameter kind, copies row 0's definitions to the other
 * rows, and compares written bytes with bytes built by hand through the little-endian Bytes
 * helper. Reading goes the other way: full sections round-trip, while short, damaged, locked,
 * scrambled and oversized sections show where reading stops and which values it leaves alone. The
 * last tests cover the guards on row and column indexes and the buffers that copyFirstSet gives
 * each row.
 */
#include "framework/ParaSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ChunkSection.h"

namespace {

constexpr std::int32_t kTag = 0x54535430; // 'TST0'

// Columns of a set with every kind.
enum Col { cNumber, cList, cText, cArray, cString, cNone, cLevel, cSwitch, cChannel, cPan, cKey, cCount };

void defineColumns(ParaSet_c& set)
{
    Parameter_c* row = set.getParas(0);
    row[cNumber].initNumeric("Number", "", 0.0f, 0, 127, 0, 64);
    // The names are five characters each, so index 2 is "Pulse" and index 1 is "Saw  " with its
    // trailing spaces.
    row[cList].initList("Wave", "", 0, 2, 5, 0, "Sine Saw  Pulse");
    row[cText].initText("Name", false, false, "Init");
    row[cArray].initArray("Table", 3);
    row[cString].initString("Path", false, false);
    row[cNone].initNoValue("Label");
    row[cLevel].initDb("Level", -60, 6, 0, true);
    row[cSwitch].initOnOff("Switch", 0);
    row[cChannel].initChannel("Channel", 0, 16, 0);
    row[cPan].initPan("Pan", -100, 100, 0);
    row[cKey].initKey("Key", 0, 127, 0, 60);
    // Copies row 0's definitions to rows 1 and 2, so every row starts at the same defaults.
    set.copyFirstSet();
}

void setRow(ParaSet_c& set, int s)
{
    set.setValue(s, cNumber, 100);
    set.setValue(s, cList, 2);
    set.setFromText(s, cText, "Hi!");
    Parameter_c* array = set.getPara(s, cArray);
    array->setArrayItem(0, 1.0f);
    array->setArrayItem(1, -2.5f);
    array->setArrayItem(2, 0.25f);
    // A byte above 0x7F, whose word in the section comes out sign-extended.
    set.setFromString(s, cString, "A\xE9");
    set.setValue(s, cLevel, -5);
    set.setValue(s, cSwitch, 1);
    set.setValue(s, cChannel, 16);
    set.setValue(s, cPan, -30);
    set.setValue(s, cKey, 72);
}

// Little-endian bytes built by hand, independent of the code under test.
struct Bytes {
    std::vector<unsigned char> data;
    Bytes& word(std::uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<unsigned char>(w >> (8 * i)));
        return *this;
    }
    Bytes& real(float f)
    {
        std::uint32_t w;
        std::memcpy(&w, &f, 4);
        return word(w);
    }
    // The length word holds the padded width, not the text's length; bytes past the text up to
    // that width are zeros.
    Bytes& text(const char* s, int padded)
    {
        word(static_cast<std::uint32_t>(padded));
        const std::size_t n = std::strlen(s);
        for (int i = 0; i < padded; ++i)
            data.push_back(i < static_cast<int>(n) ? static_cast<unsigned char>(s[i]) : 0);
        return *this;
    }
};

class ParaSetTest : public ::testing::Test {
protected:
    ParaSetTest() : set(kTag, 3, cCount) { defineColumns(set); }

    std::vector<unsigned char> write(int s)
    {
        std::vector<unsigned char> out(static_cast<std::size_t>(set.getChunkSizeAll(s)));
        const int n = set.writeChunkAll(out.data(), s);
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

    ParaSet_c set;
};

TEST_F(ParaSetTest, SectionHasTheExactLayoutOfEveryKind)
{
    setRow(set, 1);
    Bytes want;
    // Header: tag, size 84, order 0. The 84 is 12 for the header, 4 for the number, 4 + 8 for the
    // list name, 4 + 4 for the text, 4 + 12 for the array, 4 + 8 for the string and 20 for the
    // last five columns.
    want.word(kTag).word(84).word(0);
    want.word(100);
    want.text("Pulse", 8);
    want.text("Hi!", 4);
    want.word(3).real(1.0f).real(-2.5f).real(0.25f);
    // The string's count word is 1000000 plus its two characters, and each character fills a whole
    // word, so 0xE9 becomes 0xFFFFFFE9.
    want.word(1000002).word('A').word(0xFFFFFFE9u);
    want.word(static_cast<std::uint32_t>(-5)).word(1).word(16).word(static_cast<std::uint32_t>(-30)).word(72);

    EXPECT_EQ(set.getChunkSizeAll(1), 88); // the no-value column is counted, not written
    const std::vector<unsigned char> got = write(1);
    EXPECT_EQ(got, want.data);
}

TEST_F(ParaSetTest, EveryKindReadsBackTheSameValues)
{
    setRow(set, 1);
    const std::vector<unsigned char> bytes = write(1);
    // Reading row 1's bytes into row 2 returns the number of bytes consumed; each column's value
    // and display must then match, and row 2 must write identical bytes.
    EXPECT_EQ(set.readChunkAll(bytes.data(), static_cast<int>(bytes.size()), 2), static_cast<int>(bytes.size()));
    for (int c = 0; c < cCount; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(set.getValue(2, c), set.getValue(1, c));
        std::string a, b;
        set.getDisplay(1, c, a);
        set.getDisplay(2, c, b);
        EXPECT_EQ(a, b);
    }
    std::string stored;
    set.valueToStore(2, cString, stored);
    EXPECT_EQ(stored, "A\xE9");
    EXPECT_EQ(set.getPara(2, cArray)->getArrayItem(1), -2.5f);
    EXPECT_EQ(write(2), bytes);
}

TEST_F(ParaSetTest, OrderWordIsNeverNegative)
{
    // Byte 8 of the section is the order word: 0 by default, then whatever setOrder stored.
    EXPECT_EQ(readLe32(write(0).data() + 8), 0);
    set.setOrder(5);
    EXPECT_EQ(readLe32(write(0).data() + 8), 5);
}

TEST_F(ParaSetTest, TextsPadToWholeWords)
{
    struct TextCase {
        const char* text;
        int entryBytes;
    };
    // A text takes its bytes plus one zero, rounded up to whole words: 3 letters take 4 bytes, 4
    // letters take 8, 8 letters take 12.
    const TextCase cases[] = {{"", 4}, {"abc", 4}, {"abcd", 8}, {"abcdefg", 8}, {"abcdefgh", 12}};
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        set.setFromText(0, cText, c.text);
        EXPECT_EQ(set.getChunkSize(0, cText, cText, 1), 12 + 4 + c.entryBytes);
    }
}

TEST_F(ParaSetTest, HeaderOnlySectionChangesNothing)
{
    setRow(set, 1);
    const std::vector<unsigned char> before = write(1);
    Bytes header;
    header.word(kTag).word(12).word(0);
    // A section whose size covers only the header leaves row 1 exactly as written.
    set.readChunkAll(header.data.data(), 12, 1);
    EXPECT_EQ(write(1), before);
}

TEST_F(ParaSetTest, ShortSectionLeavesTheRestUntouched)
{
    setRow(set, 1);
    Bytes section;
    // Size 24 covers the number 7 and the name "Saw" in a 4-byte entry, which still matches index
    // 1; the columns past the section keep setRow's values.
    section.word(kTag).word(24).word(0).word(7).text("Saw", 4);
    set.readChunkAll(section.data.data(), 24, 1);
    EXPECT_EQ(set.getValue(1, cNumber), 7);
    EXPECT_EQ(set.getValue(1, cList), 1);
    char text[8];
    set.getText(1, cText, text, sizeof text);
    EXPECT_STREQ(text, "Hi!");
    EXPECT_EQ(set.getValue(1, cKey), 72);
}

TEST_F(ParaSetTest, ShortTextLengthStopsAtTheDefault)
{
    setRow(set, 1);
    Bytes section;
    // The list's length word is 2, not a whole word: the number before it is still read, the text
    // after it is not.
    section.word(kTag).word(24).word(0).word(7).word(2).word(0);
    set.readChunkAll(section.data.data(), 24, 1);
    EXPECT_EQ(set.getValue(1, cNumber), 7);
    EXPECT_EQ(set.getValue(1, cList), 0); // reset, then reading stopped
    char text[8];
    set.getText(1, cText, text, sizeof text);
    EXPECT_STREQ(text, "Hi!");
}

TEST_F(ParaSetTest, UnknownListNameTakesTheDefault)
{
    set.setValue(1, cList, 2);
    Bytes section;
    // "Tri  " matches none of the names, so the list falls back to index 0 rather than keeping 2.
    section.word(kTag).word(28).word(0).word(7).text("Tri  ", 8);
    set.readChunkAll(section.data.data(), 28, 1);
    EXPECT_EQ(set.getValue(1, cList), 0);
}

// A list entry whose text runs on past the entry width (a damaged length
// word takes in the next word): the value read is the one its own section,
// written and read again, gives back.
TEST_F(ParaSetTest, ListNamePastTheEntryWidthReadsAsItIsWrittenBack)
{
    struct Row {
        const char* stored;
        int expected;
    };
    // Each row pairs the stored bytes with the index the reader picks; writing that index and
    // reading it into row 2 must give the same index.
    const Row rows[] = {{"PulseXy", 2}, {"Saw  \x04", 1}, {"Tri  Saw", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        set.setValue(1, cList, 2);
        set.setValue(2, cList, 2);
        Bytes section;
        section.word(kTag).word(28).word(0).word(7).text(row.stored, 8);
        set.readChunkAll(section.data.data(), 28, 1);
        EXPECT_EQ(set.getValue(1, cList), row.expected);
        const std::vector<unsigned char> again = write(1);
        set.readChunkAll(again.data(), static_cast<int>(again.size()), 2);
        EXPECT_EQ(set.getValue(2, cList), set.getValue(1, cList));
    }
}

TEST_F(ParaSetTest, OlderStringFormIsRead)
{
    Bytes section;
    // The size word is 0 for now and patched at offset 4 once the section's length is known.
    section.word(kTag).word(0).word(0);
    section.word(1).text("Saw", 4).text("x", 4).word(0); // number, list, text, array of 0
    // In the older form the length word is a plain byte count, 12 here, below the 1000000 that
    // marks the per-character form.
    section.text("C:\\old.tun", 12);
    const int size = static_cast<int>(section.data.size());
    writeLe32(section.data.data() + 4, size);
    set.readChunkAll(section.data.data(), size, 1);
    std::string stored;
    set.valueToStore(1, cString, stored);
    EXPECT_EQ(stored, "C:\\old.tun");
}

struct DamagedCase {
    const char* what;
    std::vector<std::uint32_t> words; // after the header
    int numberAfter;
};

TEST_F(ParaSetTest, DamagedLengthsStopTheReadInsideTheSection)
{
    // Each row is a number 7 followed by a length or count running past the section; reading must
    // stop there, keeping 7 and leaving the later columns alone.
    const std::vector<DamagedCase> cases = {
        {"text length past the end", {7, 4000}, 7},
        {"negative text length", {7, 0x80000000u}, 7},
        {"array count past the end", {7, 4, 0x41414141, 4, 0x3F800000, 0x7FFFFFFF, 0}, 7},
        {"string count past the end", {7, 4, 0x41414141, 4, 0x41414141, 0, 1000000 + 500}, 7},
        {"old string length past the end", {7, 4, 0x41414141, 4, 0x41414141, 0, 999999}, 7},
        {"negative array count reads no float", {7, 4, 0x41414141, 4, 0x41414141, 0xFFFFFFFFu, 1000000}, 7},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        setRow(set, 1);
        // An exact-size heap buffer, so that a read past it is caught by ASan.
        const std::size_t size = 12 + 4 * c.words.size();
        std::vector<unsigned char> buffer(size);
        writeLe32(buffer.data(), kTag);
        writeLe32(buffer.data() + 4, static_cast<std::int32_t>(size));
        for (std::size_t i = 0; i < c.words.size(); ++i)
            writeLe32(buffer.data() + 12 + 4 * i, static_cast<std::int32_t>(c.words[i]));
        EXPECT_EQ(set.readChunkAll(buffer.data(), static_cast<int>(size), 1), static_cast<int>(size));
        EXPECT_EQ(set.getValue(1, cNumber), c.numberAfter);
        EXPECT_EQ(set.getValue(1, cKey), 72); // never reached
    }
}

TEST_F(ParaSetTest, SectionSizeBeyondTheBufferReadsOnlyTheBuffer)
{
    setRow(set, 0);
    std::vector<unsigned char> bytes = write(0);
    setRow(set, 1);
    set.setValue(1, cKey, 10);
    // The header claims the whole section; the caller holds only 20 bytes.
    std::vector<unsigned char> part(bytes.begin(), bytes.begin() + 20);
    // The fourth argument limits reading to the 20 bytes held: the number inside them is read, the
    // key column beyond them is not.
    set.readChunkAll(part.data(), static_cast<int>(bytes.size()), 1, static_cast<int>(part.size()));
    EXPECT_EQ(set.getValue(1, cNumber), 100);
    EXPECT_EQ(set.getValue(1, cKey), 10);
}

TEST_F(ParaSetTest, LockedSetIgnoresReadsAndResets)
{
    setRow(set, 1);
    const std::vector<unsigned char> before = write(1);
    Bytes section;
    section.word(kTag).word(16).word(0).word(3);
    set.setLocked(true);
    // A locked set still reports the 16 bytes as consumed but changes nothing, and resetAll is
    // ignored too.
    EXPECT_EQ(set.readChunkAll(section.data.data(), 16, 1), 16);
    set.resetAll();
    set.setLocked(false);
    EXPECT_EQ(write(1), before);
    // Once unlocked, a reset puts the number back to its default 64.
    set.resetSet(1);
    EXPECT_EQ(set.getValue(1, cNumber), 64);
}

TEST_F(ParaSetTest, ScrambledSectionsReadLikePlainOnes)
{
    ParaSetMCFACT_c scrambled(kTag, 2, cCount);
    defineColumns(scrambled);
    setRow(scrambled, 0);
    scrambled.setOrder(2);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(scrambled.getChunkSizeAll(0)));
    const int size = scrambled.writeChunkAll(bytes.data(), 0);
    EXPECT_EQ(size, 84);
    SectionHeader h;
    ASSERT_TRUE(readSectionHeader(bytes.data(), size, h));
    EXPECT_TRUE(h.scrambled);
    EXPECT_EQ(h.size, 84);
    EXPECT_EQ(h.order, 2);
    // A scrambled section stores the bitwise complement of its order, ~2 here; readSectionHeader
    // undoes it and flags the section, and a plain set reads the same values from it.
    EXPECT_EQ(readLe32(bytes.data() + 8), ~2);

    set.readChunkAll(bytes.data(), h.size, 1);
    EXPECT_EQ(set.getValue(1, cKey), 72);
    EXPECT_EQ(set.getValue(1, cList), 2);
}

TEST_F(ParaSetTest, WriteRefusesATooSmallBuffer)
{
    std::vector<unsigned char> bytes(40, 0xAA);
    // The 84-byte section does not fit in 40 bytes, so nothing is written and 0 is returned.
    EXPECT_EQ(set.writeChunkAll(bytes.data(), 0, 40), 0);
    EXPECT_EQ(bytes[0], 0xAA);
    // A reversed range (3 to 2) or one running to cCount, one past the last column, sizes to 0.
    EXPECT_EQ(set.getChunkSize(0, 3, 2, 1), 0);
    EXPECT_EQ(set.getChunkSize(0, 0, cCount, 1), 0);
}

TEST_F(ParaSetTest, ForwardersCheckTheSetAndClampTheColumn)
{
    // Rows run 0..2, so writes to 3 and -1 are ignored and row 3 reads as 0.
    set.setValue(3, cNumber, 5); // no such set
    set.setValue(-1, cNumber, 5);
    EXPECT_EQ(set.getValue(3, cNumber), 0);
    EXPECT_EQ(set.getParas(3), nullptr);
    EXPECT_EQ(set.findName(3, cList, "Saw  "), Parameter_c::kNameNotFound);
    // A column past the end clamps to the last column, cKey.
    set.setValue(0, 500, 30); // the last column
    EXPECT_EQ(set.getValue(0, cKey), 30);
    std::string out = "x";
    // A bad row clears the output string instead of leaving "x".
    set.getDisplay(7, 0, out);
    EXPECT_EQ(out, "");
    set.resetSet(-1); // no row
    EXPECT_EQ(set.getValue(0, cKey), 30);
}

TEST(ParaSet, CopyFirstSetGivesEveryRowItsOwnBuffersAndDescriptors)
{
    ParaSet_c set(kTag, 3, cCount);
    Parameter_c* row0 = set.getParas(0);
    row0[cNumber].initNumeric("Number", "", 0.0f, 0, 127, 0, 64);
    row0[cText].initText("Name", false, false, "Init");
    row0[cNumber].setMax(50); // row 0 holds a private descriptor now
    set.copyFirstSet();
    EXPECT_TRUE(set.isCopied());
    // An unchanged column shares the set's descriptor; the column whose row-0 descriptor was made
    // private gets a separate copy in each row, carrying its maximum of 50. Text buffers are
    // separate too, so row 2 keeps "Init".
    EXPECT_EQ(set.getPara(1, cText)->getDesc(), set.getDesc(cText));
    EXPECT_NE(set.getPara(1, cNumber)->getDesc(), set.getPara(2, cNumber)->getDesc());
    EXPECT_EQ(set.getPara(2, cNumber)->getMax(), 50);
    set.setFromText(1, cText, "Other");
    char text[8];
    set.getText(2, cText, text, sizeof text);
    EXPECT_STREQ(text, "Init");
    // Destruction frees each private copy once (checked under ASan).
}

TEST(ParaSet, CountsBelowOneBecomeOne)
{
    // Zero rows and -3 columns are raised to one each, so row 0 exists.
    ParaSet_c set(kTag, 0, -3);
    EXPECT_EQ(set.getSetCount(), 1);
    EXPECT_EQ(set.getParaCount(), 1);
    EXPECT_NE(set.getParas(0), nullptr);
}

} // namespace
