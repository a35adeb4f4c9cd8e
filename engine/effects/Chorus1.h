// Chorus1_c: the instrument's chorus. It reads the instrument's effect bus
// (mono or stereo) and adds the dry signal and two or four modulated delay
// taps to a stereo bus (ChorusLine.h). Three inner LFOs, stepped by the
// chorus itself every 8 frames, move the taps: LFO 1 heads 1 and 2, LFOs 2
// and 3 heads 3 and 4 in four-head mode ("Chorus Mode" 1).
#pragma once

#include "engine/effects/ChorusLine.h"
#include "engine/effects/VariatorBase.h"
#include "engine/modulators/LFOSimp.h"
#include "engine/modulators/ModCells.h"
#include "framework/ChunkSection.h"

#include <cstdint>

class Chorus1_c : public VariatorInst_c {
public:
    enum Para {
        kVersion,
        kOnOff,
        kTime,
        kTimeSpread,
        kSpeed,
        kSpeedSpread,
        kWet,
        kMode,
        kInvert,
        kDry,
        kStereo,
        kPan,
        kParaCount
    };
    static constexpr std::int32_t kTypeId = makeTypeId('V', 'C', 'H', '0');
    static constexpr int kLfoCount = 3;
    static constexpr double kTailSeconds = 0.01;
    static constexpr float kMinRate = 11025.0f;
    static constexpr float kMinReadyRate = 22000.0f;

    // Binds each inner LFO to its own cells.
    Chorus1_c();

    // Binds the inner LFOs too.
    void bind(ModuleHost_i* host, const TuningTable_i* tuning) override;
    // Rates below 11025 Hz count as 11025 Hz. Rebuilds the delay line for the
    // rate (allocates: not on the audio thread) and resets the heads.
    void setSampleRate(float fs) override;
    // Starts the inner LFOs as triangles (when ready).
    void start() override;
    // The chorus's parameters, and each inner LFO's own set of `sets` rows.
    void defineParas(ParaSet_c*& classSet, int sets) override;
    // Write position 100, heads at 0, the line cleared.
    void resetSelf() override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // Delays, gains, mode and the LFO rates from row 0 (not for a refresh).
    void update(int code, int set, int para) override;
    // Ready above 22000 Hz with a delay line.
    void checkReady() override;
    // One block into the output bus's stereo write.
    bool process(int frames) override;
    double tailSeconds() const override { return kTailSeconds; }
    // What follows the output of the blocks processed from now on, a control
    // step at a time, told the frames of the block (null: nothing).
    void setFollower(const ChorusFollower* f) { follower = f; }

    LFOSimp_c& getLfo(int i) { return lfos[i < 0 ? 0 : (i < kLfoCount ? i : kLfoCount - 1)]; }
    const ChorusLine& getLine() const { return line; }
    const ChorusDelays& getDelays() const { return delays; }
    const ChorusGains& getGains() const { return gains; }
    int getChorusMode() const { return chorusMode; }

private:
    static constexpr int kChunkSteps = 8;
    static constexpr int kTickFrames = 8;
    static constexpr int kChunkFrames = kChunkSteps * kTickFrames;

    void setLfoRates(const Parameter_c* row);
    // Steps the running LFOs once per control step; their values per step.
    void stepLfos(float (*values)[kLfoCount], int steps);
    // No LFO's segment ends within the steps (all three run).
    bool segmentsOutlast(int steps) const;
    // stepLfos of all three LFOs when their segments outlast the steps.
    void stepWithinSegments(float (*values)[kLfoCount], int steps);
    // stepLfos of the first `running` LFOs, any segment ends among the steps.
    void stepEach(float (*values)[kLfoCount], int steps, int running);
    bool gatherIo(ChorusIo& io, bool& stereo);
    // The kernel over n frames in chunks of kChunkFrames, the follower told
    // the block's frames.
    void runChunks(ChorusKernel run, const ChorusIo& io, int n);
    int boundFrames(int frames) const;
    // chorusKernel of the effects' instruction set, taken again only when
    // the set or the layout has changed since the last block.
    ChorusKernel kernelFor(bool stereo, bool fourHeads);

    LFOSimp_c lfos[kLfoCount];
    ModCells cells[kLfoCount];
    ParaSet_c* lfoSets[kLfoCount] = {}; // owned by the LFOs
    ChorusLine line;
    ChorusDelays delays;
    ChorusGains gains;
    int chorusMode = 0;
    const ChorusFollower* follower = nullptr;
    struct KernelChoice {
        ChorusKernel run = nullptr;
        FilterInstructionSet set = FilterInstructionSet::sse2;
        bool stereo = false;
        bool fourHeads = false;
    };
    KernelChoice kernel;
};
