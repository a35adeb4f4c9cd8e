// FilterBank_c: the voice filters of one piece, run over groups of voices.
// Each voice hands its filter's block over once its filter input is ready
// (add); the bank copies the inputs, since the voices share their input
// buses. A voice whose steady distortion works in place on the filter input
// hands its shaping over with the block (addShaped): the bank shapes the
// input as it copies it, bit for bit what shaping in place and copying
// gives, and the distortion neither runs nor touches the bus.
// Once every voice has rendered its piece, run() takes the blocks in
// groups of one type, layout and length through the group kernels
// (FilterKernels.h) and adds each voice's output to its filter's output bus
// in the order the voices were added: the same sums as voice after voice.
// (Usually every voice plays one type into one bus: one group, added to the
// bus directly; otherwise each voice's output is kept apart and added after.)
// While one group's voices, order and kernel stay the same from run to run,
// their filters' states stay in the group kernel's lanes in between; a
// filter asks for its state back (returnLanes) before it touches it.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/FilterSV3.h"

#include <cstdint>

class FilterBank_c {
public:
    static constexpr int kMaxBlocks = 16;
    static constexpr int kMaxFrames = 64;
    static_assert(kMaxFrames % 4 == 0, "the outputs are cleared four frames at a time");

    // Takes the filter's block of `frames` frames (nothing when the filter
    // renders nothing). Until run() the filter and its voice stay as they
    // are. A block longer than kMaxFrames runs at once, after the blocks
    // before it; a bank filled to kMaxBlocks runs its blocks at once.
    void add(FilterSV3_c& filter, int frames);
    // add for a mono filter input that a steady distortion would shape in
    // place first: the bank shapes the samples as it copies them instead
    // (the input bus keeps its samples). At most kMaxFrames frames.
    void addShaped(FilterSV3_c& filter, int frames, const SteadyShaping& shaping);
    // Renders the blocks taken since the last run into their buses.
    void run();
    int getPending() const { return count; }
    // Writes the states kept in the lanes back to their filters.
    void returnLanes();

    FilterBank_c();
    ~FilterBank_c() { returnLanes(); }
    FilterBank_c(const FilterBank_c&) = delete;
    FilterBank_c& operator=(const FilterBank_c&) = delete;

private:
    struct Entry {
        FilterSV3_c* filter;
        FilterSV3_c::Block block;
        bool enabled;
    };
    // An entry's copied inputs and its own outputs, apart from the entries:
    // a slot's samples are then a shift of its index away, and its entry
    // three words.
    struct Samples {
        alignas(16) float in[2][kMaxFrames];
        alignas(16) float out[2][kMaxFrames];
    };

    // add and addShaped: the common piece here, the rest through take.
    void addBlock(FilterSV3_c& filter, int frames, const SteadyShaping* shaping);
    // The filter's block into the next entry, its inputs copied (and
    // shaped, from addShaped).
    void take(FilterSV3_c& filter, int frames, const SteadyShaping* shaping);
    // The common piece's copy when it is not the whole shaped or plain copy,
    // or when the entry fills the bank (which then runs).
    void copyAndRunWhenFull(const float* from, float* to, int n, const SteadyShaping* shaping);
    // The slot's voice reads the slot's own input samples (mono: in0 only).
    // A common piece's entry writes no inputs: it finds them so.
    void useOwnInputs(int slot);
    // The voices' states and streams from their filters. A common piece's
    // entry leaves them to the run: the kept lanes' voices have them from
    // the run that made the lanes (the slots and the streams held since).
    void passStateAndStreams();
    // The index of the next entry (the first of a piece takes the shaper).
    int nextSlot();
    // underBlockGuards stays only while the filter's voice is under its block guard.
    void noteGuard(const FilterSV3_c& filter);
    // to = from over n frames, the first shaping->frames of them shaped.
    void copyInput(const float* from, float* to, int n, const SteadyShaping* shaping) const;
    // One group whose voices all write to `bus` of at most five channels
    // (whose stereo write is always its first two channels): the group
    // kernel adds them to it in their order, the same sums as voice after
    // voice. False when the blocks are not such a group.
    bool runIntoSharedBus(bool oneGroupOneBus, InBuffer2_c* bus);
    // oneGroup: every entry is enabled and in the first one's group (the
    // common case, which needs no sorting into groups).
    void runGroups(bool oneGroup);
    // The one group, its states in lanes kept from the last run when it ran
    // the same voices in the same order through the same kernel.
    void runKeptGroup(FilterGroupKernel kernel, int frames);
    // filterGroupKernel of the one group's type and layout in the set in
    // use, looked up again only when one of them changes.
    FilterGroupKernel oneGroupKernel(const FilterSV3_c::Block& key);
    bool keepsGroup(FilterGroupKernel kernel) const;
    // Adds the entries' outputs to their buses, in order.
    void mix();

    // Raises the voices' guards for their children unless every voice
    // added its block under its block guard, which stays up for the whole
    // host block and so until the run in the same piece.
    void guardVoices(bool raise);

    Entry entries[kMaxBlocks];
    Samples samples[kMaxBlocks];
    bool underBlockGuards = true;
    // Each entry's voice, side by side: one group runs from here as it is.
    FilterGroupVoice voices[kMaxBlocks];
    int count = 0;
    DistortCopyKernel shapeKernel = nullptr;
    // The voices of the group being run, of several (a member: set up once,
    // not per run).
    FilterGroupVoice group[kMaxBlocks];
    // The lanes kept from the last run, of these filters through this kernel.
    FilterGroupLanes lanes;
    FilterGroupKernel lanesKernel = nullptr;
    FilterSV3_c* lanesFilters[kMaxBlocks] = {};
    // The first voice's outputs in the last run: the bus all share, or the
    // entry's own (the rest follow from it).
    const float* lanesOutL = nullptr;
    const float* lanesOutR = nullptr;
    int lanesCount = 0;
    // The last oneGroupKernel and what it was found for.
    FilterGroupKernel oneGroupKernelFound = nullptr;
    std::uint64_t oneGroupTypeLayout = 0;
    FilterInstructionSet oneGroupSet = FilterInstructionSet::sse2;
    // In this run: the entries are the kept lanes' filters, slot by slot.
    bool keptFilters = false;
    static_assert(kMaxBlocks <= FilterGroupLanes::kMaxVoices, "room for every voice in the kept lanes");
};
