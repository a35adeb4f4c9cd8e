// MorvaEngine_c: the product's engine objects, held by value in the order the
// product builds them, and the audio graph that connects them:
//
//   voice i (16):  Osc 0, Osc 1 --> "FilBuf0"    ("RingMod OOL" off)
//                              --> "RngBuf0", "RngBuf1" --> RingM --> "FilBuf0"  (on)
//                  Noise --> "FilBufx" (filter FM input, "Filter FM Source" Noise)
//                  Dist (in place on "FilBuf0") --> Fil 0 --> "EffBuf0" (stereo, all voices)
//                  (the filters of a piece run together, in groups of voices:
//                  filterBank, once every voice has rendered up to its filter)
//   instrument:    "EffBuf0" --> chorus --> "EffBuf1" --> limiter --> "OutBuf" (host outputs)
//                  (the limiter a control step behind the chorus, in processChorus)
//
// A voice's piece begins the scratch buses it may use: the common piece
// (oscillators straight into the filter) begins only "FilBuf0", any other
// piece all four. The effect chain clears "EffBuf0" once it has read it,
// ready for the next piece's voices (processChorus). The plug-in owns the
// module table, the patch bay and the voice forwarders (InstrumentHost_i);
// buildAudioGraph fills the first two. Tests and the benchmark drive the
// same graph.
#pragma once

#include "engine/effects/Chorus1.h"
#include "engine/effects/LimiterA.h"
#include "engine/generators/WaveROM3C.h"
#include "engine/voice/InBuffer2.h"
#include "engine/voice/MorvaGlo.h"
#include "engine/voice/MorvaInst.h"
#include "engine/voice/MorvaTmp.h"
#include "engine/voice/MorvaTone.h"

class AudioPatchBay_c;
class TuningTable_i;

// The plug-in's module table as the graph fills it.
class ModuleTableBuilder_i {
public:
    virtual ~ModuleTableBuilder_i() = default;
    // Adds a row of `count` instances of one module (one parameter set); its
    // index, or -1 when the table is full.
    virtual int addModuleRow(Part_c* const* modules, int count) = 0;
};

class MorvaEngine_c : public InstrumentEffects_i {
public:
    static constexpr int kVoices = 16;
    static constexpr int kOutputs = 2;
    static constexpr int kSets = 1; // parameter rows: one per instrument
    static constexpr int kDefaultMaxBlock = 4096;

    enum MixBus { kRngBuf0, kRngBuf1, kFilBuf0, kFilBufx, kEffBuf0, kEffBuf1, kMixBusCount };

    // Sets the instrument's mono flag and makes the chorus and the limiter its
    // children 0 and 1.
    MorvaEngine_c();
    ~MorvaEngine_c() override;
    MorvaEngine_c(const MorvaEngine_c&) = delete;
    MorvaEngine_c& operator=(const MorvaEngine_c&) = delete;

    // Defines every parameter set and wires the graph (not on the audio thread:
    // it allocates): wave tables, voices, module-table rows, buses, inputs,
    // connections, the instrument's set-up and the chorus's start note.
    // tuning: the key frequencies of the voices (null: equal temperament).
    void buildAudioGraph(InstrumentHost_i* host, ModuleTableBuilder_i& table, AudioPatchBay_c& patchBay,
                         const TuningTable_i* tuning, int maxBlockFrames = kDefaultMaxBlock);
    // The engine's reactions to a change of program parameter `para` of
    // MorvaGlo_c (-1: all): "Fil Type" picks the filter type, "Osc PW
    // Offset" the oscillators' "PW", "Voices" the instrument's voice limit.
    void applyProgramPara(int set, int para);
    // The sample rate of every module (rebuilds the wave set and the chorus line).
    void setSampleRate(float fs);
    // The host's two output buffers for the next block of `frames` frames
    // (they are written, not added to).
    void beginOutputBlock(float* const* outputs, int frames);
    // Audio thread, at the start of a block: the wave mixes asked for that
    // could not be built then (never waits).
    void publishPendingMixes()
    {
        for (WaveROM3C_c& w : waveSets)
            w.publishPendingMixes();
    }
    // Audio thread, around a block's render: one read bracket on each wave
    // source for the whole block (the oscillators then take none).
    void beginMixReads();
    void endMixReads();

    // InstrumentEffects_i: the chain of MorvaInst_c. The limiter runs behind
    // the chorus where it can (processChorus), else in processLimiter.
    void finishVoices(int frames) override;
    bool processChorus(bool inputActive, int frames) override;
    void processLimiter(int frames) override;
    float getLimiterLevel() const override;

    MorvaTone_c& voice(int i) { return voices[i]; }
    InBuffer2_c& mixBus(int b) { return mixBuses[b]; }
    // The voices' parameter sets, one per module position (shared by all voices).
    ParaSet_c* getVoiceSet(int module) const { return voiceSets[module]; }

    // Members in the product's order of construction.
    WaveROM3C_c waveSets[2];
    MorvaInst_c instrument{kOutputs};
    Chorus1_c chorus;
    LimiterA_c limiter;
    InBuffer2_c outBus;
    MorvaGlo_c globals;
    MorvaTmp_c tmp;
    MorvaTone_c voices[kVoices];
    InBuffer2_c mixBuses[kMixBusCount];
    FilterBank_c filterBank;                 // the voices' filters, run in groups
    MorvaTone_c::ProgramValues voiceProgram; // read once per piece for all voices

private:
    // Module-table rows that connections name.
    struct Rows {
        int chorus = -1;
        int limiter = -1;
        int voice[MorvaTone_c::kModuleCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    };

    void defineAllParas();
    void bindVoices(InstrumentHost_i* host, const TuningTable_i* tuning);
    void addRows(ModuleTableBuilder_i& table, Rows& rows);
    void setUpBuses(int maxBlockFrames);
    void connectInputs();
    void connect(AudioPatchBay_c& patchBay, const Rows& rows);
    // processLimiter's piece when the limiter did not run behind the chorus.
    void processLimiterAlone(int frames);

    ParaSet_c* waveSetSets[2] = {};
    ParaSet_c* chorusSet = nullptr;
    ParaSet_c* limiterSet = nullptr;
    ParaSet_c* globalsSet = nullptr;
    ParaSet_c* tmpSet = nullptr;
    ParaSet_c* voiceSets[MorvaTone_c::kModuleCount] = {};
    ChorusFollower limiterFollower; // the limiter's offset removal behind the chorus
    bool limiterFollowed = false;   // this piece's limiter ran behind the chorus
};
