// Solo and mute across instruments, the host's bar timing and the random
// variation of a sound.
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Random.h"
#include "framework/SafeDivide.h"
#include "plugin/synth/Synth.h"

namespace {

constexpr double kDefaultBarSeconds = 2.0; // one 4/4 bar at 120 bpm
constexpr float kNudgeShare = 0.666f;

// Truncates toward zero within the int range.
int toInt(double x)
{
    // NaN is the only value unequal to itself, so NaN gives 0 instead of an undefined cast.
    if (!(x == x))
        return 0;
    constexpr double kLimit = static_cast<double>(std::numeric_limits<int>::max());
    // Clamps to plus or minus INT_MAX before the cast truncates, so huge or infinite inputs
    // saturate instead of overflowing.
    return static_cast<int>(std::clamp(x, -kLimit, kLimit));
}

float random01()
{
    // Scales the generator's output by its maximum, giving a fraction of that range.
    return static_cast<float>(morvaRand()) / static_cast<float>(kMorvaRandMax);
}

} // namespace

int Synth::getSolo(int instrument, bool effect) const
{
    // Effects keep no solo or mute state here: reads give 0 and the setters below ignore them.
    if (effect)
        return 0;
    return synGloIns.getValue(clampInstrument(instrument), SynGloIns_c::kSolo);
}

int Synth::getMute(int instrument, bool effect) const
{
    if (effect)
        return 0;
    return synGloIns.getValue(clampInstrument(instrument), SynGloIns_c::kMute);
}

void Synth::setSolo(int instrument, bool effect, int value)
{
    if (!effect)
        synGloIns.setValue(clampInstrument(instrument), SynGloIns_c::kSolo, value);
}

void Synth::setMute(int instrument, bool effect, int value)
{
    if (!effect)
        synGloIns.setValue(clampInstrument(instrument), SynGloIns_c::kMute, value);
}

void Synth::recountSolo()
{
    soloCount = 0;
    // Sums the stored solo values of every instrument.
    for (int i = 0; i < instrumentCount; ++i)
        soloCount += getSolo(i, kOfInstrument);
}

void Synth::toggleSoloMute(int n, bool isSolo, int first, int last, bool effect)
{
    first = std::max(first, 0);
    last = std::min(last, instrumentCount - 1);
    if (!openFlag.load() || n < first || n > last || savedMutes.empty())
        return;
    const int before = effect ? fxSoloCount : soloCount;
    auto soloed = [&] {
        int count = 0;
        for (int i = first; i <= last; ++i)
            count += getSolo(i, effect) != 0 ? 1 : 0;
        return count;
    };
    // The first solo in the range saves each instrument's mute, so that clearing the last solo can
    // restore them.
    if (isSolo && before < 1) {
        for (int i = first; i <= last; ++i)
            setSavedMute(i, getMute(i, effect));
    }
    // With isSolo false: a muted instrument loses its solo, and an unmuted one joins an active
    // solo.
    if (!isSolo) {
        if (getMute(n, effect) != 0)
            setSolo(n, effect, 0);
        else if (soloed() > 0)
            setSolo(n, effect, 1);
    } else {
        // With isSolo true, the instrument's solo state decides its mute: soloed means unmuted.
        setMute(n, effect, getSolo(n, effect) != 0 ? 0 : 1);
    }
    const int total = soloed();
    for (int i = first; i <= last; ++i) {
        // While any solo remains, every other instrument is muted unless it is soloed itself.
        if (total > 0 && i != n)
            setMute(i, effect, getSolo(i, effect) != 0 ? 0 : 1);
        else if (total == 0 && before > 0 && (isSolo || i != n))
            setMute(i, effect, getSavedMute(i));
    }
    (effect ? fxSoloCount : soloCount) = total;
    redrawAll();
}

bool Synth::getBarTiming(int& barLength, int& offset, int& numerator, int& denominator, int& bar)
{
    const double rate = sampleRate;
    numerator = 4;
    denominator = 4;
    // Adding 0.1 before truncation absorbs float error: 44100 Hz gives 88200 frames.
    barLength = toInt(rate * kDefaultBarSeconds + 0.1);
    offset = 0;
    const vst::VstTimeInfo* info = getTimeInfo(vst::kVstTempoValid | vst::kVstTimeSigValid | vst::kVstPpqPosValid);
    if (info == nullptr || (info->flags & vst::kVstTempoValid) == 0 || !(info->tempo > 0.0))
        return false;
    if ((info->flags & vst::kVstTimeSigValid) != 0 && info->timeSigNumerator > 0 && info->timeSigDenominator > 0) {
        numerator = info->timeSigNumerator;
        denominator = info->timeSigDenominator;
    }
    const double inv = safeDivideD(1.0, info->tempo);
    // 240 is four quarters of 60 seconds, so 48000 Hz in 3/4 at 120 bpm gives 48000 * 0.75 * 240 /
    // 120 = 72000 frames.
    barLength = toInt(rate * safeDivideD(numerator, denominator) * 240.0 * inv + 0.1);
    const bool playing = (info->flags & vst::kVstTransportPlaying) != 0;
    double pos = playing ? info->ppqPos : safeDivideD(samplePosition, barLength) * numerator;
    int lower = 0;
    // A negative position is moved one bar forward, and the bar index is lowered by one to match.
    if (pos < 0.0) {
        pos += numerator;
        lower = 1;
    }
    bar = toInt(std::floor(safeDivideD(pos, numerator))) - lower;
    // The remainder in beats becomes frames: at 48000 Hz and 120 bpm, pos 5.5 in 4/4 leaves 1.5
    // beats, which is 36000 frames.
    offset = toInt(std::fmod(pos, static_cast<double>(numerator)) * rate * inv * 60.0 + 0.25);
    return playing;
}

void Synth::randomizeParas(int instrument, const int* list)
{
    if (list == nullptr)
        return;
    if (instrument == -1)
        instrument = currentInstrument;
    // The new values and the effects' reset they bring land between blocks.
    LoadingScope load(*this);
    if (!load.isHeld())
        return;
    // Turns the generation range from percent into a 0 to 1 scale.
    const float g = static_cast<float>(synGlo.getValue(0, SynGlo_c::kGenerationRange)) / 100.0f;
    // The list ends at its first negative index.
    for (const int* index = list; *index >= 0; ++index) {
        const ParaTarget target = lookupPara(*index);
        Parameter_c* parameter =
            target.module != nullptr ? target.module->getPara(target.instance, target.para) : nullptr;
        // The first entry that is unknown or belongs to another instrument ends the whole walk,
        // and the refresh below is skipped.
        if (target.instance != instrument || parameter == nullptr)
            return;
        // Nudges with chance about 1 - 0.666 * g: at g = 0.5, roughly two draws in three.
        if (random01() >= kNudgeShare * g) {
            const float h = parameter->getNormalized();
            const float r = random01();
            // Moves toward 1 by a share of the headroom, or toward 0 by a share of h: h 0.4, r
            // 0.75, g 0.5 gives 0.55.
            const float moved = r >= 0.5f ? h + (r - 0.5f) * 2.0f * g * (1.0f - h) : h - (0.5f - r) * 2.0f * g * h;
            parameter->setNormalized(moved);
            target.module->paraChanged(target.instance, target.para);
        } else {
            parameter->setNormalized(random01());
        }
    }
    refreshInstrumentPrg(instrument);
}
