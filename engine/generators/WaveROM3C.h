// WaveROM3C_c: one wave source of an oscillator. It mixes two of the 30
// waves, each with its own octave range, by a balance into zone tables of
// its own, and builds the shared wave set for a new sample rate. The
// parameter row of a set is the source of the same index.
#pragma once

#include "engine/generators/WaveROM3.h"
#include "framework/ChunkSection.h"

class WaveROM3C_c : public WaveROM3_c {
public:
    enum Para { kVersion, kWave1, kRange1, kWave2, kRange2, kBalance, kParaCount };
    static constexpr std::int32_t kTypeId = makeTypeId('T', 'M', '0', '1');

    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // A change of a source's row asks for its mix; an unchanged mix costs nothing.
    bool paraChanged(int set, int para) override;
    // The source's new mix is built on the thread that stored the change,
    // when it can be (the reaction then finds it made).
    void prepareReaction(int set, int /*para*/) override { remix(set); }
    bool buildWaves(float* out, float rate) override;
    // Asks for the mix of a source from its row.
    void remix(int source) override;
};
