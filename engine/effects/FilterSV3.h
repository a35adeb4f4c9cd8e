// FilterSV3_c: the voice filter. It runs the voice's mono filter bus (or a
// stereo bus through two states) through one of 9 state-variable types and
// adds the result, with level and pan, to the voice's stereo effect bus.
// Cutoff, resonance, level and pan come from the voice as control streams,
// one value per 8 frames; the parameters only give the base cutoff position
// and resonance that the voice reads back (getOutputValue) and modulates.
// With mode 1 (setMode) the second input modulates the cutoff at audio rate.
//
// Threads: the base values follow the voice's note (key follow), so they are
// computed on the voice's own thread: a parameter change from the
// user-interface thread only marks them stale, and the next read (the
// voice's note start, its control ticks, the render) computes them.
#pragma once

#include <atomic>

#include "engine/effects/FilterKernels.h"
#include "engine/effects/VariatorBase.h"
#include "engine/voice/InBuffer2.h"
#include "framework/ChunkSection.h"

#include <algorithm>
#include <cstdint>

class FilterBank_c;

class FilterSV3_c final : public VariatorTone_c {
public:
    enum Para { kVersion, kOnOff, kType, kCutoff, kResonance, kRoutBal, kCutKeyF, kParaCount };
    enum Output { kOutputCutoffPosition = 0, kOutputResonance = 1 };
    static constexpr std::int32_t kTypeId = makeTypeId('V', 'F', 'S', '0');
    static constexpr int kModeFm = 1;
    static constexpr float kMinSampleRate = 22000.0f;

    void setSampleRate(float fs) override;
    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // 0: cutoff position (1 + log256 of the base cutoff); 1: base resonance (0..1).
    // Inline: the voice reads the cutoff position every piece.
    float getOutputValue(int which) const override
    {
        refreshBase();
        if (which == kOutputCutoffPosition)
            return cutoffPosition;
        return which == kOutputResonance ? baseResonance : 0.0f;
    }
    // Marks the base values for recomputing from the current row (a note
    // start recomputes them at once; a refresh changes nothing).
    void update(int code, int set, int para) override;
    // A fresh voice (not taken over) starts silent, centred and cleared, and
    // its first block starts the coefficient from the cutoff stream.
    void noteOn(int instance, Note_c note, bool takenOver) override;
    // Ready with all four streams and a sample rate above 22000 Hz.
    void checkReady() override;
    using VariatorTone_c::setInput;
    void setInput(InBuffer2_c* bus) override;
    void setOutputs(InBuffer2_c* bus, std::int64_t channel) override;
    void setOutputsFor(int instance, InBuffer2_c* bus, std::int64_t channel) override;
    // One block into the output bus's stereo write.
    bool process(int frames) override;

    // A block up to its kernel, for a kernel run elsewhere (FilterBank_c):
    // the type, layout and length; the voice's state, streams and inputs
    // go to a FilterGroupVoice, whose outputs are the caller's to give.
    struct Block {
        int type = kFilterLp12;
        FilterLayout layout = FilterLayout::mono;
        int frames = 0;
    };
    // The block's work before the kernel: readiness, the first block's
    // coefficient, the layout and the inputs. False: nothing to render.
    // Inline: the common piece is a few checks; the rest goes the whole way.
    [[gnu::always_inline]] bool beginBlock(int frames, Block& block, FilterGroupVoice& voice)
    {
        if (!ready)
            return false;
        float* in = nullptr;
        if (!isCommonPiece(in))
            return beginBlockFully(frames, block, voice);
        passStateAndStreams(voice);
        block = beginCommonBlock(frames);
        voice.io.in0 = in;
        voice.io.in1 = in;
        return true;
    }
    // The common piece: ready, base values current, no coefficient start,
    // both buses there and a mono bus in, whose samples go to `in`.
    [[gnu::always_inline]] bool isCommonPiece(float*& in)
    {
        return steady && mode != kModeFm && !baseStale.load(std::memory_order_acquire) && input->getMonoRead(in, false);
    }
    // beginBlock of a common piece, but for the voice's state, streams and
    // inputs (the caller's).
    [[gnu::always_inline]] Block beginCommonBlock(int frames)
    {
        // No bound below: a bus's position stays within its frames, the
        // streams' frame count is never negative and the frames are clamped.
        const int n = std::min(streamFrames(std::max(frames, 0)), roomOf(*output));
        return {type, FilterLayout::mono, std::min(n, roomOf(*input))};
    }

    // The state and the streams that a kernel run elsewhere works on.
    void passStateAndStreams(FilterGroupVoice& voice)
    {
        voice.state = &state;
        voice.streams = streams;
    }

    // The voice's control streams, `ticks` values each (one per 8 frames).
    void setStreams(const float* cutoff, const float* resonance, const float* level, const float* pan, int ticks);

    int getFilterType() const
    {
        refreshBase();
        return type;
    }
    const FilterState& getState() const
    {
        takeStateBack();
        return state;
    }
    // A bank that keeps the state in its lanes between its runs (null: the
    // state is here); the filter takes it back before it touches it.
    void keepStateIn(FilterBank_c* bank) { stateKeeper = bank; }

    FilterSV3_c() = default;
    ~FilterSV3_c() override { takeStateBack(); }
    FilterSV3_c(const FilterSV3_c&) = delete;
    FilterSV3_c& operator=(const FilterSV3_c&) = delete;

private:
    static constexpr int kTickFrames = 8;

    // The base values from the current row, when they are stale. A plain
    // load first: the voice asks every piece, a change is rare.
    void refreshBase() const
    {
        if (baseStale.load(std::memory_order_acquire))
            takeBase();
    }
    void takeBase() const;
    void noteSteady() const
    {
        steady = ready && !recompute && isFilterType(type) && input != nullptr && output != nullptr;
    }
    // Frames that the streams and the buses allow (bus by bus: a loop over
    // a list of them builds the list on the stack first).
    int boundFrames(int frames, const InBuffer2_c* second) const
    {
        return std::max(roomIn(second, roomIn(input, roomIn(output, streamFrames(frames)))), 0);
    }
    int streamFrames(int frames) const { return std::min(frames, streamFrameCount); }
    static int roomIn(const InBuffer2_c* bus, int n) { return bus != nullptr ? std::min(n, roomOf(*bus)) : n; }
    static int roomOf(const InBuffer2_c& bus) { return bus.getFrames() - bus.getPosition(); }
    bool gatherInputs(FilterLayout layout, FilterIo& io);
    bool beginBlockFully(int frames, Block& block, FilterGroupVoice& voice);
    void takeStateBack() const;

    FilterStreams streams;
    int streamFrameCount = 0; // the frames the streams cover
    bool recompute = false;
    // ready, no coefficient start due, a filter type and both buses: one
    // flag for the common piece, set again wherever one of them changes
    // (noteSteady).
    mutable bool steady = false;
    // Raised by a parameter change on any thread, taken by the reader.
    mutable std::atomic<bool> baseStale{false};
    // Computed from the row when stale (a cache of the parameters).
    mutable float baseCutoff = 1.0f;
    mutable float cutoffPosition = 1.0f;
    mutable float baseResonance = 0.0f;
    mutable int type = kFilterLp12;
    FilterState state;
    FilterBank_c* stateKeeper = nullptr;
};
