// DistSimp2_c: the voice's soft clipper, run by the voice in place on the
// filter bus before the filter. A drive stream (one value per 8 frames, its
// base value "Intense") sets the shaper's amount (EffectKernels.h).
#pragma once

#include "engine/effects/VariatorBase.h"
#include "framework/ChunkSection.h"

#include <cstdint>

class DistSimp2_c : public VariatorInst_c {
public:
    enum Para { kVersion, kOnOff, kIntense, kType, kParaCount };
    static constexpr std::int32_t kTypeId = makeTypeId('V', 'D', '0', '1');

    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // 0: "Intense" (0..1) of the current instance; anything else 0.
    float getOutputValue(int which) const override;

    // Shapes the first input into the output: in place when they are the
    // same buffer, else added. Missing parameters, buses or stream: the
    // rendering flag is cleared and nothing is written.
    virtual bool render(int frames);

    // The voice's drive stream, `ticks` values (one per 8 frames).
    void setDriveStream(const float* drive, int ticks);

private:
    const float* driveStream = nullptr;
    int streamFrames = 0; // one step of 8 frames per value
};
