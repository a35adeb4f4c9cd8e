// Morva_c: the plug-in instance that the library's entry creates. A Synth
// configured for this instrument that holds the whole engine (MorvaEngine_c:
// wave sets, instrument, chorus, limiter, globals, editor state, 16 voices,
// mix buses) by value and, when it opens, binds 138 host parameters to module
// parameters, wires the audio graph and installs the default MIDI controller
// map.
//
// Start here for the product:
//   Morva.cpp           construction, open, the audio graph, the output bus, programs
//   MorvaBindings.cpp   the binding table, links, undo exclusions, controller map (data)
//   MorvaReactions.cpp  fixed program values, reactions to changes, pages, commands
//   MorvaEditorFactory.h  the editor the constructor makes (editor/MorvaEditor.h; Windows builds)
#pragma once

#include <cstdint>
#include <string>

#include "engine/voice/MorvaEngine.h"
#include "plugin/synth/Synth.h"

class Morva_c : public Synth, public ModuleTableBuilder_i {
public:
    static constexpr VstInt32 kUniqueId = vst::fourCC('Z', 'q', 'R', 'K');
    static constexpr int kPrograms = 208;
    static constexpr int kBindings = 138;
    static constexpr int kVisibleParameters = 73;
    static constexpr int kStride = 256;
    static constexpr int kVoices = MorvaEngine_c::kVoices;
    // Program data of this version carry it in the globals' "DSP Version".
    static constexpr int kProgramVersion = 3300;
    // The most frames of one host block the output bus writes (it writes
    // straight into the host's buffers, so this bounds nothing but the block
    // length); the same bound as the event offsets the MIDI intake accepts.
    static constexpr int kOutputBusFrames = 1 << 20;
    // Host parameters the product refers to.
    enum Binding {
        kBindFilterType = 10,
        kBindPresetPulse = 72,
        kBindPage = 78,
        kBindSetupButton = 80,
        kBindBankButton = 81,
        kBindSoundButton = 82,
        kBindLearnMode = 84,
        kBindMatrixDest = 99, // 99..109: destinations of matrix rows 1..11
    };

    explicit Morva_c(vst::audioMasterCallback audioMaster);
    ~Morva_c() override;

    // The constructor's arguments.
    static SynthConfig makeConfig();

    void open() override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    // ---- Programs ----
    bool ignoreFormatMismatch(std::int32_t tag, int order) override;
    int setProgramData(int slot, const void* data, int size, const char* path) override;
    int getProgramData(int slot, void** data) override;
    // Old programs (before kProgramVersion) are brought up to date.
    void upgradeProgram(int slot);
    void initPrgSound(int slot) override;
    void initPrgSounds(int first, int end) override;

    // ---- Reactions and commands (MorvaReactions.cpp) ----
    void onParaChanged(int instance, Part_c* module, int para) override;
    bool isAudioSafeReaction(const Part_c* module, int para) const override;
    void updateGlobalMods() override;
    bool execCommand(int code, int a, int b, void* text) override;
    // The editor's page buttons 2..4 in MorvaTmp_c: a button switched on shows its page.
    void selectPage(int button);
    // The buttons from the stored page.
    void syncPageButtons();
    // 48 when matrix row `slot`'s destination leads (through depth rows) to a
    // pitch, else 0: the range the editor shows for the row's amount.
    int getMatrixPitchRange(int slot);

    // ---- Set-up (Morva.cpp, MorvaBindings.cpp) ----
    void initControllerMap() override;
    void getInputBuffer() override;
    // Inside the block: the wave mixes asked for meanwhile, and one read bracket on them.
    void prepareEngineBlock() override;
    void beginEngineRender() override;
    void endEngineRender() override;
    void refreshEngineState(int instance) override;
    void advanceOutputs(int /*frames*/) override {}
    virtual void buildAudioGraph();
    int addModuleRow(Part_c* const* modules, int count) override;

    MorvaEngine_c& getEngine() { return engine; }

    // The host's editor idle also fires the due timers (POSIX has no timer thread).
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

protected:
    // Another configuration of the same product (tests give it a product
    // name of their own, so that its settings values stay apart).
    Morva_c(vst::audioMasterCallback audioMaster, const SynthConfig& config);

private:
    void fillBindings();
    void linkBindings();
    // Module behind a binding-table row's module code; null for none.
    Part_c* bindingModule(int code);
    void stepWave(int hostIndex, int step);
    // The reactions in onParaChanged's order; reactToPages answers true when
    // nothing further reacts.
    void convertOldProgram(int set, int para);
    void reactToLfos(int set, const Part_c* module, int para);
    bool reactToPages(int set, const Part_c* module, int para);
    void beginOutputBlock(VstInt32 frames);

    MorvaEngine_c engine;
    int outputBlockFrames = 0;
};
