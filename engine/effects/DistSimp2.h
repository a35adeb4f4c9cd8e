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
    // render for a drive stream that holds its first value over the block
    // (the voice's drive is a block value): one amount for every frame,
    // computed again only when the drive moves.
    bool renderSteady(int frames);

    // The voice's drive stream, `ticks` values (one per 8 frames).
    void setDriveStream(const float* drive, int ticks);

private:
    struct Run {
        float* in;
        float* out;
        int frames;
    };
    // The buses' samples and the frames that they and the stream allow.
    // False: the rendering flag is cleared.
    bool beginRun(int frames, Run& run);
    bool beginSteadyRun(int frames, Run& run);

    const float* driveStream = nullptr;
    int streamFrames = 0; // one step of 8 frames per value
    // The amount of the last steady drive.
    float steadyDrive = 0.0f;
    float steadyAmount = 0.0f;
};
