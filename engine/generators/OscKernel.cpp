#include "engine/generators/OscKernel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "engine/generators/OscQuadSets.h"
#include "engine/generators/WaveSet.h"
#include "foundation/Processor.h"

namespace osc {

static_assert(kReadTableSize == waveset::kReadTableSize, "the oscillator reads the wave sources' mixed tables");

namespace {

constexpr float kMinWarp = 0.05f;
constexpr float kMaxWarp = 1.95f;
constexpr float kTableWrap = static_cast<float>(kTableSize);

// Linear interpolation at table position t (0..1024; 1024 reads as 0). The
// phase is never negative, so truncation is the floor; table[1024] is
// table[0].
inline float readTable(const float* table, double t)
{
    const int whole = static_cast<int>(t);
    const float r = static_cast<float>(t - whole);
    const int i = whole & (kTableSize - 1);
    return (1.0f - r) * table[i] + r * table[i + 1];
}

// The table read at four table positions (0..1024, as readTable takes
// them), lane by lane the same operations as readTable.
inline __m128 sampleFour(const float* table, __m128i mask, __m128 one, __m128d t01, __m128d t23)
{
    const __m128i i01 = _mm_cvttpd_epi32(t01), i23 = _mm_cvttpd_epi32(t23);
    const __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(t01, _mm_cvtepi32_pd(i01))),
                                   _mm_cvtpd_ps(_mm_sub_pd(t23, _mm_cvtepi32_pd(i23))));
    alignas(16) std::uint32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_and_si128(_mm_unpacklo_epi64(i01, i23), mask));
    // One load fetches both samples of a read: table[i] and table[i + 1].
    const auto pair = [table](__m128 v, std::uint32_t at, bool high) {
        const __m64* p = reinterpret_cast<const __m64*>(table + at);
        return high ? _mm_loadh_pi(v, p) : _mm_loadl_pi(v, p);
    };
    const __m128 ab01 = pair(pair(_mm_setzero_ps(), i[0], false), i[1], true);
    const __m128 ab23 = pair(pair(_mm_setzero_ps(), i[2], false), i[3], true);
    const __m128 a = _mm_shuffle_ps(ab01, ab23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 b = _mm_shuffle_ps(ab01, ab23, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, r), a), _mm_mul_ps(r, b));
}

// out[0..3] += amp x the table read at four table positions.
inline void readFour(const float* table, __m128i mask, __m128 one, __m128 amp, __m128d t01, __m128d t23,
                     float* __restrict out)
{
    const __m128 sample = sampleFour(table, mask, one, t01, t23);
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(sample, amp)));
}

} // namespace

void setWarp(Tick& t, float symmetry, float pulseOffset)
{
    const float w = std::clamp(symmetry * 0.95f + pulseOffset, kMinWarp, kMaxWarp);
    t.breakpoint = 512.0 * w;
    t.slopeLow = 1.0 / w;
    t.slopeHigh = 1.0 / (2.0 - w);
}

namespace {

// The tick's constants in locals: the warp is two straight lines, phase x
// slope + offset, selected by the breakpoint.
struct Warp : WarpValues {
    explicit Warp(const Tick& t) : WarpValues(spanSetUp(t).values) {}
    explicit Warp(const WarpValues& values) : WarpValues(values) {}
    double position(double p) const { return p < breakpoint ? p * slopeLow : p * slopeHigh + offsetHigh; }
    // Unwarped, the position is the phase itself.
    bool warped() const { return !(slopeLow == 1.0 && slopeHigh == 1.0 && offsetHigh == 0.0); }
};

} // namespace

SpanSetUp spanSetUp(const Tick& t)
{
    SpanSetUp s;
    s.values = {t.table, t.amp, t.inc, t.breakpoint, t.slopeLow, t.slopeHigh, 512.0 - t.breakpoint * t.slopeHigh};
    s.warped = Warp(s.values).warped();
    s.wrapping = t.inc > 0.0f && t.inc <= kMaxWrappingInc;
    return s;
}

namespace {

// Each of the warp values the wrapping kernels broadcast, four times over.
WrappingLanes wrappingLanes(const WarpValues& w)
{
    WrappingLanes l;
    l.table = w.table;
    l.amp = w.amp;
    l.inc = w.inc;
    for (int k = 0; k < 4; ++k) {
        l.firstFour[k] = k * w.inc;
        l.step4[k] = 4.0 * w.inc;
    }
    for (WrappingLanes::Four& four : l.fours)
        for (int k = 0; k < 4; ++k) {
            four.breakpoint[k] = w.breakpoint;
            four.slopeLow[k] = w.slopeLow;
            four.slopeHigh[k] = w.slopeHigh;
            four.offsetHigh[k] = w.offsetHigh;
            four.step8[k] = l.step4[k] + l.step4[k];
        }
    std::fill(std::begin(l.ampEight), std::end(l.ampEight), w.amp);
    std::fill(std::begin(l.indexMask), std::end(l.indexMask), kTableSize - 1);
    return l;
}

inline double wrap(double p)
{
    return p > kTableWrap ? p - kTableWrap : p;
}

} // namespace

namespace {

// The straight loop: one frame at a time.
void renderSpanPlain(double& phase, const Warp& w, float* __restrict out, int n)
{
    double p = phase;
    for (int f = 0; f < n; ++f) {
        p = wrap(p);
        out[f] += readTable(w.table, w.position(p)) * w.amp;
        p += w.inc;
    }
    phase = p;
}

// Four frames at a time in two pairs of doubles, all on one line of the
// warp: t = p slope (+ offset). Frame k of a segment reads at p0 + k inc,
// each pair 4 inc on from the last: the phase only ever adds floats to
// values below 2048, every such sum is exact, so they are the straight
// loop's running sum. The positions, indices, fractions and the
// interpolation are the straight loop's operations lane by lane.
template <bool Offset>
void renderLine(double p0, double inc, double slope, double offset, const WarpValues& w, float* __restrict out, int n4)
{
    const __m128d slopes = _mm_set1_pd(slope), offsets = _mm_set1_pd(offset), inc4 = _mm_set1_pd(4.0 * inc);
    const __m128i mask = _mm_set1_epi32(kTableSize - 1);
    const __m128 one = _mm_set1_ps(1.0f), amp = _mm_set1_ps(w.amp);
    const float* table = w.table;
    const __m128d start = _mm_set1_pd(p0), incs = _mm_set1_pd(inc);
    __m128d p01 = _mm_add_pd(start, _mm_mul_pd(_mm_setr_pd(0.0, 1.0), incs));
    __m128d p23 = _mm_add_pd(start, _mm_mul_pd(_mm_setr_pd(2.0, 3.0), incs));
    for (int f = 0; f < n4; f += 4) {
        __m128d t01 = _mm_mul_pd(p01, slopes), t23 = _mm_mul_pd(p23, slopes);
        if constexpr (Offset) {
            t01 = _mm_add_pd(t01, offsets);
            t23 = _mm_add_pd(t23, offsets);
        }
        readFour(table, mask, one, amp, t01, t23, out + f);
        p01 = _mm_add_pd(p01, inc4);
        p23 = _mm_add_pd(p23, inc4);
    }
}

// The quads of the chosen instruction set (below).
const QuadKernels& quadKernels();

// The first k in from..to at which p0 + k inc (exact, rising with k) makes
// `past` true; to when none does. inc > 0.
template <class Past> int firstPast(double p0, double inc, double edge, int from, int to, Past past)
{
    const double guess = (edge - p0) / inc; // within one of the answer
    int k = !(guess > from) ? from : !(guess < to) ? to : static_cast<int>(guess);
    while (k > from && past(p0 + (k - 1) * inc))
        --k;
    while (k < to && !past(p0 + k * inc))
        ++k;
    return k;
}

// Frames from..to-1 of a stretch without a wrap, reading at p0 + k inc on
// one line of the warp: whole quads, then the rest one by one.
template <bool Offset>
void renderSegment(double p0, double slope, double offset, const Warp& w, float* __restrict out, int from, int to)
{
    const int n4 = (to - from) & ~3;
    if (n4 > 0)
        quadKernels().line[Offset](p0 + from * w.inc, w.inc, slope, offset, w, out + from, n4);
    for (int k = from + n4; k < to; ++k)
        out[k] += readTable(w.table, w.position(p0 + k * w.inc)) * w.amp;
}

// A short span (a tick) four frames at a time, each frame choosing its line
// of the warp and its wrap: frame k reads at p0 + k inc (p0 wrapped once, as
// the straight loop does), each pair 4 inc on from the last (exact sums, see
// renderLine). OneWrap: the span crosses 1024 at most once,
// and frames past it read 1024 lower. The positions, indices, fractions and
// the interpolation are the straight loop's operations lane by lane.
template <bool OneWrap, bool Warped> struct Quad {
    explicit Quad(const WarpValues& w)
        : bp(_mm_set1_pd(w.breakpoint)), slopeLow(_mm_set1_pd(w.slopeLow)), slopeHigh(_mm_set1_pd(w.slopeHigh)),
          offsetHigh(_mm_set1_pd(w.offsetHigh)), wrapAt(_mm_set1_pd(kTableWrap)), mask(_mm_set1_epi32(kTableSize - 1)),
          one(_mm_set1_ps(1.0f)), amp(_mm_set1_ps(w.amp)), table(w.table)
    {
    }

    __m128d position(__m128d p) const
    {
        if constexpr (OneWrap)
            p = _mm_sub_pd(p, _mm_and_pd(_mm_cmpgt_pd(p, wrapAt), wrapAt));
        if constexpr (!Warped)
            return p;
        const __m128d low = _mm_mul_pd(p, slopeLow);
        const __m128d high = _mm_add_pd(_mm_mul_pd(p, slopeHigh), offsetHigh);
        const __m128d below = _mm_cmplt_pd(p, bp);
        return _mm_or_pd(_mm_and_pd(below, low), _mm_andnot_pd(below, high));
    }

    // out[0..3] += the table read at the four positions, times amp.
    void render(__m128d p01, __m128d p23, float* out) const
    {
        const __m128d t01 = position(p01), t23 = position(p23);
        readFour(table, mask, one, amp, t01, t23, out);
    }
    __m128d bp, slopeLow, slopeHigh, offsetHigh, wrapAt;
    __m128i mask;
    __m128 one, amp;
    const float* table;
};

// Frames 0..n4-1 (a multiple of 4) from the wrapped start p0; returns the
// phase of frame n4 as the straight loop has it (its last phase + inc).
template <bool OneWrap, bool Warped> double renderQuads(double p0, const WarpValues& w, float* __restrict out, int n4)
{
    const Quad<OneWrap, Warped> quad(w);
    const __m128d start = _mm_set1_pd(p0);
    const __m128d inc = _mm_set1_pd(w.inc);
    const __m128d inc4 = _mm_set1_pd(4.0 * w.inc);
    __m128d p01 = _mm_add_pd(start, _mm_mul_pd(_mm_setr_pd(0.0, 1.0), inc));
    __m128d p23 = _mm_add_pd(start, _mm_mul_pd(_mm_setr_pd(2.0, 3.0), inc));
    for (int f = 0; f < n4; f += 4) {
        quad.render(p01, p23, out + f);
        p01 = _mm_add_pd(p01, inc4);
        p23 = _mm_add_pd(p23, inc4);
    }
    const double last = p0 + (n4 - 1) * w.inc;
    return (OneWrap && last > kTableWrap ? last - kTableWrap : last) + w.inc;
}

// Where the copies of a tick read when each stays on one line of the warp
// and does not wrap within the tick: t = p slope + offset (slope 1 and
// offset 0 unwarped: the same bits as p itself).
struct CopyLines {
    struct Line {
        __m128d slope, offset;
        __m128d position(__m128d p) const { return _mm_add_pd(_mm_mul_pd(p, slope), offset); }
    };
    CopyLines(const CopyValues& c, const WarpValues&) : c(c) {}
    Line of(int j) const { return {_mm_set1_pd(c.slope[j]), _mm_set1_pd(c.offset[j])}; }
    const CopyValues& c;
};

// Where they read when frames may wrap once or cross the breakpoint: each
// frame chooses, as renderQuads does.
template <bool OneWrap, bool Warped> struct CopyChoices {
    CopyChoices(const CopyValues&, const WarpValues& w) : quad(w) {}
    const Quad<OneWrap, Warped>& of(int) const { return quad; }
    Quad<OneWrap, Warped> quad;
};

// A tick of copies side by side: its frames stay in two registers while
// each copy's samples are added in copy order, as renderQuads adds them
// copy after copy; each copy's positions are renderQuads' own (p0 + k inc,
// the pair 4 inc on from the last). The copies' starts are wrapped, each
// reaching no further than 2048 within the tick; the phases after it are
// renderQuads' own.
template <class Positions>
void renderCopyTick(double* phases, const CopyValues& c, const WarpValues& w, float* __restrict out)
{
    static_assert(kTickFrames == 8, "a tick is two quads");
    const Positions positions(c, w);
    const __m128i mask = _mm_set1_epi32(kTableSize - 1);
    const __m128 one = _mm_set1_ps(1.0f), amp = _mm_set1_ps(w.amp);
    __m128 first = _mm_loadu_ps(out), second = _mm_loadu_ps(out + 4);
    for (int j = 0; j < c.count; ++j) {
        const double step = c.inc[j];
        const __m128d start = _mm_set1_pd(c.start[j]), inc = _mm_set1_pd(step), inc4 = _mm_set1_pd(4.0 * step);
        const __m128d p01 = _mm_add_pd(start, _mm_mul_pd(_mm_setr_pd(0.0, 1.0), inc));
        const __m128d p23 = _mm_add_pd(start, _mm_mul_pd(_mm_setr_pd(2.0, 3.0), inc));
        const float* table = c.table[j];
        const auto& at = positions.of(j);
        const __m128 a = sampleFour(table, mask, one, at.position(p01), at.position(p23));
        first = _mm_add_ps(first, _mm_mul_ps(a, amp));
        const __m128 b =
            sampleFour(table, mask, one, at.position(_mm_add_pd(p01, inc4)), at.position(_mm_add_pd(p23, inc4)));
        second = _mm_add_ps(second, _mm_mul_ps(b, amp));
        const double last = c.start[j] + (kTickFrames - 1) * step;
        phases[j] = (last > kTableWrap ? last - kTableWrap : last) + step;
    }
    _mm_storeu_ps(out, first);
    _mm_storeu_ps(out + 4, second);
}

const QuadKernels kSse2Kernels = {
    {{renderQuads<false, false>, renderQuads<false, true>}, {renderQuads<true, false>, renderQuads<true, true>}},
    {nullptr, nullptr}, // each frame's choice costs more here than the stretches' set-up
    {nullptr, nullptr},
    {renderLine<false>, renderLine<true>},
    renderCopyTick<CopyLines>,
    {{renderCopyTick<CopyChoices<false, false>>, renderCopyTick<CopyChoices<false, true>>},
     {renderCopyTick<CopyChoices<true, false>>, renderCopyTick<CopyChoices<true, true>>}},
};

// Read when the library loads, so that the audio thread neither asks the
// processor nor waits on a first-use guard.
const bool kAvx2Runs = processorRunsAvx2();

const QuadKernels* widestKernels()
{
    return kAvx2Runs ? &avx2::quadKernels() : &kSse2Kernels;
}

// The quad kernels in use (chooseQuadSet).
std::atomic<const QuadKernels*> chosenQuadKernels{widestKernels()};

const QuadKernels& quadKernels()
{
    return *chosenQuadKernels.load(std::memory_order_relaxed);
}

// A tick: whole quads that wrap at most once, each frame choosing its line.
void renderShortSpan(double& phase, const Warp& w, float* __restrict out, int n)
{
    const double p0 = wrap(phase);
    const int n4 = n & ~3;
    const double reach = p0 + (n4 - 1) * w.inc;
    if (n4 == 0 || !(w.inc >= 0.0) || !(reach <= 2.0 * kTableWrap)) {
        renderSpanPlain(phase, w, out, n);
        return;
    }
    const bool warped = w.warped();
    double p = quadKernels().quads[reach > kTableWrap][warped](p0, w, out, n4);
    if (n4 < n)
        renderSpanPlain(p, w, out + n4, n - n4);
    phase = p;
}

} // namespace

void renderOtherSpan(double& phase, const WarpValues& values, float* __restrict out, int n)
{
    const Warp w(values);
    if (n <= kTickFrames) {
        renderShortSpan(phase, w, out, n);
        return;
    }
    if (!(w.inc > 0.0 && w.inc <= kTableWrap)) {
        renderSpanPlain(phase, w, out, n);
        return;
    }
    // Between two wraps the positions rise, so such a stretch is a run below
    // the breakpoint (t = p / w) and a run at or above it (the other line).
    double p = phase;
    int f = 0;
    while (f < n) {
        const double p0 = wrap(p);
        if (!(p0 <= kTableWrap)) { // a phase beyond two cycles: the straight loop's one wrap per frame
            renderSpanPlain(p, w, out + f, 1);
            ++f;
            continue;
        }
        const int m = firstPast(p0, w.inc, kTableWrap, 1, n - f, [](double q) { return q > kTableWrap; });
        const int b = firstPast(p0, w.inc, w.breakpoint, 0, m, [&w](double q) { return !(q < w.breakpoint); });
        renderSegment<false>(p0, w.slopeLow, 0.0, w, out + f, 0, b);
        renderSegment<true>(p0, w.slopeHigh, w.offsetHigh, w, out + f, b, m);
        p = p0 + m * w.inc;
        f += m;
    }
    phase = p;
}

void renderSetUpSpan(double& phase, const SpanSetUp& s, float* __restrict out, int n)
{
    const double p0 = wrap(phase);
    if (n > kTickFrames && s.wrapping && p0 <= kTableWrap) {
        if (const QuadsKernel wrapping = quadKernels().wrappingOnce[s.warped]) {
            const int n4 = n & ~3;
            double p = wrapping(p0, s.values, out, n4);
            if (n4 < n)
                renderOtherSpan(p, s.values, out + n4, n - n4); // fewer than four frames: the straight loop
            phase = p;
            return;
        }
    }
    renderOtherSpan(phase, s.values, out, n);
}

namespace {

// A kept span's common span where no wrapping kernel takes it.
// The lanes hold every warp value (lane 0 of each double).
double renderOtherKeptSpan(double p0, const WrappingLanes& l, int n4, float* out)
{
    const WrappingLanes::Four& f = l.fours[0];
    const WarpValues w{l.table, l.amp, l.inc, f.breakpoint[0], f.slopeLow[0], f.slopeHigh[0], f.offsetHigh[0]};
    double p = p0;
    renderOtherSpan(p, w, out, n4);
    return p;
}

} // namespace

KeptSpan keptSpan(const Tick& t)
{
    KeptSpan k;
    static_cast<SpanSetUp&>(k) = spanSetUp(t);
    k.lanes = wrappingLanes(k.values);
    const WrappingKernel wrapping = k.wrapping ? quadKernels().wrapping[k.warped] : nullptr;
    k.kernel = wrapping != nullptr ? wrapping : renderOtherKeptSpan;
    return k;
}

void renderSpan(double& phase, const Tick& t, float* __restrict out, int n)
{
    renderSetUpSpan(phase, spanSetUp(t), out, n);
}

void renderCopies(double* phases, const Tick& shared, const CopyTick* copies, int count, float* __restrict out, int n)
{
    count = std::clamp(count, 0, kMaxCopies);
    const Warp w(shared);
    const bool warped = w.warped();
    // A whole tick in which no copy wraps twice runs side by side, as
    // renderShortSpan would run each copy. Anything else goes copy by copy:
    // a part of a tick, and a run of alike ticks, where each copy's long
    // span (stretches on one line of the warp) costs less.
    CopyValues c;
    c.count = count;
    bool together = n == kTickFrames;
    bool onLines = true;
    bool wraps = false;
    for (int j = 0; together && j < count; ++j) {
        const double inc = copies[j].inc;
        const double start = wrap(phases[j]);
        const double reach = start + (kTickFrames - 1) * inc;
        together = inc >= 0.0 && reach <= 2.0 * kTableWrap;
        wraps = wraps || reach > kTableWrap;
        // Positions rise within a tick that does not wrap: all below the
        // breakpoint when the last is, all at or above it when the first is.
        const bool below = !warped || reach < w.breakpoint;
        const bool above = warped && !(start < w.breakpoint);
        onLines = onLines && (below || above);
        c.table[j] = copies[j].table;
        c.inc[j] = inc;
        c.start[j] = start;
        c.slope[j] = !warped ? 1.0 : below ? w.slopeLow : w.slopeHigh;
        c.offset[j] = above ? w.offsetHigh : 0.0;
    }
    if (!together) {
        for (int j = 0; j < count; ++j) {
            Tick t = shared;
            t.table = copies[j].table;
            t.inc = copies[j].inc;
            renderSpan(phases[j], t, out, n);
        }
        return;
    }
    const QuadKernels& kernels = quadKernels();
    const CopiesKernel kernel = !wraps && onLines ? kernels.copiesOnLines : kernels.copiesChoosing[wraps][warped];
    kernel(phases, c, w, out);
}

void renderSpanTimesInput(double& phase, const Tick& t, const float* __restrict in, float* __restrict out, int n)
{
    const Warp w(t);
    double p = phase;
    for (int f = 0; f < n; ++f) {
        p = wrap(p);
        out[f] += readTable(w.table, w.position(p)) * in[f] * w.amp;
        p += w.inc;
    }
    phase = p;
}

void renderSpanFm(double& phase, const Tick& t, float fmInc, const float* __restrict in, float* __restrict out, int n)
{
    const Warp w(t);
    double p = phase;
    for (int f = 0; f < n; ++f) {
        p = wrap(p);
        out[f] += readTable(w.table, w.position(p)) * w.amp;
        float e = in[f] * fmInc;
        // A NaN input would never leave these loops' tests false; it counts as 0.
        if (!(std::fabs(e) <= 1e30f))
            e = 0.0f;
        while (std::fabs(e) > kTableWrap)
            e *= 0.5f;
        p += e;
        if (p < 0.0)
            p += kTableWrap;
    }
    phase = p;
}

bool quadSetRuns(QuadSet set)
{
    return set == QuadSet::sse2 || (set == QuadSet::avx2 && kAvx2Runs);
}

QuadSet quadSet()
{
    return &quadKernels() == &kSse2Kernels ? QuadSet::sse2 : QuadSet::avx2;
}

bool chooseQuadSet(QuadSet set)
{
    if (!quadSetRuns(set))
        return false;
    chosenQuadKernels.store(set == QuadSet::avx2 ? &avx2::quadKernels() : &kSse2Kernels, std::memory_order_relaxed);
    return true;
}

void chooseWidestQuadSet()
{
    chosenQuadKernels.store(widestKernels(), std::memory_order_relaxed);
}

void ZoneFinder::setSampleRate(float fs)
{
    for (int z = 0; z < kZones; ++z) {
        const double hz = waveset::kNoteZeroHz * std::exp2(waveset::zoneNote(z) / 12.0);
        limits[z] = fs > 0.0f ? static_cast<float>(hz * kTableSize / fs * (1.0 + 1e-6)) : 0.0f;
    }
}

int ZoneFinder::zoneFor(float inc) const
{
    // limits rise with z; the first limit at or above the increment.
    const float* at = std::lower_bound(limits, limits + kZones, inc);
    return at == limits + kZones ? kZones - 1 : static_cast<int>(at - limits);
}

} // namespace osc
