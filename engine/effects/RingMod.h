// RingMod_c: the voice's ring modulator. It multiplies its second input by
// its first with a dry/wet mix and a level, both control streams (one value
// per 8 frames): out += (1 - mix + mix a) b level.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/VariatorBase.h"
#include "framework/ChunkSection.h"

#include <cstdint>

class RingMod_c : public VariatorTone_c {
public:
    enum Para { kVersion, kParaCount };
    static constexpr std::int32_t kTypeId = makeTypeId('V', 'R', 'M', '1');

    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // A fresh voice (not taken over) starts at level 0 and mix 0.
    void noteOn(int instance, Note_c note, bool takenOver) override;
    // Ready with both streams.
    void checkReady() override;
    // Stereo form when either input holds stereo, else mono.
    bool process(int frames) override;

    // The voice's streams, `ticks` values each (one per 8 frames).
    void setStreams(const float* level, const float* mix, int ticks);

    const RingModState& getState() const { return state; }

private:
    const float* levelStream = nullptr;
    const float* mixStream = nullptr;
    int streamTicks = 0;
    RingModState state;
};
