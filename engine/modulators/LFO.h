// The voice LFO: LFOSimp_c times a delay/attack/decay gain envelope, with a
// start phase. The voice receives the product as straight pieces, each up to
// whichever ends first, the waveform segment or the gain stage.
#pragma once

#include "engine/modulators/LFOSimp.h"

class LFO_c : public LFOSimp_c {
public:
    enum Para {
        kVersion,
        kOnOff,
        kWaveform,
        kFrequency,
        kSync,
        kNoteValue,
        kDelay,
        kAttack,
        kDecay,
        kUndefined9,
        kSymmetry,
        kPhase,
        kKeyTrack,
        kParaCount
    };
    static constexpr std::int32_t kTypeId = makeTypeId('M', 'L', '0', '1');

    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // Restarts waveform, phase and gain envelope; a legato note on a
    // taken-over voice continues all of them.
    void noteEvent(int instance, Note_c note, bool takenOver, bool legato) override;
    void process() override;
    // Positions the waveform at phase x at full gain, without envelope.
    void setPhase(float x) override;

    // Rate modulation r (the rate times 2^(2r)) from now on, also for the
    // running segment; ignored when it moves by less than 0.001.
    void setRateMod(float r);
    // Enters gain stage s: 0 delay, 1 attack, 2 decay, 3 silent.
    void setEnvStage(int s);
    // Hands the next piece to the voice.
    void emit();

    const LfoGain& getGainState() const { return gain; }

private:
    LfoGain gain;
};
