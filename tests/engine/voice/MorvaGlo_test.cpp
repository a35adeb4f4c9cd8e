/*
 * Tests the program-globals part and its edit-state companion. SetUp defines each part's parameter
 * sets with three sets, and the cases then read and write values through the parts. They check
 * type ids and parameter counts, names and defaults, display text, parsing of modulation sources
 * and destinations from text, a chunk write/read round trip, sharing of one class set between
 * instances, the voice limit and the curved normalized mapping. The fixture's helpers wrap
 * getDisplay and getName into std::string so each case compares directly.
 */
#include "engine/voice/MorvaGlo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/voice/MorvaTmp.h"
#include "framework/ParaSet.h"

namespace {

// Number of parameter sets each part defines; the loops cover sets 0..2, and the round trip uses
// set 2, the last one.
constexpr int kSets = 3;

class ProgramGlobals : public ::testing::Test {
protected:
    // The tests read gloSet and expect it non-null afterwards, so defineParas writes the set
    // pointer through its first argument.
    void SetUp() override
    {
        glo.defineParas(gloSet, kSets);
        tmp.defineParas(tmpSet, kSets);
    }
    // Only the fixture's pointers are cleared; the fixture never deletes the sets.
    void TearDown() override
    {
        gloSet = nullptr;
        tmpSet = nullptr;
    }
    std::string display(Part_c& part, int set, int para)
    {
        std::string out;
        part.getDisplay(set, para, out);
        return out;
    }
    // Names are read from set 0 into a zeroed buffer, so the result is an empty string if getName
    // writes nothing.
    std::string name(Part_c& part, int para)
    {
        char buffer[64] = {};
        part.getName(0, para, buffer, sizeof(buffer));
        return buffer;
    }

    ParaSet_c* gloSet = nullptr;
    ParaSet_c* tmpSet = nullptr;
    MorvaGlo_c glo;
    MorvaTmp_c tmp;
};

} // namespace

TEST_F(ProgramGlobals, TypeIdsAndParameterCounts)
{
    EXPECT_EQ(glo.getTypeId(), 0x53594732); // 'SYG2'
    EXPECT_EQ(tmp.getTypeId(), 0x51544733); // 'QTG3'
    ASSERT_NE(gloSet, nullptr);
    EXPECT_EQ(gloSet->getParaCount(), 107);
    EXPECT_EQ(gloSet->getSetCount(), kSets);
    EXPECT_EQ(tmpSet->getParaCount(), 9);
    // The first parameter slot of the globals is left unset; the named parameters in the next test
    // start at index 2.
    EXPECT_EQ(gloSet->getParas(0)[0].getKind(), kParaUnset);
}

TEST_F(ProgramGlobals, NamesAndDefaults)
{
    struct Case {
        int para;
        const char* name;
        int def;
    };
    // Indices 4..27, 28..51 and 52..75 are three blocks of 24, holding the sources, amounts and
    // destinations. The cases check the first and last index of each block where they can. The
    // trailing spaces in "DMWh " and "LFO 0 Mono " are part of the expected names.
    const Case glob[] = {
        {2, "Main Vol.", 0},
        {3, "Scal.Centr", 60},
        {4, "Mod.Source", -1},
        {27, "Mod.Source", -1},
        {28, "Mod.Amount", 0},
        {52, "Mod.Dest.", -1},
        {75, "Mod.Dest.", -1},
        {76, "DMVol", 1},
        {78, "DMWh ", 1},
        {81, "EnvDepth0", 0},
        {86, "Detune", 0},
        {87, "Osc Bal", 50},
        {88, "Exactness", 100},
        {89, "Fil Type", 0},
        {92, "LFO 0 Mono ", 0},
        {95, "Voices", 13},
        {100, "Vel->Vol", 73},
        {101, "Filter FM Source", 0},
        {103, "Osc PW Offset", 1},
        {104, "Pitch Bend Up Amount", 2},
        {105, "Pitch Bend Down Amount", 2},
        {106, "DSP Version", 3200},
    };
    for (const Case& c : glob) {
        SCOPED_TRACE(c.para);
        EXPECT_EQ(name(glo, c.para), c.name);
        // Every set starts with the same default, not only set 0.
        for (int set = 0; set < kSets; ++set)
            EXPECT_EQ(glo.getValue(set, c.para), c.def);
    }
    const Case edit[] = {{0, "Version", 200},          {1, "GUI Edit Page", 0},
                         {2, "Setup Visible", 0},      {5, "Bank shown is current Bank", 0},
                         {6, "Load Page Title", 0},    {7, "Prev Preset Enabled", 1},
                         {8, "Next Preset Enabled", 1}};
    // The edit-state part is checked in set 1 only.
    for (const Case& c : edit) {
        SCOPED_TRACE(c.para);
        EXPECT_EQ(name(tmp, c.para), c.name);
        EXPECT_EQ(tmp.getValue(1, c.para), c.def);
    }
}

TEST_F(ProgramGlobals, Displays)
{
    struct Case {
        int para;
        int value;
        const char* text;
    };
    // The cases show the stored units. An amount of 10000 is shown as 1.0000. A main volume of -7
    // is shown as -1.4, so one step is 0.2 dB, and -91 is shown as "-oo". Voices 13 is " all".
    // Source and destination names are padded to 16 characters.
    const Case cases[] = {
        {MorvaGlo_c::kModAmount, 10000, "1.0000"},
        {MorvaGlo_c::kModAmount + 23, -2500, "-0.2500"},
        {MorvaGlo_c::kVoices, 1, "mono"},
        {MorvaGlo_c::kVoices, 2, "  2 "},
        {MorvaGlo_c::kVoices, 13, " all"}, // the list's last entry as packed
        {MorvaGlo_c::kFilType, 2, "LP2+"},
        {MorvaGlo_c::kMainVol, -91, "-oo"},
        {MorvaGlo_c::kMainVol, -7, "-1.4"},
        {MorvaGlo_c::kScaleCentre, 60, "C3"},
        {MorvaGlo_c::kModSource, -1, "- - -           "},
        {MorvaGlo_c::kModSource, 0, "Note            "},
        {MorvaGlo_c::kModDest, 18, "LFO 1 Speed     "},
        {MorvaGlo_c::kModDest + 5, 10, "Matrix$Depth 1  "},
        {MorvaGlo_c::kFilterFmSource, 2, "Noise"},
        {MorvaGlo_c::kDetune, 100, "10.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.para << " = " << c.value);
        // All cases share set 0, so each one writes its value before it reads the display and
        // overwrites the previous case.
        glo.setValue(0, c.para, c.value);
        EXPECT_EQ(display(glo, 0, c.para), c.text);
    }
}

TEST_F(ProgramGlobals, SourceAndDestinationNamesAcceptTheirAlternatives)
{
    struct Case {
        int para;
        const char* text;
        int value;
    };
    // setFromText accepts alternative spellings: "Note played (ln)" gives the same 0 as "Note",
    // and "Filter$Cutoff" uses the form with a $.
    const Case cases[] = {
        {MorvaGlo_c::kModSource, "Note played (ln)", 0}, {MorvaGlo_c::kModSource, "Aftertouch(mono)", 2},
        {MorvaGlo_c::kModSource, "Constant        ", 8}, {MorvaGlo_c::kModDest, "Osc 2 Pitch     ", 4},
        {MorvaGlo_c::kModDest, "ModulationDepth3", 12},  {MorvaGlo_c::kModDest, "Filter$Cutoff   ", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        glo.setFromText(1, c.para, c.text);
        EXPECT_EQ(glo.getValue(1, c.para), c.value);
    }
    EXPECT_EQ(glo.getSourceNames().getCount(), 10);
    EXPECT_EQ(glo.getDestNames().getCount(), 20);
}

TEST_F(ProgramGlobals, AllMatrixRowsSurviveAChunkRoundTrip)
{
    const int set = 2;
    // The values cover each range. Sources are r % 10 - 1, which gives -1..8. Destinations are r %
    // 20 - 1, which gives -1..18. Amounts run from (0 - 12) x 777 = -9324 up to 11 x 777 = 8547
    // for the last row.
    for (int r = 0; r < MorvaGlo_c::kMatrixRows; ++r) {
        glo.setValue(set, MorvaGlo_c::kModSource + r, r % 10 - 1);
        glo.setValue(set, MorvaGlo_c::kModAmount + r, (r - 12) * 777);
        glo.setValue(set, MorvaGlo_c::kModDest + r, r % 20 - 1);
    }
    glo.setFromText(set, MorvaGlo_c::kPrgName, "Brass Pad");
    // The buffer is sized by getChunkSize for this set, and writeChunk returns the bytes it wrote.
    std::vector<unsigned char> chunk(static_cast<std::size_t>(glo.getChunkSize(set)));
    const int size = glo.writeChunk(chunk.data(), set, static_cast<int>(chunk.size()));
    ASSERT_GT(size, 0);

    // Resetting the set to its defaults first shows that the values come back from the chunk; the
    // next line confirms that row 5's source is back at -1.
    gloSet->resetSet(set);
    ASSERT_EQ(glo.getValue(set, MorvaGlo_c::kModSource + 5), -1);
    // readChunkAll on the set itself must consume exactly the bytes that were written.
    EXPECT_EQ(gloSet->readChunkAll(chunk.data(), size, set), size);
    for (int r = 0; r < MorvaGlo_c::kMatrixRows; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(glo.getValue(set, MorvaGlo_c::kModSource + r), r % 10 - 1);
        EXPECT_EQ(glo.getValue(set, MorvaGlo_c::kModAmount + r), (r - 12) * 777);
        EXPECT_EQ(glo.getValue(set, MorvaGlo_c::kModDest + r), r % 20 - 1);
    }
    char text[32] = {};
    glo.getText(set, MorvaGlo_c::kPrgName, text, sizeof(text));
    EXPECT_STREQ(text, "Brass Pad");
    // The other sets kept their defaults.
    EXPECT_EQ(glo.getValue(0, MorvaGlo_c::kModAmount), 0);
}

// A second instance that defines on the already-filled pointer reuses that set without owning it,
// so a value written through one instance is read back through the other.
TEST_F(ProgramGlobals, TheClassSetIsDefinedOnceAndShared)
{
    MorvaGlo_c second;
    second.defineParas(gloSet, kSets);
    EXPECT_EQ(second.getParaSet(), glo.getParaSet());
    EXPECT_FALSE(second.ownsParas());
    second.setValue(1, MorvaGlo_c::kDetune, 55);
    EXPECT_EQ(glo.getValue(1, MorvaGlo_c::kDetune), 55);
}

TEST_F(ProgramGlobals, VoicesAllMeansEveryVoice)
{
    struct Case {
        int value;
        int limit;
    };
    // Only value 13 (" all") turns into the given maximum of 16; values 1..12 pass through
    // unchanged.
    const Case cases[] = {{1, 1}, {4, 4}, {12, 12}, {13, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        glo.setValue(0, MorvaGlo_c::kVoices, c.value);
        EXPECT_EQ(glo.getVoiceLimit(0, 16), c.limit);
    }
}

// setNormalized maps 0..1 through the parameter's curve. 1.0 reaches the full 1000 for detune. For
// "Vel->Vol", 0.5 lands above 60, while a straight line would give about half of the range.
TEST_F(ProgramGlobals, CurvedColumnsKeepTheirRange)
{
    // Detune (curve 5) gives more travel to small values: half-way is well below 500.
    glo.setNormalized(0, MorvaGlo_c::kDetune, 0.5f);
    EXPECT_LT(glo.getValue(0, MorvaGlo_c::kDetune), 200);
    glo.setNormalized(0, MorvaGlo_c::kDetune, 1.0f);
    EXPECT_EQ(glo.getValue(0, MorvaGlo_c::kDetune), 1000);
    // "Vel->Vol" (curve -2) gives more travel to large values.
    glo.setNormalized(0, MorvaGlo_c::kVelToVol, 0.5f);
    EXPECT_GT(glo.getValue(0, MorvaGlo_c::kVelToVol), 60);
}
