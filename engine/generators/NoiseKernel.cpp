/*
 * Implements the noise colours as per-frame loops over a shared random table. Each render call
 * adds n frames into out, reads the amplitude at the start of each 8-frame tick, and leaves its
 * filters and table position in the State so the next block continues from there. renderWhite
 * works on a local copy and writes it back at the end; pink and brown update the State in place.
 * Pink moves the index every tick through rnd, while white and brown rely on restartNearEnd
 * between blocks.
 */
#include "engine/generators/NoiseKernel.h"

#include <algorithm>

#include <xmmintrin.h>

namespace noise {

namespace {

constexpr float kPinkAmp = 0.6f;
constexpr float kBrownAmp = 25.0f;
constexpr float kPinkPull = 0.05f;
constexpr float kPinkEdge = 0.5f;

// The mask wrap holds only because kTableSize is a power of two: index 511 + 1 becomes 0.
inline float nextValue(State& st, const float* table)
{
    const float x = table[st.index];
    st.index = (st.index + 1) & (kTableSize - 1);
    return x;
}

inline float highPass(State& st, const Coefs& k, float y)
{
    y -= st.s;
    st.s += k.k1 * y;
    return y;
}

inline float tickAmp(const float* amps, int f)
{
    // f / 8 picks the tick: frame 13 reads amps[1].
    return amps != nullptr ? amps[f / kTickFrames] : 1.0f;
}

} // namespace

Coefs coefsFor(float fs)
{
    Coefs k;
    // A sample rate of zero or below leaves every coefficient at 0: the high-pass then passes y
    // unchanged, and the brown filters stay where they are.
    if (fs > 0.0f) {
        k.k1 = 60.0f / fs;
        k.k2 = 150.0f / fs;
        k.k3 = 10000.0f / fs;
        // Example: at 44100 Hz c is about 0.249; below 11000 Hz it clamps to 1.
        k.pink = std::clamp(11000.0f / fs, 0.0f, 1.0f);
    }
    return k;
}

namespace {

// A whole tick of white noise whose table values x[0..7] lie in a row: the
// products a x four at a time, the high-pass (the one chain from frame to
// frame) frame by frame, the sums into out four at a time.
inline void whiteTick(float& s, float k1, float a, const float* x, float* __restrict out)
{
    static_assert(kTickFrames == 8, "a tick is two registers");
    alignas(16) float y[kTickFrames];
    const __m128 amp = _mm_set1_ps(a);
    _mm_store_ps(y, _mm_mul_ps(amp, _mm_loadu_ps(x)));
    _mm_store_ps(y + 4, _mm_mul_ps(amp, _mm_loadu_ps(x + 4)));
    for (float& v : y) {
        v -= s;
        s += k1 * v;
    }
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_load_ps(y)));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_load_ps(y + 4)));
}

} // namespace

void renderWhite(State& state, const Coefs& k, const float* table, const float* amps, float* out, int n)
{
    // Locals, which out cannot alias, stay in registers.
    State st = state;
    const Coefs coefs = k;
    for (int tick = 0; tick < n; tick += kTickFrames) {
        const float a = tickAmp(amps, tick);
        const int end = std::min(n, tick + kTickFrames);
        // The vector path needs a full tick and eight table values before the end of the table; a
        // short last tick or a tick that would cross the end goes frame by frame instead, with the
        // same operations per frame.
        if (end - tick == kTickFrames && st.index + kTickFrames <= kTableSize) {
            whiteTick(st.s, coefs.k1, a, table + st.index, out + tick);
            st.index = (st.index + kTickFrames) & (kTableSize - 1);
            continue;
        }
        for (int f = tick; f < end; ++f)
            out[f] += highPass(st, coefs, a * nextValue(st, table));
    }
    state = st;
}

void renderPink(State& st, const Coefs& k, const float* table, const float* amps, float* out, int n, RandomFn rnd)
{
    float a = 1.0f;
    float d = 0.0f;
    for (int f = 0; f < n; ++f) {
        if (f % kTickFrames == 0) {
            // Jumping to 0..255 leaves room for the tick's 8 reads without wrapping.
            st.index = rnd() & 255;
            a = tickAmp(amps, f) * kPinkAmp;
            // Example: w = 0.7 gives d = -0.05 x 0.2 = -0.01 for each frame of the tick; for w
            // between -0.5 and 0.5, d is 0.
            d = st.w > kPinkEdge    ? -kPinkPull * (st.w - kPinkEdge)
                : st.w < -kPinkEdge ? -kPinkPull * (st.w + kPinkEdge)
                                    : 0.0f;
        }
        st.w = k.pink * nextValue(st, table) + st.w + d;
        out[f] += highPass(st, k, a * st.w);
    }
}

void renderBrown(State& st, const Coefs& k, const float* table, const float* amps, float* out, int n)
{
    float a = 1.0f;
    for (int f = 0; f < n; ++f) {
        if (f % kTickFrames == 0)
            a = tickAmp(amps, f) * kBrownAmp;
        st.a1 += k.k2 * (a * nextValue(st, table) - st.a1);
        st.a2 += k.k3 * (st.a1 - st.a2);
        out[f] += highPass(st, k, st.a2);
    }
}

void restartNearEnd(State& st, RandomFn rnd)
{
    // An index of 448 or more restarts somewhere in 0..255.
    if (st.index + 64 >= kTableSize)
        st.index = rnd() & 255;
}

} // namespace noise
