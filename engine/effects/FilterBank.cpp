#include "engine/effects/FilterBank.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <xmmintrin.h>

#include "engine/voice/InBuffer2.h"

namespace {

// x + (-0) is x for every x, so the outputs start empty and their sums in
// the buses are the sums of the one-voice kernels, bit for bit.
constexpr float kEmpty = -0.0f;

// Fills the first n floats of a kMaxFrames buffer, four at a time.
void fillEmpty(float* buffer, int n)
{
    const __m128 empty = _mm_set1_ps(kEmpty);
    for (int i = 0; i < n; i += 4)
        _mm_store_ps(buffer + i, empty);
}

// to[i] += from[i] for i below n.
void addInto(float* __restrict to, const float* __restrict from, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(to + i, _mm_add_ps(_mm_loadu_ps(to + i), _mm_load_ps(from + i)));
    for (; i < n; ++i)
        to[i] += from[i];
}

// A block's type and layout side by side, read as one word.
std::uint64_t typeAndLayout(const FilterSV3_c::Block& block)
{
    using Block = FilterSV3_c::Block;
    static_assert(offsetof(Block, layout) == offsetof(Block, type) + sizeof(int) && sizeof(FilterLayout) == sizeof(int),
                  "the type and the layout fill one word");
    std::uint64_t word;
    std::memcpy(&word, &block.type, sizeof(word));
    return word;
}

// Writes a block's type and layout as one word.
void setTypeAndLayout(FilterSV3_c::Block& block, int type, FilterLayout layout)
{
    const int halves[2] = {type, static_cast<int>(layout)};
    std::memcpy(&block.type, halves, sizeof(halves));
}

// Nonzero where the blocks differ in type, layout or length.
std::uint64_t groupDifference(const FilterSV3_c::Block& a, const FilterSV3_c::Block& b)
{
    return (typeAndLayout(a) ^ typeAndLayout(b)) | static_cast<std::uint32_t>(a.frames ^ b.frames);
}

bool sameGroup(const FilterSV3_c::Block& a, const FilterSV3_c::Block& b)
{
    return groupDifference(a, b) == 0;
}

} // namespace

void FilterBank_c::add(FilterSV3_c& filter, int frames)
{
    if (frames > kMaxFrames) {
        run();
        filter.process(frames);
        return;
    }
    addBlock(filter, frames, nullptr);
}

void FilterBank_c::addShaped(FilterSV3_c& filter, int frames, const SteadyShaping& shaping)
{
    addBlock(filter, std::min(frames, static_cast<int>(kMaxFrames)), &shaping);
}

[[gnu::always_inline]] inline void FilterBank_c::addBlock(FilterSV3_c& filter, int frames, const SteadyShaping* shaping)
{
    float* in = nullptr;
    if (!filter.isCommonPiece(in)) {
        take(filter, frames, shaping);
        return;
    }
    // The common piece: the bus's samples (shaped) are the one input, read
    // from the slot's own samples as every slot's voice does; its state and
    // streams go to the voice only for the runs that read them.
    // The slot and the frames in registers (the entry's stores could alias them).
    const int slot = nextSlot();
    Entry& e = entries[slot];
    float* const input = samples[slot].in[0];
    const FilterSV3_c::Block block = filter.beginCommonBlock(frames);
    // The type and layout as one word, then the frames: a copy of the whole
    // block goes through the stack.
    setTypeAndLayout(e.block, block.type, block.layout);
    e.block.frames = block.frames;
    e.filter = &filter;
    noteGuard(filter);
    const int n = block.frames;
    count = slot + 1;
    if (count == kMaxBlocks || (shaping != nullptr && shaping->frames < n)) {
        copyAndRunWhenFull(in, input, n, shaping);
        return;
    }
    // The copy is the entry's last step: out of line, add ends in its call.
    if (shaping != nullptr)
        shapeKernel(in, input, shaping->amount, n);
    else
        std::copy(in, in + n, input);
}

[[gnu::noinline]] void FilterBank_c::copyAndRunWhenFull(const float* from, float* to, int n,
                                                        const SteadyShaping* shaping)
{
    copyInput(from, to, n, shaping);
    if (count == kMaxBlocks)
        run();
}

[[gnu::noinline]] void FilterBank_c::take(FilterSV3_c& filter, int frames, const SteadyShaping* shaping)
{
    const int slot = nextSlot();
    Entry& e = entries[slot];
    float(&in)[2][kMaxFrames] = samples[slot].in;
    FilterGroupVoice& voice = voices[slot];
    if (!filter.beginBlock(frames, e.block, voice)) {
        useOwnInputs(slot);
        return;
    }
    e.filter = &filter;
    noteGuard(filter);
    // The shaping is of the input bus: a second input takes it only when it
    // reads the same samples (an FM input from the same bus).
    FilterIo& io = voice.io;
    const int n = e.block.frames;
    if (e.block.layout != FilterLayout::mono) {
        copyInput(io.in1, in[1], n, io.in1 == io.in0 ? shaping : nullptr);
        io.in1 = in[1];
    } else {
        io.in1 = in[0];
    }
    copyInput(io.in0, in[0], n, shaping);
    io.in0 = in[0];
    if (++count == kMaxBlocks)
        run();
}

FilterBank_c::FilterBank_c()
{
    for (int slot = 0; slot < kMaxBlocks; ++slot)
        useOwnInputs(slot);
}

void FilterBank_c::useOwnInputs(int slot)
{
    voices[slot].io.in0 = samples[slot].in[0];
    voices[slot].io.in1 = samples[slot].in[0];
}

void FilterBank_c::passStateAndStreams()
{
    for (int i = 0; i < count; ++i)
        entries[i].filter->passStateAndStreams(voices[i]);
}

[[gnu::always_inline]] inline int FilterBank_c::nextSlot()
{
    // The shaper of the instruction set in use, which changes only between pieces.
    if (count == 0)
        shapeKernel = distortCopyKernel();
    return count;
}

[[gnu::always_inline]] inline void FilterBank_c::noteGuard(const FilterSV3_c& filter)
{
    const PartGroup_c* parent = filter.getParent();
    if (parent != nullptr && !parent->isBlockGuardUp())
        underBlockGuards = false;
}

[[gnu::always_inline]] inline void FilterBank_c::copyInput(const float* from, float* to, int n,
                                                           const SteadyShaping* shaping) const
{
    int shaped = 0;
    if (shaping != nullptr) {
        shaped = std::min(shaping->frames, n);
        shapeKernel(from, to, shaping->amount, shaped);
    }
    if (shaped < n)
        std::copy(from + shaped, from + n, to + shaped);
}

void FilterBank_c::run()
{
    if (count == 0)
        return;
    // The voices' guards for their children stay up while their filters
    // run here (a module is disabled only once both are down).
    guardVoices(true);
    InBuffer2_c* const firstBus = entries[0].filter->getOutput();
    const FilterSV3_c::Block key = entries[0].block;
    int enabledCount = 0;
    std::uint64_t difference = 0; // nonzero: an entry not in the first one's group
    bool oneBus = true;
    bool kept = count == lanesCount; // the kept lanes' filters in the same slots
    // Without branches, with the count in a register and no stores.
    const int n = count;
    for (int i = 0; i < n; ++i) {
        const Entry& e = entries[i];
        const FilterSV3_c* const filter = e.filter;
        enabledCount += filter->isEnabled();
        difference |= groupDifference(e.block, key);
        oneBus &= filter->getOutput() == firstBus;
        kept &= filter == lanesFilters[i];
    }
    keptFilters = kept;
    const bool oneGroup = enabledCount == n && difference == 0; // every entry enabled and in the first one's group
    if (!runIntoSharedBus(oneGroup && oneBus, firstBus)) {
        // The guards are up: each filter's enabled flag is as the check found it.
        for (int i = 0; i < count; ++i) {
            Entry& e = entries[i];
            float(&out)[2][kMaxFrames] = samples[i].out;
            e.enabled = e.filter->isEnabled();
            voices[i].io.outL = out[0];
            voices[i].io.outR = out[1];
            fillEmpty(out[0], e.block.frames);
            fillEmpty(out[1], e.block.frames);
        }
        runGroups(oneGroup);
        mix();
    }
    guardVoices(false);
    underBlockGuards = true;
    count = 0;
}

void FilterBank_c::guardVoices(bool raise)
{
    if (underBlockGuards)
        return;
    for (int i = 0; i < count; ++i) {
        PartGroup_c* voice = entries[i].filter->getParent();
        if (voice != nullptr && raise)
            voice->beginChildRender();
        else if (voice != nullptr)
            voice->endChildRender();
    }
}

bool FilterBank_c::runIntoSharedBus(bool oneGroupOneBus, InBuffer2_c* bus)
{
    if (!oneGroupOneBus || bus == nullptr || bus->getChannels() >= InBuffer2_c::kMaxChannels)
        return false;
    float* left = nullptr;
    float* right = nullptr;
    if (!bus->getStereoWrite(left, right))
        return false;
    // The kept voices write where they wrote in the last run.
    const bool held = keptFilters && left == lanesOutL && right == lanesOutR;
    for (int i = 0; i < count && !held; ++i) {
        voices[i].io.outL = left;
        voices[i].io.outR = right;
    }
    runGroups(true);
    bus->commitStereo();
    return true;
}

void FilterBank_c::runGroups(bool oneGroup)
{
    if (oneGroup) {
        const FilterSV3_c::Block& key = entries[0].block;
        runKeptGroup(oneGroupKernel(key), key.frames);
        return;
    }
    returnLanes();
    passStateAndStreams();
    bool done[kMaxBlocks] = {};
    for (int first = 0; first < count; ++first) {
        if (done[first])
            continue;
        const FilterSV3_c::Block& key = entries[first].block;
        int size = 0;
        for (int i = first; i < count; ++i) {
            if (done[i] || !sameGroup(entries[i].block, key))
                continue;
            done[i] = true;
            if (entries[i].enabled)
                group[size++] = voices[i];
        }
        if (size > 0)
            filterGroupKernel(key.type, key.layout)(group, size, key.frames, nullptr);
    }
}

FilterGroupKernel FilterBank_c::oneGroupKernel(const FilterSV3_c::Block& key)
{
    const FilterInstructionSet set = filterInstructionSet();
    const std::uint64_t typeLayout = typeAndLayout(key);
    if (typeLayout != oneGroupTypeLayout || set != oneGroupSet || oneGroupKernelFound == nullptr) {
        oneGroupKernelFound = filterGroupKernel(key.type, key.layout, set);
        oneGroupTypeLayout = typeLayout;
        oneGroupSet = set;
    }
    return oneGroupKernelFound;
}

void FilterBank_c::runKeptGroup(FilterGroupKernel kernel, int frames)
{
    if (!keepsGroup(kernel)) {
        returnLanes();
        passStateAndStreams();
        lanesKernel = kernel;
        lanesCount = count;
        for (int i = 0; i < count; ++i) {
            lanesFilters[i] = entries[i].filter;
            lanesFilters[i]->keepStateIn(this);
        }
    }
    // The inputs are the entries' own; the states and streams are the kept
    // filters', passed when the lanes were made (a filter takes its state
    // back before its streams move).
    const FilterIo& io = voices[0].io;
    lanes.sameAddresses = io.outL == lanesOutL && io.outR == lanesOutR;
    lanesOutL = io.outL;
    lanesOutR = io.outR;
    kernel(voices, count, frames, &lanes);
}

bool FilterBank_c::keepsGroup(FilterGroupKernel kernel) const
{
    return keptFilters && kernel == lanesKernel;
}

void FilterBank_c::returnLanes()
{
    if (lanesCount == 0)
        return;
    storeFilterGroupLanes(lanes);
    for (int i = 0; i < lanesCount; ++i)
        lanesFilters[i]->keepStateIn(nullptr);
    lanesCount = 0;
    lanesKernel = nullptr;
}

void FilterBank_c::mix()
{
    for (int i = 0; i < count; ++i) {
        Entry& e = entries[i];
        InBuffer2_c* bus = e.filter->getOutput();
        float* left = nullptr;
        float* right = nullptr;
        if (!e.enabled)
            continue;
        if (bus == nullptr || !bus->getStereoWrite(left, right)) {
            e.filter->setRendering(false);
            continue;
        }
        addInto(left, samples[i].out[0], e.block.frames);
        addInto(right, samples[i].out[1], e.block.frames);
        bus->commitStereo();
    }
}
