// The filter bank against the filters run one after the other: voices that
// share their input buses and one output bus (or two), of one type or of
// several types and layouts, give the same output bits through the bank;
// so do voices whose distortion the bank applies as it copies their input.
#include "engine/effects/FilterBank.h"

#include "engine/effects/DistSimp2.h"

#include "engine/support/EngineHarness.h"
#include "engine/support/FilterSets.h"
#include "framework/ParaSet.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

using enginetest::ControlStream;
using enginetest::FakeModuleHost;
using enginetest::TestBus;

constexpr float kRate = 44100.0f;
constexpr int kVoices = 6;

struct Voice {
    int type;
    bool fm;
    int bus = 0; // the first output bus or the second
    // A steady distortion in place on the input bus ahead of the filter,
    // its drive stream this many ticks long (0: none; a short stream leaves
    // the end of a longer block as it is).
    int driveTicks = 0;
    bool fmFromInput = false; // the FM input read from the input bus
};

// The drives of the pieces, voice after voice: moving, held, the identity.
constexpr float kDrives[] = {0.5f, 0.9f, 0.9f, 0.002f, 0.0f, 1.0f, 0.3f};

// N filters as N voices use them: each renders its own signal from the
// shared input buses into the shared output bus, in voice order.
template <int N> class VoicesOf {
public:
    explicit VoicesOf(const std::vector<Voice>& kinds)
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> uniform(-0.9f, 0.9f);
        for (int v = 0; v < N; ++v) {
            order.push_back(v);
            FilterSV3_c& f = filters[v];
            f.bind(&host, nullptr);
            f.defineParas(classSet, N);
            f.setInput(&in);
            f.setInput2(kinds[v].fmFromInput ? &in : &fmIn);
            f.setOutputs(kinds[v].bus == 0 ? &out : &out2, 0);
            cutoff.emplace_back(std::make_unique<ControlStream>(0.3f + 0.1f * static_cast<float>(v)));
            resonance.emplace_back(std::make_unique<ControlStream>(0.2f * static_cast<float>(v % 5)));
            f.setStreams(cutoff[v]->data(), resonance[v]->data(), level.data(), pan.data(), ControlStream::kTicks);
            f.setSampleRate(kRate);
            f.noteOn(v, Note_c(48 + v, 100), false); // row v
            f.setValue(v, FilterSV3_c::kType, kinds[v].type);
            f.update(Part_c::kUpdateParaChanged, v, FilterSV3_c::kType);
            f.setMode(kinds[v].fm ? FilterSV3_c::kModeFm : 0);
            driveTicks[v] = kinds[v].driveTicks;
            DistSimp2_c& d = dists[v];
            d.bind(&host, nullptr);
            d.defineParas(distSet, N);
            d.setInput(&in);
            d.setOutputs(&in, 0);
            d.setDriveStream(drive[v].data(), driveTicks[v]);
            d.setSampleRate(kRate);
            d.noteOn(v, Note_c(48 + v, 100), false);
            signal[v].resize(kFrames);
            fmSignal[v].resize(kFrames);
            for (int i = 0; i < kFrames; ++i) {
                signal[v][i] = uniform(random);
                fmSignal[v][i] = uniform(random);
            }
        }
    }

    // Blocks of every length up to 64 frames; the filters one after the
    // other (process) or through the bank. The left and right output of
    // each block go to `result`, which holds room for all of them.
    // Before each block b: between(b) (what may happen to the voices
    // between blocks). The voices run in `order`, those `resting` not.
    template <class Between> void render(bool throughBank, std::vector<float>& result, Between&& between)
    {
        for (int at = 0, b = 0; at + 64 <= kFrames; ++b) {
            between(b);
            const int n = 1 + (b * 29) % 64;
            out.beginBlock(n);
            out2.beginBlock(n);
            for (const int v : order) {
                if (resting[v])
                    continue;
                in.beginBlock(n);
                in.writeMono(&signal[v][at], n);
                fmIn.beginBlock(n);
                fmIn.writeMono(&fmSignal[v][at], n);
                drive[v].fill(kDrives[(b + v) % std::size(kDrives)]);
                SteadyShaping shaping;
                if (throughBank && driveTicks[v] > 0) {
                    ASSERT_TRUE(dists[v].handSteadyShaping(n, &in, shaping));
                    bank.addShaped(filters[v], n, shaping);
                } else if (throughBank) {
                    bank.add(filters[v], n);
                } else {
                    if (driveTicks[v] > 0)
                        dists[v].renderSteady(n);
                    if (filters[v].isEnabled()) // as the voice leaves a disabled filter alone
                        filters[v].process(n);
                }
            }
            bank.run();
            for (TestBus* bus : {&out, &out2}) {
                float* left = nullptr;
                float* right = nullptr;
                if (bus->getContent() == InBuffer2_c::Content::none || !bus->getStereoRead(left, right))
                    continue; // a bus no voice writes to
                result.insert(result.end(), left, left + n);
                result.insert(result.end(), right, right + n);
            }
            at += n;
        }
    }

    void render(bool throughBank, std::vector<float>& result)
    {
        render(throughBank, result, [](int) {});
    }

    std::vector<float> render(bool throughBank)
    {
        std::vector<float> result;
        result.reserve(2 * kFrames);
        render(throughBank, result);
        return result;
    }

    static constexpr int kFrames = 8192;
    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    TestBus in{1};
    TestBus fmIn{1};
    TestBus out{2};
    TestBus out2{2};
    ControlStream level{0.8f};
    ControlStream pan{0.3f};
    std::vector<std::unique_ptr<ControlStream>> cutoff, resonance;
    std::vector<float> signal[N], fmSignal[N];
    FilterSV3_c filters[N];
    ParaSet_c* distSet = nullptr;
    ControlStream drive[N];
    int driveTicks[N] = {};
    DistSimp2_c dists[N];
    std::vector<int> order;
    bool resting[N] = {};
    FilterBank_c bank;
};

using Voices = VoicesOf<kVoices>;

using FilterBankSets = enginetest::FilterSetTest;

TEST_P(FilterBankSets, SameBitsAsTheFiltersOneAfterTheOther)
{
    const enginetest::ScopedFilterSet set(GetParam());
    struct Case {
        const char* name;
        std::vector<Voice> voices;
    };
    const Case cases[] = {
        {"one type", std::vector<Voice>(kVoices, Voice{kFilterLp24, false})},
        {"one type with FM", std::vector<Voice>(kVoices, Voice{kFilterLp2Plus, true})},
        {"one type into two buses",
         {{kFilterLp24, false, 0},
          {kFilterLp24, false, 1},
          {kFilterLp24, false, 0},
          {kFilterLp24, false, 0},
          {kFilterLp24, false, 1},
          {kFilterLp24, false, 0}}},
        {"mixed types and layouts",
         {{kFilterLp24, false},
          {kFilterBp12, false},
          {kFilterLp24, false},
          {kFilterLp2Plus, true},
          {kFilterHp24, true},
          {kFilterLp24, false}}},
        {"shaped by steady distortions, some streams shorter than the block",
         {{kFilterLp24, false, 0, ControlStream::kTicks},
          {kFilterLp24, false, 0, 3},
          {kFilterLp24, false, 0, 0},
          {kFilterLp24, false, 0, ControlStream::kTicks},
          {kFilterLp24, false, 0, 1},
          {kFilterLp24, false, 0, ControlStream::kTicks}}},
        {"shaped, with FM from the shaped bus and from another",
         {{kFilterLp2Plus, true, 0, ControlStream::kTicks, true},
          {kFilterLp2Plus, true, 0, ControlStream::kTicks, false},
          {kFilterBp12, false, 0, 5},
          {kFilterLp2Plus, true, 0, 2, true},
          {kFilterLp24, false, 1, ControlStream::kTicks},
          {kFilterLp2Plus, true, 0, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Voices one(c.voices), banked(c.voices);
        const std::vector<float> want = one.render(false);
        const std::vector<float> got = banked.render(true);
        ASSERT_EQ(got, want);
        EXPECT_EQ(banked.bank.getPending(), 0);
    }
}

TEST_P(FilterBankSets, MoreVoicesThanTheBankHoldsRunInTurnsWithTheSameBits)
{
    // The entry that fills the bank runs it at once, shaped or plain; the
    // rest of the piece starts the bank again.
    const enginetest::ScopedFilterSet set(GetParam());
    constexpr int kMany = FilterBank_c::kMaxBlocks + 3;
    for (const int driveTicks : {0, ControlStream::kTicks}) {
        SCOPED_TRACE(testing::Message() << "drive ticks " << driveTicks);
        const std::vector<Voice> kinds(kMany, Voice{kFilterLp24, false, 0, driveTicks});
        VoicesOf<kMany> one(kinds), banked(kinds);
        std::vector<float> want, got;
        one.render(false, want);
        banked.render(true, got);
        ASSERT_EQ(got, want);
        EXPECT_EQ(banked.bank.getPending(), 0);
    }
}

TEST_P(FilterBankSets, WhatHappensBetweenPiecesSeesTheStatesOfTheFiltersOneAfterTheOther)
{
    // While its group stays the same the bank keeps the voices' filter
    // states in its lanes from one piece to the next, and where their
    // streams and buses are. Every few pieces something happens to the
    // voices between pieces. Output, the states
    // read between pieces and the states at the end are those of the
    // filters one after the other, bit for bit.
    using States = std::vector<FilterState>;
    struct Event {
        const char* name;
        void (*apply)(Voices& v, States& read);
    };
    const Event events[] = {
        {"the states are read",
         [](Voices& v, States& read) {
             for (const FilterSV3_c& f : v.filters)
                 read.push_back(f.getState());
         }},
        {"a note restarts", [](Voices& v, States&) { v.filters[2].noteOn(2, Note_c(60, 90), false); }},
        {"a voice rests or plays again", [](Voices& v, States&) { v.resting[5] = !v.resting[5]; }},
        {"the voices run in another order", [](Voices& v, States&) { std::swap(v.order[1], v.order[3]); }},
        {"the sample rate changes",
         [](Voices& v, States&) {
             for (FilterSV3_c& f : v.filters)
                 f.setSampleRate(v.filters[0].getSampleRate() == kRate ? 48000.0f : kRate);
         }},
        {"a voice's rate falls too low to be ready, or rises again",
         [](Voices& v, States&) {
             FilterSV3_c& f = v.filters[3];
             f.setSampleRate(f.isReady() ? FilterSV3_c::kMinSampleRate : kRate);
         }},
        {"every voice's filter type changes",
         [](Voices& v, States&) {
             for (int i = 0; i < kVoices; ++i) {
                 FilterSV3_c& f = v.filters[i];
                 f.setValue(i, FilterSV3_c::kType, f.getFilterType() == kFilterLp24 ? kFilterBp12 : kFilterLp24);
                 f.update(Part_c::kUpdateParaChanged, i, FilterSV3_c::kType);
             }
         }},
        {"a voice's FM input is taken away (it renders nothing), or it plays without FM again",
         [](Voices& v, States&) {
             FilterSV3_c& f = v.filters[0];
             const bool taken = f.getInputSel(false) == nullptr;
             f.setMode(taken ? 0 : FilterSV3_c::kModeFm);
             f.setInput2(taken ? &v.fmIn : nullptr);
         }},
        {"a voice's output is taken away, or given back",
         [](Voices& v, States&) {
             FilterSV3_c& f = v.filters[4];
             f.setOutputs(f.getOutput() == nullptr ? &v.out : nullptr, 0);
         }},
        {"a voice's filter is disabled, or enabled again",
         [](Voices& v, States&) {
             FilterSV3_c& f = v.filters[1];
             if (f.isEnabled())
                 f.disable();
             else
                 f.enable();
         }},
        {"two voices' streams trade places",
         [](Voices& v, States&) {
             std::swap(v.cutoff[1], v.cutoff[4]);
             for (const int i : {1, 4})
                 v.filters[i].setStreams(v.cutoff[i]->data(), v.resonance[i]->data(), v.level.data(), v.pan.data(),
                                         ControlStream::kTicks);
         }},
        {"every voice writes to the other bus",
         [](Voices& v, States&) {
             for (FilterSV3_c& f : v.filters)
                 f.setOutputs(f.getOutput() == &v.out ? &v.out2 : &v.out, 0);
         }},
        {"one voice writes to the other bus",
         [](Voices& v, States&) {
             FilterSV3_c& f = v.filters[2];
             f.setOutputs(f.getOutput() == &v.out ? &v.out2 : &v.out, 0);
         }},
        {"the instruction set changes",
         [](Voices&, States&) {
             if (!chooseFilterInstructionSet(FilterInstructionSet::avx2) ||
                 filterInstructionSet() == FilterInstructionSet::avx2)
                 chooseFilterInstructionSet(FilterInstructionSet::sse2);
         }},
    };
    constexpr int kEvery = 5;
    const std::vector<Voice> kinds(kVoices, Voice{kFilterLp24, false});
    Voices one(kinds), banked(kinds);
    States read[2];
    std::vector<float> result[2];
    int side = 0;
    for (Voices* v : {&one, &banked}) {
        const enginetest::ScopedFilterSet set(GetParam());
        v->render(v == &banked, result[side], [&](int b) {
            if (b % kEvery == kEvery - 1)
                events[(b / kEvery) % std::size(events)].apply(*v, read[side]);
        });
        events[0].apply(*v, read[side]); // and once at the end
        ++side;
    }
    ASSERT_EQ(result[1], result[0]);
    ASSERT_EQ(read[1].size(), read[0].size());
    for (std::size_t i = 0; i < read[0].size(); ++i) {
        SCOPED_TRACE(testing::Message() << "voice " << i % kVoices << " at read " << i / kVoices);
        enginetest::expectSameState(read[1][i], read[0][i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, FilterBankSets, testing::ValuesIn(enginetest::kFilterSets), enginetest::filterSetName);

TEST(FilterBank, RunAllocatesNothing)
{
    Voices v(std::vector<Voice>(kVoices, Voice{kFilterLp24, false}));
    std::vector<float> result;
    result.reserve(2 * Voices::kFrames);
    AllocationCounter counter;
    v.render(true, result);
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
