// OscDigital3_c: the voice's wavetable oscillator. A note-on sets the base
// increment (the frequency the voice gives for its key, else the played
// note's from the tuning table, in table samples per frame) and, unless the
// voice is taken over, the start phases. Per control tick the voice's
// streams give amplitude, pitch relative to the played note (1.0 = 48
// semitones up) and symmetry; the increment follows the pitch polynomial,
// and the zone table is chosen for the frequency actually played, so every
// partial stays below 0.475 fs.
#pragma once

#include <limits>

#include "engine/generators/Generator.h"
#include "engine/generators/OscKernel.h"
#include "engine/generators/WaveROM3.h"
#include "framework/ChunkSection.h"

class OscDigital3_c final : public Generator_c {
public:
    enum Para { kVersion, kOnOff, kCent, kOctave, kSemitone, kTrack, kFreeRun, kPW, kPhase, kParaCount };
    static constexpr std::int32_t kTypeId = makeTypeId('G', 'O', 'D', '2');
    static constexpr int kTableSize = osc::kTableSize;
    static constexpr int kTickFrames = osc::kTickFrames;
    static constexpr float kMinSampleRate = 1000.0f;

    explicit OscDigital3_c(std::uint8_t resultMask = 0);

    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    void setSampleRate(float fs) override;
    void noteOn(int instance, Note_c note, bool takenOver) override;
    // Ready with streams, parameters, wave source and a rate above 1000 Hz.
    void checkReady() override;
    bool render(int frames) override;
    bool renderDetuned(int frames, float spread) override;
    bool renderWave(int frames, int subVoice) override;
    bool renderWaveTimesInput(int frames, int subVoice) override;
    bool renderWaveFmByInput(int frames, int subVoice) override;

    // The voice's control streams, `ticks` values each (one per 8 frames).
    void setStreams(const float* amplitude, const float* pitch, const float* symmetry, int ticks);
    // The frequency in Hz that the next note-ons play in place of the
    // played note's own (the voice's key through its tuning, with the master
    // tuning); 0, the default: the played note's.
    void setNoteFrequency(float hz) { noteFrequency = hz; }
    // Spread copies one after another, and a single copy too, through the
    // generator's own loop instead of side by side in one pass or straight
    // to the wave loop (tests compare the two).
    void setCopiesOneByOne(bool on)
    {
        copiesOneByOne = on;
        barOneWaveCopy(on);
    }

    double getPhase(int subVoice) const;
    float getBaseIncrement() const { return baseIncrement; }
    int getZone(int subVoice) const;

private:
    // A sub-voice's last increment inputs and what they gave.
    struct TickCache {
        float pitch = std::numeric_limits<float>::quiet_NaN();
        float base = 0.0f;
        float factor = 0.0f;
        float inc = 0.0f;
        int zone = 0;
    };
    // What one render of a variant reads and writes: the output (and the
    // input) at their write positions, over `frames` frames.
    struct Span {
        float* out = nullptr;
        float* in = nullptr;
        int frames = 0;
    };
    // One variant's loop over the ticks of a span, from and back to the
    // sub-voice's phase.
    using VariantLoop = void (OscDigital3_c::*)(const WaveROM3_c::Mix& mix, const Span& span, int subVoice);
    // The variants' shared frame: buses, the wave source's read bracket and
    // the commit around one loop (a template, so that each variant's loop
    // is inlined into its own copy).
    template <bool NeedsInput, VariantLoop Loop> bool renderVariant(int frames, int subVoice);
    // The buses and frames of a render; false (and not rendering) when it cannot.
    template <bool NeedsInput> bool beginVariant(int frames, int subVoice, Span& span);
    // Spans of alike ticks; the product with the input; the input as pitch modulation.
    void loopWave(const WaveROM3_c::Mix& mix, const Span& span, int subVoice);
    void loopTimesInput(const WaveROM3_c::Mix& mix, const Span& span, int subVoice);
    void loopFmByInput(const WaveROM3_c::Mix& mix, const Span& span, int subVoice);
    // Ticks of a whole piece (64 frames).
    static constexpr int kWholeTicks = 8;
    // The first kWholeTicks values of each stream all equal their first.
    bool allTicksAlike() const;
    // The first `ticks` values of each stream all equal their first.
    bool ticksAlike(int ticks) const;
    // Ticks compared four at a time.
    static constexpr int kQuadTicks = 4;
    // Every piece but the kept span's common one in the block's read bracket.
    bool renderOtherPiece(int frames);
    // The kept span's common piece; false, and nothing done, where it is not one.
    bool renderKeptPiece(int frames);
    // One copy of the plain wave (no spread), without the generator's
    // dispatch, not the kept span's common piece.
    bool renderOtherOneWave(int frames);
    // A kept span's common piece, one copy of the plain wave: a kernel span
    // (osc::isKernelSpan) no longer than a kept span may be.
    bool isKeptKernelSpan(int frames) const;
    void updateKeptKernelSpans();
    void oneWaveCopyUpdated() override { updateKeptKernelSpans(); }
    // The same outside the block's read bracket, in one of its own.
    bool renderOneWaveInOwnRead(int frames);
    // A render that cannot: not rendering.
    bool renderNothing();
    // One copy's piece into out, the whole way (not ready, or longer than
    // a kept span may be).
    bool renderWhole(float* out, int frames);
    // The spread copies, or one copy of another variant, through the generator.
    bool renderSubVoices(int frames);
    // No new mix since the kept span was set up, and the piece's ticks (a
    // whole piece at most, from streams of a whole piece) have its pitch and
    // symmetry and the first amplitude (KeptAmp: the span's own): the piece
    // is one span from the kept set-up (with the first amplitude).
    template <bool KeptAmp> bool keepsAlikeSpan(int frames) const;
    // One copy's piece of n frames into out, not from the kept set-up.
    bool renderNewSpans(float* out, int n);
    // The kept span with the piece's amplitude (its first tick's), which it
    // keeps; sub-voice 0 takes its zone.
    const osc::KeptSpan& alikeSpanForPiece(float amp);
    // Before other ticks than the kept span's set the zones: the next piece
    // that repeats the kept span sets it up again, and with it sub-voice 0's
    // zone, which the common piece never sets. The kept pitch is none: a
    // NaN, which no compare matches (the amplitude's compares bits, which an
    // amplitude stream may hold).
    void leaveKeptZone() { alike.pitch[0] = AlikeSpan::kNone; }
    // Sets up sub-voice 0's span for the first tick's values and a mix
    // fetched after the mix count `builds` was read.
    void setUpAlikeSpan(const WaveROM3_c::Mix& mix, int builds);
    // Tick t's table, amplitude, increment and warp for a sub-voice.
    osc::Tick setUpTick(const WaveROM3_c::Mix& mix, float base, int subVoice, int t);
    // Tick t's warp and amplitude, shared by every sub-voice.
    osc::Tick setUpSharedTick(int t);
    // Tick t's pitch factor, worked out at most once for all sub-voices.
    struct TickPitch {
        int tick = -1;
        double factor = 0.0;
    };
    // Tick t's table and increment for a sub-voice.
    osc::CopyTick setUpCopyTick(const WaveROM3_c::Mix& mix, float base, int subVoice, int t, TickPitch& pitch);
    // The end of the run of ticks from t that share every stream value
    // (a tick index; the span it gives ends at min(n, end x 8)).
    int endOfAlikeTicks(int t, int n) const;
    // The detuned copies side by side in one pass, when the plain variant
    // writes straight into a mono output; false when it cannot.
    bool renderCopiesTogether(int frames, float spread, bool& result);
    // Frames that the output (and input), the streams and the block allow.
    int boundFrames(int frames, const InBuffer2_c* in) const;

    const float* ampStream = nullptr;
    const float* pitchStream = nullptr;
    const float* symStream = nullptr;
    int streamTicks = 0;
    // The longest piece that may repeat the kept span set-up: a whole one,
    // when ready with streams of a whole piece; else -1 (none).
    int keptSpanFrames = -1;
    // The kernel spans up to keptSpanFrames (none below the first), while
    // render() is one copy of the plain wave (none otherwise).
    unsigned keptKernelSpans = 0;
    // What a render that wrote returns (1 & resultMask).
    const bool wroteResult;
    double phase[kMaxSubVoices] = {};
    int zone[kMaxSubVoices] = {};
    float baseIncrement = 0.0f;
    float noteFrequency = 0.0f;
    float pulseOffset = 0.05f;
    float rangeFactor = 1.0f;
    osc::ZoneFinder zones;
    TickCache tickCache[kMaxSubVoices];
    float warpSymmetry = std::numeric_limits<float>::quiet_NaN(); // the warp's inputs
    float warpPulseOffset = 0.0f;
    osc::Tick warp;
    // Sub-voice 0's span set-up for a piece whose ticks are all alike, kept
    // for the next such piece while its inputs stay: the first tick's pitch
    // and symmetry, and the wave source's mix count (no new mix) here; the
    // base increment and the pulse offset until the next note-on, which
    // drops it. The amplitude is the last such piece's.
    struct AlikeSpan {
        static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
        // Once per tick of a whole piece.
        alignas(16) float pitch[kWholeTicks] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
        alignas(16) float symmetry[kWholeTicks] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
        alignas(16) float amp[kWholeTicks] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
        int mixBuilds = -1;
        int zone = 0;
        osc::KeptSpan span;
    };
    AlikeSpan alike;
    bool readHeld = false; // render() holds the wave source's read bracket
    bool copiesOneByOne = false;
};
