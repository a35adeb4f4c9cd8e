// The chorus kernels with AVX2: a whole control step of eight frames to a
// register (four reads to a register of doubles, the line's samples
// gathered). This source alone is compiled for AVX2 and everything in it is
// internal, so no function compiled here can stand in for the SSE2 code
// that runs everywhere. The arithmetic is the step template's
// (ChorusSteps.h), as in the SSE2 kernels: each lane rounds as its SSE2
// twin; no fused multiply-add.
#include "engine/effects/ChorusSteps.h"

#include <immintrin.h>

namespace chorussteps {

namespace {

struct ChorusAvx2 {
    static constexpr int kFrames = 8;
    using F = __m256;
    // A head's reads of a step: quad j holds reads 4j .. 4j + 3.
    struct Reads {
        __m256d quad[kControlFrames / 4];
        double next; // the read after the step
    };

    static F all(float v) { return _mm256_set1_ps(v); }
    static F load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, F v) { _mm256_storeu_ps(p, v); }

    // As ChorusSse2::stepReads.
    static bool stepReads(double read, double speed, double oldest, double newest, Reads& r)
    {
        const __m256d s = _mm256_set1_pd(speed);
        const double r1 = read + speed, r2 = r1 + speed, r3 = r2 + speed;
        __m256d at = _mm256_setr_pd(read, r1, r2, r3);
        double last = 0.0;
        for (__m256d& quad : r.quad) {
            quad = at;
            last = _mm_cvtsd_f64(_mm_unpackhi_pd(_mm256_extractf128_pd(at, 1), _mm256_extractf128_pd(at, 1)));
            at = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_add_pd(at, s), s), s), s);
        }
        r.next = _mm256_cvtsd_f64(at);
        return read >= oldest && last < newest;
    }

    // The taps of frames 8 group .. 8 group + 7 (group 0: the one group).
    static F tap(const float* line, int mask, const Reads& r, int /*group*/)
    {
        __m128 f[2];
        __m128i i[2];
        for (int half = 0; half < 2; ++half) {
            const __m256d at = r.quad[half];
            // floor(r), as the SSE2 kernels' truncation less one where it lies
            // above r: one rounding, and + 0 for their +0 at r = -0.
            const __m256d whole =
                _mm256_add_pd(_mm256_round_pd(at, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), _mm256_setzero_pd());
            f[half] = _mm256_cvtpd_ps(_mm256_sub_pd(at, whole));
            i[half] = _mm256_cvttpd_epi32(whole);
        }
        const F frac = _mm256_set_m128(f[1], f[0]);
        const __m256i index = _mm256_set_m128i(i[1], i[0]);
        const __m256i m = _mm256_set1_epi32(mask);
        const F a = _mm256_i32gather_ps(line, _mm256_and_si256(index, m), 4);
        const F b = _mm256_i32gather_ps(line, _mm256_and_si256(_mm256_add_epi32(index, _mm256_set1_epi32(1)), m), 4);
        return (_mm256_set1_ps(1.0f) - frac) * a + frac * b;
    }
};

} // namespace

ChorusKernel avx2WholeStepKernel(bool stereoInput, bool fourHeads)
{
    return ChorusKernels<ChorusAvx2, true>::of(stereoInput, fourHeads);
}

} // namespace chorussteps
