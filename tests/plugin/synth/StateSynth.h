// A small product over Synth for the tests of program storage, the state
// chunk, preset files and the settings services: one instrument per program
// slot, and module rows of every storage kind whose parameters cover every
// kind a section can hold.
//   row 2  ProgramModule 'TPG1'  per program  (parameter 1: the program name)
//   row 3  VoiceModule   'TVC1'  per program, two instances, order 1
//   row 4  OptionalModule 'TOP1' per program, stored only while enabled
//   row 5  GlobalModule  'TGL1'  global, order 2
// Host bindings: 0-5 the program module's numeric, list, text, array,
// string and switch parameters of the current instrument, 6 the voice
// module's level (with an on-set callback), 7 the preset pulse (0-7 seen by the host); 8 the global
// module's value (instance 0), 9-12 the per-instrument settings "Program",
// "Bank", "Preset Load Path", "Preset Save Path".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/voice/Instrument.h"
#include "framework/Part.h"
#include "plugin/synth/Synth.h"

namespace statetest {

enum ProgramPara {
    kPrgVersion,
    kPrgName,
    kPrgLevel,
    kPrgShape,
    kPrgNote,
    kPrgCurve,
    kPrgLabel,
    kPrgSwitch,
    kPrgParaCount
};
enum VoicePara { kVoiceVersion, kVoiceLevel, kVoiceMode, kVoiceParaCount };
enum GlobalPara { kGloVersion, kGloValue, kGloText, kGloParaCount };

class ProgramModule : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('T', 'P', 'G', '1');
    static constexpr int kCurveLength = 4;
    std::int32_t getTypeId() const override { return kTypeId; }
    void defineParas(ParaSet_c*& classSet, int sets) override;
};

class VoiceModule : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('T', 'V', 'C', '1');
    std::int32_t getTypeId() const override { return kTypeId; }
    void defineParas(ParaSet_c*& classSet, int sets) override;
};

class OptionalModule : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('T', 'O', 'P', '1');
    std::int32_t getTypeId() const override { return kTypeId; }
    void defineParas(ParaSet_c*& classSet, int sets) override;
};

class GlobalModule : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('T', 'G', 'L', '1');
    std::int32_t getTypeId() const override { return kTypeId; }
    void defineParas(ParaSet_c*& classSet, int sets) override;
};

// A fresh product name per call (the settings values of each test stay apart).
SynthConfig stateConfig(const std::string& productName, int instruments = 1);

class StateSynth : public Synth {
public:
    static constexpr int kMaxInstruments = 3;
    static constexpr int kVoiceInstances = 2;
    static constexpr int kBindings = 13;
    static constexpr int kPulseBinding = 7;
    static constexpr int kGlobalBinding = 8;
    static constexpr int kVisibleBindings = 8;
    static constexpr std::int32_t kUniqueId = makeTypeId('Z', 'q', 'R', 'K');

    StateSynth(vst::audioMasterCallback host, const SynthConfig& config);

    void open() override;
    void advanceOutputs(int /*frames*/) override {}
    void initPrgSound(int slot) override;
    bool ignoreFormatMismatch(std::int32_t tag, int order) override;

    ProgramModule programModule;
    VoiceModule voiceModules[kVoiceInstances];
    OptionalModule optionalModule;
    GlobalModule globalModule;
    Instrument_c instrumentObjects[kMaxInstruments]{Instrument_c(2), Instrument_c(2), Instrument_c(2)};
    // Program sections of this tag are skipped without a message.
    std::int32_t toleratedTag = 0;
    int initPrgSoundCalls = 0;
    // Runs in every initPrgSound (null: nothing).
    std::function<void(int slot)> onInitPrgSound;
    // Calls of binding 6's on-set callback.
    int onSetCalls = 0;

    using Synth::currentInstrument;
    using Synth::editorResolutionCountdown;
    using Synth::infoCountdown;
    using Synth::rows;
};

} // namespace statetest
