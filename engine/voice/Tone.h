// Tone_c: one voice. It owns its modules (its children), starts them on a
// note, and carries the voice's modulation routing, built from the program's
// modulation matrix:
//
//   sources       up to 48 float pointers (note, velocity, wheels, envelopes ...);
//                 an index nothing registered reads a constant 1.0
//   destinations  up to 256 float pointers (levels, pitches, cutoff ... and
//                 the amounts of matrix rows); unregistered ones write a dummy
//   routing       four lists of (source, amount, destination) triples:
//                 {block-rate, per-step} x {additive, multiplicative}
//                   additive:        x = x + s a
//                   multiplicative:  x = x (1 + s a)
//
// Per block the product voice sets the destinations' base values, applies the
// block-rate lists and saves the result; per control step (8 frames) it puts
// the saved values back and applies the per-step lists (applyModulations).
// A row that modulates another row's amount ("Matrix Depth") is applied
// before that row (buildOrder).
//
// MorvaTone.h is the product voice with its 12 modules.
#pragma once

#include <cstdint>

#include "engine/voice/InstrumentHost.h"
#include "framework/Note.h"
#include "framework/Part.h"

class InBuffer2_c;
class Instrument_c;

class Tone_c : public InstrumentVoice_i, public PartGroup_c {
public:
    static constexpr int kSourceCount = 48;
    static constexpr int kDestinationCount = 256;
    static constexpr int kAmountCount = 24; // one per matrix row
    static constexpr int kListCapacity = 25;
    static constexpr int kMaxScratchBuses = 8;
    static constexpr int kMaxDepthLevels = 6; // deeper depth chains count as block-rate
    static constexpr int kStepFrames = 8;
    static constexpr float kMinSmoothing = 0.0025f;
    static constexpr float kMaxSmoothing = 0.25f;
    static constexpr float kSmoothingRate = 1400.0f; // coefficient = kSmoothingRate / fs

    enum List { kBlockAdd, kBlockMul, kStepAdd, kStepMul, kListCount };

    // One routing entry; a null source ends a list.
    struct Route {
        const float* source = nullptr;
        const float* amount = nullptr;
        float* destination = nullptr;
    };

    Tone_c();
    ~Tone_c() override;

    // Stores the plug-in, the program globals, the voice index and the buses
    // the voice clears before it renders (its own scratch buses); refused
    // without a host or globals.
    virtual void bind(InstrumentHost_i* host, Part_c* globals, int voiceIndex, InBuffer2_c* const* scratch,
                      int scratchCount);
    // Starts a note on every module (see Tone.cpp for the order of work).
    virtual void startNote(Instrument_c* instrument, NoteC_c note, bool takenOver, bool legato);
    // The pressure target (channel pressure, or polyphonic pressure of the key).
    void setPressure(float pressure) override;
    // One piece; true when the voice has finished. The base renders nothing.
    bool render(int /*frames*/) override { return true; }
    // A note-off for the voice's note: every module's release.
    virtual void releaseNote(Note_c note);
    // The slot was choked: every modulator falls to 0 within 10 ms.
    virtual void quickStop();
    // Every modulator falls to 0 within `seconds`: the voice's slot is wanted
    // for another note at once.
    virtual void quickStop(double seconds);
    void setSampleRate(float fs) override;

    // Builds the four routing lists from matrix rows 0..rows-1 of the globals'
    // set: row r reads parameters firstSource + r, firstDest + r and the
    // amount getAmount(r); destinations firstDepthDest .. + depthDests - 1
    // are the amounts of rows 0 .. depthDests - 1.
    virtual void buildOrder(Part_c* globals, int set, int firstSource, int firstAmount, int firstDest,
                            int firstDepthDest, int rows, int depthDests);
    // The amount of row r; null outside 0..23.
    virtual float* getAmount(int r);
    virtual bool isFadeSource(int s) const;
    virtual bool sourceFlag3(int s) const;
    virtual bool isAdditiveDestination(int d) const;
    virtual bool isBlockRateSource(int s) const;
    // Per control step: advanceStep, the saved destination values back, the
    // per-step lists.
    virtual void applyModulations();
    // Pressure smoothing and the instrument's controller smoothing steps.
    virtual void advanceStep();
    // Per block: destination bases, block-rate lists, save (the product's).
    virtual void sumModulations() {}
    virtual void assignControllerSources() {}
    // The value a destination writes; the dummy when nothing registered it.
    virtual float* getDestination(int d);
    const float* getSource(int s) const;

    // index 0..47 and a pointer, else ignored.
    void registerSource(int index, const float* value, bool blockRate, bool fadeCapable, bool third);
    // index 0..255, else ignored.
    void registerDestination(int index, float* value, bool additive, bool special);

    // Applies one list (the block-rate or the per-step pair).
    static void applyList(const Route* list, bool additive);
    const Route* getList(int which) const;
    // Destination values saved after the block-rate lists; restoreDestinations puts them back.
    void saveDestinations();
    void restoreDestinations();
    bool hasStepRoutes() const { return stepRoutes; }
    // One of the buses the voice clears before it renders (bind); not null.
    bool isScratchBus(const InBuffer2_c* bus) const;
    // Plain rendering takes none of the shortcuts that leave the result
    // unchanged (skipped empty routes, idle modules); tests compare the two.
    // A voice drops what its last pieces kept for the next.
    virtual void setPlainRender(bool on) { plainRender = on; }

    // ---- Note state ----
    InstrumentHost_i* getHost() const { return host; }
    Part_c* getGlobals() const { return globals; }
    Instrument_c* getInstrument() const { return instrument; }
    int getVoiceIndex() const { return voiceIndex; }
    int getInstance() const { return instance; }
    int getKey() const { return key; }
    int getVelocity() const { return velocity; }
    bool isTakenOver() const { return takenOver; }
    float getVelocityValue() const { return velocityValue; }
    float getNoteValue() const { return noteValue; } // (key - 63) / 48
    float getBendUp() const { return bendUp; }
    float getBendDown() const { return bendDown; }
    float getPressure() const { return pressure; }
    float getPressureTarget() const { return pressureTarget; }
    float getSmoothing() const { return smoothing; }

protected:
    struct SourceEntry {
        const float* value;
        bool blockRate;
        bool fadeCapable;
        bool third;
    };
    struct DestinationEntry {
        float* value;
        bool additive;
        bool special;
    };

    // Level of each row (0 .. depthDests + 1) for buildOrder.
    void rowLevels(const int* source, const int* dest, int rows, int firstDepthDest, int depthDests, int* level) const;
    bool rowIsBlockRate(const int* source, const int* dest, int rows, int firstDepthDest, int depthDests, int r,
                        int depth) const;
    void clearLists();
    // The registered destinations that the per-step lists write.
    void collectStepTargets();

    InstrumentHost_i* host = nullptr;
    Part_c* globals = nullptr;
    int voiceIndex = -1;
    InBuffer2_c* scratch[kMaxScratchBuses] = {};
    int scratchCount = 0;

    // Note state.
    Instrument_c* instrument = nullptr;
    int instance = 0; // the parameter row: the instrument's index
    int key = -1;
    int velocity = -1;
    int channel = 0;
    bool takenOver = false;
    float keyBipolar = 0.0f; // key / 127 x 2 - 1
    float keyCurved = 0.0f;  // keyBipolar |keyBipolar| 2, within -1..1
    float keyFrom60 = 0.0f;  // (key - 60) / 48
    float noteValue = 0.0f;  // (key - 63) / 48
    float velocityValue = 0.0f;
    float velocityBipolar = -1.0f; // 2 velocityValue - 1
    float startSign = 1.0f;
    float startRandom = 0.0f;        // 0..1
    float startRandomBipolar = 0.0f; // -1..1

    float pressureTarget = 0.0f;
    float pressure = 0.0f;
    float pressureMinusOne = -1.0f;
    std::uint32_t stepCounter = 0;
    float bendUp = 0.0f; // pitch units (1.0 = 48 semitones)
    float bendDown = 0.0f;
    float smoothing = kMinSmoothing;

    SourceEntry sources[kSourceCount];
    DestinationEntry destinations[kDestinationCount];
    float amounts[kAmountCount] = {};
    Route lists[kListCount][kListCapacity + 1];
    bool stepRoutes = false;
    bool plainRender = false;

    // The registered destinations in index order and their saved values.
    float* registered[kDestinationCount] = {};
    float saved[kDestinationCount] = {};
    int registeredCount = 0;
    int stepTargets[2 * kListCapacity] = {};
    int stepTargetCount = 0;

    float dummyDestination = 0.0f;
    static const float kConstantOne;
};
