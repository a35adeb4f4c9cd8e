#include "engine/effects/FilterKernels.h"

#include "engine/effects/FilterLanes.h"
#include "engine/effects/FilterTypes.h"

#include "framework/SafeDivide.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

using namespace filtertypes;

constexpr float kInverseLn256 = 0.18033688f;
constexpr double kLowestRate = 0.02;

template <class T> inline double plainFrame(SvfChannel& c, double x, const SvfPassCoefs& k)
{
    double sum = 0.0;
    for (int p = 0; p < T::kPasses; ++p)
        sum += T::pass(c, x, k);
    return sum * T::kScale;
}

// Before each pass: fm = feed x sample + (1 - feed) fm; g = (0.819 fm + 1)^3 F
// within 0.0001..1, the pass's frequency coefficient.
template <class T> inline double fmFrame(SvfChannel& c, double x, float fmSample, float& fm, float F, double q)
{
    double sum = 0.0;
    for (int p = 0; p < T::kFmPasses; ++p) {
        fm = T::kFmFeed * fmSample + (1.0f - T::kFmFeed) * fm;
        const float lift = 0.819f * fm + 1.0f;
        const float g = clampSafe(lift * lift * lift * F, 0.0001f, 1.0f);
        sum += T::pass(c, x, passCoefs<T, true>(g, q));
    }
    return sum * T::kFmScale;
}

// Frames begin..end-1 of one control step: the type's frame, then
// left += (2 - pan) level y, right += pan level y with level and pan ramping.
template <class T, FilterLayout L>
inline void runFrames(FilterState& s, const StepCoefs& k, const FilterIo& io, int begin, int end)
{
    const float* __restrict in0 = io.in0;
    const float* __restrict in1 = io.in1;
    float* __restrict outL = io.outL;
    float* __restrict outR = io.outR;
    SvfChannel left = s.channel[0];
    SvfChannel right = s.channel[1];
    const float levelStep = s.levelStep, panStep = s.panStep;
    float level = s.level, pan = s.pan, fm = s.fm;
    for (int i = begin; i < end; ++i) {
        level += levelStep;
        pan += panStep;
        double yl, yr;
        if constexpr (L == FilterLayout::fm) {
            yl = yr = fmFrame<T>(left, in0[i], in1[i], fm, k.F, k.q);
        } else {
            yl = plainFrame<T>(left, in0[i], k.coefs);
            yr = L == FilterLayout::stereo ? plainFrame<T>(right, in1[i], k.coefs) : yl;
        }
        outL[i] += static_cast<float>((2.0f - pan) * level * yl);
        outR[i] += static_cast<float>(pan * level * yr);
    }
    s.channel[0] = left;
    s.channel[1] = right;
    s.level = level;
    s.pan = pan;
    s.fm = fm;
}

// Per chunk of up to 64 frames the coefficients of all its control steps
// come first: their long chain of dependent operations then overlaps
// instead of holding up every eighth frame.
template <class T, FilterLayout L>
void runFilter(FilterState& state, const FilterStreams& st, const FilterIo& io, int frames)
{
    FilterState s = state; // a local copy, which the outputs cannot alias, stays in registers
    StepCoefs steps[kChunkSteps];
    for (int chunk = 0; chunk < frames; chunk += kChunkSteps * kControlFrames) {
        const int first = chunk / kControlFrames;
        const int count = std::min(kChunkSteps, (frames - chunk + kControlFrames - 1) / kControlFrames);
        for (int k = 0; k < count; ++k)
            steps[k] = coefficientStep<T>(s, st.cutoff[first + k], st.resonance[first + k]);
        for (int k = 0; k < count; ++k) {
            const int begin = chunk + k * kControlFrames;
            rampStep(s, st.level[first + k], st.pan[first + k]);
            runFrames<T, L>(s, steps[k], io, begin, std::min(frames, begin + kControlFrames));
        }
    }
    state = s;
}

struct KernelRow {
    FilterKernel byLayout[kFilterLayoutCount];
};

template <class T> constexpr KernelRow oneLaneKernelsOf()
{
    return {{&runFilter<T, FilterLayout::mono>, &runFilter<T, FilterLayout::stereo>, &runFilter<T, FilterLayout::fm>}};
}

// Indexed by type - 1.
constexpr KernelRow kOneLaneKernels[] = {
    oneLaneKernelsOf<Lp12>(), oneLaneKernelsOf<Lp24>(), oneLaneKernelsOf<Hp12>(),
    oneLaneKernelsOf<Hp24>(), oneLaneKernelsOf<Bp12>(), oneLaneKernelsOf<Bp24>(),
    oneLaneKernelsOf<Br12>(), oneLaneKernelsOf<Br24>(), oneLaneKernelsOf<Lp2Plus>(),
};
static_assert(std::size(kOneLaneKernels) == kFilterTypeCount, "one kernel row per filter type");

} // namespace

FilterKernel filterKernel(int type, FilterLayout layout)
{
    // The two-stage types run in two lanes, the others one lane.
    const FilterKernel lanes = filterlanes::laneKernel(type, layout);
    return lanes != nullptr ? lanes : filterOneLaneKernel(type, layout);
}

FilterKernel filterOneLaneKernel(int type, FilterLayout layout)
{
    const int layoutIndex = static_cast<int>(layout);
    if (type < kFilterLp12 || type >= kFilterTypeEnd || layoutIndex < 0 || layoutIndex >= kFilterLayoutCount)
        return nullptr;
    return kOneLaneKernels[type - kFilterLp12].byLayout[layoutIndex];
}

float filterRateFactor(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return static_cast<float>(kFilterReferenceRate);
    return static_cast<float>(
        std::clamp(kFilterReferenceRate / sampleRate * 44100.0, kLowestRate, kFilterReferenceRate));
}

float filterCutoffPosition(float baseCutoff)
{
    return 1.0f - std::log(safeDivide(1.0f, baseCutoff)) * kInverseLn256;
}

double filterCutoffTarget(float cutoff)
{
    return cutoffTarget(cutoff);
}

void filterStartCoefficient(FilterState& state, float cutoff)
{
    // The settled value of F = target k + 0.8 F is target k / 0.2: the first
    // block of a note then already has its cutoff in hertz at every rate.
    state.F = static_cast<float>(cutoffTarget(cutoff) *
                                 static_cast<double>(state.rate / static_cast<float>(kFilterReferenceRate)));
}

double filterSine(double x)
{
    return foldedSine(x);
}

SvfCoefs svfCoefs(double b, double d, double g)
{
    return makeCoefs(b, d, g);
}
