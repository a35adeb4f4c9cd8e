/*
 * Drives the extended effect shell from both directions through TestEffect: opcodes sent into
 * AEffect::dispatcher, and wrapper methods that call out to LoggingHost, whose static callback
 * logs each call and answers from its table. Table-driven tests pair inputs with an expected
 * answer or expected host-call fields, and SCOPED_TRACE makes a failure name its row. Tests that
 * need no host pass a null callback, which pins the values the wrappers fall back to. A
 * LoggingHost must exist before any call that is meant to be logged, since the callback records
 * into the most recently constructed live host.
 */
#include "plugin/vst/AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "plugin/vst/LoggingHost.h"
#include "plugin/vst/TestEffect.h"

using namespace vst;

namespace {

// One dispatcher probe: index and value go in unchanged, ptr is null and opt 0, and expected is
// the exact return value.
struct OpcodeRow {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    VstIntPtr expected;
};

TEST(AudioEffectX, DispatcherAnswersWithTheShellDefaults)
{
    LoggingHost host;
    TestEffect effect(&LoggingHost::callback);
    AEffect* e = effect.getAeffect();
    // No editor is attached here, so effEditKeyDown and effSetEditKnobMode answer 0, while
    // EditorOpcodesReachTheEditor shows them answering 1 once an editor is set. effCanBeAutomated
    // answers 1 even for index 5, which is past the two parameters TestEffect declares by default.
    // effSetTotalSampleToProcess echoes its value back. The bare numbers 80, 1000 and -1 must also
    // answer 0.
    const OpcodeRow rows[] = {
        {effGetVstVersion, 0, 0, 2400},
        {effIdentify, 0, 0, fourCC('N', 'v', 'E', 'f')},
        {effGetVu, 0, 0, 0},
        {effCanBeAutomated, 5, 0, 1},
        {effGetNumProgramCategories, 0, 0, 1},
        {effCopyProgram, 1, 0, 0},
        {effConnectInput, 0, 1, 1},
        {effConnectOutput, 1, 0, 1},
        {effGetPlugCategory, 0, 0, kPlugCategUnknown},
        {effGetVendorVersion, 0, 0, 0},
        {effGetTailSize, 0, 0, 0},
        {effIdle, 0, 0, 0},
        {effKeysRequired, 0, 0, 1},
        {effGetCurrentMidiProgram, 0, 0, -1},
        {effHasMidiProgramsChanged, 0, 0, 0},
        {effBeginSetProgram, 0, 0, 0},
        {effSetTotalSampleToProcess, 0, 12345, 12345},
        {effSetBypass, 0, 1, 0},
        {effSetProcessPrecision, 0, 1, 0},
        {effGetNumMidiInputChannels, 0, 0, 0},
        {effGetNumMidiOutputChannels, 0, 0, 0},
        {effVendorSpecific, fourCC('s', 't', 'C', 'A'), fourCC('W', 'h', 'e', 'e'), 0},
        {effEditKeyDown, 'a', 0, 0},
        {effSetEditKnobMode, 0, 2, 0},
        {80, 0, 0, 0},
        {1000, 0, 0, 0},
        {-1, 0, 0, 0},
    };
    for (const OpcodeRow& row : rows) {
        SCOPED_TRACE(row.opcode);
        EXPECT_EQ(e->dispatcher(e, row.opcode, row.index, row.value, nullptr, 0.0f), row.expected);
    }
    // isSynth sets the synth flag, and the category answer moves from kPlugCategUnknown to
    // kPlugCategSynth.
    effect.isSynth();
    EXPECT_EQ(e->dispatcher(e, effGetPlugCategory, 0, 0, nullptr, 0.0f), kPlugCategSynth);
}

TEST(AudioEffectX, PointerOpcodesRefuseNullPointers)
{
    // Every opcode here gets index 0, value 0 and a null ptr, and each must answer 0 rather than
    // dereference that pointer.
    TestEffect effect(nullptr);
    AEffect* e = effect.getAeffect();
    for (VstInt32 opcode : {effProcessEvents, effGetProgramNameIndexed, effGetInputProperties, effGetOutputProperties,
                            effGetEffectName, effGetErrorText, effGetVendorString, effGetProductString, effCanDo,
                            effGetParameterProperties, effGetMidiProgramName, effGetMidiProgramCategory,
                            effGetMidiKeyName, effShellGetNextPlugin, effGetSpeakerArrangement, effString2Parameter}) {
        SCOPED_TRACE(opcode);
        EXPECT_EQ(e->dispatcher(e, opcode, 0, 0, nullptr, 0.0f), 0);
    }
}

TEST(AudioEffectX, EditorOpcodesReachTheEditor)
{
    TestEffect effect(nullptr);
    // Allocated with new because setEditor hands ownership to the effect, and the effect's
    // destructor deletes the editor (SetEditorAnnouncesItAndTheDestructorDeletesIt).
    auto* editor = new TestEditor(&effect);
    effect.setEditor(editor);
    AEffect* e = effect.getAeffect();

    // effEditGetRect writes the editor's own rect pointer through ptr and answers 1, so rect ends
    // up pointing at editor->area.
    ERect* rect = nullptr;
    EXPECT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(rect, &editor->area);

    // The parent window goes in through ptr; the test only checks that open and close toggle
    // isOpen.
    int parent = 0;
    e->dispatcher(e, effEditOpen, 0, 0, &parent, 0.0f);
    EXPECT_TRUE(editor->isOpen());
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(editor->isOpen());

    // Key down maps index to the character, value to the virtual key and opt to the modifier (4.0f
    // arrives as 4), and returns the editor's true as 1. Key up answers 0 with this editor.
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 'q', 37, nullptr, 4.0f), 1);
    EXPECT_EQ(editor->lastKey.character, 'q');
    EXPECT_EQ(editor->lastKey.virt, 37);
    EXPECT_EQ(editor->lastKey.modifier, 4);
    EXPECT_EQ(e->dispatcher(e, effEditKeyUp, 'q', 0, nullptr, 0.0f), 0);
    EXPECT_EQ(e->dispatcher(e, effSetEditKnobMode, 0, 2, nullptr, 0.0f), 1);
    EXPECT_EQ(editor->knobMode, 2);
}

TEST(AudioEffectX, SpeakerArrangementQueriesClearTheirOutputs)
{
    TestEffect effect(nullptr);
    AEffect* e = effect.getAeffect();
    // Both pointers start at a live dummy, so the test can see the shell overwrite them with null.
    // value carries the address of in and ptr the address of out, and the opcode answers 0.
    VstSpeakerArrangement dummy{};
    VstSpeakerArrangement* in = &dummy;
    VstSpeakerArrangement* out = &dummy;
    EXPECT_EQ(e->dispatcher(e, effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out, 0.0f), 0);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(AudioEffectX, ArrangementToolsAllocateCopyAndFree)
{
    TestEffect effect(nullptr);
    VstSpeakerArrangement* source = nullptr;
    // Three channels are allocated, and the third speaker's type must read 0 straight after
    // allocation.
    ASSERT_TRUE(effect.allocateArrangement(&source, 3));
    EXPECT_EQ(source->numChannels, 3);
    EXPECT_EQ(source->speakers[2].type, 0);
    source->type = kSpeakerArrUserDefined;
    // The name is filled to its full size with no terminator, so the copy has to bound its read
    // and terminate the result. A strlen of 63 on the copy means the copied name ends after 63
    // characters.
    std::memset(source->speakers[1].name, 'n', sizeof source->speakers[1].name); // unterminated
    source->speakers[1].azimuth = 0.5f;

    VstSpeakerArrangement* copy = nullptr;
    ASSERT_TRUE(effect.matchArrangement(&copy, source));
    EXPECT_EQ(copy->type, kSpeakerArrUserDefined);
    EXPECT_EQ(copy->numChannels, 3);
    EXPECT_FLOAT_EQ(copy->speakers[1].azimuth, 0.5f);
    EXPECT_EQ(std::strlen(copy->speakers[1].name), 63u);

    // Deallocation answers true and nulls the caller's pointer; a negative channel count is
    // refused with false.
    EXPECT_TRUE(effect.deallocateArrangement(&source));
    EXPECT_TRUE(effect.deallocateArrangement(&copy));
    EXPECT_EQ(copy, nullptr);
    EXPECT_FALSE(effect.allocateArrangement(&copy, -1));
}

// One host-call expectation: call invokes a wrapper, and the host must see exactly one callback
// with these opcode, index, value and opt fields.
struct WrapperRow {
    const char* name;
    std::function<VstIntPtr(TestEffect&)> call;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

TEST(AudioEffectX, HostWrappersPassThePublishedArguments)
{
    // Opcodes are written as raw numbers, so each wrapper is checked against the numeric host
    // opcodes themselves. isOutputConnected(1) logs index 1 with value 1, isInputConnected(3) logs
    // index 3 with value 0, and getTimeInfo passes its filter 1027 as value.
    const WrapperRow rows[] = {
        {"getMasterVersion", [](TestEffect& e) { return VstIntPtr(e.getMasterVersion()); }, 1, 0, 0, 0},
        {"getCurrentUniqueId", [](TestEffect& e) { return VstIntPtr(e.getCurrentUniqueId()); }, 2, 0, 0, 0},
        {"masterIdle",
         [](TestEffect& e) {
             e.masterIdle();
             return VstIntPtr(0);
         },
         3, 0, 0, 0},
        {"isInputConnected", [](TestEffect& e) { return VstIntPtr(e.isInputConnected(3)); }, 4, 3, 0, 0},
        {"isOutputConnected", [](TestEffect& e) { return VstIntPtr(e.isOutputConnected(1)); }, 4, 1, 1, 0},
        {"wantEvents",
         [](TestEffect& e) {
             e.wantEvents(1);
             return VstIntPtr(0);
         },
         6, 0, 1, 0},
        {"getTimeInfo", [](TestEffect& e) { return VstIntPtr(e.getTimeInfo(1027) != nullptr); }, 7, 0, 1027, 0},
        {"tempoAt", [](TestEffect& e) { return VstIntPtr(e.tempoAt(99)); }, 10, 0, 99, 0},
        {"ioChanged", [](TestEffect& e) { return VstIntPtr(e.ioChanged()); }, 13, 0, 0, 0},
        {"needIdle", [](TestEffect& e) { return VstIntPtr(e.needIdle()); }, 14, 0, 0, 0},
        {"sizeWindow", [](TestEffect& e) { return VstIntPtr(e.sizeWindow(300, 200)); }, 15, 300, 200, 0},
        {"getInputLatency", [](TestEffect& e) { return VstIntPtr(e.getInputLatency()); }, 18, 0, 0, 0},
        {"willProcessReplacing", [](TestEffect& e) { return VstIntPtr(e.willProcessReplacing()); }, 22, 0, 0, 0},
        {"getCurrentProcessLevel", [](TestEffect& e) { return VstIntPtr(e.getCurrentProcessLevel()); }, 23, 0, 0, 0},
        {"setOutputSamplerate",
         [](TestEffect& e) {
             e.setOutputSamplerate(48000.0f);
             return VstIntPtr(0);
         },
         30, 0, 0, 48000.0f},
        {"getHostVendorVersion", [](TestEffect& e) { return VstIntPtr(e.getHostVendorVersion()); }, 34, 0, 0, 0},
        {"hostVendorSpecific", [](TestEffect& e) { return e.hostVendorSpecific(5, 6, nullptr, 0.5f); }, 35, 5, 6, 0.5f},
        {"getHostLanguage", [](TestEffect& e) { return VstIntPtr(e.getHostLanguage()); }, 38, 0, 0, 0},
        {"updateDisplay", [](TestEffect& e) { return VstIntPtr(e.updateDisplay()); }, 42, 0, 0, 0},
        {"beginEdit", [](TestEffect& e) { return VstIntPtr(e.beginEdit(7)); }, 43, 7, 0, 0},
        {"endEdit", [](TestEffect& e) { return VstIntPtr(e.endEdit(7)); }, 44, 7, 0, 0},
    };
    for (const WrapperRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new host for each row starts an empty log, so the size check counts only the wrapper's
        // call. This relies on constructing TestEffect making no host call, which
        // ConstructorSetsShellDefaults checks.
        LoggingHost host;
        // Each wrapper's opcode answers 1, so wrappers that act on a nonzero answer take that
        // path; only the recorded call is checked.
        host.answers[row.opcode] = 1;
        TestEffect effect(&LoggingHost::callback);
        row.call(effect);
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].opcode, row.opcode);
        EXPECT_EQ(host.calls[0].index, row.index);
        EXPECT_EQ(host.calls[0].value, row.value);
        EXPECT_FLOAT_EQ(host.calls[0].opt, row.opt);
    }
}

TEST(AudioEffectX, HostWrappersWithoutACallbackAnswerTheirDefaults)
{
    // With no callback the wrappers fall back to fixed values: master version 1, pins connected,
    // no time info, false from display and edit calls, and the constructor's 1024 frames and 44100
    // Hz. The vendor string is cleared to empty rather than left holding x.
    TestEffect effect(nullptr);
    EXPECT_EQ(effect.getMasterVersion(), 1);
    EXPECT_TRUE(effect.isInputConnected(0));
    EXPECT_TRUE(effect.isOutputConnected(0));
    EXPECT_EQ(effect.getTimeInfo(0), nullptr);
    EXPECT_FALSE(effect.updateDisplay());
    EXPECT_FALSE(effect.beginEdit(0));
    EXPECT_EQ(effect.updateBlockSize(), 1024);
    EXPECT_DOUBLE_EQ(effect.updateSampleRate(), 44100.0);
    char text[65] = "x";
    EXPECT_FALSE(effect.getHostVendorString(text));
    EXPECT_STREQ(text, "");
}

TEST(AudioEffectX, AutomationSetsTheParameterBeforeTellingTheHost)
{
    LoggingHost host;
    TestEffect effect(&LoggingHost::callback);
    // The effect's own setParameter runs, and trace records it with the six decimals
    // std::to_string prints. audioMasterAutomate also goes out, carrying the parameter index in
    // index and the value in opt.
    effect.setParameterAutomated(5, 0.25f);
    EXPECT_EQ(effect.trace, std::vector<std::string>{"setParameter 5 0.250000"});
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls[0].index, 5);
    EXPECT_FLOAT_EQ(host.calls[0].opt, 0.25f);
}

TEST(AudioEffectX, HostAnswersUpdateRateAndBlockSizeOnlyWhenPositive)
{
    LoggingHost host;
    TestEffect effect(&LoggingHost::callback);
    host.answers[audioMasterGetSampleRate] = 48000;
    host.answers[audioMasterGetBlockSize] = 256;
    EXPECT_DOUBLE_EQ(effect.updateSampleRate(), 48000.0);
    EXPECT_EQ(effect.updateBlockSize(), 256);
    // Zero and negative host answers are ignored: the earlier 48000 and 256 stay in place, rather
    // than falling back to the constructor defaults.
    host.answers[audioMasterGetSampleRate] = 0;
    host.answers[audioMasterGetBlockSize] = -5;
    EXPECT_DOUBLE_EQ(effect.updateSampleRate(), 48000.0);
    EXPECT_EQ(effect.updateBlockSize(), 256);
}

TEST(AudioEffectX, HostAnswerDecidesConnectionsAndEventDelivery)
{
    LoggingHost host;
    TestEffect effect(&LoggingHost::callback);
    // An answer of 1 to audioMasterPinConnected makes isOutputConnected return false, so the shell
    // reads the host's answer with the opposite sense.
    host.answers[audioMasterPinConnected] = 1;
    EXPECT_FALSE(effect.isOutputConnected(0));
    VstEvents events{};
    host.answers[audioMasterProcessEvents] = 1;
    EXPECT_TRUE(effect.sendVstEventsToHost(&events));
    host.answers[audioMasterProcessEvents] = 0;
    EXPECT_FALSE(effect.sendVstEventsToHost(&events));
    // A null event list answers false.
    EXPECT_FALSE(effect.sendVstEventsToHost(nullptr));
    // Counting starts here, so the two null-pointer calls below must make no host call at all.
    const std::size_t before = host.calls.size();
    EXPECT_FALSE(effect.openFileSelector(nullptr));
    EXPECT_FALSE(effect.getChunkFile(nullptr));
    EXPECT_EQ(host.calls.size(), before);
}

} // namespace
