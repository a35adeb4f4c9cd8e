/*
 * Holds the chorus delay line and its head positions, turns parameter values into delays and
 * gains, and picks a kernel. allocate sizes a power-of-two buffer for the rate and derives the
 * largest base delay. reset zeroes heads and samples, and rebase pulls the write and read heads
 * back together once write passes kRebaseAt. ChorusSse2 is the SSE2 parameter of the chorussteps
 * kernel templates: it steps a head's fractional reads in doubles and taps the line by linear
 * interpolation between two masked samples.
 */
#include "engine/effects/ChorusLine.h"

#include "engine/effects/ChorusSteps.h"
#include "foundation/UnitClamp.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include <emmintrin.h>

namespace {

// Zeroed samples kept after the sized part by both allocate and reset.
constexpr int kSpareSamples = 16;

// SSE2: four frames to a register (two reads to a register of doubles).
struct ChorusSse2 {
    static constexpr int kFrames = 4;
    using F = __m128;
    // A head's reads of a step: pair j holds reads 2j and 2j + 1.
    struct Reads {
        __m128d pair[chorussteps::kControlFrames / 2];
        double next; // the read after the step
    };

    static F all(float v) { return _mm_set1_ps(v); }
    static F load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, F v) { _mm_storeu_ps(p, v); }

    // A head's reads over a step, each the one before plus the speed, and
    // the read after it. False when a read lies below oldest or not
    // below newest (the reads rise: every speed is above 0).
    static bool stepReads(double read, double speed, double oldest, double newest, Reads& r)
    {
        const __m128d s = _mm_set1_pd(speed);
        // Each pair is the previous one plus twice the speed: read 10 at speed 0.5 gives (10,
        // 10.5), (11, 11.5) and so on.
        __m128d at = _mm_unpacklo_pd(_mm_set_sd(read), _mm_set_sd(read + speed));
        double last = 0.0;
        for (__m128d& pair : r.pair) {
            pair = at;
            last = _mm_cvtsd_f64(_mm_unpackhi_pd(at, at));
            at = _mm_add_pd(_mm_add_pd(at, s), s);
        }
        r.next = _mm_cvtsd_f64(at);
        // Since the reads rise, checking the first and the last covers every one; next is not
        // checked.
        return read >= oldest && last < newest;
    }

    // The taps of frames 4 group .. 4 group + 3.
    static F tap(const float* line, int mask, const Reads& r, int group)
    {
        const __m128d r01 = r.pair[2 * group], r23 = r.pair[2 * group + 1];
        const __m128d one = _mm_set1_pd(1.0);
        // floor(r): the truncation, one less where it lies above r.
        __m128d i01 = _mm_cvtepi32_pd(_mm_cvttpd_epi32(r01)), i23 = _mm_cvtepi32_pd(_mm_cvttpd_epi32(r23));
        // With r = -1.5, truncation gives -1, which lies above r, so the floor is -2 and the
        // fraction 0.5.
        i01 = _mm_sub_pd(i01, _mm_and_pd(_mm_cmpgt_pd(i01, r01), one));
        i23 = _mm_sub_pd(i23, _mm_and_pd(_mm_cmpgt_pd(i23, r23), one));
        const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(r01, i01)), _mm_cvtpd_ps(_mm_sub_pd(r23, i23)));
        const __m128i i = _mm_unpacklo_epi64(_mm_cvttpd_epi32(i01), _mm_cvttpd_epi32(i23));
        const __m128i m = _mm_set1_epi32(mask);
        alignas(16) int at[4], next[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_and_si128(i, m));
        _mm_store_si128(reinterpret_cast<__m128i*>(next), _mm_and_si128(_mm_add_epi32(i, _mm_set1_epi32(1)), m));
        const __m128 a = _mm_setr_ps(line[at[0]], line[at[1]], line[at[2]], line[at[3]]);
        const __m128 b = _mm_setr_ps(line[next[0]], line[next[1]], line[next[2]], line[next[3]]);
        // Linear blend: fraction 0.25 between samples 1 and 3 gives 1.5.
        return (_mm_set1_ps(1.0f) - f) * a + f * b;
    }
};

using FrameKernels = chorussteps::ChorusKernels<ChorusSse2, false>;
using WholeStepKernels = chorussteps::ChorusKernels<ChorusSse2, true>;

} // namespace

int ChorusLine::lengthFor(float sampleRate)
{
    const double fs = clampSafe(sampleRate, static_cast<float>(kMinRate), static_cast<float>(kMaxRate));
    const int minimum = 1 + static_cast<int>(0.012 * fs);
    const int reach = static_cast<int>(std::ceil(kMaxTimeSeconds * fs * kMaxReachFactor)) + kReachGuard;
    const int need = std::max(minimum, reach);
    // Rounded up to a power of two: a need of 1000 gives 1024.
    int length = 1;
    while (length < need)
        length <<= 1;
    return length;
}

bool ChorusLine::allocate(float sampleRate)
{
    buffer.reset();
    size = 0;
    maxBaseDelay = 0.0f;
    const int length = lengthFor(sampleRate);
    buffer.reset(new (std::nothrow) float[length + kSpareSamples]());
    if (!buffer)
        return false;
    size = length;
    // Undoes the reach formula of lengthFor, so a base delay up to this, scaled and guarded, fits
    // the size.
    maxBaseDelay = static_cast<float>((size - kReachGuard) / kMaxReachFactor);
    reset();
    return true;
}

void ChorusLine::reset()
{
    heads = ChorusHeads{};
    if (buffer)
        std::fill(buffer.get(), buffer.get() + size + kSpareSamples, 0.0f);
}

void ChorusLine::alignExtraHeads()
{
    heads.read[2] = heads.read[0];
    heads.read[3] = heads.read[0];
}

void ChorusLine::rebase()
{
    if (heads.write <= kRebaseAt || size == 0)
        return;
    // write drops to size plus its masked index, and the heads move by the same shift, keeping
    // their distances.
    const int rebased = size + (heads.write & mask());
    const double shift = heads.write - rebased;
    heads.read[0] -= shift;
    heads.read[1] -= shift;
    // Heads 3 and 4 move only when head 3 lies above 0.0001.
    if (heads.read[2] > 0.0001) {
        heads.read[2] -= shift;
        heads.read[3] -= shift;
    }
    // A head below 0 is raised by whole sizes: -10 with size 1024 becomes 1014.
    for (int k = 2; k < 4; ++k) {
        if (heads.read[k] < 0.0)
            heads.read[k] += std::ceil(-heads.read[k] / size) * size;
    }
    heads.write = rebased;
}

ChorusDelays chorusDelays(float timeMs, float timeSpread, float sampleRate, float maxDelay)
{
    ChorusDelays d;
    // 20 ms at 48000 Hz gives 960 samples, capped at maxDelay; spread 0.5 then gives d2 = 1550.4
    // and d3 = 268.8, and from spread 0.7 on, d3 is 0.
    d.d = clampSafe(timeMs * sampleRate * 0.001f, 0.0f, maxDelay);
    const float spread = clampSafe(timeSpread, 0.0f, 0.9f);
    d.d2 = (spread * 1.23f + 1.0f) * d.d;
    d.d3 = std::max(0.0f, (1.0f - spread * 1.44f) * d.d);
    return d;
}

ChorusGains chorusGains(float wet, bool invert, float stereo, float dry, float pan)
{
    const float w = invert ? -wet : wet;
    // The taps take the sign of invert, g only the size of wet: wet 0.6 at stereo 1 gives g = 1 -
    // 0.258 - 0.114 = 0.628, tapA = 0.3768 and tapB = 0.
    const float g = 1.0f - std::fabs(w) * 0.43f - std::fabs(w) * stereo * 0.19f;
    ChorusGains gains;
    gains.dry = g * dry;
    gains.tapA = (0.5f + stereo * 0.5f) * g * w;
    gains.tapB = (0.5f - stereo * 0.5f) * g * w;
    gains.leftScale = 1.0f - pan;
    gains.rightScale = 1.0f + pan;
    return gains;
}

ChorusKernel chorusKernel(bool stereoInput, bool fourHeads)
{
    return chorusKernel(stereoInput, fourHeads, filterInstructionSet());
}

ChorusKernel chorusKernel(bool stereoInput, bool fourHeads, FilterInstructionSet set)
{
    // Null when the set cannot run here; sets other than AVX2 get the SSE2 whole-step kernels.
    if (!filterInstructionSetRuns(set))
        return nullptr;
    if (set == FilterInstructionSet::avx2)
        return chorussteps::avx2WholeStepKernel(stereoInput, fourHeads);
    return WholeStepKernels::of(stereoInput, fourHeads);
}

ChorusKernel chorusFrameKernel(bool stereoInput, bool fourHeads)
{
    // Always the SSE2 per-frame kernels, with no check of the instruction set.
    return FrameKernels::of(stereoInput, fourHeads);
}
