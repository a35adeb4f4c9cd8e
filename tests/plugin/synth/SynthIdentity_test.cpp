// What the plug-in core tells the host about itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SynthFixture.h"
#include "plugin/synth/HostKind.h"

using namespace vst;
using namespace synthtest;

namespace {

using SynthIdentity = SynthTest;

// Each text goes through the dispatcher's canDo path. Five capability strings answer 1. Every
// other text answers -1, including the empty string, a known name with an extra trailing letter
// and the receiveVstTimeInfo and offline queries.
TEST_F(SynthIdentity, CanDoAnswersTheFiveCapabilities)
{
    Instance instance(productName());
    struct Row {
        const char* text;
        VstIntPtr answer;
    };
    const Row rows[] = {
        {"receiveVstEvents", 1},   {"receiveVstMidiEvent", 1}, {"sendVstEvents", 1}, {"sendVstMidiEvent", 1},
        {"midiProgramNames", 1},   {"receiveVstTimeInfo", -1}, {"offline", -1},      {"", -1},
        {"receiveVstEventsX", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The dispatcher takes a non-const pointer, so each row's text is copied into a writable
        // 64-byte buffer; every row fits with room to spare.
        char text[64];
        std::strcpy(text, row.text);
        EXPECT_EQ(instance.dispatch(effCanDo, 0, 0, text), row.answer);
    }
    // Called directly rather than through the dispatcher, canDo answers a null text with -1
    // instead of reading it.
    EXPECT_EQ(instance.synth().canDo(nullptr), -1);
}

TEST_F(SynthIdentity, NamesCategoryAndMidiChannels)
{
    const std::string name = productName();
    Instance instance(name);
    char text[80];
    // The buffer is filled with 0x7F rather than zeros, so each string comparison passes only if
    // the dispatcher writes its own terminator.
    std::memset(text, 0x7F, sizeof text);
    EXPECT_EQ(instance.dispatch(effGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Vostrak");
    EXPECT_EQ(instance.dispatch(effGetProductString, 0, 0, text), 1);
    // The product and effect-name queries cut the configured name to the VST length limits, while
    // getProductString below still returns it whole.
    EXPECT_EQ(std::string(text), name.substr(0, kVstMaxProductStrLen));
    EXPECT_EQ(instance.dispatch(effGetEffectName, 0, 0, text), 1);
    EXPECT_EQ(std::string(text), name.substr(0, kVstMaxEffectNameLen));
    EXPECT_EQ(instance.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(instance.dispatch(effGetNumMidiInputChannels), 16);
    EXPECT_EQ(instance.dispatch(effGetNumMidiOutputChannels), 16);
    EXPECT_EQ(instance.synth().getProductString(), name);
}

TEST_F(SynthIdentity, VendorVersionReadsTheDigitsOfTheVersionText)
{
    struct Row {
        const char* text;
        VstIntPtr version;
    };
    const Row rows[] = {
        {"3.3 64 bit", 3300},
        {"3.3 32 bit", 3300},
        {"1.2 test", 1200},
        {"2", 2000},
        {"12.5beta 7", 1250},
        {"999", 9990},
        {"1000", 1000},
        {"4.0.1", 4010},
        {"v0.0 x", 0},
        {"", 0},
        {"99999999999", 2147483647},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        SynthConfig config = testConfig(productName());
        config.versionText = row.text;
        // The version text is part of the construction config, so each row builds a fresh synth
        // and closes it through the dispatcher as a host would.
        auto* synth = new TestSynth(&SynthTestHost::callback, config);
        AEffect* effect = synth->getAeffect();
        EXPECT_EQ(effect->dispatcher(effect, effGetVendorVersion, 0, 0, nullptr, 0.0f), row.version);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}

TEST_F(SynthIdentity, OutputPinsAreLabelledByLayout)
{
    struct Row {
        int stereo;
        int mono;
        VstInt32 index;
        const char* label;
        VstInt32 flags;
    };
    // Worked cases: with one stereo output, every index, even 7, is labelled with the first six
    // characters of the product name and gets flags 3. With two stereo outputs and one mono (five
    // outputs), indices 0 and 1 are pair S01, 2 is S02 and 4 is M01. Index 9 also reads M01 and -3
    // reads S01. Mono pins carry flags 1.
    const Row rows[] = {
        {1, 0, 0, "MorvaT", 3},  {1, 0, 1, "MorvaT", 3}, {1, 0, 7, "MorvaT", 3}, {2, 1, 0, "Mo S01", 3},
        {2, 1, 1, "Mo S01", 3},  {2, 1, 2, "Mo S02", 3}, {2, 1, 4, "Mo M01", 1}, {2, 1, 9, "Mo M01", 1},
        {2, 1, -3, "Mo S01", 3}, {1, 2, 3, "Mo M02", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.stereo) + "+" + std::to_string(row.mono) + " pin " + std::to_string(row.index));
        SynthConfig config = testConfig(productName());
        config.productName = "MorvaTestPins";
        config.stereoOutputs = row.stereo;
        config.monoOutputs = row.mono;
        auto* synth = new TestSynth(&SynthTestHost::callback, config);
        AEffect* effect = synth->getAeffect();
        EXPECT_EQ(effect->numOutputs, 2 * row.stereo + row.mono);
        VstPinProperties pin{};
        EXPECT_EQ(effect->dispatcher(effect, effGetOutputProperties, row.index, 0, &pin, 0.0f), 1);
        EXPECT_STREQ(pin.label, row.label);
        EXPECT_EQ(pin.flags, row.flags);
        // A null properties pointer is refused with 0 rather than written through.
        EXPECT_EQ(effect->dispatcher(effect, effGetOutputProperties, row.index, 0, nullptr, 0.0f), 0);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}

// The comma-separated list is matched id by id in either byte order: KRqZ passes as ZqRK reversed
// and HPUZ as ZUPH reversed. The window "UPE," across a comma fails, so the text is split rather
// than searched. The two-character entry does not match an id padded with zero bytes, and id 0 is
// refused.
TEST_F(SynthIdentity, AcceptedIdsMatchEitherByteOrder)
{
    SynthConfig config = testConfig(productName());
    config.acceptedIds = "ZUPE,ZUPH,ZqRK,Zq";
    TestSynth synth(&SynthTestHost::callback, config);
    struct Row {
        VstInt32 id;
        bool accepted;
    };
    const Row rows[] = {
        {fourCC('Z', 'q', 'R', 'K'), true},  {fourCC('K', 'R', 'q', 'Z'), true},
        {fourCC('Z', 'U', 'P', 'E'), true},  {fourCC('H', 'P', 'U', 'Z'), true},
        {fourCC('Z', 'q', 'R', 'X'), false}, {fourCC('U', 'P', 'E', ','), false},
        {fourCC('Z', 'q', 0, 0), false},     {0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(synth.isAcceptedId(row.id), row.accepted);
    }
}

// A minimal editor that records the last wheel distance it receives and reports the wheel as
// handled.
class WheelEditor : public AEffEditor {
public:
    explicit WheelEditor(AudioEffect* effect) : AEffEditor(effect) {}
    bool onWheel(float distance) override
    {
        lastDistance = distance;
        return true;
    }
    float lastDistance = 0.0f;
};

// The wheel reaches the editor only through effVendorSpecific with both four-character codes, as
// index and as value. Without an editor the call answers 0. A wrong index or value also answers 0
// and leaves the recorded -3 untouched.
TEST_F(SynthIdentity, TheWheelMessageReachesTheEditor)
{
    Instance instance(productName());
    const VstInt32 wheelIndex = fourCC('s', 't', 'C', 'A');
    const VstIntPtr wheelValue = fourCC('W', 'h', 'e', 'e');
    EXPECT_EQ(instance.dispatch(effVendorSpecific, wheelIndex, wheelValue, nullptr, 2.0f), 0); // no editor
    auto* editor = new WheelEditor(&instance.synth());
    instance.synth().setEditor(editor);
    EXPECT_EQ(instance.dispatch(effVendorSpecific, wheelIndex, wheelValue, nullptr, -3.0f), 1);
    EXPECT_EQ(editor->lastDistance, -3.0f);
    EXPECT_EQ(instance.dispatch(effVendorSpecific, wheelIndex, 0, nullptr, 1.0f), 0);
    EXPECT_EQ(instance.dispatch(effVendorSpecific, 0, wheelValue, nullptr, 1.0f), 0);
    EXPECT_EQ(editor->lastDistance, -3.0f);
}

// makeParaName appends the zero-based index plus one and a space, then the suffix. An index of -1
// drops the number, so the name and suffix are joined by one space. Null name and suffix read as
// empty, giving " 3 " for index 2.
TEST(SynthNames, ParameterNamesCountFromOne)
{
    EXPECT_EQ(Synth::makeParaName("Mod Amount", 0, ""), "Mod Amount 1 ");
    EXPECT_EQ(Synth::makeParaName("Mod Amount", 10, ""), "Mod Amount 11 ");
    EXPECT_EQ(Synth::makeParaName("LFO", -1, "Rate"), "LFO Rate");
    EXPECT_EQ(Synth::makeParaName(nullptr, 2, nullptr), " 3 ");
}

} // namespace
