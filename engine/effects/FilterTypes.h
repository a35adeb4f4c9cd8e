// The filter's types as the kernels see them: the stage step, the type
// traits (stages, passes, scales, clamps, taps) and the coefficient set-up
// shared by the one-lane kernels (FilterKernels.cpp), the two-lane kernels
// of the two-stage types (FilterLaneKernels.cpp) and the group kernels
// (FilterGroupPack.h). Internal to them: sources compiled for
// different instruction sets include it, so each keeps its own copy.
#pragma once

#include "engine/effects/FilterKernels.h"

#include <limits>

namespace filtertypes {
namespace {

// The value a stage hands on: its low, band, high or low + high.
enum class Tap { low, band, high, lowPlusHigh };

constexpr int kControlFrames = 8;
constexpr int kChunkSteps = 8;
constexpr double kHalfPi = 1.570796326794897;
constexpr double kSixthPi = 0.523598775598299;
constexpr double kPi = 3.141592653589793;
constexpr double kThreeHalvesPi = 4.71238898038469;
// A ramp reaches its target over one control step.
constexpr float kRampPerFrame = 1.0f / kControlFrames;

// Clamps into lo..hi; a NaN becomes lo (foundation's clampSafe). A copy of
// its own: this header is also compiled for the AVX2 kernels, and nothing
// inline from there may be shared with other sources.
inline float clampSafe(float v, float lo, float hi)
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

inline double toSingle(double v)
{
    return static_cast<double>(static_cast<float>(v));
}

// high = g (u - low - d band); band' = band + b high; low' = low + b band',
// through the multiplied-out map (SvfCoefs).
inline void svfStep(SvfStage& s, double u, const SvfCoefs& k)
{
    s.high = k.g * (u - s.low - k.d * s.band);
    const double band = k.bb * s.band + (k.bl * s.low + k.bu * u);
    s.low = k.ll * s.low + (k.lb * s.band + k.lu * u);
    s.band = band;
}

// One stage in its straight form, for the FM passes, whose coefficients
// change every pass (building the linear map would cost more than it saves).
struct SvfStraight {
    double b = 0.0, d = 1.0, g = 1.0;
};

struct SvfPassStraight {
    SvfStraight one;
    SvfStraight two;
};

// high = g (u - low - d band); band += b high; low += b band.
inline void svfStep(SvfStage& s, double u, const SvfStraight& k)
{
    s.high = k.g * (u - s.low - k.d * s.band);
    s.band = s.band + k.b * s.high;
    s.low = s.low + k.b * s.band;
}

// s(x) = 0.964693 x - 0.133 x^3 folded by quadrant.
inline double foldedSine(double x)
{
    const auto s = [](double v) { return 0.964693 * v - 0.133 * v * v * v; };
    if (x <= kHalfPi)
        return s(x);
    if (x <= kPi)
        return s(kPi - x);
    if (x <= kThreeHalvesPi)
        return -s(x - kPi);
    return -s(2.0 * kPi - x);
}

// band' = (1 - b g d) band - b g low + b g u; low' = low + b band'.
inline SvfCoefs makeCoefs(double b, double d, double g)
{
    SvfCoefs k;
    k.d = d;
    k.g = g;
    const double bg = b * g;
    k.bb = 1.0 - bg * d;
    k.bl = -bg;
    k.bu = bg;
    k.ll = 1.0 - b * bg;
    k.lb = b * k.bb;
    k.lu = b * bg;
    return k;
}

// Pc^4 / 32 of the cutoff position (see the header).
inline double cutoffTarget(float cutoff)
{
    const float d = clampSafe(cutoff, 0.0f, 1.0f) * 10.0f - 5.0f;
    const double x = d;
    const double pc = ((0.00082312050791077 * x + 0.0157739370387826) * x + 0.174502948013078) * x + 1.0;
    const double pc2 = pc * pc;
    return pc2 * pc2 * 0.03125;
}

// Rarely taken, so the branches stay out of the chain from one low to the next.
inline void clampLow(SvfStage& s, double limit)
{
    if (s.low > limit)
        s.low = limit;
    else if (s.low < -limit)
        s.low = -limit;
}

// The types. pass() runs the type's stages once and returns its unscaled
// output. A plain frame is kPasses passes with the same coefficients, summed
// and scaled by kScale; an FM frame is kFmPasses passes, each with its own
// coefficients from the smoothed FM input (fed by kFmFeed), scaled by kFmScale.
// Stage 2 (damping 1) takes stage 1's value rounded to single precision.
//
// The lane kernels (LanePipe, and the voice groups of FilterGroupKernels.cpp)
// read the same steps from traits (kType: the type's "Type " value): kInput scales x into stage 1,
// kLimit1/kLimit2 clamp the stages' lows (kNoLimit: none), kFeed picks the
// value that stage 1 hands to stage 2 and kOut the value the last stage
// gives out, from a stage's low, band and high.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

struct TypeTraits {
    static constexpr bool kPlus = false;
    static constexpr bool kHighPass = false;
    static constexpr bool kTwoStages = true;
    static constexpr int kPasses = 1;
    static constexpr int kFmPasses = 2;
    static constexpr float kFmFeed = 0.25f;
    static constexpr double kInput = 0.7;
    static constexpr double kLimit1 = 0.75, kLimit2 = kNoLimit;
};

struct Lp12 : TypeTraits {
    static constexpr int kType = kFilterLp12;
    static constexpr bool kTwoStages = false;
    static constexpr double kInput = 1.0, kLimit1 = 1.0;
    static constexpr Tap kOut = Tap::low;
    static constexpr double kScale = 1.0, kFmScale = 0.5;
    template <class K> static double pass(SvfChannel& c, double x, const K& k)
    {
        svfStep(c.s1, kInput * x, k.one);
        clampLow(c.s1, kLimit1);
        return c.s1.low;
    }
};

struct Lp24 : TypeTraits {
    static constexpr int kType = kFilterLp24;
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static constexpr double kLimit2 = 1.0;
    static constexpr Tap kFeed = Tap::low, kOut = Tap::low;
    template <class K> static double pass(SvfChannel& c, double x, const K& k)
    {
        svfStep(c.s1, kInput * x, k.one);
        clampLow(c.s1, kLimit1);
        svfStep(c.s2, toSingle(c.s1.low), k.two);
        clampLow(c.s2, kLimit2);
        return c.s2.low;
    }
};

// Stage 1 of the high-pass types scales high by g' = 1 - b/2.
struct Hp12 : TypeTraits {
    static constexpr int kType = kFilterHp12;
    static constexpr bool kHighPass = true;
    static constexpr bool kTwoStages = false;
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static constexpr Tap kOut = Tap::high;
    template <class K> static double pass(SvfChannel& c, double x, const K& k)
    {
        svfStep(c.s1, kInput * x, k.one);
        clampLow(c.s1, kLimit1);
        return c.s1.high;
    }
};

struct Hp24 : TypeTraits {
    static constexpr int kType = kFilterHp24;
    static constexpr bool kHighPass = true;
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static constexpr Tap kFeed = Tap::high, kOut = Tap::high;
    template <class K> static double pass(SvfChannel& c, double x, const K& k)
    {
        svfStep(c.s1, kInput * x, k.one);
        clampLow(c.s1, kLimit1);
        svfStep(c.s2, toSingle(c.s1.high), k.two);
        return c.s2.high;
    }
};

struct Bp12 : TypeTraits {
    static constexpr int kType = kFilterBp12;
    static constexpr bool kTwoStages = false;
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static constexpr Tap kOut = Tap::band;
    template <class K> static double pass(SvfChannel& c, double x, const K& k)
    {
        svfStep(c.s1, kInput * x, k.one);
        clampLow(c.s1, kLimit1);
        return c.s1.band;
    }
};

struct Bp24 : TypeTraits {
    static constexpr int kType = kFilterBp24;
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static constexpr Tap kFeed = Tap::band, kOut = Tap::band;
    template <class K> static double pass(SvfChannel& c, double x, const K& k)
    {
        svfStep(c.s1, kInput * x, k.one);
        clampLow(c.s1, kLimit1);
        svfStep(c.s2, toSingle(c.s1.band), k.two);
        return c.s2.band;
    }
};

struct Br12 : TypeTraits {
    static constexpr int kType = kFilterBr12;
    static constexpr bool kTwoStages = false;
    static constexpr double kScale = 1.0, kFmScale = 0.5;
    static constexpr double kInput = 1.0, kLimit1 = 1.0;
    static constexpr Tap kOut = Tap::lowPlusHigh;
    template <class K> static double pass(SvfChannel& c, double x, const K& k)
    {
        svfStep(c.s1, kInput * x, k.one);
        clampLow(c.s1, kLimit1);
        return c.s1.low + c.s1.high;
    }
};

struct Br24 : TypeTraits {
    static constexpr int kType = kFilterBr24;
    static constexpr double kScale = 1.42, kFmScale = 0.71;
    static constexpr double kLimit2 = 1.0;
    static constexpr Tap kFeed = Tap::lowPlusHigh, kOut = Tap::lowPlusHigh;
    template <class K> static double pass(SvfChannel& c, double x, const K& k)
    {
        svfStep(c.s1, kInput * x, k.one);
        clampLow(c.s1, kLimit1);
        svfStep(c.s2, toSingle(c.s1.low + c.s1.high), k.two);
        clampLow(c.s2, kLimit2);
        return c.s2.high + c.s2.low;
    }
};

// LP2+: three passes per frame over two low-pass stages with their own
// coefficients; the output is the mean of the three stage-2 lows.
struct Lp2Plus : TypeTraits {
    static constexpr int kType = kFilterLp2Plus;
    static constexpr bool kPlus = true;
    static constexpr int kPasses = 3;
    static constexpr int kFmPasses = 3;
    static constexpr float kFmFeed = 0.18f;
    static constexpr double kScale = 0.3333333, kFmScale = 0.333;
    static constexpr double kInput = 1.0;
    static constexpr double kLimit1 = 1.0;
    static constexpr Tap kFeed = Tap::low, kOut = Tap::low;
    template <class K> static double pass(SvfChannel& c, double x, const K& k)
    {
        svfStep(c.s1, kInput * x, k.one);
        clampLow(c.s1, kLimit1);
        svfStep(c.s2, toSingle(c.s1.low), k.two);
        return c.s2.low;
    }
};

// Pass coefficients from a frequency coefficient f (F, or g in FM frames)
// and the damping q. Types 1-8: b = (2 - f) f, halved in FM frames (two
// passes per frame); stage 1 damps by q (high-pass: high scaled by
// g' = 1 - b/2), stage 2 by 1. LP2+: stage 1 damps by 1 - 1.03 (1 - q) with
// b1 = S((1 - (1 - f) 2/3) f pi/2), stage 2 by 1 with b2 = S(f pi/6).
// Plain frames take the linear maps (SvfPassCoefs), FM frames the straight
// form (SvfPassStraight).
template <class T, bool Fm> inline auto passCoefs(double f, double q)
{
    SvfPassStraight k;
    if constexpr (T::kPlus) {
        k.one = {foldedSine((1.0 - (1.0 - f) * 0.6666666) * f * kHalfPi), 1.0 - (1.0 - q) * 1.03, 1.0};
        k.two = {foldedSine(f * kSixthPi), 1.0, 1.0};
    } else {
        const double b = (2.0 - f) * f * (Fm ? 0.5 : 1.0);
        k.one = {b, q, T::kHighPass ? 1.0 - b * 0.5 : 1.0};
        k.two = {b, 1.0, 1.0};
    }
    if constexpr (Fm)
        return k;
    else
        return SvfPassCoefs{makeCoefs(k.one.b, k.one.d, k.one.g),
                            T::kTwoStages ? makeCoefs(k.two.b, k.two.d, k.two.g) : SvfCoefs{}};
}

// Coefficients of one control step: F = Pc^4/32 k + 0.8 F; q = 1 - (2 - r) r
// with r = 0.9 resonance (0..0.9); the pass coefficients from F and q.
struct StepCoefs {
    SvfPassCoefs coefs;
    float F;
    float q;
};

template <class T> inline StepCoefs coefficientStep(FilterState& s, float cutoff, float resonance)
{
    const float r = clampSafe(resonance * 0.9f, 0.0f, 0.9f);
    s.q = 1.0f - (2.0f - r) * r;
    s.F = static_cast<float>(cutoffTarget(cutoff) * s.rate + s.F * 0.8);
    return {passCoefs<T, false>(s.F, s.q), s.F, s.q};
}

// The level ramps toward its value over the next 8 frames; the pan toward
// (value + 1) / 4 + 0.75 pan within 0.00001..1.99999.
inline void rampStep(FilterState& s, float level, float pan)
{
    s.levelStep = (level - s.level) * kRampPerFrame;
    const float panTarget = clampSafe((pan + 1.0f) * 0.25f + s.pan * 0.75f, 0.00001f, 1.99999f);
    s.panStep = (panTarget - s.pan) * kRampPerFrame;
}

} // namespace
} // namespace filtertypes
