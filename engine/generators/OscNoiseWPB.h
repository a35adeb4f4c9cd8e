// OscNoiseWPB_c: the voice's noise source in three colours ("White",
// "Pink ", "Brown"), read from a process-wide table of 512 random values
// and scaled by an amplitude stream (or 1 with the stream flag off). Every
// render mode gives the same noise.
#pragma once

#include "engine/generators/Generator.h"
#include "engine/generators/NoiseKernel.h"
#include "framework/ChunkSection.h"

class OscNoiseWPB_c : public Generator_c {
public:
    enum Para { kVersion, kOnOff, kMode, kParaCount };
    enum Mode { kWhite, kPink, kBrown, kModeCount };
    static constexpr std::int32_t kTypeId = makeTypeId('G', 'C', 'N', '1');
    static constexpr int kTableSize = noise::kTableSize;
    static constexpr int kTickFrames = noise::kTickFrames;
    static constexpr float kMinCoefRate = 10000.0f;
    static constexpr float kMinReadyRate = 22000.0f;

    // The process-wide table of random values (filled by the voice).
    static float* noiseTable();
    // Fills it with rnd() x 2 / 32767 - 1.
    static void fillNoiseTable(noise::RandomFn rnd);

    explicit OscNoiseWPB_c(std::uint8_t resultMask = 0);

    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // Only above 10000 Hz: the module's rate and the filter coefficients.
    void setSampleRate(float fs) override;
    // Restarts the table at index 0 with cleared filters.
    void noteOn(int instance, Note_c note, bool takenOver) override;
    // Ready with the amplitude stream and parameters above 22000 Hz.
    void checkReady() override;
    bool renderWave(int frames, int subVoice) override;
    bool renderWaveTimesInput(int frames, int subVoice) override { return renderWave(frames, subVoice); }
    bool renderWaveFmByInput(int frames, int subVoice) override { return renderWave(frames, subVoice); }

    // The amplitude stream (`ticks` values, one per 8 frames) and whether it is used.
    void setAmplitudeStream(const float* amplitude, int ticks);
    void setAmplitudeStreamOn(bool on) { ampStreamOn = on; }
    // The random source for the pink jumps and index restarts.
    void setRandom(noise::RandomFn rnd);

    const noise::State& getState() const { return state; }

private:
    bool ampStreamOn = false;
    const float* ampStream = nullptr;
    int streamTicks = 0;
    noise::State state;
    noise::Coefs coefs;
    noise::RandomFn random;
};
