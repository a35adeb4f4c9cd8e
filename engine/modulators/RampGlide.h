// The glide: at a note start a pitch offset (in the voice's pitch units, 1.0
// = 48 semitones, which the oscillators turn into the ratio Q(m)^4) ramps to
// 0. Modes "OFF ", "HELD" (only when the previous note is still held), " ON "
// (both from the previous note's sounding pitch: the offset whose ratio is
// that pitch over the new note's) and "BEND" (a fixed offset of "Bend"
// semitones, "Bend" / 48). The voice also follows the ramp's progress
// through the progress cell to glide its note values: the share of the start
// offset that the current segment covers per tick, negative (-1 / ticks per
// tick on a straight ramp), so the note values follow the ramp's curve.
#pragma once

#include "engine/modulators/Envelope.h"
#include "framework/ChunkSection.h"

class RampGlide_c : public Envelope_c {
public:
    enum Para { kVersion, kGlideMode, kBend, kTime, kConst, kTimeSync, kCurve, kParaCount };
    enum Mode { kModeOff, kModeHeld, kModeOn, kModeBend };
    enum Const { kConstTime, kConstRate };
    static constexpr std::int32_t kTypeId = makeTypeId('M', 'R', 'G', '0');

    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }

    // Sets the start offset and the glide time for the new note.
    void noteEvent(int instance, Note_c note, bool takenOver, bool legato) override;
    // The next curve segment, or the end of the ramp.
    void process() override;

    // The key that sounded before on this channel (-1: none) and whether it
    // is still held; the voice calls it before the note event.
    virtual void setRange(int previousKey, bool previousHeld);
    // The previous note's sounding frequency over the new note's, for the
    // next note event only (the voice calls it before the note event);
    // without it, the keys' distance in equal temperament.
    void setStartRatio(double ratio) { startRatio = ratio; }
    // Starts the ramp from the start offset to 0 over the glide time.
    virtual void startRamp();

    // The voice's cell for the ramp's progress per tick.
    void setProgressCell(float* progress) { progressCell = progress; }
    bool isGliding() const { return gliding; }
    // Seconds of the current glide; 0 when there is nothing to glide.
    float getGlideTime() const { return glideTime; }

private:
    const Parameter_c& para(int p) const { return curRow[p]; }
    void writeProgress(float step);
    // The progress per tick of a segment that moves the value by `step`.
    float progressOf(float step) const;
    float startOffset(double ratio);
    float glideSeconds(int distance) const;

    int previousKey = -1;
    bool previousHeld = false;
    double startRatio = 0.0; // 0: not given
    float glideTime = 0.0f;
    float rampStart = 0.0f; // the offset the ramp started from
    int rampTicks = 1;
    bool gliding = false;
    float* progressCell = nullptr;
};
