// The effect bases. VariatorBase_c keeps an effect running for a tail after
// its input turns silent, copies its input to its output when bypassed and
// holds a mode. VariatorInst_c is the base of the effects that read their own
// control streams (distortion, chorus, limiter); VariatorTone_c the base of
// the voice effects that restart on note events and write a mono signal to
// a stereo output with level and pan (filter, ring modulator).
//
// The owner calls processWithTail once per block with whether the input
// sounds; process() runs while it does and for tailSeconds() after it stops.
#pragma once

#include "framework/Part.h"

class VariatorBase_c : public Part_c {
public:
    static constexpr double kTailSeconds = 0.1;

    // Sets the routing request, so the outputs are connected at the first note.
    VariatorBase_c();

    // Active input: marks the effect active after silence and processes.
    // Silent input: the tail (int(tailSeconds x fs) frames) starts when the
    // input was active in the last block, and processes until it is used up.
    // The result: whether the block was processed (for a silent input,
    // whether any tail was left).
    virtual bool processWithTail(bool inputActive, int frames);
    // One block of the effect; true when it wrote output.
    virtual bool process(int /*frames*/) { return false; }
    // processWithTail with whether the input bus holds data this block.
    virtual void forwardToTarget(int frames);
    // Adds the input bus to the output bus when the input holds data.
    virtual void bypass(int frames);
    virtual void setMode(int m) { mode = m; }
    virtual double tailSeconds() const { return kTailSeconds; }
    virtual void markActive() { activeMark = true; }
    void resetEffect() override { resetSelf(); }

    int getMode() const { return mode; }
    bool isMarkedActive() const { return activeMark; }
    int getTailFrames() const { return tailFrames; }

protected:
    // True when the bus exists and holds data this block.
    static bool holdsData(const InBuffer2_c* bus);

    bool activeMark = false;
    bool inputWasActive = false;
    int tailFrames = 0;
    int mode = 0;
};

class VariatorInst_c : public VariatorBase_c {
public:
    static constexpr int kInputSlots = 8;

    using Part_c::setInput;

    // No effect of this product has a level meter.
    virtual void tickMeter(int /*frames*/) {}
    // The module base's addSample / writeSample of a + b.
    virtual void addSampleSum(float*& out, float a, float b) { addSample(out, a + b); }
    virtual void writeSampleSum(float*& out, float a, float b) { writeSample(out, a + b); }
    // Control-stream input slots. The capacity is 0 in this product, so these
    // find no slot: the effects read their own streams.
    virtual void setInput(int index, const float* stream);
    virtual void resetHistory();
    virtual void smoothInputs();
    virtual void advanceRamps();

    int getUsedInputs() const { return usedInputs; }

protected:
    struct InputSlot {
        const float* stream = nullptr;
        const float* cursor = nullptr;
        float value = 0.0f;
        float step = 0.0f;
    };

    int usedInputs = 0;
    int inputCapacity = 0;
    InputSlot inputs[kInputSlots];
};

class VariatorTone_c : public VariatorBase_c {
public:
    // The module base's note-on, then update(kUpdateNoteOn, instance, -1)
    // (a note event reaches it through the module base's noteEvent).
    void noteOn(int instance, Note_c note, bool takenOver) override;

    // Writes the first input (mono) into the output's two sides with a level
    // and a pan, one value each per 8 frames (EffectKernels.h). Missing
    // buses: the rendering flag is cleared and nothing is written.
    virtual bool writePanned(int frames, const float* levelStream, const float* panStream, float& level, float& pan);
};

// Raises the rendering flag for a scope and puts back what it was. A flag
// that already holds the value is left alone: each store is a full fence,
// and the owner that raised it (beginRender) has fenced already.
class RenderingScope {
public:
    explicit RenderingScope(Part_c& part) : part(part), was(part.isRendering())
    {
        if (!was)
            part.setRendering(true);
    }
    ~RenderingScope()
    {
        if (part.isRendering() != was)
            part.setRendering(was);
    }
    RenderingScope(const RenderingScope&) = delete;
    RenderingScope& operator=(const RenderingScope&) = delete;

private:
    Part_c& part;
    bool was;
};
