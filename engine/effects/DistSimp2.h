// DistSimp2_c: the voice's soft clipper, run by the voice in place on the
// filter bus before the filter. A drive stream (one value per 8 frames, its
// base value "Intense") sets the shaper's amount (EffectKernels.h).
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/VariatorBase.h"
#include "engine/voice/InBuffer2.h"
#include "framework/ChunkSection.h"

#include <algorithm>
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
    // The distortion is bound to work in place on `bus` (its input and
    // output), with parameters and a drive stream. The engine binds it once,
    // before it renders.
    bool shapesInPlaceOn(const InBuffer2_c* bus) const
    {
        return bus != nullptr && input == bus && output == bus && paras != nullptr && driveStream != nullptr;
    }
    // renderSteady's shaping handed to the one reader of `bus`, which
    // applies it as it copies the bus (the bus keeps its samples): true when
    // the distortion works in place on that bus; false: nothing was done.
    // Inline: the voice asks every piece.
    bool handSteadyShaping(int frames, const InBuffer2_c* bus, SteadyShaping& shaping)
    {
        if (!shapesInPlace(bus))
            return false;
        handNarrowSteadyShaping(frames, shaping);
        return true;
    }
    // handSteadyShaping for a caller that has found shapesInPlaceOn its bus
    // and knows the bus valid and narrow (it began the bus's block, and only
    // mono writers wrote to it since).
    void handNarrowSteadyShaping(int frames, SteadyShaping& shaping)
    {
        // The reader reads no further than the bus's room.
        const int n = frames < streamFrames ? frames : streamFrames;
        if (n > 0) {
            shaping.frames = n;
            shaping.amount = steadyAmountOf(driveStream[0]);
        } else {
            shaping.frames = 0;
            shaping.amount = 0.0f;
        }
    }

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
    // In place on a valid bus of narrow content, with parameters and a stream.
    bool shapesInPlace(const InBuffer2_c* bus) const { return shapesInPlaceOn(bus) && holdsNarrow(bus); }
    static bool holdsNarrow(const InBuffer2_c* bus)
    {
        if (!bus->isValid())
            return false;
        const InBuffer2_c::Content content = bus->getContent();
        return content == InBuffer2_c::Content::none || content == InBuffer2_c::Content::mono;
    }
    // The amount of a steady drive, computed again only when the drive moves.
    float steadyAmountOf(float drive)
    {
        if (drive != steadyDrive) {
            steadyDrive = drive;
            steadyAmount = distortionAmount(steadyDrive);
        }
        return steadyAmount;
    }

    const float* driveStream = nullptr;
    int streamFrames = 0; // one step of 8 frames per value
    // The amount of the last steady drive.
    float steadyDrive = 0.0f;
    float steadyAmount = 0.0f;
};
