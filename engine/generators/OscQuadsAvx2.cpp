// The oscillator's quad kernels with AVX2: four frames' phases per double
// register, eight frames' samples per float register, the table's samples
// gathered. This source alone is compiled for AVX2 and everything in it is
// internal, so no function compiled here can stand in for the SSE2 code
// that runs everywhere. Lane by lane the operations are the SSE2 kernels'
// (OscKernel.cpp): the same phase sums, positions, truncations, fractions
// and interpolation, each rounding as its SSE2 twin; no fused multiply-add.
#include "engine/generators/OscQuadSets.h"

#include <immintrin.h>

namespace osc::avx2 {

namespace {

constexpr int kIndexMask = 1023; // table size - 1
constexpr double kTableWrap = 1024.0;
constexpr int kTickFrames = 8;

// Positions on the warp from phases within a cycle: p slopeLow below the
// breakpoint, p slopeHigh + offsetHigh at or above it, as the SSE2 quads have them.
inline __m256d onWarp(__m256d p, __m256d bp, __m256d slopeLow, __m256d slopeHigh, __m256d offsetHigh)
{
    const __m256d low = _mm256_mul_pd(p, slopeLow);
    const __m256d high = _mm256_add_pd(_mm256_mul_pd(p, slopeHigh), offsetHigh);
    return _mm256_blendv_pd(high, low, _mm256_cmp_pd(p, bp, _CMP_LT_OQ));
}

// Positions on the warp, each frame choosing its line and (OneWrap) its
// wrap, as the SSE2 quads do.
template <bool OneWrap, bool Warped> struct Choices {
    explicit Choices(const WarpValues& w)
        : bp(_mm256_set1_pd(w.breakpoint)), slopeLow(_mm256_set1_pd(w.slopeLow)),
          slopeHigh(_mm256_set1_pd(w.slopeHigh)), offsetHigh(_mm256_set1_pd(w.offsetHigh)),
          wrapAt(_mm256_set1_pd(kTableWrap))
    {
    }
    __m256d operator()(__m256d p) const
    {
        if constexpr (OneWrap)
            p = _mm256_sub_pd(p, _mm256_and_pd(_mm256_cmp_pd(p, wrapAt, _CMP_GT_OQ), wrapAt));
        if constexpr (!Warped)
            return p;
        return onWarp(p, bp, slopeLow, slopeHigh, offsetHigh);
    }
    __m256d bp, slopeLow, slopeHigh, offsetHigh, wrapAt;
};

// Positions on one line of the warp: t = p slope (+ offset).
template <bool Offset> struct Line {
    Line(double slope, double offset) : slope(_mm256_set1_pd(slope)), offset(_mm256_set1_pd(offset)) {}
    __m256d operator()(__m256d p) const
    {
        const __m256d t = _mm256_mul_pd(p, slope);
        return Offset ? _mm256_add_pd(t, offset) : t;
    }
    __m256d slope, offset;
};

// Whole part and fraction of four positions, as the straight loop takes
// them: truncation (the positions are never negative) and t - whole.
struct Split {
    explicit Split(__m256d t)
        : whole(_mm256_cvttpd_epi32(t)), fraction(_mm256_cvtpd_ps(_mm256_sub_pd(t, _mm256_cvtepi32_pd(whole))))
    {
    }
    __m128i whole;
    __m128 fraction;
};

// table[i] in every lane. The gathers without a mask make their own from
// a compare of zeros, two instructions where one makes it. They write every
// lane, so what they start from does not matter (the compiler takes the
// intrinsics' undefined start for an uninitialised read).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
inline __m256 gatherEight(const float* table, __m256i i)
{
    return _mm256_mask_i32gather_ps(_mm256_undefined_ps(), table, i, _mm256_castsi256_ps(_mm256_set1_epi32(-1)), 4);
}
inline __m128 gatherFour(const float* table, __m128i i)
{
    return _mm_mask_i32gather_ps(_mm_undefined_ps(), table, i, _mm_castsi128_ps(_mm_set1_epi32(-1)), 4);
}
#pragma GCC diagnostic pop

// The table read at eight positions, lane by lane as the straight loop
// reads: (1 - r) table[i] + r table[i + 1], both samples gathered (sample
// 1024 is sample 0's copy).
inline __m256 sampleEight(const float* table, __m256d t0123, __m256d t4567,
                          __m256i indexMask = _mm256_set1_epi32(kIndexMask))
{
    const Split s0123(t0123), s4567(t4567);
    const __m256i i = _mm256_and_si256(_mm256_set_m128i(s4567.whole, s0123.whole), indexMask);
    const __m256 a = gatherEight(table, i);
    const __m256 b = gatherEight(table + 1, i);
    const __m256 r = _mm256_set_m128(s4567.fraction, s0123.fraction);
    return _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), r), a), _mm256_mul_ps(r, b));
}

// The same at four positions.
inline __m128 sampleFour(const float* table, __m256d t)
{
    const Split s(t);
    const __m128i i = _mm_and_si128(s.whole, _mm_set1_epi32(kIndexMask));
    const __m128 a = gatherFour(table, i);
    const __m128 b = gatherFour(table + 1, i);
    const __m128 r = s.fraction;
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), r), a), _mm_mul_ps(r, b));
}

// Adds amp x the table read at positions into out, four or eight frames.
class Reader {
public:
    Reader(const float* table, float amp) : table(table), amp(_mm256_set1_ps(amp)) {}
    explicit Reader(const WarpValues& w) : Reader(w.table, w.amp) {}

    void addEight(__m256d t0123, __m256d t4567, float* __restrict out) const
    {
        const __m256 sample = sampleEight(table, t0123, t4567);
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(sample, amp)));
    }
    void addFour(__m256d t, float* __restrict out) const
    {
        const __m128 sample = sampleFour(table, t);
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(sample, _mm256_castps256_ps128(amp))));
    }

private:
    const float* table;
    __m256 amp;
};

// p0 + {0, 1, 2, 3} inc: the phases of a tick's first four frames.
inline __m256d firstFour(double p0, __m256d inc)
{
    return _mm256_add_pd(_mm256_set1_pd(p0), _mm256_mul_pd(_mm256_setr_pd(0.0, 1.0, 2.0, 3.0), inc));
}

// Frames 0..n4-1 at p0 + k inc: the first four from p0 + {0, 1, 2, 3} inc,
// each four 4 inc on from the last (the SSE2 pairs' sums, lane by lane).
template <class Positions>
void addFrames(double p0, double inc, const Positions& at, const Reader& read, float* __restrict out, int n4)
{
    const __m256d step = _mm256_set1_pd(inc), step4 = _mm256_set1_pd(4.0 * inc);
    __m256d p = firstFour(p0, step);
    int f = 0;
    for (; f + 8 <= n4; f += 8) {
        const __m256d next = _mm256_add_pd(p, step4);
        read.addEight(at(p), at(next), out + f);
        p = _mm256_add_pd(next, step4);
    }
    if (f < n4)
        read.addFour(at(p), out + f);
}

template <bool OneWrap, bool Warped> double renderQuads(double p0, const WarpValues& w, float* out, int n4)
{
    addFrames(p0, w.inc, Choices<OneWrap, Warped>(w), Reader(w), out, n4);
    const double last = p0 + (n4 - 1) * w.inc;
    return (OneWrap && last > kTableWrap ? last - kTableWrap : last) + w.inc;
}

// Positions on the warp as Choices<false, Warped> has them, each lane read
// from memory where it is used (see WrappingLanes).
template <bool Warped> __m256d lanePositions(__m256d p, const WrappingLanes::Four& l)
{
    if constexpr (!Warped)
        return p;
    return onWarp(p, _mm256_loadu_pd(l.breakpoint), _mm256_loadu_pd(l.slopeLow), _mm256_loadu_pd(l.slopeHigh),
                  _mm256_loadu_pd(l.offsetHigh));
}

// A long span each frame choosing its line and wrapping wherever the phase
// passes 1024 (see WrappingKernel), its constants read from the lanes: the
// two fours of an eight-frame step each run on 8 inc from their frames'
// wrapped phases, wrapped once, the SSE2 pairs' sums lane by lane.
template <bool Warped> double renderWrapping(double p0, const WrappingLanes& lanes, int n4, float* out)
{
    const WrappingLanes::Four& forFirst = lanes.fours[0];
    const WrappingLanes::Four& forSecond = lanes.fours[1];
    const float* const table = lanes.table;
    const __m256d wrapAt = _mm256_set1_pd(kTableWrap);
    const auto wrapped = [wrapAt](__m256d p) {
        return _mm256_sub_pd(p, _mm256_and_pd(_mm256_cmp_pd(p, wrapAt, _CMP_GT_OQ), wrapAt));
    };
    __m256d first = wrapped(_mm256_add_pd(_mm256_set1_pd(p0), _mm256_loadu_pd(lanes.firstFour)));
    __m256d second = wrapped(_mm256_add_pd(first, _mm256_loadu_pd(lanes.step4)));
    // Each step moves on from the last, which the loop then holds in first
    // and second: no copy of it to keep for the return.
    const float* const end = out + (static_cast<unsigned>(n4) & ~7u); // n4 is positive
    for (;;) {
        const __m256 sample =
            sampleEight(table, lanePositions<Warped>(first, forFirst), lanePositions<Warped>(second, forSecond),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.indexMask)));
        _mm256_storeu_ps(out,
                         _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(sample, _mm256_loadu_ps(lanes.ampEight))));
        out += 8;
        if (out == end)
            break;
        first = wrapped(_mm256_add_pd(first, _mm256_loadu_pd(forFirst.step8)));
        second = wrapped(_mm256_add_pd(second, _mm256_loadu_pd(forSecond.step8)));
    }
    // The phase of frame n4: the last frame's (lane 3 of its four) + inc.
    __m256d lastFour = second;
    if (n4 % 8 != 0) {
        lastFour = wrapped(_mm256_add_pd(first, _mm256_loadu_pd(forFirst.step8)));
        Reader(table, lanes.amp).addFour(lanePositions<Warped>(lastFour, forFirst), out);
    }
    return _mm256_cvtsd_f64(_mm256_permute4x64_pd(lastFour, _MM_SHUFFLE(3, 3, 3, 3))) + lanes.inc;
}

// renderWrapping for a span of its own, its lanes made here a register at
// a time (lane by lane as the kept span's: k inc, 4 inc, 4 inc + 4 inc).
template <bool Warped> double renderWrappingOnce(double p0, const WarpValues& w, float* out, int n4)
{
    WrappingLanes l;
    l.table = w.table;
    l.amp = w.amp;
    l.inc = w.inc;
    const __m256d inc = _mm256_set1_pd(w.inc);
    const __m256d step4 = _mm256_mul_pd(_mm256_set1_pd(4.0), inc);
    _mm256_storeu_pd(l.firstFour, _mm256_mul_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), inc));
    _mm256_storeu_pd(l.step4, step4);
    for (WrappingLanes::Four& four : l.fours) {
        _mm256_storeu_pd(four.breakpoint, _mm256_set1_pd(w.breakpoint));
        _mm256_storeu_pd(four.slopeLow, _mm256_set1_pd(w.slopeLow));
        _mm256_storeu_pd(four.slopeHigh, _mm256_set1_pd(w.slopeHigh));
        _mm256_storeu_pd(four.offsetHigh, _mm256_set1_pd(w.offsetHigh));
        _mm256_storeu_pd(four.step8, _mm256_add_pd(step4, step4));
    }
    _mm256_storeu_ps(l.ampEight, _mm256_set1_ps(w.amp));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(l.indexMask), _mm256_set1_epi32(kIndexMask));
    return renderWrapping<Warped>(p0, l, n4, out);
}

template <bool Offset>
void renderLine(double p0, double inc, double slope, double offset, const WarpValues& w, float* out, int n4)
{
    addFrames(p0, inc, Line<Offset>(slope, offset), Reader(w), out, n4);
}

// Copy j's positions on its own line of the warp.
struct CopyLines {
    CopyLines(const CopyValues& c, const WarpValues&) : c(c) {}
    Line<true> of(int j) const { return Line<true>(c.slope[j], c.offset[j]); }
    const CopyValues& c;
};

// Every copy's positions chosen frame by frame.
template <bool OneWrap, bool Warped> struct CopyChoices {
    CopyChoices(const CopyValues&, const WarpValues& w) : choices(w) {}
    const Choices<OneWrap, Warped>& of(int) const { return choices; }
    Choices<OneWrap, Warped> choices;
};

// A tick of copies side by side, its eight frames in one register; each
// copy's phases, positions and samples are the SSE2 copy tick's lane by
// lane, added in the same copy order.
template <class Positions> void renderCopyTick(double* phases, const CopyValues& c, const WarpValues& w, float* out)
{
    static_assert(kTickFrames == 8, "a tick is one register of floats");
    const Positions positions(c, w);
    const __m256 amp = _mm256_set1_ps(w.amp);
    __m256 sum = _mm256_loadu_ps(out);
    for (int j = 0; j < c.count; ++j) {
        const double step = c.inc[j];
        const __m256d p0123 = firstFour(c.start[j], _mm256_set1_pd(step));
        const __m256d p4567 = _mm256_add_pd(p0123, _mm256_set1_pd(4.0 * step));
        const auto& at = positions.of(j);
        sum = _mm256_add_ps(sum, _mm256_mul_ps(sampleEight(c.table[j], at(p0123), at(p4567)), amp));
        const double last = c.start[j] + (kTickFrames - 1) * step;
        phases[j] = (last > kTableWrap ? last - kTableWrap : last) + step;
    }
    _mm256_storeu_ps(out, sum);
}

const QuadKernels kKernels = {
    {{renderQuads<false, false>, renderQuads<false, true>}, {renderQuads<true, false>, renderQuads<true, true>}},
    {renderWrapping<false>, renderWrapping<true>},
    {renderWrappingOnce<false>, renderWrappingOnce<true>},
    {renderLine<false>, renderLine<true>},
    renderCopyTick<CopyLines>,
    {{renderCopyTick<CopyChoices<false, false>>, renderCopyTick<CopyChoices<false, true>>},
     {renderCopyTick<CopyChoices<true, false>>, renderCopyTick<CopyChoices<true, true>>}},
};

} // namespace

const QuadKernels& quadKernels()
{
    return kKernels;
}

} // namespace osc::avx2
