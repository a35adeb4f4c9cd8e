/*
 * Keeps a voice filter's base values, bus wiring and filter state, and runs one kernel per block
 * over them. A parameter change only raises baseStale. takeBase then recomputes the cutoff
 * position, resonance and type on the voice's thread when a reader finds the flag raised. Each
 * setter that can change readiness, buses or type recomputes the steady flag, which lets
 * beginBlock take its short mono path. Otherwise beginBlockFully seeds the coefficient, picks the
 * layout and bounds the frames. Before anything writes the state, takeStateBack reclaims it from a
 * bank that may hold it.
 */
#include "engine/effects/FilterSV3.h"

#include "engine/effects/FilterBank.h"
#include "engine/voice/InBuffer2.h"
#include "framework/ParaRows.h"
#include "framework/ParaSet.h"

#include <algorithm>

namespace {

constexpr char kTypeList[] = "LP12LP24HP12HP24BP12BP24BR12BR24LP2+";
constexpr int kTypeWidth = 4;
constexpr float kCutoffScale = 5e-5f; // Hz to a share of 20 kHz

const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
    onOffRow("OffOn", 1),
    listRow("Type ", "", kFilterLp12, kFilterLp2Plus, kTypeWidth, kFilterLp12, kTypeList),
    numericRow("Cutoff", "Hz", 4.0f, 40, 20000, 0, 20000),
    numericRow("Resonance", "", 0.0f, 0, 100, 0, 0),
    numericRow("RoutBal", "", 0.0f, -100, 100, 2, 0),
    numericRow("Cut KeyF", "", 0.0f, 0, 100, 2, 0),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == FilterSV3_c::kParaCount, "one row per filter parameter");
static_assert(sizeof(kTypeList) - 1 == kFilterTypeCount * kTypeWidth, "one list entry per filter type");

} // namespace

void FilterSV3_c::setSampleRate(float fs)
{
    // A rate of zero or below keeps the old rate factor. The state is taken back first because a
    // bank may be holding it when the factor is written.
    if (fs > 0.0f) {
        takeStateBack();
        state.rate = filterRateFactor(fs);
    }
    VariatorTone_c::setSampleRate(fs);
}

void FilterSV3_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
}

void FilterSV3_c::update(int code, int /*set*/, int /*para*/)
{
    // A refresh leaves the base values as they are and raises no flag.
    if (code == kUpdateRefresh)
        return;
    baseStale.store(true, std::memory_order_release);
    // A note start computes the base values at once, so the new note's key follow is in place
    // before its first block.
    if (code == kUpdateNoteOn)
        refreshBase();
}

void FilterSV3_c::takeBase() const
{
    // Without a row the flag stays raised, so the first read after a row exists still computes.
    // The exchange clears the flag, so each raise is taken by exactly one read.
    if (curRow == nullptr || !baseStale.exchange(false, std::memory_order_acquire))
        return;
    // The cutoff in Hz times 5e-5 gives 1.0 for 20000 Hz and 0.002 for 40 Hz. That value then goes
    // through applyPitch with the key-follow amount.
    baseCutoff = applyPitch(curRow[kCutoff].getFloat() * kCutoffScale, curRow[kCutKeyF].getFloat());
    cutoffPosition = filterCutoffPosition(baseCutoff);
    // Resonance 0..100 becomes 0..1; for example, 50 gives 0.5.
    baseResonance = curRow[kResonance].getFloat() * 0.01f;
    type = curRow[kType].getValue();
    noteSteady();
}

void FilterSV3_c::noteOn(int noteInstance, Note_c newNote, bool takenOver)
{
    VariatorTone_c::noteOn(noteInstance, newNote, takenOver);
    if (curRow == nullptr)
        return;
    // A taken-over note keeps its running state, and any pending coefficient start is dropped.
    recompute = false;
    noteSteady();
    if (takenOver)
        return;
    takeStateBack();
    state.level = 0.0f;
    state.pan = 1.0f;
    state.fm = 1.0f;
    state.channel[0] = SvfChannel{};
    state.channel[1] = SvfChannel{};
    // The steady flag falls, so the next block goes through beginBlockFully, which seeds the
    // coefficient from the first cutoff stream value.
    recompute = true;
    noteSteady();
}

void FilterSV3_c::checkReady()
{
    VariatorTone_c::checkReady();
    ready = streams.cutoff != nullptr && streams.resonance != nullptr && streams.level != nullptr &&
            streams.pan != nullptr && streamFrameCount > 0 && sampleRate > kMinSampleRate;
    noteSteady();
}

void FilterSV3_c::setInput(InBuffer2_c* bus)
{
    VariatorTone_c::setInput(bus);
    noteSteady();
}

void FilterSV3_c::setOutputs(InBuffer2_c* bus, std::int64_t channel)
{
    VariatorTone_c::setOutputs(bus, channel);
    noteSteady();
}

void FilterSV3_c::setOutputsFor(int forInstance, InBuffer2_c* bus, std::int64_t channel)
{
    VariatorTone_c::setOutputsFor(forInstance, bus, channel);
    noteSteady();
}

void FilterSV3_c::setStreams(const float* cutoff, const float* resonance, const float* level, const float* pan,
                             int ticks)
{
    takeStateBack(); // a bank's kept lanes read the streams where they were
    streams = FilterStreams{cutoff, resonance, level, pan};
    // Negative ticks cover no frames; 16 ticks cover 128 frames.
    streamFrameCount = std::max(ticks, 0) * kTickFrames;
    signal(kUpdateEnabled);
}

bool FilterSV3_c::gatherInputs(FilterLayout layout, FilterIo& io)
{
    float* a = nullptr;
    float* b = nullptr;
    bool haveInput = false;
    if (layout == FilterLayout::stereo) {
        haveInput = input->getStereoRead(a, b);
    } else {
        haveInput = input->getMonoRead(a, true);
        b = a;
        // In FM the second input's mono channel becomes b, the modulator; without a second input
        // there is nothing to render.
        if (layout == FilterLayout::fm)
            haveInput = haveInput && input2 != nullptr && input2->getMonoRead(b, true);
    }
    io.in0 = a;
    io.in1 = b;
    return haveInput;
}

void FilterSV3_c::takeStateBack() const
{
    if (stateKeeper != nullptr)
        stateKeeper->returnLanes();
}

[[gnu::noinline]] bool FilterSV3_c::beginBlockFully(int frames, Block& block, FilterGroupVoice& voice)
{
    refreshBase();
    if (recompute) {
        takeStateBack(); // the state is written here
        filterStartCoefficient(state, streams.cutoff[0]);
        recompute = false;
        noteSteady();
    }
    block.layout = FilterLayout::mono;
    if (mode == kModeFm)
        block.layout = FilterLayout::fm;
    else if (input != nullptr && input->getContent() == InBuffer2_c::Content::stereo)
        block.layout = FilterLayout::stereo;
    block.type = type;
    // An unknown type returns false but leaves rendering on, unlike missing buses or inputs below.
    if (!isFilterType(type))
        return false;
    if (input == nullptr || output == nullptr || !gatherInputs(block.layout, voice.io)) {
        setRendering(false);
        return false;
    }
    passStateAndStreams(voice);
    // For example, 256 frames with streams covering 128, output room 200 and input room 64 give
    // 64.
    block.frames = boundFrames(frames, block.layout == FilterLayout::fm ? input2 : nullptr);
    return true;
}

bool FilterSV3_c::process(int frames)
{
    Block block;
    FilterGroupVoice voice;
    if (!beginBlock(frames, block, voice))
        return false;
    FilterIo& io = voice.io;
    if (!output->getStereoWrite(io.outL, io.outR)) {
        setRendering(false);
        return false;
    }
    // The kernel writes the state directly, so a bank's copy is reclaimed first.
    takeStateBack();
    filterKernel(block.type, block.layout)(state, streams, io, block.frames);
    output->commitStereo();
    return true;
}
