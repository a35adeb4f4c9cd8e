// Two filter stages side by side in the two lanes of one SSE2 register:
// lane 0 holds stage 1, lane 1 stage 2. Each lane performs exactly the
// scalar stage step (svfStep in FilterKernels.cpp) and the scalar
// coefficient set-up (makeCoefs), so a lane's results are the scalar ones
// bit for bit. Used by the filter kernels only (FilterLaneKernels.cpp).
#pragma once

#include "engine/effects/FilterKernels.h"
#include "engine/effects/FilterTypes.h"

#include <emmintrin.h>

namespace filterlanes {

using filtertypes::Tap;

// The two-lane kernel of a two-stage type; null for the other types.
FilterKernel laneKernel(int type, FilterLayout layout);

// One stage's linear map (SvfCoefs) in both lanes: [0] stage 1, [1] stage 2.
struct PairCoefs {
    __m128d d, g, bb, bl, bu, ll, lb, lu;
};

// makeCoefs lane by lane: band' = (1 - b g d) band - b g low + b g u;
// low' = low + b band'. WithG: g may differ from 1 (else b g is b).
template <bool WithG> inline PairCoefs makePair(__m128d b, __m128d d, __m128d g)
{
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d bg = WithG ? _mm_mul_pd(b, g) : b;
    PairCoefs k;
    k.d = d;
    k.g = g;
    k.bb = _mm_sub_pd(one, _mm_mul_pd(bg, d));
    k.bl = _mm_xor_pd(bg, _mm_set1_pd(-0.0));
    k.bu = bg;
    k.ll = _mm_sub_pd(one, _mm_mul_pd(b, bg));
    k.lb = _mm_mul_pd(b, k.bb);
    k.lu = _mm_mul_pd(b, bg);
    return k;
}

// One stage's straight form (SvfStraight) in both lanes.
struct PairStraight {
    __m128d b, d, g;
};

// Lane 0 of `first`, lane 1 of `second`, field by field.
inline PairCoefs joinPair(const PairCoefs& first, const PairCoefs& second)
{
    return {_mm_move_sd(second.d, first.d),   _mm_move_sd(second.g, first.g),   _mm_move_sd(second.bb, first.bb),
            _mm_move_sd(second.bl, first.bl), _mm_move_sd(second.bu, first.bu), _mm_move_sd(second.ll, first.ll),
            _mm_move_sd(second.lb, first.lb), _mm_move_sd(second.lu, first.lu)};
}

// Which lanes hold a real stage in a lane step; an idle lane computes on
// and its state is put back afterwards.
enum class Active { both, stage1, stage2 };

struct Lanes {
    __m128d low, band; // [0] stage 1, [1] stage 2
};

// svfStep in both lanes; returns high.
inline __m128d laneStep(Lanes& s, __m128d u, const PairCoefs& k)
{
    const __m128d high = _mm_mul_pd(k.g, _mm_sub_pd(_mm_sub_pd(u, s.low), _mm_mul_pd(k.d, s.band)));
    const __m128d band = _mm_add_pd(_mm_mul_pd(k.bb, s.band), _mm_add_pd(_mm_mul_pd(k.bl, s.low), _mm_mul_pd(k.bu, u)));
    s.low = _mm_add_pd(_mm_mul_pd(k.ll, s.low), _mm_add_pd(_mm_mul_pd(k.lb, s.band), _mm_mul_pd(k.lu, u)));
    s.band = band;
    return high;
}

// svfStep's straight form in both lanes; returns high. WithG: g may differ
// from 1 (else g (...) is (...)).
template <bool WithG> inline __m128d laneStep(Lanes& s, __m128d u, const PairStraight& k)
{
    __m128d high = _mm_sub_pd(_mm_sub_pd(u, s.low), _mm_mul_pd(k.d, s.band));
    if constexpr (WithG)
        high = _mm_mul_pd(k.g, high);
    s.band = _mm_add_pd(s.band, _mm_mul_pd(k.b, high));
    s.low = _mm_add_pd(s.low, _mm_mul_pd(k.b, s.band));
    return high;
}

// clampLow in both lanes (limits per lane); the test alone runs every time.
inline void clampLanes(Lanes& s, __m128d limit)
{
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), s.low);
    if (_mm_movemask_pd(_mm_cmpgt_pd(magnitude, limit)) != 0)
        s.low = _mm_min_pd(limit, _mm_max_pd(_mm_sub_pd(_mm_setzero_pd(), limit), s.low));
}

// clampLow in both lanes without a test: min and max keep a value within
// the limits as it is (a NaN too: minpd and maxpd give their second operand).
inline void clampLanesAlways(Lanes& s, __m128d limit)
{
    s.low = _mm_min_pd(limit, _mm_max_pd(_mm_sub_pd(_mm_setzero_pd(), limit), s.low));
}

template <Tap W> inline __m128d tap(const Lanes& s, __m128d high)
{
    if constexpr (W == Tap::low)
        return s.low;
    else if constexpr (W == Tap::band)
        return s.band;
    else if constexpr (W == Tap::high)
        return high;
    else
        return _mm_add_pd(s.low, high);
}

// Rounded to single precision and back, lane by lane.
inline __m128d toSingleLanes(__m128d v)
{
    return _mm_cvtps_pd(_mm_cvtpd_ps(v));
}

// The sine of both lanes (foldedSine). MayFold: the fold by quadrant when
// an argument lies beyond pi/2, which F never reaches in practice and g (at
// most 1, so both arguments at most pi/2) never can.
template <bool MayFold> inline __m128d sinePair(__m128d x)
{
    if (MayFold && _mm_movemask_pd(_mm_cmpgt_pd(x, _mm_set1_pd(filtertypes::kHalfPi))) != 0) {
        alignas(16) double v[2];
        _mm_store_pd(v, x);
        return _mm_setr_pd(filtertypes::foldedSine(v[0]), filtertypes::foldedSine(v[1]));
    }
    const __m128d cube = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.133), x), x), x);
    return _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(0.964693), x), cube);
}

} // namespace filterlanes
