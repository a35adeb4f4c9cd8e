// A small product over Synth for the tests of the host-parameter table and
// the MIDI intake: a per-program module and a global module behind twelve
// bindings, up to three instruments, and voices that record what the voice
// forwarders hand them. Editor redraws, reactions and instrument selection
// are recorded in order.
//
//   binding  name            module, parameter          instance  notes
//   0        "Level"         ParamModule kLevel         current
//   1        "Shape"         ParamModule kShape         current
//   2        "Switch"        ParamModule kSwitch        current   excluded
//   3        "Global"        GlobalModule kValue        0
//   4        "-"             SynGlo_c 5                 0         preset pulse
//   5        "Solo"          SynGloIns_c kSolo          current
//   6        "Mute"          SynGloIns_c kMute          current
//   7        (40 characters) ParamModule kLevel         current   name cut to 32
//   8        "Name"          ParamModule kName          current   not seen by the host
//   9        "Hidden"        ParamModule kShape         current   not seen by the host
//   10       "-"             unmapped
//   11       "Pad"           SysGlo_c kPadVelocity      0         not seen by the host
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/voice/Instrument.h"
#include "engine/voice/Tone.h"
#include "framework/Part.h"
#include "plugin/synth/Synth.h"

namespace paramtest {

enum ParamPara { kVersion, kLevel, kShape, kName, kSwitch, kParaCount };
enum GlobalPara { kGlobalVersion, kGlobalValue, kGlobalParaCount };

enum Binding {
    kBindLevel,
    kBindShape,
    kBindSwitch,
    kBindGlobal,
    kBindPulse,
    kBindSolo,
    kBindMute,
    kBindLongName,
    kBindName,
    kBindHidden,
    kBindUnmapped,
    kBindPad,
    kBindingCount
};
constexpr int kVisibleBindings = 8;
constexpr int kStride = 256;
constexpr const char* kLongName = "A name of forty characters, way too long";

class ParamModule : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('T', 'P', 'M', '1');
    std::int32_t getTypeId() const override { return kTypeId; }
    void defineParas(ParaSet_c*& classSet, int sets) override;
};

class GlobalModule : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('T', 'P', 'M', '2');
    std::int32_t getTypeId() const override { return kTypeId; }
    void defineParas(ParaSet_c*& classSet, int sets) override;
};

class ParamSynth;

// A voice that records the notes handed to it and plays nothing.
class RecordingTone : public Tone_c {
public:
    void startNote(Instrument_c* instrument, NoteC_c note, bool takenOver, bool legato) override;
    void releaseNote(Note_c note) override;
    void quickStop() override;
    // Finished voices are stopped by their instrument at the next piece.
    bool render(int /*frames*/) override { return finished; }

    ParamSynth* owner = nullptr;
    int index = 0;
    bool finished = false;
};

// A product name private to this process and call.
SynthConfig paramConfig(const std::string& productName, int instruments = 1);

class ParamSynth : public Synth {
public:
    static constexpr int kMaxInstruments = 3;
    static constexpr int kVoices = 4;

    ParamSynth(vst::audioMasterCallback host, const SynthConfig& config);
    ~ParamSynth() override;

    void open() override;
    void advanceOutputs(int /*frames*/) override {}
    void onParaChanged(int instance, Part_c* module, int para) override;
    void setCurInstrument(int instrument) override;
    void markEditorDirty(int slot, int flag) override;
    void markEditorAllDirty() override;
    bool isAudioSafeReaction(const Part_c* module, int para) const override;

    // What ran, in order ("dirty 3 1", "all dirty", "reaction 0 TPM1 1",
    // "select 1", "start 0 60 100", "release 0 60", "quick 0"); safe from any thread.
    void record(const std::string& call);
    std::vector<std::string> takeCalls();
    int count(const std::string& call);

    ParamModule paramModule;
    GlobalModule globalModule;
    Instrument_c instrumentObjects[kMaxInstruments]{Instrument_c(2), Instrument_c(2), Instrument_c(2)};
    RecordingTone tones[kVoices];
    // Reactions of the parameter module may run on the audio thread.
    bool paramModuleAudioSafe = true;

    using Synth::currentInstrument;
    using Synth::voiceTable;

private:
    std::mutex callMutex;
    std::vector<std::string> calls;
};

} // namespace paramtest
