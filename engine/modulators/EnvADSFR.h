// The voice's attack-decay-sustain/fade-release envelope (amplitude and
// filter). Stages: 0 attack to 1, 1 decay to "S Level", 2 sustain or fade
// (up to 1 or down to 0 in "F Time", holding for "F Time" 0), 3 release to 0,
// 4 ended, 99 quick stop. Times in seconds, or in sixteenth notes with
// "Sync"; with "Log Decay" each stage is a curve of shape "A c".."R c".
#pragma once

#include "engine/modulators/Envelope.h"
#include "framework/ChunkSection.h"

class EnvADSFR_c : public Envelope_c {
public:
    enum Para {
        kVersion,
        kATime,
        kDTime,
        kSLevel,
        kFTime,
        kRTime,
        kPitchScal,
        kVelocScal,
        kVelocityAttack,
        kLogDecay,
        kAc,
        kDc,
        kFc,
        kRc,
        kSync,
        kASync,
        kDSync,
        kFSync,
        kRSync,
        kParaCount
    };
    enum Stage { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3, kEnded = 4, kQuickStop = 99 };
    static constexpr std::int32_t kTypeId = makeTypeId('M', 'E', '0', '3');

    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }

    // Starts the attack (unless legato) from 0 or, for a taken-over voice,
    // from the level it has.
    void noteEvent(int instance, Note_c note, bool takenOver, bool legato) override;
    // Starts the release unless the envelope has ended.
    void noteOff(int instance, Note_c note) override;
    // The current segment ran out.
    void process() override;

    // Enters stage s and hands its first segment to the voice.
    virtual void setStage(int s);
    // Ticks of stage s: 0 without parameters or sample rate, at least 1
    // otherwise, "no further segment" past the release.
    virtual int stageTicks(int s);

private:
    const Parameter_c& para(int p) const { return curRow[p]; }
    float stageTargetOf(int s) const;
    int fadeDirection() const;
    float stageCurve(int s) const;
    double stageSeconds(int s);
    void end();
};
