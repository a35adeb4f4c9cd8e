// A small product over Synth for the plug-in core's tests: a real instrument,
// sine voices that write straight into the host's buffers through the output
// pointer cache, plain voice forwarders, and a record of every call into the
// operations that programs, parameters and settings services will supply.
// Built into the test executables and into a test plug-in library that the
// test host loads.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/voice/Instrument.h"
#include "framework/Part.h"
#include "plugin/synth/Synth.h"

namespace synthtest {

class TestSynth;

// A voice that plays a sine at the note's pitch until released (then fades
// out over kFadeFrames).
class SineVoice : public PartGroup_c, public InstrumentVoice_i {
public:
    static constexpr int kFadeFrames = 256;
    static constexpr float kLevel = 0.25f;

    void bindOwner(TestSynth* synth) { owner = synth; }
    void play(const NoteC_c& note);
    void release() { releasing = true; }
    void quickStop()
    {
        fadeLeft = std::min(fadeLeft, 32);
        releasing = true;
    }
    void reset() override;
    bool render(int frames) override;
    void setPressure(float) override {}
    bool isPlaying() const { return playing; }

private:
    TestSynth* owner = nullptr;
    bool playing = false;
    bool releasing = false;
    int fadeLeft = kFadeFrames;
    double phase = 0.0;
    double increment = 0.0;
    float level = 0.0f;
};

// Configuration of a test instance; the product name must differ per process
// (its settings values live in the shared registry under Wine).
SynthConfig testConfig(const std::string& productName, int instruments = 1);
// A product name private to this process.
// Deletes the settings values an instance of that product may have written.
void deleteSettingsValues(const std::string& productName);

class TestSynth : public Synth {
public:
    static constexpr int kVoices = 4;

    explicit TestSynth(vst::audioMasterCallback host, const SynthConfig& config);
    ~TestSynth() override;

    // The product's completion of open: instrument, voices, open flag.
    void open() override;
    VstInt32 processEvents(vst::VstEvents* events) override;
    // Parameter 0 shows the host kind and version ("kind=16 version=3").
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getInputBuffer() override;
    void advanceOutputs(int frames) override;
    // The output sample the voices add into for channel c; null when unbound.
    float* outputAt(int channel) const;

    // Voice forwarders.
    int noteOn(int instrument, NoteC_c note) override;
    void noteOff(int instrument, NoteC_c note) override;
    void allNotesOff(int instrument) override;
    void freeVoice(int slot) override;
    void stopVoice(int slot) override;
    void stopInstrumentVoices(int instrument) override;
    bool acceptsNote(int, const NoteC_c&) override { return true; }
    void controllerIn(const std::uint8_t bytes[3]) override;
    void sysexIn(const std::uint8_t bytes[3]) override;
    void midiReceived(int) override {}
    bool getSongPosition(SongPosition&) override { return false; }
    void notifyParaChange(int, int, Part_c*, int) override {}
    void redrawModulePara(Part_c*, int, int) override {}

    // Host parameters.
    bool allocateParaTables() override;
    void freeParaTables() override { paraTables = false; }
    bool hasParaTables() const override { return paraTables; }
    bool findPara(int index, Part_c*& module, int& para, int& instance) override;
    void redrawPara(int index, int flag, bool withLinks) override;
    void setParaFromString(int index, const std::string& text) override;

    // MIDI services.
    void applyControllerMap(int instrument, int hostIndex) override;
    void applyAllControllerMaps() override;
    void playEditorNote(const NoteC_c& note) override;

    // Programs.
    void freeProgramStores() override { record("freeProgramStores"); }
    void storeInstrumentPrg(int slot) override;
    void storeFxPrg(int slot) override;
    void requestProgram(int program) override;
    void selectPreset(int instrument, int preset) override;
    void selectBankEntry(int instrument, int entry, bool fromMidi) override;
    void stepPreset(int instrument, bool next) override;
    void loadStartupPatch() override;

    // Settings services.
    void onParaChanged(int instance, Part_c* module, int para) override;
    void setCurInstrument(int instrument) override;
    void tickInfo() override { ++idleTicks; }
    bool onKey(int key) override;
    void redrawAll() override { record("redrawAll"); }
    void applyEditorResolution(int resolution) override
    {
        record("applyEditorResolution " + std::to_string(resolution));
    }

    // What ran, in order ("selectPreset 0 5" ...); safe from any thread.
    std::vector<std::string> takeCalls();
    bool called(const std::string& call);
    void record(const std::string& call);

    Instrument_c instrument{2};
    SineVoice sineVoices[kVoices];
    int idleTicks = 0;
    bool failParaTables = false;
    // Runs inside selectPreset, once (tests of nested drains).
    std::function<void()> onSelectPreset;
    // Runs inside getParameterDisplay (a host call that takes a while).
    std::function<void()> onParameterDisplay;
    // selectPreset queues another selectPreset each time.
    bool requeueSelectPreset = false;
    // The module and parameter that host index 0 maps to (code 29).
    Part_c* mappedModule = nullptr;
    int mappedPara = -1;

    using Synth::editorResolutionCountdown;
    using Synth::touchedPara;

private:
    std::mutex callMutex;
    std::vector<std::string> calls;
    bool paraTables = false;
    int outputOffset = 0;
    float* outputs[2] = {nullptr, nullptr};
};

} // namespace synthtest
