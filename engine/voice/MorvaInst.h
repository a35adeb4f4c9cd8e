// MorvaInst_c: the product's instrument. Once per rendered piece it drives
// the instrument's effect chain (chorus, then limiter) and stays active while
// the chorus still has a tail or the limiter's level has not died away.
// getInputBuffer(0) is the bus the chain writes the instrument's output to.
#pragma once

#include "engine/voice/Instrument.h"

// The effect chain as the instrument drives it; the product wires its chorus
// and limiter behind it.
class InstrumentEffects_i {
public:
    virtual ~InstrumentEffects_i() = default;
    // Once every voice has rendered the piece: the voices' filters, which
    // run over groups of voices, into the effect bus (nothing by default).
    virtual void finishVoices(int /*frames*/) {}
    // The chorus processes the piece; inputActive: a voice sounds now or has
    // sounded since the last piece. True while it still has output.
    virtual bool processChorus(bool inputActive, int frames) = 0;
    virtual void processLimiter(int frames) = 0;
    // The limiter's current level (linear).
    virtual float getLimiterLevel() const = 0;
};

class MorvaInst_c : public Instrument_c {
public:
    // Below this limiter level the output has died away.
    static constexpr float kSilentLevel = 1e-4f;

    explicit MorvaInst_c(int outputs) : Instrument_c(outputs) {}

    void setEffects(InstrumentEffects_i* chain) { effects = chain; }
    void setInputBuffer(InBuffer2_c* bus) { inputBus = bus; }
    // The instrument's bus for index 0, null for any other.
    InBuffer2_c* getInputBuffer(int index) override { return index == 0 ? inputBus : nullptr; }
    int getInputBufferCount() const override { return 1; }

protected:
    void finishVoices(int frames) override;
    void updateActive() override;

private:
    InstrumentEffects_i* effects = nullptr;
    InBuffer2_c* inputBus = nullptr;
};
