// The instrument's modulation sources: controller rest values, smoothing and
// the shared (mono) LFO phases.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "engine/voice/Instrument.h"

namespace {
// Fractional part in 0..1 (negative values wrap up).
double frac(double x)
{
    return x - std::floor(x);
}

constexpr double kMinBarFraction = 0.01;
constexpr double kMaxBarFraction = 0.99;

// Rows of seven lanes as two groups of four that share lane 3: true when
// both groups hold the same bits.
bool sameLanes(__m128 lowA, __m128 highA, __m128 lowB, __m128 highB)
{
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(lowA), _mm_castps_si128(lowB)),
                                       _mm_cmpeq_epi32(_mm_castps_si128(highA), _mm_castps_si128(highB)));
    return _mm_movemask_epi8(same) == 0xFFFF;
}

// One smoothing row, next[i] = (1 - c) from[i] + c to[i], its seven lanes as
// two groups of four that share lane 3 (written twice, the same bits); true
// when the row is `from` bit for bit.
bool smoothRow(const float* from, const float* to, float c, float* next)
{
    static_assert(Instrument_c::kSmoothedCount == 7, "two groups of four lanes that overlap in one");
    const __m128 keep = _mm_set1_ps(1.0f - c);
    const __m128 take = _mm_set1_ps(c);
    const __m128 low = _mm_loadu_ps(from);
    const __m128 high = _mm_loadu_ps(from + 3);
    const __m128 nextLow = _mm_add_ps(_mm_mul_ps(keep, low), _mm_mul_ps(take, _mm_loadu_ps(to)));
    const __m128 nextHigh = _mm_add_ps(_mm_mul_ps(keep, high), _mm_mul_ps(take, _mm_loadu_ps(to + 3)));
    _mm_storeu_ps(next, nextLow);
    _mm_storeu_ps(next + 3, nextHigh);
    return sameLanes(nextLow, nextHigh, low, high);
}

// Two rows of seven, bit for bit.
bool sameRow(const float* a, const float* b)
{
    return sameLanes(_mm_loadu_ps(a), _mm_loadu_ps(a + 3), _mm_loadu_ps(b), _mm_loadu_ps(b + 3));
}
} // namespace

// ---- Controllers ----

void Instrument_c::resetControllers()
{
    ctl.modWheel = ctl.breath = ctl.foot = ctl.pressure = ctl.bend = 0.0f;
    ctl.assign1 = ctl.assign2 = 0.0f;
    ctl.expression = 1.0f;
    takeCurrentControls();
}

void Instrument_c::takeCurrentControls()
{
    smooth.value[kBend] = ctl.bend;
    smooth.value[kModWheel] = ctl.modWheel;
    smooth.value[kBreath] = ctl.breath;
    smooth.value[kFoot] = ctl.foot;
    smooth.value[kExpression] = ctl.expression;
    smooth.value[kAssign1] = ctl.assign1;
    smooth.value[kAssign2] = ctl.assign2;
    smoothSteps = smoothIndex = 0;
    setPitchBendValue(ctl.bend);
    refreshModulations();
    smoothDerived = true;
}

void Instrument_c::setPitchBendValue(float bend)
{
    smoothDerived = smoothHeld = false;
    smooth.value[kBend] = bend;
    smooth.bendUp = std::max(bend, 0.0f);
    smooth.bendDown = std::max(-bend, 0.0f);
}

void Instrument_c::refreshModulations()
{
    for (int i = 0; i < kSmoothedCount; ++i)
        smooth.minusOne[i] = smooth.value[i] - 1.0f;
}

// ---- Smoothing ----

void Instrument_c::prepareSmoothing(int frames)
{
    const float target[kSmoothedCount] = {ctl.bend,       ctl.modWheel, ctl.breath, ctl.foot,
                                          ctl.expression, ctl.assign1,  ctl.assign2};
    const int steps = std::clamp((frames + kSubBlockFrames - 1) / kSubBlockFrames, 0, kMaxSmoothSteps);
    smoothIndex = 0;
    // Held rows made from these targets at this rate are made again as they are.
    if (smoothHeld && steps == smoothSteps && sampleRate == smoothRate && sameRow(target, smoothTarget))
        return;
    const float c = std::clamp(sampleRate > 0.0f ? kSmoothRate / sampleRate : kMaxSmooth, kMinSmooth, kMaxSmooth);
    smoothSteps = steps;
    const bool unmoved = smoothSteps > 0 && smoothRow(smooth.value, target, c, smoothTable[0]);
    for (int s = 1; s < smoothSteps; ++s)
        smoothRow(smoothTable[s - 1], target, c, smoothTable[s]);
    // Controllers at rest where their smoothing has arrived: every row is
    // the values it starts from (each row is the same function of the one
    // before), so applying one would change nothing.
    smoothHeld = smoothDerived && unmoved;
    std::copy(target, target + kSmoothedCount, smoothTarget);
    smoothRate = sampleRate;
}

void Instrument_c::applySmoothStep(const float* values)
{
    std::copy(values, values + kSmoothedCount, smooth.value);
    setPitchBendValue(smooth.value[kBend]);
    refreshModulations();
    smoothDerived = true;
}

void Instrument_c::smoothStep()
{
    if (smoothIndex >= smoothSteps)
        return;
    const float* row = smoothTable[smoothIndex++];
    if (!smoothHeld)
        applySmoothStep(row);
}

void Instrument_c::smoothLast()
{
    if (smoothSteps > 0 && !smoothHeld)
        applySmoothStep(smoothTable[smoothSteps - 1]);
}

// ---- Shared LFO phases ----

void Instrument_c::setMonoLfoRate(int i, double rate)
{
    if (i < 0 || i >= kMonoLfos)
        return;
    lfoRate[i] = rate > 0.0 ? rate : 0.0;
}

void Instrument_c::setMonoLfoSync(int i, bool on)
{
    if (i >= 0 && i < kMonoLfos)
        lfoSync[i] = on;
}

void Instrument_c::setMonoLfoStart(int i, double startPhase, bool reverse)
{
    if (i < 0 || i >= kMonoLfos || !std::isfinite(startPhase))
        return;
    lfoStartPhase[i] = startPhase;
    lfoReverse[i] = reverse;
}

void Instrument_c::resetMonoLfoPhase(int i)
{
    if (i >= 0 && i < kMonoLfos) {
        lfoPhase[i] = 0.0;
        lfoPhasesSettled = false;
    }
}

double Instrument_c::getMonoLfoPhase(int i) const
{
    return i >= 0 && i < kMonoLfos ? lfoPhase[i] : 0.0;
}

bool Instrument_c::monoLfosStopped() const
{
    // setMonoLfoRate stores +0.0 or a rate above 0: none runs when no rate
    // has a bit set (one test for all, without a branch per rate).
    std::uint64_t bits = 0;
    for (int i = 0; i < kMonoLfos; ++i)
        bits |= std::bit_cast<std::uint64_t>(lfoRate[i].load());
    return bits == 0;
}

void Instrument_c::advanceMonoLfos(int frames)
{
    // At rate 0 a phase becomes the same function of itself whatever the
    // frames: once a run has left every phase as it was, so does the next.
    const bool stopped = monoLfosStopped();
    if (stopped && lfoPhasesSettled)
        return;
    bool unchanged = true;
    for (int i = 0; i < kMonoLfos; ++i) {
        const double stored = lfoRate[i];
        const double rate = stored > 0.0 ? stored : 0.0;
        const double before = lfoPhase[i];
        double phase = before + frames * rate;
        // Above 1 wraps down to (0, 1]; the while loop of the rule without
        // its cost for large steps.
        if (phase > 1.0)
            phase -= std::ceil(phase - 1.0);
        const double after = phase >= 0.0 ? phase : 0.0;
        unchanged = unchanged && std::bit_cast<std::uint64_t>(after) == std::bit_cast<std::uint64_t>(before);
        lfoPhase[i] = after;
    }
    lfoPhasesSettled = stopped && unchanged;
}

bool Instrument_c::getSongPosition(SongPosition& out)
{
    return host && host->getSongPosition(out);
}

void Instrument_c::syncMonoLfos()
{
    SongPosition pos;
    if (!getSongPosition(pos) || !(pos.barFrames >= 1.0) || !(pos.position >= 0.0))
        return;
    for (int i = 0; i < kMonoLfos; ++i) {
        const double rate = lfoRate[i];
        if (!lfoSync[i] || !(rate > 0.0))
            continue;
        double phase = frac(pos.position * rate);
        const double barFraction = frac(pos.barFrames * rate);
        if (barFraction > kMinBarFraction && barFraction < kMaxBarFraction)
            phase += frac(pos.barIndex * pos.barFrames * rate);
        phase = frac(phase);
        if (soundingCount == 0) {
            const double start = lfoStartPhase[i];
            lfoStartOffset[i] = lfoReverse[i] ? start + 1.0 - phase : start;
        }
        const double synced = frac(lfoStartOffset[i] + phase);
        lfoPhase[i] = std::isfinite(synced) ? synced : 0.0;
        lfoPhasesSettled = false;
    }
}
