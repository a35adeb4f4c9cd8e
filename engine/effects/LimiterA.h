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

    // The last processed block's peak (offset removed, before the gain): the
    // instrument stays active while it is above 1e-4.
    float getLevel() const { return state.blockPeak; }
    const LimiterState& getState() const { return state; }

private:
    LimiterState state;
};
