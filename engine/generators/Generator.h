// Generator_c: the base of the voice's sound generators (oscillator and
// noise). It holds the wave-source binding, turns the played note into a
// pitch, and dispatches a block to one of three render variants, once or as
// 3 or 5 detuned copies (renderDetuned) that all add into the same output.
#pragma once

#include <cstdint>

#include "framework/Part.h"

class WaveROM3C_c;

class Generator_c : public Part_c {
public:
    enum RenderMode { kModeWave = 0, kModeFmByInput = 1, kModeTimesInput = 2 };
    static constexpr int kMaxSubVoices = 5;
    static constexpr float kMinSpread = 0.001f;

    explicit Generator_c(std::uint8_t resultMask = 0);

    // Binds to the host without a tuning table (note 60, 440 Hz).
    virtual void bindGenerator(ModuleHost_i* host);
    virtual void setRenderMode(int mode);
    virtual void setMode2(int mode);
    // One block: the stored spread's detuned copies, or one copy.
    virtual bool render(int frames);
    // Sub-voices 0..count-1 at their detune factors for spread x.
    virtual bool renderDetuned(int frames, float spread);
    // 1, 1 + 0.0011 x, 1 - 0.00117 x, 1 - 0.00056 x, 1 + 0.0006 x.
    virtual float detuneFactor(int subVoice, float spread) const;
    // The variant the render mode selects; nothing for other modes.
    virtual bool renderVoice(int frames, int subVoice);
    virtual bool renderWave(int /*frames*/, int /*subVoice*/) { return false; }
    virtual bool renderWaveTimesInput(int /*frames*/, int /*subVoice*/) { return false; }
    virtual bool renderWaveFmByInput(int /*frames*/, int /*subVoice*/) { return false; }

    // 60 without a tuning table; else the key (the fixed note with tracking
    // off) + octave x 12 + semitone, from the current row.
    int getPlayedNote(int key, int trackPara, int octavePara, int semitonePara) const;
    // The played note + cent / 100 in Hz (440 without a tuning table).
    float getPlayedFrequency(int key, int trackPara, int octavePara, int semitonePara, int centPara) const;

    void setWaveSource(WaveROM3C_c* source)
    {
        waveSource = source;
        updateOneWaveCopy();
    }
    WaveROM3C_c* getWaveSource() const { return waveSource; }
    // 3 or 5 detuned copies (other counts are refused).
    void setSubVoiceCount(int count);
    int getSubVoiceCount() const { return subVoiceCount; }
    void setStoredSpread(float spread)
    {
        storedSpread = spread;
        updateOneWaveCopy();
    }
    int getRenderMode() const { return renderMode; }
    void setOutputs(InBuffer2_c* bus, std::int64_t channel) override
    {
        Part_c::setOutputs(bus, channel);
        updateOneWaveCopy();
    }
    void setOutputsFor(int forInstance, InBuffer2_c* bus, std::int64_t channel) override
    {
        Part_c::setOutputsFor(forInstance, bus, channel);
        updateOneWaveCopy();
    }

protected:
    static constexpr int kNotesPerOctave = 12;

    int fixedNote = 24;
    int subVoiceCount = kMaxSubVoices;
    float detune = 1.0f; // factor of the sub-voice being rendered
    int renderMode = kModeWave;
    int mode2 = 0;
    float storedSpread = 0.0f;
    std::uint8_t resultMask;
    // A wave source, an output, the wave variant, no stored spread and not
    // barred: render() is one copy of the plain wave. Kept as one flag, which
    // the setters of the five keep up to date, because the oscillator's render
    // asks it every piece.
    bool oneWaveCopy = false;
    WaveROM3C_c* waveSource = nullptr;

    // Sends even one copy of the plain wave through the generator's loop.
    void barOneWaveCopy(bool barred)
    {
        oneWaveCopyBarred = barred;
        updateOneWaveCopy();
    }
    // Called whenever a setter has set oneWaveCopy again.
    virtual void oneWaveCopyUpdated() {}

private:
    void updateOneWaveCopy()
    {
        oneWaveCopy = waveSource != nullptr && output != nullptr && renderMode == kModeWave &&
                      !(storedSpread > kMinSpread) && !oneWaveCopyBarred;
        oneWaveCopyUpdated();
    }

    bool oneWaveCopyBarred = false;
};
