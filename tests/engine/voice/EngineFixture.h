// The whole engine without the plug-in shell: the product's engine objects
// and audio graph (MorvaEngine_c), driven by a host that does what the
// plug-in core does for them: the voice forwarders over a real voice slot
// table, a module table and patch bay, parameter notifications to every
// module of a row, and the block render from MIDI to two output buffers.
//
//   EngineFixture engine(44100);
//   engine.midi(0, 0x90, 60, 100);          // note-on at frame 0
//   StereoSignal out = engine.render(44100);
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/support/EngineHarness.h"
#include "engine/voice/AudioPatchBay.h"
#include "engine/voice/InstrumentHost.h"
#include "engine/voice/MorvaEngine.h"
#include "engine/voice/VoiceTable.h"

namespace enginetest {

class EngineFixture : public InstrumentHost_i, public ModuleRows_i, public ModuleTableBuilder_i {
public:
    static constexpr int kMaxBlock = 4096;
    static constexpr int kMaxRows = 64;

    explicit EngineFixture(float sampleRate = 44100.0f, const TuningTable_i* tuning = nullptr);
    ~EngineFixture() override;

    // Queues a MIDI message at a frame of the next block.
    void midi(int frame, int status, int data1, int data2);
    // Renders `frames` frames in host blocks of blockFrames (messages queued
    // before the call go into its first block). afterBlock runs after each block.
    StereoSignal render(int frames, int blockFrames = kBlockFrames,
                        const std::function<void(int)>& afterBlock = nullptr);
    // One host block into the given buffers (written from 0).
    void renderBlock(float* left, float* right, int frames);

    // Program parameters (set 0) with the product's reactions.
    void setGlobal(int para, int value);
    // A voice module's parameter for every voice (set 0).
    void setModule(int module, int para, int value);
    void setWaveSet(int osc, int para, int value);
    void setChorus(int para, int value);
    // A matrix row 1..24: source, amount -1..1, destination.
    void setMatrixRow(int row, int source, float amount, int destination);
    // Both wave sets play one wave (0 Sine ... 29); chorus dry only.
    void plainSine();

    MorvaEngine_c& engine() { return eng; }
    MorvaInst_c& instrument() { return eng.instrument; }
    MorvaTone_c& voice(int slot) { return eng.voice(slot); }
    VoiceTable_c& slots() { return table; }
    AudioPatchBay_c& patchBay() { return bay; }
    float getSampleRate() const { return rate; }

    // ---- ModuleHost_i ----
    void routeEvent(Part_c* part, int instance) override;
    void notifyParaChange(int code, int set, Part_c* part, int para) override;
    void redrawModulePara(Part_c*, int, int) override {}
    double getTempo() const override { return tempo; }

    // ---- InstrumentHost_i ----
    VoiceTable_c* getVoiceTable() override { return &table; }
    InstrumentVoice_i* getVoice(int slot) override;
    int noteOn(int instrument, NoteC_c note) override;
    void noteOff(int instrument, NoteC_c note) override;
    void allNotesOff(int instrument) override;
    void freeVoice(int slot) override;
    void stopVoice(int slot) override;
    void stopInstrumentVoices(int instrument) override;
    bool acceptsNote(int, const NoteC_c&) override { return true; }
    void controllerIn(const std::uint8_t*) override {}
    void sysexIn(const std::uint8_t*) override {}
    void midiReceived(int) override {}
    void postIdleCommand(int, int, int) override {}
    int getSystemSetting(int para) const override;
    void setInstrumentSetting(int instrument, int para, int value) override;
    int getInstrumentSetting(int instrument, int para, int fallback) const override;
    float getTuneOffset() const override { return tuneOffset; }
    bool getSongPosition(SongPosition&) override { return false; }
    void advanceOutputs(int) override {}

    // ---- ModuleRows_i / ModuleTableBuilder_i ----
    int getRowSize(int row) const override;
    Part_c* getRowModule(int row, int i) const override;
    int addModuleRow(Part_c* const* modules, int count) override;

    // Settings the host keeps (system settings by index; instrument settings
    // of instrument 0 by index, -1000 = not kept).
    std::array<int, 32> systemSettings{};
    std::array<int, 40> instrumentSettings{};
    double tempo = 120.0;
    float tuneOffset = 0.0f;
    int stopVoiceCalls = 0;
    int freeVoiceCalls = 0;

private:
    struct Row {
        std::vector<Part_c*> modules;
    };
    int rowOf(const Part_c* part) const;
    void startVoice(int slot, bool stolen);

    // The slot table's millisecond clock follows the rendered frames, so that
    // note ages (and the order in which voices are summed) repeat exactly.
    static std::uint32_t clockNow;
    static std::uint32_t readClock() { return clockNow; }

    float rate;
    double renderedFrames = 0.0;
    VoiceTable_c table{MorvaEngine_c::kVoices, &EngineFixture::readClock};
    std::vector<Row> rows;
    AudioPatchBay_c bay{this};
    MorvaEngine_c eng;
    std::atomic<bool> blockGuard{false};
    std::vector<float> outL;
    std::vector<float> outR;
};

} // namespace enginetest
