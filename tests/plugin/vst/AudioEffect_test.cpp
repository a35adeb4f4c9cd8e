/*
 * Pins the base effect shell through TestEffect and LoggingHost. The tests cover the AEffect
 * record the constructor fills, the flag setters, editor ownership, and the program, text, mains,
 * close and rate opcodes. They also cover the plug-in entry's host version check, the text
 * formatters and copyToHost. Tests that look at host callbacks construct a LoggingHost first so
 * its log can be read; the others pass a null callback. Leak checks rely on AddressSanitizer
 * rather than on assertions.
 */
#include "plugin/vst/AudioEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/vst/LoggingHost.h"
#include "plugin/vst/PluginEntry.h"
#include "plugin/vst/TestEffect.h"

using namespace vst;

namespace {

TEST(AudioEffect, ConstructorSetsShellDefaults)
{
    LoggingHost host;
    // Three programs and seven parameters go straight into the record. The rest are shell
    // defaults: one input, two outputs, the replacing flag alone, object pointing back at the
    // effect, 44100 Hz and 1024 frames. An empty log means construction never calls the host.
    TestEffect effect(&LoggingHost::callback, 3, 7);
    const AEffect* e = effect.getAeffect();
    EXPECT_EQ(e->magic, fourCC('V', 's', 't', 'P'));
    EXPECT_EQ(e->uniqueID, fourCC('N', 'o', 'E', 'f'));
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->numPrograms, 3);
    EXPECT_EQ(e->numParams, 7);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->flags, effFlagsCanReplacing);
    EXPECT_FLOAT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->object, &effect);
    EXPECT_FLOAT_EQ(effect.getSampleRate(), 44100.0f);
    EXPECT_EQ(effect.getBlockSize(), 1024);
    EXPECT_TRUE(host.calls.empty());
}

TEST(AudioEffect, FlagSettersSetAndClearTheirBit)
{
    TestEffect effect(nullptr);
    // Each row pairs a member-function pointer to a flag setter with the bit it must toggle. The
    // check after the loop shows that clearing the others leaves the replacing bit set.
    const struct {
        void (TestEffect::*set)(bool);
        VstInt32 bit;
    } rows[] = {
        {&TestEffect::hasClip, 0x2},
        {&TestEffect::hasVu, 0x4},
        {&TestEffect::canMono, 0x8},
        {&TestEffect::programsAreChunks, 0x20},
        {&TestEffect::isSynth, 0x100},
        {&TestEffect::noTail, 0x200},
        {&TestEffect::wantAsyncOperation, 0x400},
        {&TestEffect::hasExternalBuffer, 0x800},
        {&TestEffect::canDoubleReplacing, 0x1000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bit);
        (effect.*row.set)(true);
        EXPECT_TRUE(effect.hasFlag(row.bit));
        (effect.*row.set)(false);
        EXPECT_FALSE(effect.hasFlag(row.bit));
    }
    EXPECT_TRUE(effect.hasFlag(effFlagsCanReplacing));
}

TEST(AudioEffect, SetEditorAnnouncesItAndTheDestructorDeletesIt)
{
    auto* effect = new TestEffect(nullptr);
    effect->setEditor(new TestEditor(effect));
    EXPECT_TRUE(effect->hasFlag(effFlagsHasEditor));
    // Deleting the effect must also delete the editor it took from setEditor.
    delete effect; // ASan reports the editor if it leaks
}

TEST(AudioEffect, ProgramOpcodeIgnoresProgramsOutOfRange)
{
    TestEffect effect(nullptr, 4);
    AEffect* e = effect.getAeffect();
    // With four programs only 0 to 3 are valid. 3 reaches setProgram, while 4 and -1 are dropped
    // before it, so trace holds one entry and effGetProgram answers 3.
    e->dispatcher(e, effSetProgram, 0, 3, nullptr, 0);
    e->dispatcher(e, effSetProgram, 0, 4, nullptr, 0);
    e->dispatcher(e, effSetProgram, 0, -1, nullptr, 0);
    EXPECT_EQ(effect.trace, std::vector<std::string>{"setProgram 3"});
    EXPECT_EQ(e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0), 3);
}

TEST(AudioEffect, TextOpcodesIgnoreNullPointers)
{
    TestEffect effect(nullptr);
    AEffect* e = effect.getAeffect();
    for (VstInt32 opcode : {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName,
                            effGetChunk, effSetChunk, effEditGetRect}) {
        SCOPED_TRACE(opcode);
        EXPECT_EQ(e->dispatcher(e, opcode, 0, 0, nullptr, 0), 0);
    }
}

TEST(AudioEffect, MainsChangedSuspendsAndResumes)
{
    LoggingHost host;
    TestEffect effect(&LoggingHost::callback);
    AEffect* e = effect.getAeffect();
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
    EXPECT_EQ(effect.trace.back(), "suspend");

    // Not a synth and no MIDI wanted: resume asks, then does not call wantEvents.
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    // Resume's canDo query is the last trace entry. With canDoAnswer 0 and no synth flag, neither
    // suspend nor resume made a host call.
    EXPECT_EQ(effect.trace.back(), "canDo receiveVstMidiEvent");
    EXPECT_TRUE(host.calls.empty());

    // With the synth flag set, resume sends audioMasterWantMidi with value 1 as its only host
    // call.
    effect.isSynth();
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterWantMidi);
    EXPECT_EQ(host.calls[0].value, 1);
}

TEST(AudioEffect, CloseThroughTheRecordDeletesTheEffect)
{
    LoggingHost host;
    auto* effect = new TestEffect(&LoggingHost::callback);
    effect->setEditor(new TestEditor(effect));
    AEffect* e = effect->getAeffect();
    // effClose answers 1 and frees the effect together with its editor, so effect must not be
    // touched afterwards.
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0), 1); // ASan: nothing left behind
}

TEST(AudioEffect, SampleRateAndBlockSizeOpcodesStoreTheirValues)
{
    TestEffect effect(nullptr);
    AEffect* e = effect.getAeffect();
    // effSetSampleRate takes the rate from opt and effSetBlockSize takes the size from value. The
    // combined opcode reads both the same way and answers 1.
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    e->dispatcher(e, effSetBlockSize, 0, 64, nullptr, 0);
    EXPECT_FLOAT_EQ(effect.getSampleRate(), 96000.0f);
    EXPECT_EQ(effect.getBlockSize(), 64);
    EXPECT_EQ(e->dispatcher(e, effSetBlockSizeAndSampleRate, 0, 128, nullptr, 22050.0f), 1);
    EXPECT_FLOAT_EQ(effect.getSampleRate(), 22050.0f);
    EXPECT_EQ(effect.getBlockSize(), 128);
}

TEST(PluginEntry, RefusesHostsThatReportVersionZero)
{
    LoggingHost host;
    // Only the version query is made: with answer 0 the entry creates nothing. A null callback
    // also yields null.
    host.answers[audioMasterVersion] = 0;
    EXPECT_EQ(createPluginInstance(&LoggingHost::callback), nullptr);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterVersion);
    EXPECT_EQ(createPluginInstance(nullptr), nullptr);
}

TEST(PluginEntry, CreatesTheProductAndCloseFreesIt)
{
    LoggingHost host;
    // The version answer preset by the LoggingHost constructor lets the entry create the product.
    AEffect* e = createPluginInstance(&LoggingHost::callback);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0), 1);
}

struct FormatRow {
    const char* kind;
    double value;
    int maxLen;
    const char* expected;
};

TEST(AudioEffect, FormattersWriteThePublishedTexts)
{
    TestEffect effect(nullptr);
    // Worked cases at the default 44100 Hz: Hz2string of 100 gives 441 (44100 / 100), and
    // ms2string of 441 gives 10 (441 / 44100 * 1000). dB2string of 10 gives 20, of 1 gives 0, and
    // of 0 or below gives -oo. Float text is cut to maxLen, so 1.5 at 3 gives 1.5. At maxLen 8,
    // 99999999 and -9999999 become Huge!, while at 16, 12345678 and -9999998 keep a trailing
    // point.
    const FormatRow rows[] = {
        {"float", 1.5, 8, "1.500000"},
        {"float", -42.25, 8, "-42.2500"},
        {"float", 0.0, 8, "0.000000"},
        {"float", 12345678.0, 16, "12345678."},
        {"float", 99999999.0, 8, "Huge!"},
        {"float", -9999999.0, 8, "Huge!"},
        {"float", -9999998.0, 16, "-9999998."},
        {"float", 1.5, 3, "1.5"},
        {"int", -42, 8, "-42"},
        {"int", 99999999, 8, "99999999"},
        {"int", 100000000, 8, "Huge!"},
        {"dB", 0.0, 8, "-oo"},
        {"dB", -1.0, 8, "-oo"},
        {"dB", 1.0, 8, "0.000000"},
        {"dB", 10.0, 8, "20.00000"},
        {"Hz", 100.0, 8, "441.0000"},
        {"Hz", 0.0, 8, "0.000000"},
        {"ms", 441.0, 8, "10.00000"},
    };
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + std::to_string(row.value));
        char text[32];
        // Prefilling with x means a missing terminator would make the comparison run on past the
        // expected text.
        std::memset(text, 'x', sizeof text);
        const std::string kind = row.kind;
        // The float value feeds the float formatters, but the int branch converts row.value
        // directly, so 99999999 reaches int2string exactly.
        const float value = static_cast<float>(row.value);
        if (kind == "float")
            effect.float2string(value, text, row.maxLen);
        else if (kind == "int")
            effect.int2string(static_cast<VstInt32>(row.value), text, row.maxLen);
        else if (kind == "dB")
            effect.dB2string(value, text, row.maxLen);
        else if (kind == "Hz")
            effect.Hz2string(value, text, row.maxLen);
        else
            effect.ms2string(value, text, row.maxLen);
        EXPECT_STREQ(text, row.expected);
    }
}

TEST(CopyToHost, TruncatesAndAlwaysTerminates)
{
    char text[8];
    std::memset(text, 'x', sizeof text);
    // maxLen 7 copies seven characters and puts the terminator in the eighth byte, which fills the
    // 8-byte buffer.
    copyToHost(text, "abcdefghijkl", 7);
    EXPECT_STREQ(text, "abcdefg");
    // A null source writes an empty string; a null destination is ignored.
    copyToHost(text, nullptr, 7);
    EXPECT_STREQ(text, "");
    copyToHost(nullptr, "abc", 7); // no crash
}

} // namespace
