// A low-frequency oscillator as a modulator: one cycle of its waveform is a
// chain of straight segments from a breakpoint table (LfoShape.h), or a
// stream of random values, handed to the voice's cells segment by segment.
// The rate is "Frequency" in Hz or, with the note-value list above "Off",
// a note length at the host tempo. The chorus runs three of these.
#pragma once

#include "engine/modulators/LfoShape.h"
#include "engine/modulators/Modulator.h"
#include "framework/ChunkSection.h"

#include <cstdint>

class LFOSimp_c : public Modulator_c {
public:
    enum Para {
        kVersion,
        kOnOff,
        kWaveform,
        kFrequency,
        kSync,
        kNoteValue,
        kUnused6,
        kReserve7,
        kReserve8,
        kUnused9,
        kSymmetry,
        kParaCount
    };
    static constexpr std::int32_t kTypeId = makeTypeId('M', 'L', '0', '2');

    // Fills the random table.
    LFOSimp_c();

    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // Turning "Sync" off clears the tempo choice and the switch returns to On.
    bool paraChanged(int set, int para) override;
    // Restarts the waveform (unless legato).
    void noteEvent(int instance, Note_c note, bool takenOver, bool legato) override;
    // The next segment.
    void process() override;

    // Cycles per control tick for an instance's parameters (noise and
    // sample-and-hold at 1/32 of it); 0 without parameters or sample rate.
    virtual double getRate(int instance);
    // Positions the waveform at phase x (0..1) and writes the cells.
    virtual void setPhase(float x);

    const LfoWaveState& getWaveState() const { return wave; }

protected:
    const Parameter_c& para(int p) const { return curRow[p]; }
    // The rate in Hz that segments start with now.
    double currentRate() const;
    LfoClock clock() const;
    // Reads the waveform parameter and starts the segment after the current one.
    void nextSegment();
    // The waveform part of a note event.
    void restartWave(bool takenOver, bool legato);
    // setPhase without writing the cells.
    void positionAt(float x);
    // Changes the rate modulation mid-segment and writes the cells.
    void rescaleRate(float r);
    void writeWaveCells();

    LfoWaveState wave;
    std::uint8_t randomTable[256];
};
