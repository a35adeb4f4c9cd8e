// LimiterA_c: the instrument's last stage. It takes the chorus output
// (stereo), removes any constant offset and reduces peaks above 1.0 with an
// instant-attack, 60 dB per 100 ms release envelope (LimiterKernel.h),
// writing the instrument's output bus.
#pragma once

#include "engine/effects/LimiterKernel.h"
#include "engine/effects/VariatorBase.h"
#include "framework/ChunkSection.h"

#include <cstdint>

class LimiterA_c : public VariatorInst_c {
public:
    enum Para { kVersion, kParaCount };
    static constexpr std::int32_t kTypeId = makeTypeId('V', 'L', '0', '1');

    // Release factor and offset coefficient from the rate.
    void setSampleRate(float fs) override;
    void defineParas(ParaSet_c*& classSet, int sets) override;
    // Envelope 0.1, offset states 0.
    void resetSelf() override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // Every note-on that reaches the limiter resets it.
    void noteOn(int instance, Note_c note, bool takenOver) override;
    // Writes (not adds) the block into the output bus's stereo channels.
    bool process(int frames) override;
    // process(frames) in pieces behind the stage that writes the input (the
    // chorus), so that the offset removal overlaps that stage's work:
    // beginFollowing before it runs, followTo(end) each time it has written
    // the input up to frame `end`, finishFollowing after it. The same
    // output as process(frames) when the stage writes the input as stereo
    // into an empty or stereo block: beginFollowing takes the buses where a
    // stereo read finds them then (a mono block reads as its one channel
    // twice, and a write that widens it fills the second).
    void beginFollowing(int frames);
    void followTo(int end);
    bool finishFollowing();

    // The last processed block's peak (offset removed, before the gain): the
    // instrument stays active while it is above 1e-4.
    float getLevel() const { return state.blockPeak; }
    const LimiterState& getState() const { return state; }

private:
    // A block's buses and frames, taken from the buses as the block begins.
    struct Block {
        float* inL = nullptr;
        float* inR = nullptr;
        float* outL = nullptr;
        float* outR = nullptr;
        int frames = 0;
        int done = 0; // frames whose offset is removed
        bool valid = false;
    };

    // Takes the block's buses; false (and not rendering) when it cannot.
    bool takeBlock(int frames);

    LimiterState state;
    Block block;
};
