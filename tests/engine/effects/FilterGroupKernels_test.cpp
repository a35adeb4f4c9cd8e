// The group kernels of every instruction set against each voice's own
// one-lane kernel, bit for bit: groups of 1 to 16 voices sharing an output,
// and voices of mixed types and layouts starting, being stolen and ending
// while the others play on.
#include "engine/effects/FilterKernels.h"

#include "engine/support/FilterSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

namespace {

using enginetest::expectSameState;
using enginetest::FilterSetTest;

constexpr int kVoices = 16;
constexpr FilterLayout kLayouts[] = {FilterLayout::mono, FilterLayout::stereo, FilterLayout::fm};

// A voice's signals (loud, so that the low clamps act) and control streams
// that differ from voice to voice and move every step, up to full
// resonance and beyond the cutoff range.
struct VoiceSignals {
    std::vector<float> in0, in1;
    std::vector<float> cutoff, resonance, level, pan;

    VoiceSignals(int voice, int frames)
    {
        std::mt19937 random(101 + voice);
        std::uniform_real_distribution<float> uniform(-0.9f, 0.9f);
        for (int i = 0; i < frames; ++i) {
            in0.push_back(uniform(random));
            in1.push_back(uniform(random));
        }
        for (int step = 0; step < frames / 8 + 1; ++step) {
            const int k = step + 3 * voice;
            cutoff.push_back(-0.1f + 1.2f * static_cast<float>((k * 5) % 32) / 31.0f);
            resonance.push_back(1.1f * static_cast<float>((k * 3) % 11) / 10.0f);
            level.push_back(0.4f + 0.5f * static_cast<float>(k % 6) / 6.0f);
            pan.push_back(-0.9f + 1.8f * static_cast<float>(k % 7) / 7.0f);
        }
    }

    // Streams and inputs of a piece starting at frame `at` (a multiple of 8).
    FilterStreams streams(int at) const
    {
        const int step = at / 8;
        return {&cutoff[step], &resonance[step], &level[step], &pan[step]};
    }
};

// A fresh note: the filter cleared, its coefficient started from the cutoff.
FilterState freshState(float cutoff)
{
    FilterState s;
    s.level = 0.0f;
    s.pan = 1.0f;
    s.fm = 1.0f;
    filterStartCoefficient(s, cutoff);
    return s;
}

constexpr int kLongestPiece = 130;

// A voice's signals and streams of one piece, always in the same place.
struct HeldVoice {
    static constexpr int kSteps = kLongestPiece / 8 + 1;
    float in0[kLongestPiece], in1[kLongestPiece];
    float cutoff[kSteps], resonance[kSteps], level[kSteps], pan[kSteps];

    FilterStreams take(const VoiceSignals& sg, int at, int frames)
    {
        std::copy(&sg.in0[at], &sg.in0[at] + frames, in0);
        std::copy(&sg.in1[at], &sg.in1[at] + frames, in1);
        const int step = at / 8;
        const int steps = (frames + 7) / 8;
        std::copy(&sg.cutoff[step], &sg.cutoff[step] + steps, cutoff);
        std::copy(&sg.resonance[step], &sg.resonance[step] + steps, resonance);
        std::copy(&sg.level[step], &sg.level[step] + steps, level);
        std::copy(&sg.pan[step], &sg.pan[step] + steps, pan);
        return {cutoff, resonance, level, pan};
    }

    FilterIo io(std::vector<float>& left, std::vector<float>& right) const
    {
        return {in0, in1, left.data(), right.data()};
    }
};

using FilterGroupKernels = FilterSetTest;

TEST_P(FilterGroupKernels, GroupsOfOneToSixteenSharingAnOutput)
{
    // Each voice adds to one output in its order; the one-lane kernels run
    // voice after voice into another. Pieces of every length; the group's
    // lanes taken from the states every piece, or kept from one piece to
    // the next and put back into the states at the end, with the voices'
    // streams and buses moving from piece to piece or held in one place.
    const int pieces[] = {1, 64, 13, 8, 3, 40, 2, 21, 64, 7, 130, 16, 9};
    int total = 0;
    for (const int n : pieces)
        total += n + (8 - n % 8) % 8;
    std::vector<VoiceSignals> signals;
    for (int v = 0; v < kVoices; ++v)
        signals.emplace_back(v, total);
    for (int type = kFilterLp12; type < kFilterTypeEnd; ++type) {
        for (const FilterLayout layout : kLayouts) {
            const FilterKernel oneLane = filterOneLaneKernel(type, layout);
            const FilterGroupKernel group = filterGroupKernel(type, layout, GetParam());
            ASSERT_NE(group, nullptr);
            for (int runs = 0; runs < 3 * kVoices; ++runs) {
                const int size = runs / 3 + 1;
                const bool keep = runs % 3 != 0;
                const bool held = runs % 3 == 2;
                SCOPED_TRACE(testing::Message()
                             << "type " << type << " layout " << static_cast<int>(layout) << ", " << size << " voices"
                             << (keep ? ", lanes kept" : "") << (held ? ", streams and buses held" : ""));
                FilterGroupLanes kept;
                std::vector<FilterState> want, got;
                for (int v = 0; v < size; ++v)
                    want.push_back(freshState(signals[v].cutoff[0]));
                got = want;
                std::vector<float> wantL(total), wantR(total), gotL(total), gotR(total);
                // Held: each piece's signals and streams copied into one place per voice, the outputs into one.
                std::vector<HeldVoice> heldVoices(size);
                std::vector<float> heldL(kLongestPiece), heldR(kLongestPiece);
                int at = 0;
                for (const int n : pieces) {
                    std::vector<FilterGroupVoice> voices;
                    for (int v = 0; v < size; ++v) {
                        const VoiceSignals& sg = signals[v];
                        oneLane(want[v], sg.streams(at), {&sg.in0[at], &sg.in1[at], &wantL[at], &wantR[at]}, n);
                        if (held)
                            voices.push_back({&got[v], heldVoices[v].take(sg, at, n), heldVoices[v].io(heldL, heldR)});
                        else
                            voices.push_back(
                                {&got[v], sg.streams(at), {&sg.in0[at], &sg.in1[at], &gotL[at], &gotR[at]}});
                    }
                    std::fill(heldL.begin(), heldL.end(), 0.0f);
                    std::fill(heldR.begin(), heldR.end(), 0.0f);
                    kept.sameAddresses = held;
                    group(voices.data(), size, n, keep ? &kept : nullptr);
                    if (held) {
                        std::copy(heldL.begin(), heldL.begin() + n, gotL.begin() + at);
                        std::copy(heldR.begin(), heldR.begin() + n, gotR.begin() + at);
                    }
                    at += n + (8 - n % 8) % 8; // the next piece starts on a step
                }
                storeFilterGroupLanes(kept);
                ASSERT_EQ(gotL, wantL);
                ASSERT_EQ(gotR, wantR);
                for (int v = 0; v < size; ++v)
                    expectSameState(got[v], want[v]);
            }
        }
    }
}

TEST_P(FilterGroupKernels, VoicesStartStealAndEndInsideMixedGroups)
{
    // Sixteen voices of several types and layouts, each with its own
    // output. Piece by piece voices join (fresh state), are stolen (their
    // state starts afresh while the others play on) and leave; the playing
    // voices of one type and layout run as one group, in slot order.
    const int pieces = 40;
    const int total = pieces * 64;
    struct Voice {
        int type;
        FilterLayout layout;
        int from, to; // playing pieces
        FilterState want, got;
        std::vector<float> wantL, wantR, gotL, gotR;
    };
    // Voices 0..9 play LP24 mono; the others one type and layout each.
    struct Kind {
        int type;
        FilterLayout layout;
    };
    const Kind others[] = {{kFilterBp24, FilterLayout::stereo}, {kFilterLp24, FilterLayout::fm},
                           {kFilterBr12, FilterLayout::mono},   {kFilterHp12, FilterLayout::stereo},
                           {kFilterLp2Plus, FilterLayout::fm},  {kFilterHp24, FilterLayout::mono}};
    const int lp24Voices = kVoices - static_cast<int>(std::size(others));
    std::vector<VoiceSignals> signals;
    std::vector<Voice> voices;
    for (int v = 0; v < kVoices; ++v) {
        signals.emplace_back(v, total);
        const Kind kind = v < lp24Voices ? Kind{kFilterLp24, FilterLayout::mono} : others[v - lp24Voices];
        voices.push_back({kind.type,
                          kind.layout,
                          v % 5,
                          pieces - v % 7,
                          {},
                          {},
                          std::vector<float>(total),
                          std::vector<float>(total),
                          std::vector<float>(total),
                          std::vector<float>(total)});
    }
    const auto plays = [](const Voice& voice, int piece) { return piece >= voice.from && piece < voice.to; };
    std::vector<int> groupSizes;
    for (int piece = 0, at = 0; piece < pieces; ++piece) {
        const int n = 1 + (piece * 37) % 64;
        for (int v = 0; v < kVoices; ++v) {
            Voice& voice = voices[v];
            const bool stolen = piece > voice.from && (piece + v) % 11 == 0;
            if (piece == voice.from || stolen)
                voice.want = voice.got = freshState(signals[v].cutoff[at / 8]);
        }
        for (int type = kFilterLp12; type < kFilterTypeEnd; ++type) {
            for (const FilterLayout layout : kLayouts) {
                std::vector<FilterGroupVoice> group;
                for (int v = 0; v < kVoices; ++v) {
                    Voice& voice = voices[v];
                    if (!plays(voice, piece) || voice.type != type || voice.layout != layout)
                        continue;
                    const VoiceSignals& sg = signals[v];
                    filterOneLaneKernel(type, layout)(
                        voice.want, sg.streams(at), {&sg.in0[at], &sg.in1[at], &voice.wantL[at], &voice.wantR[at]}, n);
                    group.push_back(
                        {&voice.got, sg.streams(at), {&sg.in0[at], &sg.in1[at], &voice.gotL[at], &voice.gotR[at]}});
                }
                if (!group.empty())
                    filterGroupKernel(type, layout, GetParam())(group.data(), static_cast<int>(group.size()), n,
                                                                nullptr);
                groupSizes.push_back(static_cast<int>(group.size()));
            }
        }
        at += 64;
    }
    // The schedule does what it claims: groups of many sizes.
    EXPECT_EQ(*std::max_element(groupSizes.begin(), groupSizes.end()), lp24Voices);
    EXPECT_GT(std::count(groupSizes.begin(), groupSizes.end(), 1), 0);
    for (int v = 0; v < kVoices; ++v) {
        SCOPED_TRACE(v);
        ASSERT_EQ(voices[v].gotL, voices[v].wantL);
        ASSERT_EQ(voices[v].gotR, voices[v].wantR);
        expectSameState(voices[v].got, voices[v].want);
    }
}

TEST_P(FilterGroupKernels, TypesOutsideTheListHaveNoGroupKernel)
{
    for (const int type : {0, -1, 10})
        for (const FilterLayout layout : kLayouts)
            EXPECT_EQ(filterGroupKernel(type, layout, GetParam()), nullptr) << type;
}

TEST_P(FilterGroupKernels, ChosenSetIsTheOneInUse)
{
    {
        const enginetest::ScopedFilterSet chosen(GetParam());
        ASSERT_TRUE(chosen.isChosen());
        EXPECT_EQ(filterInstructionSet(), GetParam());
        for (int type = kFilterLp12; type < kFilterTypeEnd; ++type)
            for (const FilterLayout layout : kLayouts)
                EXPECT_EQ(filterGroupKernel(type, layout), filterGroupKernel(type, layout, GetParam())) << type;
    }
    // Unchosen, the widest set that runs is in use.
    const FilterInstructionSet widest =
        filterInstructionSetRuns(FilterInstructionSet::avx2) ? FilterInstructionSet::avx2 : FilterInstructionSet::sse2;
    EXPECT_EQ(filterInstructionSet(), widest);
}

INSTANTIATE_TEST_SUITE_P(Sets, FilterGroupKernels, testing::ValuesIn(enginetest::kFilterSets),
                         enginetest::filterSetName);

TEST(FilterInstructionSets, SetsThatDoNotRunAreNeitherChosenNorHanded)
{
    EXPECT_TRUE(filterInstructionSetRuns(FilterInstructionSet::sse2));
    for (const FilterInstructionSet set : enginetest::kFilterSets) {
        if (filterInstructionSetRuns(set))
            continue;
        EXPECT_FALSE(chooseFilterInstructionSet(set));
        EXPECT_EQ(filterGroupKernel(kFilterLp24, FilterLayout::mono, set), nullptr);
    }
    EXPECT_FALSE(filterInstructionSetRuns(FilterInstructionSet::count));
    EXPECT_EQ(filterGroupKernel(kFilterLp24, FilterLayout::mono, FilterInstructionSet::count), nullptr);
}

} // namespace
