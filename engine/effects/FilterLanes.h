// Filter chains side by side in the lanes of one register. Each lane
// performs exactly the scalar stage step (svfStep in FilterTypes.h) and the
// scalar coefficient set-up (makeCoefs), so a lane's results are the scalar
// ones bit for bit. The helpers are written once over a register width (a
// lane set such as Sse2 below; the AVX2 group kernels bring their own), with
// the arithmetic as operators on the register type and the rest through the
// lane set. Used by the two-lane kernels of one voice (FilterLaneKernels.cpp:
// lane 0 stage 1, lane 1 stage 2) and the group kernels (FilterGroupPack.h:
// one chain per lane).
//
// Sources compiled for different instruction sets include this header, so
// everything in it is internal to each source: no copy compiled for a wider
// set can stand in for another's.
#pragma once

#include "engine/effects/FilterKernels.h"
#include "engine/effects/FilterTypes.h"

#include <emmintrin.h>

namespace filterlanes {

// The two-lane kernel of a two-stage type; null for the other types.
FilterKernel laneKernel(int type, FilterLayout layout);

namespace {

using filtertypes::Tap;

// SSE2: two double lanes; floats in the low two of four.
struct Sse2 {
    static constexpr int kLanes = 2;
    // The narrowest set of the source (for the voices that fill no pack).
    using Narrow = Sse2;
    using D = __m128d;
    using S = __m128;
    static D all(double v) { return _mm_set1_pd(v); }
    static D load(const double* p) { return _mm_load_pd(p); }
    static void store(double* p, D v) { _mm_store_pd(p, v); }
    static D toDouble(S v) { return _mm_cvtps_pd(v); }
    static S toFloat(D v) { return _mm_cvtpd_ps(v); }
    // minpd and maxpd: the second operand where a lane holds a NaN.
    static D min(D a, D b) { return _mm_min_pd(a, b); }
    static D max(D a, D b) { return _mm_max_pd(a, b); }
    static bool anyAbove(D v, D limit) { return _mm_movemask_pd(_mm_cmpgt_pd(v, limit)) != 0; }
    // Frame n of each lane's signal.
    static S gather(const float* const* from, int n)
    {
        return _mm_unpacklo_ps(_mm_load_ss(from[0] + n), _mm_load_ss(from[1] + n));
    }
    // The lanes' floats to p[0..kLanes-1].
    static void storeFloats(float* p, S v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
    // shares[i..i+3][lane] for each lane: frames i..i+3 of lane l in out[l].
    static void framesOfLanes(const float (*shares)[kLanes], S (&out)[kLanes])
    {
        const S a = _mm_load_ps(shares[0]), b = _mm_load_ps(shares[2]);
        out[0] = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        out[1] = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

// Per lane: one stage's linear map (SvfCoefs), one stage's straight form
// (SvfStraight), a stage's low and band.
template <class V> struct PairCoefsOf {
    typename V::D d, g, bb, bl, bu, ll, lb, lu;
};
template <class V> struct PairStraightOf {
    typename V::D b, d, g;
};
template <class V> struct LanesOf {
    typename V::D low, band;
};

// The two lanes of one voice's two stages: [0] stage 1, [1] stage 2.
using PairCoefs = PairCoefsOf<Sse2>;
using PairStraight = PairStraightOf<Sse2>;
using Lanes = LanesOf<Sse2>;

// makeCoefs lane by lane: band' = (1 - b g d) band - b g low + b g u;
// low' = low + b band'. WithG: g may differ from 1 (else b g is b).
template <class V, bool WithG> inline PairCoefsOf<V> makePair(typename V::D b, typename V::D d, typename V::D g)
{
    using D = typename V::D;
    const D one = V::all(1.0);
    const D bg = WithG ? b * g : b;
    PairCoefsOf<V> k;
    k.d = d;
    k.g = g;
    k.bb = one - bg * d;
    k.bl = -bg;
    k.bu = bg;
    k.ll = one - b * bg;
    k.lb = b * k.bb;
    k.lu = b * bg;
    return k;
}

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

// svfStep in every lane; returns high.
template <class V> inline typename V::D laneStep(LanesOf<V>& s, typename V::D u, const PairCoefsOf<V>& k)
{
    using D = typename V::D;
    const D high = k.g * ((u - s.low) - k.d * s.band);
    const D band = k.bb * s.band + (k.bl * s.low + k.bu * u);
    s.low = k.ll * s.low + (k.lb * s.band + k.lu * u);
    s.band = band;
    return high;
}

// svfStep's straight form in every lane; returns high. WithG: g may differ
// from 1 (else g (...) is (...)).
template <bool WithG, class V> inline typename V::D laneStep(LanesOf<V>& s, typename V::D u, const PairStraightOf<V>& k)
{
    typename V::D high = (u - s.low) - k.d * s.band;
    if constexpr (WithG)
        high = k.g * high;
    s.band = s.band + k.b * high;
    s.low = s.low + k.b * s.band;
    return high;
}

// clampLow in both lanes (limits per lane); the test alone runs every time.
inline void clampLanes(Lanes& s, __m128d limit)
{
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), s.low);
    if (Sse2::anyAbove(magnitude, limit))
        s.low = _mm_min_pd(limit, _mm_max_pd(_mm_sub_pd(_mm_setzero_pd(), limit), s.low));
}

// clampLow in every lane without a test: min and max keep a value within
// the limits as it is (a NaN too: they give their second operand).
template <class V> inline void clampLanesAlways(LanesOf<V>& s, typename V::D limit)
{
    s.low = V::min(limit, V::max(V::all(0.0) - limit, s.low));
}

template <Tap W, class V> inline typename V::D tap(const LanesOf<V>& s, typename V::D high)
{
    if constexpr (W == Tap::low)
        return s.low;
    else if constexpr (W == Tap::band)
        return s.band;
    else if constexpr (W == Tap::high)
        return high;
    else
        return s.low + high;
}

// Rounded to single precision and back, lane by lane.
template <class V> inline typename V::D toSingleLanes(typename V::D v)
{
    return V::toDouble(V::toFloat(v));
}

// The sine of every lane (foldedSine). MayFold: the fold by quadrant when
// an argument lies beyond pi/2, which F never reaches in practice and g (at
// most 1, so both arguments at most pi/2) never can.
template <class V, bool MayFold> inline typename V::D sinePair(typename V::D x)
{
    using D = typename V::D;
    if (MayFold && V::anyAbove(x, V::all(filtertypes::kHalfPi))) {
        alignas(32) double v[V::kLanes];
        V::store(v, x);
        for (double& lane : v)
            lane = filtertypes::foldedSine(lane);
        return V::load(v);
    }
    const D cube = ((V::all(0.133) * x) * x) * x;
    return V::all(0.964693) * x - cube;
}

} // namespace
} // namespace filterlanes
