// Two filter stages side by side in the two lanes of one SSE2 register:
// lane 0 holds stage 1, lane 1 stage 2. Each lane performs exactly the
// scalar stage step (svfStep in FilterKernels.cpp), so a lane's results are
// the scalar ones bit for bit. Used by the filter kernels only.
#pragma once

#include "engine/effects/FilterKernels.h"

#include <emmintrin.h>

namespace filterlanes {

// The value a stage hands on: its low, band, high or low + high.
enum class Tap { low, band, high, lowPlusHigh };

// Coefficients of one pass for both lanes: [0] stage 1, [1] stage 2.
struct alignas(16) LaneCoefs {
    double d[2], g[2], bb[2], bl[2], bu[2], ll[2], lb[2], lu[2];
};

inline void setLane(LaneCoefs& c, int lane, const SvfCoefs& k)
{
    c.d[lane] = k.d;
    c.g[lane] = k.g;
    c.bb[lane] = k.bb;
    c.bl[lane] = k.bl;
    c.bu[lane] = k.bu;
    c.ll[lane] = k.ll;
    c.lb[lane] = k.lb;
    c.lu[lane] = k.lu;
}

// Which lanes hold a real stage in a frame; an idle lane computes with the
// other lane's coefficients and its state is put back afterwards.
enum class Active { both, stage1, stage2 };

template <Active A> inline __m128d laneLoad(const double (&v)[2])
{
    if constexpr (A == Active::both)
        return _mm_load_pd(v);
    else
        return _mm_load1_pd(&v[A == Active::stage1 ? 0 : 1]);
}

struct Lanes {
    __m128d low, band; // [0] stage 1, [1] stage 2
};

// svfStep in both lanes; returns high.
template <Active A> inline __m128d laneStep(Lanes& s, __m128d u, const LaneCoefs& k)
{
    const __m128d high =
        _mm_mul_pd(laneLoad<A>(k.g), _mm_sub_pd(_mm_sub_pd(u, s.low), _mm_mul_pd(laneLoad<A>(k.d), s.band)));
    const __m128d band = _mm_add_pd(_mm_mul_pd(laneLoad<A>(k.bb), s.band),
                                    _mm_add_pd(_mm_mul_pd(laneLoad<A>(k.bl), s.low), _mm_mul_pd(laneLoad<A>(k.bu), u)));
    s.low = _mm_add_pd(_mm_mul_pd(laneLoad<A>(k.ll), s.low),
                       _mm_add_pd(_mm_mul_pd(laneLoad<A>(k.lb), s.band), _mm_mul_pd(laneLoad<A>(k.lu), u)));
    s.band = band;
    return high;
}

// clampLow in both lanes; the test alone runs on every frame.
template <class T> inline void clampLanes(Lanes& s)
{
    const __m128d limit = _mm_setr_pd(T::kLimit1, T::kLimit2);
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), s.low);
    if (_mm_movemask_pd(_mm_cmpgt_pd(magnitude, limit)) != 0)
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

} // namespace filterlanes
