/*
 * Checks the note-to-frequency table: its equal-temperament start and tonewheel fill,
 * interpolation and octave extrapolation of fractional and negative notes, the parsing of
 * tuning-file lines and the loading of whole files, and the analysis of equal steps. The Tuning
 * fixture binds a table to a settings host and defines its parameters before each test. fillTable
 * restores a built-in table between cases, setEntry writes straight into the frequency array, and
 * analyseTable is called after entries change, before the step or the notes per octave are read.
 * Extreme files and damaged entries show that getFrequency stays finite and positive.
 */
#include "framework/NoteFreqTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/SettingsHost.h"
#include "framework/TestFiles.h"

namespace {

double equalHz(double note)
{
    // Reference twelve-tone equal temperament with note 69 at 440 Hz; each 12 notes double the
    // frequency.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

struct Tuning : ::testing::Test {
    Tuning()
    {
        tun.bind(&host, nullptr);
        tun.defineGlobalParas(set);
    }
    std::string fileName() const
    {
        std::string out;
        tun.getDisplay(0, NoteFreqTable_c::kFilePath, out);
        return out;
    }
    // Writes entry i of the frequency array directly, bypassing fillTable and the file parser, so
    // later reads see exactly this value.
    void setEntry(int i, float hz) { tun.getPara(0, NoteFreqTable_c::kFrequencies)->setArrayItem(i, hz); }

    SettingsHost host;
    ParaSet_c* set = nullptr;
    NoteFreqTable_c tun;
};

TEST_F(Tuning, StartsInEqualTemperament)
{
    EXPECT_EQ(tun.getTypeId(), 0x54554E30);
    EXPECT_TRUE(tun.isReady());
    EXPECT_EQ(tun.getParaSet()->getOrder(), 0);
    // 12 header, two numbers, 4 + 129 x 4 for the table, 4 + 16 for
    // "12 Tone Equal", 4 + 4 for the empty command.
    EXPECT_EQ(tun.getChunkSize(0), 568);
    EXPECT_EQ(fileName(), "12 Tone Equal");
    EXPECT_NEAR(tun.getEntry(69), 440.0, 0.01);
    EXPECT_NEAR(tun.getFrequency(69.0f), 440.0, 0.01);
    EXPECT_NEAR(tun.getEntry(0), 8.1758, 1e-4);
    EXPECT_NEAR(tun.getEntry(128), 13289.75, 0.01);
    for (int i = 0; i <= 128; i += 7)
        EXPECT_NEAR(tun.getEntry(i), equalHz(i), equalHz(i) * 1e-6) << i;
    EXPECT_NEAR(static_cast<Part_c&>(tun).getNoteFreq(69.0f), 440.0f, 0.01f) << "no table bound";
}

TEST_F(Tuning, TonewheelStretch)
{
    tun.fillTable(true);
    EXPECT_EQ(fileName(), "Tonewheel");
    // Expected stretch in cents by place in the octave: entry i uses cents[i % 12], so note 13 is
    // 0.883 cents sharp and note 69 0.399 cents sharp.
    const double cents[] = {0, 0.883, 0.595, 0.288, 0.003, 0.71, 0.704, -0.023, 0.684, 0.399, 0.091, 0.107};
    for (int i : {0, 13, 57, 69, 70, 127}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(tun.getEntry(i), equalHz(i + cents[i % 12] / 100.0), equalHz(i) * 1e-6);
    }
    // The bool picks the built-in table: true gave the tonewheel table above, false goes back to
    // equal temperament.
    tun.fillTable(false);
    EXPECT_NEAR(tun.getEntry(70), equalHz(70), 1e-3);
}

TEST_F(Tuning, FractionalNotes)
{
    const double f0 = tun.getEntry(0), f1 = tun.getEntry(1), f11 = tun.getEntry(11), f12 = tun.getEntry(12);
    // The octave ratio comes from the table itself, so notes below zero follow whatever octave the
    // table holds.
    const double octaveDown = tun.getEntry(48) / tun.getEntry(60);
    // Values between entries interpolate linearly; notes at or above 128 clamp to entry 128, and
    // NaN reads entry 0. Notes below zero move up 12 at a time and take the octave ratio once per
    // move, so -13 reads entry 11 times two ratios, while -1.5 extrapolates along entries 11 and
    // 12 at fraction -0.5.
    struct Row {
        float note;
        double expected;
    } rows[] = {
        {60.5f, (tun.getEntry(60) + tun.getEntry(61)) / 2},
        {127.0f, tun.getEntry(127)},
        {127.5f, (tun.getEntry(127) + tun.getEntry(128)) / 2},
        {128.0f, tun.getEntry(128)},
        {300.0f, tun.getEntry(128)},
        {-1.0f, f11 * octaveDown},
        {-1.5f, (f11 + (f12 - f11) * -0.5) * octaveDown},
        {-12.5f, (f0 + (f1 - f0) * -0.5) * octaveDown},
        {-13.0f, f11 * octaveDown * octaveDown},
        {std::numeric_limits<float>::quiet_NaN(), f0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        EXPECT_NEAR(tun.getFrequency(r.note), r.expected, r.expected * 1e-5);
    }
    // An enormous negative note applies the octave ratio a huge number of times; the test asks
    // only for a finite, non-negative result.
    EXPECT_GE(tun.getFrequency(-1e30f), 0.0f);
    EXPECT_TRUE(std::isfinite(tun.getFrequency(-1e30f)));
}

TEST(TunLine, ParsesNoteLines)
{
    // Four hundred nines lie beyond the range of a double, yet the line must still parse as a note
    // with finite cents.
    const std::string longCents = "note 5 = " + std::string(400, '9');
    // The keyword matches in any case, spaces and bytes at or above 0x80 are skipped, a comma
    // works as decimal point, a minus between digits negates, indexes above 127 clamp to 127, and
    // a missing index or value reads 0. Trailing junk, a second point, non-finite or too large
    // values and negative indexes fail; comments, section lines, a leading 0x7F byte and short or
    // empty lines are ignored.
    struct Row {
        std::string line;
        TunLine::Kind kind;
        int index;
        double cents;
    } rows[] = {
        {"note 69 = 6900.0", TunLine::kNote, 69, 6900.0},
        {"NOTE 60=-100,5", TunLine::kNote, 60, -100.5},
        {" \t NoTe 6 1 = 1 0 0 . 2 5 ", TunLine::kNote, 61, 100.25},
        {"\x80\xffnote 3 = 300", TunLine::kNote, 3, 300.0},
        {"note\x80 7 =\x90 700", TunLine::kNote, 7, 700.0},
        {"note 200 = 0", TunLine::kNote, 127, 0.0},
        {"note 99999999999999999999 = 12", TunLine::kNote, 127, 12.0},
        {"note 5 = 1-2", TunLine::kNote, 5, -12.0},
        {"note = 5", TunLine::kNote, 0, 5.0},
        {"note 5 =", TunLine::kNote, 5, 0.0},
        {"notes 1 = 0", TunLine::kFailed, 0, 0.0},
        {"note 5", TunLine::kFailed, 0, 0.0},
        {"note 5 = 12a", TunLine::kFailed, 0, 0.0},
        {"note 5 = 1.2.3", TunLine::kFailed, 0, 0.0},
        {"note 5 = 1.-2", TunLine::kFailed, 0, 0.0},
        {"note 5 = nan", TunLine::kFailed, 0, 0.0},
        {"note 5 = -inf", TunLine::kFailed, 0, 0.0},
        {"note 5 = 1e400", TunLine::kFailed, 0, 0.0},
        {"note -5 = 100", TunLine::kFailed, 0, 0.0},
        {"; note 5 = 100", TunLine::kIgnored, 0, 0.0},
        {"\x7fnote 5 = 100", TunLine::kIgnored, 0, 0.0},
        {"[Tuning]", TunLine::kIgnored, 0, 0.0},
        {"not", TunLine::kIgnored, 0, 0.0},
        {"", TunLine::kIgnored, 0, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const TunLine parsed = parseTunLine(r.line.data(), static_cast<int>(r.line.size()));
        EXPECT_EQ(parsed.kind, r.kind);
        if (r.kind == TunLine::kNote) {
            EXPECT_EQ(parsed.index, r.index);
            EXPECT_NEAR(parsed.cents, r.cents, 1e-9);
        }
    }
    const TunLine huge = parseTunLine(longCents.data(), static_cast<int>(longCents.size()));
    EXPECT_EQ(huge.kind, TunLine::kNote);
    EXPECT_TRUE(std::isfinite(huge.cents));
    EXPECT_NEAR(centsToFrequency(6900.0), 440.0, 1e-9);
}

TEST_F(Tuning, LoadsFilesLineByLine)
{
    ScopedTestFile file(".tun");
    ASSERT_TRUE(file.write("; a comment\r\n"
                           "[Scale]\r\n"
                           "note 69 = 6950.0\r\n"
                           "NOTE 60=-100,5\n"
                           "note 61 = abc\n"
                           "note 62 = 99999999999\n"  // infinite frequency: refused
                           "note 63 = -99999999999\n" // no frequency: refused
                           "note 200 = 13000"));      // last line without an end
    const float before61 = tun.getEntry(61), before62 = tun.getEntry(62), before63 = tun.getEntry(63);
    // One bad line makes the load report failure, yet the good lines before and after it are still
    // applied.
    EXPECT_FALSE(tun.loadTunFile(file.path()));
    EXPECT_NEAR(tun.getEntry(69), equalHz(69.5), 1e-3);
    // Cents count from the note-0 frequency, so entry 60 ends up 100.5 cents below note 0's 8.1758
    // Hz.
    EXPECT_NEAR(tun.getEntry(60), 8.175798915643707 * std::pow(2.0, -100.5 / 1200.0), 1e-6);
    EXPECT_EQ(tun.getEntry(61), before61);
    EXPECT_EQ(tun.getEntry(62), before62);
    EXPECT_EQ(tun.getEntry(63), before63);
    // Note 200 clamps to entry 127, which takes 13000 cents, the pitch of equal-tempered note 130.
    EXPECT_NEAR(tun.getEntry(127), equalHz(130), 1e-2);
    EXPECT_NEAR(tun.getEntry(128), 13289.75, 0.01); // no file sets entry 128

    ScopedTestFile good(".tun");
    ASSERT_TRUE(good.write("note 69 = 6900\nnote 70 = 7000\n"));
    EXPECT_TRUE(tun.loadTunFile(good.path()));
    EXPECT_FALSE(tun.loadTunFile("no_such_file_anywhere.tun"));
    EXPECT_FALSE(tun.loadTunFile(""));
    EXPECT_NEAR(tun.getEntry(69), 440.0, 0.01);
}

TEST_F(Tuning, RefusedFilesLeaveTheTableAsItWas)
{
    // Valid note lines, but more of them than any tuning file holds.
    std::string huge;
    // Grows the text just past 1 << 20 bytes of valid lines; loading it is expected to fail and
    // leave entry 69 at 440 Hz.
    while (huge.size() <= (1u << 20))
        huge += "note 69 = 7000\n";
    ScopedTestFile tooLarge(".tun");
    ASSERT_TRUE(tooLarge.write(huge));
    for (const std::string& path : {tooLarge.path(), std::string(".")}) {
        SCOPED_TRACE(path);
        tun.fillTable(false);
        EXPECT_FALSE(tun.loadTunFile(path));
        EXPECT_NEAR(tun.getEntry(69), 440.0, 0.01);
    }
}

TEST_F(Tuning, LoadCommandNamesAndLoadsTheFile)
{
    ScopedTestFile file(".tun");
    ASSERT_TRUE(file.write("note 69 = 7000\n"));
    tun.setFromText(0, NoteFreqTable_c::kLoadCommand, file.path().c_str());
    EXPECT_EQ(fileName(), file.path());
    EXPECT_NEAR(tun.getEntry(69), equalHz(70), 1e-3);

    // A refresh loads the named file again; a built-in name loads nothing.
    tun.fillTable(false);
    // Puts the path into the parameter set, so that the following paraChanged call finds it and
    // loads the file over the equal table just filled.
    tun.getParaSet()->setFromText(0, NoteFreqTable_c::kFilePath, file.path().c_str());
    tun.paraChanged(0, -1);
    EXPECT_NEAR(tun.getEntry(69), equalHz(70), 1e-3);
    tun.setFromText(0, NoteFreqTable_c::kFilePath, "Tonewheel");
    EXPECT_NEAR(tun.getEntry(69), equalHz(70), 1e-3);
}

TEST_F(Tuning, AnalysisFindsEqualStepsAndTheOctave)
{
    tun.analyseTable();
    EXPECT_EQ(tun.getNotesPerOctave(), 12);
    EXPECT_NEAR(tun.getEqualStep(), 1.0f, 1e-4);

    for (int i = 0; i <= 128; ++i)
        setEntry(i, static_cast<float>(100.0 * std::pow(2.0, 1.5 * (i - 60) / 12.0)));
    tun.analyseTable();
    EXPECT_NEAR(tun.getEqualStep(), 1.5f, 1e-4);
    EXPECT_EQ(tun.getNotesPerOctave(), 8);

    tun.fillTable(false);
    // With one uneven step the analysis gives the plain semitone results.
    setEntry(50, tun.getEntry(50) * 1.1f); // one step 10 % off
    tun.analyseTable();
    EXPECT_EQ(tun.getEqualStep(), 1.0f);
    EXPECT_EQ(tun.getNotesPerOctave(), 12);

    for (int i = 0; i <= 128; ++i)
        setEntry(i, 0.0f);
    tun.analyseTable(); // a table of zeros divides by nothing
    EXPECT_EQ(tun.getNotesPerOctave(), 12);
    EXPECT_TRUE(std::isfinite(tun.getEqualStep()));
}

// Every note from far below hearing to the top, with the values around
// each step of the interpolation and the octave extrapolation.
std::vector<float> everyNote()
{
    // NaN, both infinities and plus and minus 1e30, then -1200 to 128 in quarter steps: 5313
    // values that cross every entry and reach a hundred octaves below note 0.
    std::vector<float> notes = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), -1e30f, 1e30f};
    for (float note = -1200.0f; note <= 128.0f; note += 0.25f)
        notes.push_back(note);
    return notes;
}

void expectUsableFrequencies(const NoteFreqTable_c& tun)
{
    for (float note : everyNote()) {
        const float hz = tun.getFrequency(note);
        ASSERT_TRUE(std::isfinite(hz)) << "note " << note;
        // min() is the smallest normal float, so a zero or denormal frequency fails here as well
        // as a negative one.
        ASSERT_GE(hz, std::numeric_limits<float>::min()) << "note " << note;
    }
    EXPECT_TRUE(std::isfinite(tun.getEqualStep()));
}

TEST_F(Tuning, FrequenciesStayFiniteAndPositiveWhateverTheFileHolds)
{
    const char* const files[] = {
        "note 60 = -60000",                    // octave ratio 2^50: below note 0 overflows
        "note 48 = 149000",                    // f(48) near the float limit
        "note 1 = 100000",                     // notes -1..0 extrapolate far below zero
        "note 0 = 149000\nnote 1 = -100000",   // ... and far above
        "note 11 = -100000\nnote 12 = 100000", // the octave shape of notes below 0
        "note 126 = 149000\nnote 127 = -100000",
        "note 42 = -100000\nnote 43 = 149000", // the equal-step detection's first step
        "note 0 = -175000",                    // a denormal frequency: refused
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        // Restarts from equal temperament so each file is tested on its own.
        tun.fillTable(false);
        ScopedTestFile file(".tun");
        ASSERT_TRUE(file.write(text));
        tun.loadTunFile(file.path());
        tun.analyseTable();
        expectUsableFrequencies(tun);
    }
    EXPECT_NEAR(tun.getEntry(0), 8.1758, 1e-4) << "a denormal line leaves its entry";
}

TEST_F(Tuning, DamagedEntriesCountAsEqualTemperament)
{
    // A state chunk can hold any float in the table.
    const float damaged[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f,
                             -440.0f, std::numeric_limits<float>::denorm_min()};
    // Each damaged value goes into every entry the frequency and analysis paths read: 0, 1, 11 and
    // 12 below zero, 42 and 43 for the first equal step, 48 and 60 for the octave ratio, 69, and
    // the top two.
    for (float value : damaged) {
        SCOPED_TRACE(value);
        tun.fillTable(false);
        for (int i : {0, 1, 11, 12, 42, 43, 48, 60, 69, 127, 128})
            setEntry(i, value);
        tun.analyseTable();
        expectUsableFrequencies(tun);
        // Damaged entries are read as their equal-temperament values, so note 69 stays 440 Hz and
        // note -1 lands on the equal curve.
        EXPECT_NEAR(tun.getFrequency(69.0f), 440.0, 0.01);
        EXPECT_NEAR(tun.getFrequency(-1.0f), equalHz(-1.0), equalHz(-1.0) * 1e-5);
        EXPECT_NEAR(tun.getEqualStep(), 1.0f, 1e-4);
    }
}

TEST_F(Tuning, CheckRefillsUnusableTables)
{
    struct Row {
        float f0;
        bool refilled;
    } rows[] = {{0.0f, true}, {0.005f, true}, {25000.0f, true}, {std::nanf(""), true}, {8.0f, false}};
    // Entry 0 at zero, far too low, far too high or NaN makes checkTable refill the whole table;
    // entry 69, set to 450, shows whether that happened, since a refill puts it back to 440.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.f0);
        tun.fillTable(false);
        setEntry(0, r.f0);
        setEntry(69, 450.0f);
        tun.checkTable();
        EXPECT_NEAR(tun.getEntry(69), r.refilled ? 440.0f : 450.0f, 0.01f);
    }
}

} // namespace
