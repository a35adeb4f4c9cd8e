// The group kernels with AVX2: four double lanes per register (the mono or
// FM chains of four voices, or the left and right chains of two stereo
// voices). This source alone is compiled for AVX2 and everything in it is
// internal, so no function compiled here can stand in for the SSE2 code
// that runs everywhere. The arithmetic is the pack template's
// (FilterGroupPack.h), as in the SSE2 kernels: additions, multiplications,
// min and max, conversions, each rounding as its SSE2 twin; no fused
// multiply-add.
#include "engine/effects/FilterGroupKernelSets.h"
#include "engine/effects/FilterGroupPack.h"

#include <immintrin.h>

namespace filterlanes {

namespace {

// The two-lane set as this source compiles it, for the voices left over
// after the full packs that fill half a register or less.
struct Avx2Narrow : Sse2 {
    using Narrow = Avx2Narrow;
};

struct Avx2 {
    static constexpr int kLanes = 4;
    using Narrow = Avx2Narrow;
    using D = __m256d;
    using S = __m128;
    // Unaligned loads and stores: the Windows x86-64 ABI does not align the
    // stack to 32 bytes.
    static D all(double v) { return _mm256_set1_pd(v); }
    static D load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, D v) { _mm256_storeu_pd(p, v); }
    static D toDouble(S v) { return _mm256_cvtps_pd(v); }
    static S toFloat(D v) { return _mm256_cvtpd_ps(v); }
    // vminpd and vmaxpd: the second operand where a lane holds a NaN.
    static D min(D a, D b) { return _mm256_min_pd(a, b); }
    static D max(D a, D b) { return _mm256_max_pd(a, b); }
    static bool anyAbove(D v, D limit) { return _mm256_movemask_pd(_mm256_cmp_pd(v, limit, _CMP_GT_OQ)) != 0; }
    // Frame n of each lane's signal.
    static S gather(const float* const* from, int n)
    {
        const S low = _mm_unpacklo_ps(_mm_load_ss(from[0] + n), _mm_load_ss(from[1] + n));
        const S high = _mm_unpacklo_ps(_mm_load_ss(from[2] + n), _mm_load_ss(from[3] + n));
        return _mm_movelh_ps(low, high);
    }
    static void storeFloats(float* p, S v) { _mm_storeu_ps(p, v); }
    // shares[i..i+3][lane] for each lane: frames i..i+3 of lane l in out[l].
    static void framesOfLanes(const float (*shares)[kLanes], S (&out)[kLanes])
    {
        S a = _mm_loadu_ps(shares[0]), b = _mm_loadu_ps(shares[1]), c = _mm_loadu_ps(shares[2]),
          d = _mm_loadu_ps(shares[3]);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = d;
    }
};

} // namespace

FilterGroupKernel avx2GroupKernel(int type, FilterLayout layout)
{
    return GroupKernels<Avx2>::of(type, layout);
}

} // namespace filterlanes
