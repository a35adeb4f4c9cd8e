#include "engine/generators/OscDigital3.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <emmintrin.h>

#include "engine/generators/WaveROM3C.h"
#include "engine/voice/InBuffer2.h"
#include "foundation/Random.h"
#include "framework/ParaRows.h"
#include "framework/ParaSet.h"

namespace {

const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
    onOffRow("S0 On/Off", 1),
    numericRow("Cent", "cent", 0.0f, -100, 100, 0, 0),
    numericRow("Octave", "", 0.0f, -2, 7, 0, 0),
    numericRow("Semitone", "", 0.0f, -11, 11, 0, 0),
    onOffRow("Track", 1),
    onOffRow("FreeRun", 0),
    numericRow("PW", "", 0.0f, 1, 99, 2, 50),
    numericRow("Phase", "", 0.0f, 0, 100, 2, 0),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == OscDigital3_c::kParaCount);

} // namespace

OscDigital3_c::OscDigital3_c(std::uint8_t mask) : Generator_c(mask), wroteResult((mask & 1) != 0) {}

void OscDigital3_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
}

void OscDigital3_c::setSampleRate(float fs)
{
    zones.setSampleRate(fs);
    for (TickCache& c : tickCache)
        c = TickCache{};
    alike = AlikeSpan{};
    Generator_c::setSampleRate(fs);
}

void OscDigital3_c::setStreams(const float* amplitude, const float* pitch, const float* symmetry, int ticks)
{
    ampStream = amplitude;
    pitchStream = pitch;
    symStream = symmetry;
    streamTicks = std::max(ticks, 0);
    signal(kUpdateEnabled);
}

void OscDigital3_c::checkReady()
{
    Generator_c::checkReady();
    ready = ampStream != nullptr && pitchStream != nullptr && symStream != nullptr && streamTicks > 0 &&
            paras != nullptr && waveSource != nullptr && sampleRate > kMinSampleRate;
    keptSpanFrames = ready && streamTicks >= kWholeTicks ? kWholeTicks * kTickFrames : -1;
    updateKeptKernelSpans();
}

void OscDigital3_c::noteOn(int newInstance, Note_c newNote, bool takenOver)
{
    if (!ready)
        return;
    Generator_c::noteOn(newInstance, newNote, takenOver);
    // The kept span belongs to the last note's instance and pitch.
    alike = AlikeSpan{};
    update(kUpdateNoteOn, instance, -1);
    if (curRow == nullptr)
        return;
    const float hz = noteFrequency > 0.0f ? noteFrequency : getPlayedFrequency(key, kTrack, kOctave, kSemitone, kCent);
    baseIncrement = hz * sampleRateRecip * static_cast<float>(kTableSize);
    const int zoneNote = getPlayedNote(key, kTrack, kOctave, kSemitone);
    const float* table = nullptr;
    waveSource->getTableForNote(instance, zoneNote, table, rangeFactor);
    std::fill(std::begin(zone), std::end(zone), 0);
    if (!takenOver) {
        const bool freeRun = curRow[kFreeRun].isOn();
        for (double& p : phase)
            p = freeRun ? static_cast<double>(morvaRand() & (kTableSize - 1)) : curRow[kPhase].getFloat();
    }
    pulseOffset = 2.0f * curRow[kPW].getFloat() - 0.95f;
}

double OscDigital3_c::getPhase(int subVoice) const
{
    return subVoice >= 0 && subVoice < kMaxSubVoices ? phase[subVoice] : 0.0;
}

int OscDigital3_c::getZone(int subVoice) const
{
    return subVoice >= 0 && subVoice < kMaxSubVoices ? zone[subVoice] : 0;
}

// Inlined: every render asks, mostly without an input, and a call costs as
// much as the bounds.
[[gnu::always_inline]] inline int OscDigital3_c::boundFrames(int frames, const InBuffer2_c* in) const
{
    int n = std::min(frames, streamTicks * kTickFrames);
    n = std::min(n, output->getFrames() - output->getPosition());
    if (in != nullptr)
        n = std::min(n, in->getFrames() - in->getPosition());
    return std::max(n, 0);
}

bool OscDigital3_c::render(int frames)
{
    // The kept span's common piece goes straight to its kernel, mostly
    // inside the block's read bracket; every other way is out of line, so
    // that it costs the common render no registers.
    if (isKeptKernelSpan(frames) && waveSource->readsInBlock() && renderKeptPiece(frames))
        return wroteResult;
    return renderOtherPiece(frames);
}

[[gnu::noinline]] bool OscDigital3_c::renderOtherPiece(int frames)
{
    if (!oneWaveCopy)
        return renderSubVoices(frames);
    if (!waveSource->readsInBlock())
        return renderOneWaveInOwnRead(frames);
    return renderOtherOneWave(frames);
}

// One read bracket on the wave source for all sub-voices of a block.
[[gnu::noinline]] bool OscDigital3_c::renderSubVoices(int frames)
{
    if (waveSource == nullptr)
        return Generator_c::render(frames);
    const bool ownRead = waveSource->beginRead();
    readHeld = true;
    const bool result = Generator_c::render(frames);
    readHeld = false;
    if (ownRead)
        waveSource->endOwnRead();
    return result;
}

[[gnu::noinline]] bool OscDigital3_c::renderOneWaveInOwnRead(int frames)
{
    const bool ownRead = waveSource->beginRead();
    const bool result = isKeptKernelSpan(frames) && renderKeptPiece(frames) ? wroteResult : renderOtherOneWave(frames);
    if (ownRead)
        waveSource->endOwnRead();
    return result;
}

inline bool OscDigital3_c::isKeptKernelSpan(int frames) const
{
    // (frames - first) / 4 below the count, with no remainder: a remainder
    // rotates into the top bits, far above any count.
    return std::rotr(static_cast<unsigned>(frames - osc::kFirstKernelSpan), 2) < keptKernelSpans;
}

void OscDigital3_c::updateKeptKernelSpans()
{
    keptKernelSpans =
        oneWaveCopy && keptSpanFrames >= osc::kFirstKernelSpan ? (keptSpanFrames - osc::kFirstKernelSpan) / 4 + 1 : 0;
}

// The common piece repeats the kept span set-up (only the amplitude is new)
// straight to its kernel, filling the output's frames from its position;
// false, and nothing done, where it cannot.
[[gnu::always_inline]] inline bool OscDigital3_c::renderKeptPiece(int frames)
{
    if (!keepsAlikeSpan<true>(frames))
        return false;
    float* out = nullptr;
    if (!output->getCommittedMonoWrite(out, frames))
        return false;
    osc::renderKernelSpan(phase[0], alike.span, out, frames);
    return true;
}

[[gnu::noinline]] bool OscDigital3_c::renderOtherOneWave(int frames)
{
    // One copy of the plain wave has an output.
    float* out = nullptr;
    if (!output->getMonoWrite(out))
        return renderNothing();
    // Ready, and no longer than a kept span may be: within the streams.
    if (frames > keptSpanFrames)
        return renderWhole(out, frames);
    const int n = std::max(std::min(frames, output->getFrames() - output->getPosition()), 0);
    if (!keepsAlikeSpan<false>(n))
        return renderNewSpans(out, n);
    osc::renderSpan(phase[0], alikeSpanForPiece(ampStream[0]), out, n);
    output->commitMono();
    return wroteResult;
}

inline const osc::KeptSpan& OscDigital3_c::alikeSpanForPiece(float amp)
{
    alike.span.setAmp(amp);
    std::fill(std::begin(alike.amp), std::end(alike.amp), amp);
    zone[0] = alike.zone;
    return alike.span;
}

[[gnu::noinline]] bool OscDigital3_c::renderWhole(float* out, int frames)
{
    if (!ready)
        return renderNothing();
    return renderNewSpans(out, boundFrames(frames, nullptr));
}

[[gnu::noinline]] bool OscDigital3_c::renderNothing()
{
    setRendering(false);
    return false;
}

// A piece that does not repeat the kept set-up: one span from a new set-up
// when all its ticks are alike, else tick by tick.
[[gnu::noinline]] bool OscDigital3_c::renderNewSpans(float* out, int n)
{
    const int builds = waveSource->getMixBuildCount();
    const WaveROM3_c::Mix* mix = waveSource->getMix(instance);
    if (mix != nullptr) {
        const int ticks = static_cast<int>((static_cast<unsigned>(n) + kTickFrames - 1) / kTickFrames);
        if (ticksAlike(ticks)) {
            if (!(pitchStream[0] == alike.pitch[0] && symStream[0] == alike.symmetry[0] && builds == alike.mixBuilds))
                setUpAlikeSpan(*mix, builds);
            osc::renderSpan(phase[0], alikeSpanForPiece(ampStream[0]), out, n);
        } else {
            detune = 1.0f;
            leaveKeptZone();
            loopWave(*mix, Span{out, nullptr, n}, 0);
        }
    }
    output->commitMono();
    return (mix != nullptr ? 1 : 0) & resultMask;
}

// Whether the piece repeats the kept set-up: no new mix since, and ticks
// that all have its pitch and symmetry and share the first amplitude
// (KeptAmp: the kept one, bit for bit), four ticks at a time (a NaN is
// unlike itself, as in the tick-by-tick test, and never kept).
template <bool KeptAmp> inline bool OscDigital3_c::keepsAlikeSpan(int n) const
{
    if (waveSource->getMixBuildCount() != alike.mixBuilds)
        return false;
    const __m128 first = _mm_set1_ps(ampStream[0]);
    // Each quad against its own lanes of the kept values, which the compares
    // then read from memory.
    const auto repeats = [&](int t) {
        const __m128 kept = _mm_and_ps(_mm_cmpeq_ps(_mm_loadu_ps(pitchStream + t), _mm_load_ps(alike.pitch + t)),
                                       _mm_cmpeq_ps(_mm_loadu_ps(symStream + t), _mm_load_ps(alike.symmetry + t)));
        const __m128 amps = _mm_loadu_ps(ampStream + t);
        const __m128 ampAlike = KeptAmp ? _mm_castsi128_ps(_mm_cmpeq_epi32(
                                              _mm_castps_si128(amps), _mm_castps_si128(_mm_load_ps(alike.amp + t))))
                                        : _mm_cmpeq_ps(amps, first);
        return static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(kept, ampAlike)));
    };
    unsigned lanes = repeats(0);
    if (n > kQuadTicks * kTickFrames)
        lanes |= repeats(kQuadTicks) << kQuadTicks;
    // Every tick of the piece: the first lane that differs (there is one
    // above the eighth) lies past them.
    return __builtin_ctz(~lanes) * kTickFrames >= n;
}

bool OscDigital3_c::ticksAlike(int ticks) const
{
    if (ticks == kWholeTicks)
        return allTicksAlike();
    for (int t = 1; t < ticks; ++t)
        if (!(ampStream[t] == ampStream[0] && pitchStream[t] == pitchStream[0] && symStream[t] == symStream[0]))
            return false;
    return true;
}

void OscDigital3_c::setUpAlikeSpan(const WaveROM3_c::Mix& mix, int builds)
{
    alike.span = osc::keptSpan(setUpTick(mix, baseIncrement, 0, 0));
    std::fill(std::begin(alike.pitch), std::end(alike.pitch), pitchStream[0]);
    std::fill(std::begin(alike.symmetry), std::end(alike.symmetry), symStream[0]);
    alike.mixBuilds = builds;
    alike.zone = zone[0];
}

bool OscDigital3_c::renderDetuned(int frames, float spread)
{
    if (waveSource == nullptr)
        return Generator_c::renderDetuned(frames, spread);
    const bool ownRead = waveSource->beginRead();
    readHeld = true;
    bool together = false;
    const bool result = !copiesOneByOne && renderCopiesTogether(frames, spread, together)
                            ? (together ? 1 : 0) & resultMask
                            : Generator_c::renderDetuned(frames, spread);
    readHeld = false;
    if (ownRead)
        waveSource->endOwnRead();
    return result;
}

bool OscDigital3_c::renderWave(int frames, int subVoice)
{
    return renderVariant<false, &OscDigital3_c::loopWave>(frames, subVoice);
}

bool OscDigital3_c::renderWaveTimesInput(int frames, int subVoice)
{
    return renderVariant<true, &OscDigital3_c::loopTimesInput>(frames, subVoice);
}

bool OscDigital3_c::renderWaveFmByInput(int frames, int subVoice)
{
    return renderVariant<true, &OscDigital3_c::loopFmByInput>(frames, subVoice);
}

bool OscDigital3_c::allTicksAlike() const
{
    // Eight values of each stream against its first, four at a time (a NaN
    // is unlike itself, as in the tick-by-tick test).
    __m128 alike = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (const float* stream : {ampStream, pitchStream, symStream}) {
        const __m128 first = _mm_set1_ps(stream[0]);
        alike = _mm_and_ps(alike, _mm_and_ps(_mm_cmpeq_ps(_mm_loadu_ps(stream), first),
                                             _mm_cmpeq_ps(_mm_loadu_ps(stream + 4), first)));
    }
    return _mm_movemask_ps(alike) == 0xF;
}

osc::Tick OscDigital3_c::setUpTick(const WaveROM3_c::Mix& mix, float base, int subVoice, int t)
{
    osc::Tick tick = setUpSharedTick(t);
    TickPitch pitch;
    const osc::CopyTick copy = setUpCopyTick(mix, base, subVoice, t, pitch);
    tick.inc = copy.inc;
    tick.table = copy.table;
    return tick;
}

inline osc::Tick OscDigital3_c::setUpSharedTick(int t)
{
    // The warp follows its inputs, which mostly stay put from one tick to
    // the next.
    if (!(symStream[t] == warpSymmetry && pulseOffset == warpPulseOffset)) {
        warpSymmetry = symStream[t];
        warpPulseOffset = pulseOffset;
        osc::setWarp(warp, warpSymmetry, warpPulseOffset);
    }
    osc::Tick tick = warp;
    tick.amp = ampStream[t];
    return tick;
}

// Always inlined: called per copy and tick, out of line it spills more than
// its look at the cache costs.
[[gnu::always_inline]] inline osc::CopyTick OscDigital3_c::setUpCopyTick(const WaveROM3_c::Mix& mix, float base,
                                                                         int subVoice, int t, TickPitch& pitch)
{
    // So do increment and zone.
    TickCache& cache = tickCache[subVoice];
    const float m = pitchStream[t];
    if (!(m == cache.pitch && base == cache.base && mix.factor == cache.factor)) {
        cache.pitch = m;
        cache.base = base;
        cache.factor = mix.factor;
        if (pitch.tick != t) {
            pitch.tick = t;
            pitch.factor = osc::pitchFactor(osc::clampPitch(m));
        }
        cache.inc = osc::scaledIncrement(pitch.factor, base, mix.factor);
        cache.zone = zones.zoneFor(cache.inc, cache.zone);
    }
    zone[subVoice] = cache.zone;
    return {mix.zoneTable(cache.zone), cache.inc};
}

inline int OscDigital3_c::endOfAlikeTicks(int t, int n) const
{
    // The ticks after it with the same stream values have the same
    // increment, zone and warp: one span for all of them.
    const bool wholePieceAlike =
        t == 0 && n == kWholeTicks * kTickFrames && streamTicks >= kWholeTicks && allTicksAlike();
    int next = wholePieceAlike ? kWholeTicks : t + 1;
    while (next * kTickFrames < n && ampStream[next] == ampStream[t] && pitchStream[next] == pitchStream[t] &&
           symStream[next] == symStream[t])
        ++next;
    return next;
}

bool OscDigital3_c::renderCopiesTogether(int frames, float spread, bool& result)
{
    // A stereo output takes each copy through its mix slot, which rounds
    // the copies' sum differently: copy by copy there.
    const auto content = output != nullptr ? output->getContent() : InBuffer2_c::Content::none;
    const bool direct = content == InBuffer2_c::Content::none || content == InBuffer2_c::Content::mono;
    const int copies = std::min(subVoiceCount, kMaxSubVoices);
    float* out = nullptr;
    if (renderMode != kModeWave || !ready || !direct || copies > osc::kMaxCopies || !output->getMonoWrite(out))
        return false;
    const int n = boundFrames(frames, nullptr);
    const WaveROM3_c::Mix* mix = waveSource->getMix(instance);
    if (mix != nullptr) {
        leaveKeptZone();
        float base[kMaxSubVoices];
        for (int j = 0; j < copies; ++j)
            base[j] = baseIncrement * detuneFactor(j, spread);
        osc::CopyTick copy[kMaxSubVoices];
        TickPitch pitch;
        for (int f = 0, t = 0; f < n;) {
            const osc::Tick shared = setUpSharedTick(t);
            for (int j = 0; j < copies; ++j)
                copy[j] = setUpCopyTick(*mix, base[j], j, t, pitch);
            const int next = endOfAlikeTicks(t, n);
            const int end = std::min(n, next * kTickFrames);
            osc::renderCopies(phase, shared, copy, copies, out + f, end - f);
            f = end;
            t = next;
        }
    }
    output->commitMono();
    result = mix != nullptr;
    return true;
}

template <bool NeedsInput, OscDigital3_c::VariantLoop Loop> bool OscDigital3_c::renderVariant(int frames, int subVoice)
{
    Span span;
    if (!beginVariant<NeedsInput>(frames, subVoice, span))
        return false;
    if (!readHeld)
        waveSource->beginRead();
    const WaveROM3_c::Mix* mix = waveSource->getMix(instance);
    if (mix != nullptr) {
        leaveKeptZone();
        (this->*Loop)(*mix, span, subVoice);
    }
    if (!readHeld)
        waveSource->endRead();
    output->commitMono();
    return mix != nullptr;
}

template <bool NeedsInput> inline bool OscDigital3_c::beginVariant(int frames, int subVoice, Span& span)
{
    InBuffer2_c* inBus = NeedsInput ? getInput() : nullptr;
    const bool haveInput = !NeedsInput || (inBus != nullptr && inBus->getMonoRead(span.in, true));
    if (output == nullptr || !haveInput || !output->getMonoWrite(span.out) || subVoice < 0 ||
        subVoice >= kMaxSubVoices || !ready) {
        setRendering(false);
        return false;
    }
    span.frames = boundFrames(frames, inBus);
    return true;
}

void OscDigital3_c::loopWave(const WaveROM3_c::Mix& mix, const Span& span, int subVoice)
{
    double p = phase[subVoice];
    const float base = baseIncrement * detune;
    for (int f = 0, t = 0; f < span.frames;) {
        const osc::Tick tick = setUpTick(mix, base, subVoice, t);
        const int next = endOfAlikeTicks(t, span.frames);
        const int end = std::min(span.frames, next * kTickFrames);
        osc::renderSpan(p, tick, span.out + f, end - f);
        f = end;
        t = next;
    }
    phase[subVoice] = p;
}

void OscDigital3_c::loopTimesInput(const WaveROM3_c::Mix& mix, const Span& span, int subVoice)
{
    double p = phase[subVoice];
    const float base = baseIncrement * detune;
    for (int f = 0, t = 0; f < span.frames; f += kTickFrames, ++t) {
        const osc::Tick tick = setUpTick(mix, base, subVoice, t);
        osc::renderSpanTimesInput(p, tick, span.in + f, span.out + f, std::min(kTickFrames, span.frames - f));
    }
    phase[subVoice] = std::fmod(p, static_cast<double>(kTableSize));
}

void OscDigital3_c::loopFmByInput(const WaveROM3_c::Mix& mix, const Span& span, int subVoice)
{
    double p = phase[subVoice];
    const float base = baseIncrement * detune;
    for (int f = 0, t = 0; f < span.frames; f += kTickFrames, ++t) {
        const osc::Tick tick = setUpTick(mix, base, subVoice, t);
        const float m = osc::clampPitch(pitchStream[t]);
        const float fmInc = static_cast<float>(osc::pitchFactor(m) * base * mix.factor);
        osc::renderSpanFm(p, tick, fmInc, span.in + f, span.out + f, std::min(kTickFrames, span.frames - f));
    }
    phase[subVoice] = p;
}
