/*
 * Checks Parameter_c, a value whose range, kind and display format live in a ParaDesc_c
 * descriptor. Most tests build a Column, which binds one parameter to its own descriptor, define
 * it through one of the init calls, and then read back its display text, normalised and gain
 * forms, steps or list lookups. Table-driven tests run every row in a fresh Column under
 * SCOPED_TRACE, so no state carries between rows and a failure names its row. The descriptor must
 * be attached with setDesc before any init call, because the init calls fill that descriptor.
 */
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace {

// One column: a shared descriptor and a parameter on it.
struct Column {
    // The parameter's init call fills this descriptor. Tests also read and change it directly, as
    // when the list is removed to force the error text.
    ParaDesc_c desc;
    Parameter_c para;
    // Binding happens before any init, so each Column starts with a descriptor of its own rather
    // than a shared one.
    Column() { para.setDesc(&desc); }
    // The value is stored first, so the returned text belongs to the value just set.
    std::string display(int v)
    {
        para.setValue(v);
        std::string out;
        para.getDisplay(out);
        return out;
    }
};

using Define = void (*)(Parameter_c&);

// One row holds a name for the trace, the definition to apply, the raw value and the text expected
// for it.
struct DisplayCase {
    const char* what;
    Define define;
    int value;
    const char* text;
};

// Levels count in steps of 0.2 dB, as the rows show: -5 is -1.0 dB, -300 is -60 dB, 30 is +6 dB,
// and -301 is one step below the range.
void level(Parameter_c& p)
{
    p.initDb("Vol", -60, 6, 0, true);
}
// With no decimals, the rows show 1500 as 1.500 but leave 1000 and -1500 as they are.
void plainNumber(Parameter_c& p)
{
    p.initNumeric("Time", "ms", 0.0f, -5000, 5000, 0, 0);
}
// Two decimals divide the raw value by 100 for display, so 150 shows as 1.50 and -50 as -0.50.
void twoDecimals(Parameter_c& p)
{
    p.initNumeric("Rate", "Hz", 0.0f, -500, 500, 2, 0);
}
// With the % unit the rows show the raw value, so 150 appears as 150 and not as 1.50.
void percent(Parameter_c& p)
{
    p.initNumeric("Mix", "%", 0.0f, 0, 200, 2, 0);
}
// The extra last argument limits the shown text. With three decimals, 12345 is 12.345 and shows as
// 12.3, keeping its sign.
void cutNumber(Parameter_c& p)
{
    p.initNumeric("Freq", "kHz", 0.0f, -99999, 99999, 3, 0, 4);
}
void onOff(Parameter_c& p)
{
    p.initOnOff("Mono", 0);
}
void pan(Parameter_c& p)
{
    p.initPan("Pan", -100, 100, 0);
}
// Key 60 shows as C3, 0 as C-2, and the top value 128 as all.
void keyName(Parameter_c& p)
{
    p.initKey("Key", 0, 128, 0, 60);
}
// Two decimals of a key, so 6950 is key 69 plus 50 cents and shows as A3 50c.
void keyCents(Parameter_c& p)
{
    p.initKey("Tune", 0, 12800, 2, 6000);
}
// Channel value 0 shows as 01, and the top value 16 shows as all.
void channel(Parameter_c& p)
{
    p.initChannel("Channel", 0, 16, 0);
}
// The list is cut into entries five characters wide, so Sine, Saw padded with blanks, and Pulse
// are values 0 to 2.
void waves(Parameter_c& p)
{
    p.initList("Wave", "", 0, 2, 5, 0, "Sine Saw  Pulse");
}

TEST(Parameter, DisplayTextsOfEveryKind)
{
    const DisplayCase cases[] = {
        {"level extra bottom step", level, -301, "-oo"},
        {"level -60 dB", level, -300, "-60"},
        {"level below -49 steps shows whole dB", level, -52, "-10"},
        {"level -1.0 dB", level, -5, "-1.0"},
        {"level -1.4 dB", level, -7, "-1.4"},
        {"level 0 dB", level, 0, "0.0"},
        {"level +6 dB", level, 30, "6.0"},
        {"no decimals up to 1000", plainNumber, 1000, "1000"},
        {"no decimals above 1000", plainNumber, 1500, "1.500"},
        {"no decimals negative", plainNumber, -1500, "-1500"},
        {"two decimals", twoDecimals, 150, "1.50"},
        {"two decimals below zero", twoDecimals, -50, "-0.50"},
        {"two decimals below minus one", twoDecimals, -150, "-1.50"},
        {"two decimals exact negative", twoDecimals, -100, "-1.00"},
        {"percent unit shows the raw value", percent, 150, "150"},
        {"display cut", cutNumber, 12345, "12.3"},
        {"display cut keeps the sign", cutNumber, -12345, "-12.3"},
        {"switch off", onOff, 0, "Off"},
        {"switch on keeps its blank", onOff, 1, "On "},
        {"pan left", pan, -30, "30% L"},
        {"pan right", pan, 30, "  30% R"},
        {"pan centre", pan, 0, "< C >"},
        {"note name", keyName, 60, "C3"},
        {"sharp note", keyName, 61, "C#3"},
        {"lowest note", keyName, 0, "C-2"},
        {"all notes", keyName, 128, "all"},
        {"note with cents", keyCents, 6950, "A3 50c"},
        {"first channel", channel, 0, "01"},
        {"last channel", channel, 15, "16"},
        {"all channels", channel, 16, "all"},
        {"list entry", waves, 1, "Saw  "},
        {"last list entry", waves, 2, "Pulse"},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        Column col;
        c.define(col.para);
        EXPECT_EQ(col.display(c.value), c.text);
        // A value inside the range must come through display unchanged.
        EXPECT_EQ(col.para.getValue(), c.value);
    }
}

TEST(Parameter, DisplayWithoutDescriptorOrListIsAnError)
{
    Parameter_c bare;
    std::string out;
    bare.getDisplay(out);
    EXPECT_EQ(out, "Error!");

    Column col;
    col.para.initList("Wave", "", 0, 2, 5, 0, "Sine Saw  Pulse");
    // Removing the list after a successful init still reaches the parameter, because it reads the
    // Column's descriptor.
    col.desc.list = nullptr;
    col.para.getDisplay(out);
    EXPECT_EQ(out, "Error!");
}

TEST(Parameter, LevelGainDoublesEveryThirtySteps)
{
    Column col;
    col.para.initDb("Vol", -60, 6, 0, true);
    for (int v : {-300, -30, -7, 0, 1, 15, 30}) {
        SCOPED_TRACE(v);
        col.para.setValue(v);
        // Gain doubles every 30 steps, which is 6 dB at 0.2 dB a step: -30 gives 0.5 and 15 gives
        // about 1.414. The tolerance is relative, so small gains are checked just as tightly.
        EXPECT_NEAR(col.para.getGain(), std::pow(2.0, v / 30.0), 2e-5 * std::pow(2.0, v / 30.0));
    }
    // The step below -60 dB gives exactly zero gain and counts as infinite.
    col.para.setValue(-301);
    EXPECT_EQ(col.para.getGain(), 0.0f);
    EXPECT_TRUE(col.para.isInfinite());
}

TEST(Parameter, FlaggedMaximumShowsInfinity)
{
    Column col;
    col.para.initNumeric("Hold", "s", 0.0f, 0, 100, 0, 0);
    // With the flag set, the maximum 100 shows as oo and counts as infinite, while 99 still shows
    // as a number.
    col.para.setMaxInfinite(true);
    EXPECT_EQ(col.display(100), "oo");
    EXPECT_TRUE(col.para.isInfinite());
    EXPECT_EQ(col.display(99), "99");
}

// A range, a curve, the normalised input and the integer expected from it.
struct NormalizedCase {
    const char* what;
    int min, max;
    float curve;
    float x;
    int value;
};

TEST(Parameter, NormalizedValuesGiveIntegers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked rows: -64 + 0.5 × 127 is -0.5, which lands on 0; a quarter gives -64 + 31.75 =
    // -32.25, which lands on -32. The whole int range row checks that a span wider than int still
    // reaches the top.
    const NormalizedCase cases[] = {
        {"half of 0..127 truncates 63.6", 0, 127, 0.0f, 0.5f, 63},
        {"half of -64..63 gives 0, not -1", -64, 63, 0.0f, 0.5f, 0},
        {"a quarter of -64..63", -64, 63, 0.0f, 0.25f, -32},
        {"NaN counts as 0", 0, 127, 0.0f, nan, 0},
        {"above 1 clamps", 0, 127, 0.0f, 7.0f, 127},
        {"below 0 clamps", -10, 10, 0.0f, -3.0f, -10},
        {"a tiny curve is linear", 0, 127, 0.005f, 0.5f, 63},
        {"empty range gives its minimum", 5, 5, 0.0f, 0.7f, 5},
        {"whole int range", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0.0f, 1.0f,
         std::numeric_limits<int>::max()},
    };
    for (const NormalizedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Column col;
        col.para.initNumeric("P", "", c.curve, c.min, c.max, 0, c.min);
        col.para.setNormalized(c.x);
        EXPECT_EQ(col.para.getValue(), c.value);
        // Whatever the input, including NaN and values outside 0..1, the normalised form read back
        // stays within 0..1.
        EXPECT_GE(col.para.getNormalized(), 0.0f);
        EXPECT_LE(col.para.getNormalized(), 1.0f);
    }
}

TEST(Parameter, CurveMapsValuesLogarithmically)
{
    const float c = 3.0f;
    Column col;
    col.para.initNumeric("Time", "ms", c, 0, 1000, 0, 0);
    for (int v : {0, 10, 100, 500, 1000}) {
        SCOPED_TRACE(v);
        col.para.setValue(v);
        // This is the expected position for curve c over 0..1000. For v = 100, ln(1 + 19.09 × 0.1)
        // / 3 is about 0.356, so a tenth of the range takes over a third of the travel.
        const double n = std::log(1.0 + (std::exp(c) - 1.0) * v / 1000.0) / c;
        EXPECT_NEAR(col.para.getNormalized(), n, 1e-5);
        // And back: the normalised value lands on the same integer (or one below).
        col.para.setNormalized(static_cast<float>(n));
        EXPECT_NEAR(col.para.getValue(), v, 1);
    }
    // A positive curve gives the low values most of the travel.
    col.para.setNormalized(0.5f);
    // Inverting at 0.5 gives (e^1.5 − 1) / (e^3 − 1) × 1000, about 182, which is below 200.
    EXPECT_LT(col.para.getValue(), 200);
}

TEST(Parameter, DefaultNormalizedAndStep)
{
    Column col;
    col.para.initNumeric("P", "", 0.0f, 0, 100, 0, 25);
    // The default 25 in 0..100 sits at 0.25.
    EXPECT_FLOAT_EQ(col.para.getDefaultNormalized(), 0.25f);

    col.para.setValue(0);
    // One unit of a 100-wide range is 0.01, and the step is 0.1% larger. The same step comes back
    // at 0 and at 50, so it does not depend on the value.
    EXPECT_NEAR(col.para.getStep(1), 0.01 * 1.001, 1e-6);
    EXPECT_NEAR(col.para.getStep(-1), -0.01 * 1.001, 1e-6);
    col.para.setValue(50);
    EXPECT_NEAR(col.para.getStep(1), 0.01 * 1.001, 1e-6);
    // Asking for a step does not move the value.
    EXPECT_EQ(col.para.getValue(), 50);

    Column empty;
    empty.para.initNumeric("P", "", 0.0f, 7, 7, 0, 7);
    // An empty range 7..7 has no step, keeps its value, and places its default at the middle.
    EXPECT_EQ(empty.para.getStep(1), 0.0f);
    EXPECT_EQ(empty.para.getValue(), 7);
    EXPECT_FLOAT_EQ(empty.para.getDefaultNormalized(), 0.5f);
}

TEST(Parameter, RangeChangesCopyTheDescriptorOnWrite)
{
    ParaDesc_c shared;
    Parameter_c a, b;
    a.setDesc(&shared);
    b.setDesc(&shared);
    a.initNumeric("P", "", 0.0f, 0, 100, 0, 80);
    // b has no init of its own and shows the shared descriptor that a filled.
    b.setValue(90);
    a.setValue(90);

    // Because a's descriptor is shared, setMax first gives a a private copy. There, both the value
    // 90 and the copied default 80 drop to 50, while b and the shared descriptor keep 100, 90 and
    // 80.
    a.setMax(50);
    EXPECT_EQ(a.getMax(), 50);
    EXPECT_EQ(a.getValue(), 50); // lowered with the maximum
    EXPECT_NE(a.getDesc(), &shared);
    EXPECT_EQ(b.getMax(), 100);
    EXPECT_EQ(b.getValue(), 90);
    EXPECT_EQ(shared.def, 80);
    EXPECT_EQ(a.getDesc()->def, 50);

    // The descriptor is already private, so setMin changes only a's copy.
    a.setMin(10);
    EXPECT_EQ(a.getMin(), 10);
    EXPECT_EQ(shared.min, 0);

    // Ignored: below the minimum.
    a.setMax(5);
    EXPECT_EQ(a.getMax(), 50);

    // A copy owns its own private descriptor (ASan checks the frees).
    Parameter_c c(a);
    EXPECT_NE(c.getDesc(), a.getDesc());
    EXPECT_EQ(c.getMax(), 50);
    Parameter_c d;
    d = c;
    EXPECT_NE(d.getDesc(), c.getDesc());
    EXPECT_EQ(d.getMin(), 10);
}

TEST(Parameter, ListRangeStaysInsideItsList)
{
    Column col;
    // Entry widths of 0 and 32 and a null list are all refused, and a failed init leaves the kind
    // unset.
    EXPECT_FALSE(col.para.initList("W", "", 0, 2, 0, 0, "abc"));
    EXPECT_FALSE(col.para.initList("W", "", 0, 2, 32, 0, "abc"));
    EXPECT_FALSE(col.para.initList("W", "", 0, 2, 3, 0, nullptr));
    EXPECT_EQ(col.para.getKind(), kParaUnset);

    // The requested maximum 9 is cut to the last entry index. At width 5 the list holds three
    // entries, so the maximum becomes 2, and setMax cannot raise it later.
    EXPECT_TRUE(col.para.initList("W", "", 0, 9, 5, 0, "Sine Saw  Pulse"));
    EXPECT_EQ(col.para.getMax(), 2); // three entries
    col.para.setMax(7);
    EXPECT_EQ(col.para.getMax(), 2);
    col.para.setValue(2);
    char entry[8];
    col.para.getEntryText(entry, sizeof entry);
    EXPECT_STREQ(entry, "Pulse");

    // setMin keeps each value on its own entry.
    col.para.setMin(1);
    EXPECT_EQ(col.display(1), "Saw  ");
    EXPECT_EQ(col.display(2), "Pulse");
    // setMin does not change the list string itself.
    EXPECT_STREQ(col.desc.list, "Sine Saw  Pulse");
}

TEST(Parameter, FindNameTellsNotFoundFromTheFirstEntry)
{
    Column col;
    // In the range 3..5, findName returns the minimum plus the entry index, so the first entry
    // gives 3. Misses give kNameNotFound instead.
    col.para.initList("W", "", 3, 5, 5, 4, "Sine Saw  Pulse");
    EXPECT_EQ(col.para.findName("Sine "), 3);
    EXPECT_EQ(col.para.findName("Pulse"), 5);
    EXPECT_EQ(col.para.findName("Noise"), Parameter_c::kNameNotFound);
    // Only whole entries match, so text inside an entry, an empty string or null finds nothing.
    EXPECT_EQ(col.para.findName("ine"), Parameter_c::kNameNotFound); // inside an entry
    EXPECT_EQ(col.para.findName(""), Parameter_c::kNameNotFound);
    EXPECT_EQ(col.para.findName(nullptr), Parameter_c::kNameNotFound);
}

TEST(Parameter, SetByNameFallsBackToSecondTableOrDefault)
{
    Column col;
    col.para.initList("W", "", 0, 2, 5, 1, "Sine Saw  Pulse");
    col.para.setValue(2);
    // The text "ine S" spans the end of entry 0 and the start of entry 1. The value becomes 1, the
    // default given to initList.
    col.para.setByName("ine S"); // found only in the middle of an entry
    EXPECT_EQ(col.para.getValue(), 1);
    char entry[8];
    col.para.getEntryText(entry, sizeof entry);
    EXPECT_STREQ(entry, "ine S"); // written back unchanged by the next section

    static const char* const older[] = {"sin  saw  sqr  ", "SINE SAW  SQR  ", nullptr};
    Column renamed;
    // older is a null-terminated array of further name tables of the same width. "SQR  " sits at
    // index 2 of the second one.
    renamed.para.initList("W", "", 0, 2, 5, 1, "Sine Saw  Pulse", older);
    renamed.para.setByName("SQR  ");
    EXPECT_EQ(renamed.para.getValue(), 2);
    renamed.para.setByName("tri  ");
    EXPECT_EQ(renamed.para.getValue(), 2); // unchanged when no table knows it
}

TEST(Parameter, TextsAreBoundedByTheCallersBuffer)
{
    Column col;
    col.para.initText("Name", false, false, "Default");
    char small[4];
    // The buffer size bounds the copy: four bytes hold three characters and the terminator.
    col.para.getText(small, sizeof small);
    EXPECT_STREQ(small, "Def");
    col.para.setFromText(std::string(400, 'x').c_str());
    // The 400 characters are cut to kMaxTextLength.
    EXPECT_EQ(col.para.getText().size(), static_cast<std::size_t>(Parameter_c::kMaxTextLength));
    col.para.setDefault();
    EXPECT_EQ(col.para.getText(), "Default");

    char name[3];
    col.para.getName(name, sizeof name);
    EXPECT_STREQ(name, "Na");
    col.para.getName(name, 0); // writes nothing
}

TEST(Parameter, FileNameOptionsShapeTheDisplay)
{
    Column fileOnly;
    // With the first flag, the display shows only the part after the last backslash.
    fileOnly.para.initText("Path", true, false, nullptr);
    fileOnly.para.setFromText("C:\\Tunings\\just.tun");
    std::string out;
    fileOnly.para.getDisplay(out);
    EXPECT_EQ(out, "just.tun");

    Column bare;
    // With both flags, the display also drops the extension, while valueToStore keeps the whole
    // path.
    bare.para.initString("Lib", true, true);
    bare.para.setFromString("D:\\Lib\\Pads.fxp");
    bare.para.getDisplay(out);
    EXPECT_EQ(out, "Pads");
    bare.para.valueToStore(out);
    EXPECT_EQ(out, "D:\\Lib\\Pads.fxp");
}

TEST(Parameter, ArrayItemsClampTheirIndex)
{
    Column col;
    col.para.initArray("Freq", 4);
    col.para.setArrayItem(2, 1.5f);
    // Out-of-range indices clamp into 0..3: 99 writes item 3, -5 writes item 0, and reading 1000
    // reads item 3.
    col.para.setArrayItem(99, 7.0f);
    col.para.setArrayItem(-5, 3.0f);
    EXPECT_EQ(col.para.getArrayItem(2), 1.5f);
    EXPECT_EQ(col.para.getArrayItem(3), 7.0f);
    EXPECT_EQ(col.para.getArrayItem(0), 3.0f);
    EXPECT_EQ(col.para.getArrayItem(1000), 7.0f);
    // setDefault sets the items back to zero.
    col.para.setDefault();
    EXPECT_EQ(col.para.getArrayItem(2), 0.0f);
}

} // namespace

// Two threads storing into one parameter at the same moment (the host's
// automation and a knob) leave one of their values with all of its forms:
// the normalised, scaled and gain forms always belong to the value that stayed.
TEST(Parameter, TwoThreadsStoringAtOnceLeaveOneValueWithAllItsForms)
{
    constexpr int kRounds = 20000;
    struct Row {
        const char* what;
        Define define;
        float first;
        float second;
    };
    // Each row gives a definition and the two normalised positions the two writers store.
    const Row rows[] = {
        {"curved time", [](Parameter_c& p) { p.initNumeric("Time", "ms", 3.0f, 0, 10000, 1, 0); }, 0.25f, 0.75f},
        {"level", level, 0.1f, 0.9f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Column shared;
        Column expected;
        row.define(shared.para);
        row.define(expected.para);
        std::atomic<int> round{0};
        std::atomic<int> stored{0};
        const auto writer = [&](float value) {
            for (int r = 1; r <= kRounds; ++r) {
                // Each writer waits for the main thread to open round r, so both stores of a round
                // start together and race.
                while (round.load() != r)
                    std::this_thread::yield();
                shared.para.setNormalized(value);
                stored.fetch_add(1);
            }
        };
        std::thread first(writer, row.first);
        std::thread second(writer, row.second);
        int mixed = 0;
        for (int r = 1; r <= kRounds; ++r) {
            round.store(r);
            // stored counts every store, so reaching 2 × r means both writers finished round r
            // before anything is read.
            while (stored.load() != 2 * r)
                std::this_thread::yield();
            // A second parameter with the same definition, set from the integer that stayed,
            // yields the forms that integer should have. Any difference counts as a mixed round.
            expected.para.setValue(shared.para.getValue());
            const bool same = shared.para.getNormalized() == expected.para.getNormalized() &&
                              shared.para.getFloat() == expected.para.getFloat() &&
                              shared.para.getGain() == expected.para.getGain();
            mixed += same ? 0 : 1;
        }
        first.join();
        second.join();
        EXPECT_EQ(mixed, 0) << "rounds that left the forms of two values";
    }
}
