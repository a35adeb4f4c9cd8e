// One multitimbral part of the plug-in. Start here for the voice folder:
//
//   MIDI intake --queueMidi--> MidiIntake --block start--> MidiQueue (sorted by frame)
//   processBlock: renders the block in pieces up to each event's frame (and
//   cut at tempo ticks), handing each event to doMidi on the way:
//     note-on/off --> the host's voice forwarders --> VoiceTable_c slots
//     controllers, bend, pressure --> the modulation sources below
//   renderFrames: sub-pieces of kSubBlockFrames; renderVoices renders the
//   voices a steal took the slot from while they fade out (the host's
//   renderFadingVoices), every voice the instrument owns (InstrumentVoice_i),
//   the newest last, then finishVoices (MorvaInst_c: the voices' filters in
//   groups) and updateActive (MorvaInst_c: chorus and limiter).
//
// The voices read the controller values through controls() (as received) and
// smoothed() (smoothed per block, one or two sub-steps).
//
// Threads: queueMidi may come from any thread and never waits (the intake
// ring); the event queue, the voices and the controller state belong to the
// render: processBlock, and whoever holds the engine while no block runs (a
// load, a reset; see Synth::LoadingScope). Nothing on the render path
// allocates or locks. What other threads set while blocks render (voice
// limit, outputs, volume follow, the tick period) is held in relaxed atomics;
// the shared LFOs' rates and starts are set by reactions that run on the
// render's side, so a note-on reads them as one group.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/voice/InstrumentHost.h"
#include "engine/voice/MidiIntake.h"
#include "engine/voice/MidiQueue.h"
#include "engine/voice/VoiceTable.h"
#include "foundation/Relaxed.h"
#include "framework/Note.h"
#include "framework/Part.h"

class InBuffer2_c;

class Instrument_c : public Part_c {
    friend class VoiceTable_c; // keeps the sounding and held counts

public:
    static constexpr int kChannels = 16;
    static constexpr int kAllChannels = 16;
    static constexpr int kKeys = 128;
    static constexpr int kHighestKey = 127; // keys outside 0..127 are folded into it by octaves
    static constexpr int kMaxOutputs = 6;
    static constexpr int kMaxBuses = 8; // input buses that getInputBuffer may offer
    static constexpr int kSubBlockFrames = 64;
    static constexpr int kMonoLfos = 5;
    static constexpr int kMaxSmoothSteps = 2;
    static constexpr float kSmoothRate = 1400.0f; // coefficient = kSmoothRate / fs
    static constexpr float kMinSmooth = 0.0025f;
    static constexpr float kMaxSmooth = 0.25f;
    static constexpr double kMinRateFactor = 0.0833;
    static constexpr double kMaxRateFactor = 16.01;
    static constexpr int kRpnNone = -1;
    static constexpr int kRpnBendRange = 0;
    static constexpr int kSustainThreshold = 31; // pedal values above this hold notes

    // Controller values as received (volume: value / 127 - 1; pan and the
    // general-purpose controllers: 2 x value / 127 - 1, pan 64 exactly 0).
    struct Controls {
        float modWheel = 0.0f;
        float breath = 0.0f;
        float foot = 0.0f;
        float expression = 1.0f;
        float volume = 0.0f;
        float currentVolume = 0.0f; // follows volume while volume-follow is on
        float pan = 0.0f;
        float general[4] = {}; // controllers 16..19
        float assign1 = 0.0f;  // the controller named by "MW Source"
        float assign2 = 0.0f;  // the controller named by "AT Source"
        float pressure = 0.0f;
        float bend = 0.0f;                // -1..1
        float keySource = 60.0f / 127.0f; // last note-on key / 127
        float sign = -1.0f;               // flips at every note start
    };

    // Smoothed controller values and their minus-one forms (value - 1).
    enum Smoothed { kBend, kModWheel, kBreath, kFoot, kExpression, kAssign1, kAssign2, kSmoothedCount };
    struct SmoothedValues {
        float value[kSmoothedCount] = {};
        float minusOne[kSmoothedCount] = {};
        float bendUp = 0.0f;   // positive part of the bend
        float bendDown = 0.0f; // negative part, as a positive number
    };

    // outputs clamped into 1..kMaxOutputs.
    explicit Instrument_c(int outputs);
    ~Instrument_c() override;

    using Part_c::noteOff;
    using Part_c::noteOn;

    // ---- Set-up and lifecycle ----
    // Binds owner, index and voice count; nothing without a host.
    virtual void setup(InstrumentHost_i* host, int index, int voices);
    // All notes off on every channel, then resetState (after the module reset).
    void reset() override;
    // Queue, controllers, sustain, voice pointers and key records back to rest.
    virtual void resetState();
    // The shared LFO phases become 0, then the module start.
    void start() override;
    void setSampleRate(float fs) override;
    void refresh() override;
    // MIDI on or off; off empties the queue (and the intake) and stops the
    // instrument's voices: the engine's side only.
    virtual void setActive(bool on);
    // The same flag without either step.
    virtual void setEnabled(bool on) { midiEnabled = on; }
    virtual void setVoiceCount(int n);
    // Frames of the current block rendered so far (audio thread).
    int getRenderPosition() const { return renderPosition; }
    virtual int getVoiceLimit() const { return voiceLimit; }
    void setMono(bool on) { monoFlag = on; }
    // Monophonic: a limit of 1 with the mono flag set.
    virtual bool isMono() const { return voiceLimit == 1 && monoFlag; }
    virtual void setFirstOutput(int first) { firstOutput = first; }
    virtual void setRateFactor(double factor);
    virtual void setVolumeFollow(bool on) { volumeFollow = on; }

    // ---- Events and blocks ----
    // Hands one message over at its frame offset of the next block (any
    // thread; never waits). Dropped while MIDI is off or the intake is full.
    virtual void queueMidi(int frame, const std::uint8_t bytes[3]);
    // Takes the MIDI handed over since the last block; true when the block
    // has work (a voice or an effect tail sounds, or an event is queued).
    bool hasBlockWork();
    // Renders one host block with its events.
    virtual void processBlock(int frames);
    // The same after hasBlockWork has taken the block's MIDI.
    void processTakenBlock(int frames);
    virtual void process(int frames) { processBlock(frames); }
    // Handles one message; checkAccept lets the host reject notes.
    virtual void doMidi(const std::uint8_t bytes[3], bool checkAccept);
    virtual void doController(int channel, int number, int value);
    virtual void setSustain(int channel, bool on);
    virtual void setPressure(float pressure);
    virtual void allNotesOff(int channel);
    // Forgets the note recorded for a (folded) key.
    virtual void noteOffKey(int key);
    virtual void noteOn(NoteC_c note);
    virtual void noteOff(NoteC_c note);

    // ---- Called by the voice slot table and the voices ----
    // Asks the host to choke the slot's voice.
    virtual void chokeSlot(int slot);
    // A slot was taken from this instrument: remembers whether it was held.
    virtual void recordStolenSlot(int slot, int key);
    virtual bool getStolenHeldFlag() const { return stolenWasHeld; }
    virtual void setFirstNoteFlag(int channel, bool first);
    virtual bool getFirstNoteFlag(int channel) const;
    // The voice that last started a note on a channel.
    virtual void setVoicePointer(int channel, InstrumentVoice_i* voice);
    virtual InstrumentVoice_i* getVoicePointer(int channel) const;
    // The voices' smoothing: restart, next sub-step, last sub-step.
    void clearSmoothing() { smoothIndex = 0; }
    virtual void smoothStep();
    virtual void smoothLast();

    // ---- Shared (mono) LFO phases ----
    virtual void advanceMonoLfos(int frames);
    virtual void syncMonoLfos();
    virtual bool getSongPosition(SongPosition& out);
    // Phase advance per sample for LFO i (0..4); negative rates become 0.
    void setMonoLfoRate(int i, double rate);
    void setMonoLfoSync(int i, bool on);
    void setMonoLfoStart(int i, double startPhase, bool reverse);
    void resetMonoLfoPhase(int i);
    double getMonoLfoPhase(int i) const;

    // ---- Tempo ticks ----
    // Tick countdown = fmod(trunc(a x c + b), period) + 2.
    virtual void setTickPhase(double a, double b, double c);
    virtual void onTick() {}
    double getTickPeriod() const { return tickPeriod; }

    // ---- Buses ----
    virtual InBuffer2_c* getOutputBuffer() { return nullptr; }
    virtual InBuffer2_c* getInputBuffer(int /*index*/) { return nullptr; }
    // The input buses are indices 0 .. this - 1 (at most kMaxBuses).
    virtual int getInputBufferCount() const { return kMaxBuses; }

    // ---- State for the voices and the plug-in ----
    const Controls& controls() const { return ctl; }
    const SmoothedValues& smoothed() const { return smooth; }
    InstrumentHost_i* getHost() const { return host; }
    int getIndex() const { return index; }
    int getSoundingCount() const { return soundingCount; }
    int getHeldCount() const { return heldCount; }
    bool getHasSounded() const { return hasSounded; }
    bool isActive() const { return active; }
    bool isMidiEnabled() const { return midiEnabled; }
    int getOutputCount() const { return outputCount; }
    int getFirstOutput() const { return firstOutput; }
    int getMaxVoices() const { return maxVoices; }
    // Counts the pieces in which the voices rendered (wraps around).
    std::uint32_t getPieceCount() const { return pieceCount; }
    // The engine's side (tests between blocks): the intake sorted into the
    // queue first.
    int getQueuedCount();
    const MidiQueue& getQueue();
    int getDeferredCount() const { return deferredCount; }
    bool getSustain(int channel) const;

protected:
    virtual void updateActive();
    // After every voice of the piece has rendered: the voices' work that
    // runs over all of them at once (the product's filters).
    virtual void finishVoices(int /*frames*/) {}
    // processBlock's work when the instrument is not idle.
    void renderBlock(int frames);
    // Moves what the intake holds into the sorted queue, in arrival order.
    void collectMidi()
    {
        if (intake.hasEvents())
            sortInIntake();
    }
    void sortInIntake();
    // Empties the queue and the intake.
    void clearEvents();
    // A block's pieces are cut and rendered by direct calls: a block of a
    // few frames pays no dispatch for them.
    void renderFrames(int frames);
    virtual void renderVoices(int frames);
    int nextPieceLength(int frames);
    virtual void startNote(NoteC_c note);
    virtual void releaseNote(NoteC_c note);
    virtual void monoNoteOff(NoteC_c note);
    virtual void flushSustained(int channel);
    virtual bool pushSustained(const NoteC_c& note);
    virtual void setPitchBendValue(float bend);
    virtual void resetControllers();
    virtual void prepareSmoothing(int frames);
    virtual void refreshModulations();

    // Voice table of the host; null before setup.
    VoiceTable_c* table() const;
    // Key brought into 0..kHighestKey by octaves.
    static int foldKey(int key);
    void renderUpTo(int end);
    void advanceBuses(int frames);
    void rewindBuses(int frames);
    void recomputeTickPeriod();
    void handleNoteOn(const std::uint8_t bytes[3], int channel, bool checkAccept);
    void handlePolyPressure(int channel, int key, int value);
    void handleController(const std::uint8_t bytes[3], int channel);
    // RPN number bytes: the first of a pair sets the number, the second adds to it.
    void handleRpn(int part);
    void dataEntry(int value);
    void checkAssignable(int number, float v);
    void applySmoothStep(const float* values);
    // No shared LFO runs (every rate 0 or below).
    bool monoLfosStopped() const;
    void takeCurrentControls();

    InstrumentHost_i* host = nullptr;
    int index = -1;
    std::atomic<bool> midiEnabled{true}; // switched from the user-interface thread
    bool active = true;
    bool monoFlag = false;
    Relaxed<bool> volumeFollow{false};
    int outputCount = 1;
    Relaxed<int> firstOutput{0};
    Relaxed<int> voiceLimit{0};
    int maxVoices = 0;

    // Kept by the voice slot table.
    int soundingCount = 0;
    int heldCount = 0;
    bool hasSounded = false;
    bool firstNoteFlags[kChannels] = {};
    bool stolenWasHeld = false;

    MidiIntake intake;
    MidiQueue queue;
    int renderPosition = 0;
    // The frames of the block being rendered (kNoBlock between blocks), and
    // how far its pieces have moved the buses so far.
    static constexpr int kNoBlock = -1;
    int blockEnd = kNoBlock;
    int busesAdvanced = 0;
    int pieceFrames = 0; // frames of the piece renderVoices is rendering
    std::uint32_t pieceCount = 0;

    // Note-offs held back by the sustain pedal: 2 x voices + 1 entries,
    // filled while fewer than 2 x voices are stored.
    std::vector<NoteC_c> deferred;
    int deferredCount = 0;
    bool sustain[kChannels] = {};

    // Per folded key: the order of its last note-on (0: none) and that note.
    std::uint64_t keyOrder[kKeys] = {};
    NoteC_c keyNote[kKeys];
    std::uint64_t noteCounter = 0;

    Controls ctl;
    SmoothedValues smooth;
    float smoothTable[kMaxSmoothSteps][kSmoothedCount] = {};
    int smoothSteps = 0;
    int smoothIndex = 0;
    // minusOne and the bend parts were made from value (by a step or
    // takeCurrentControls, not a lone setPitchBendValue).
    bool smoothDerived = false;
    // This piece's rows equal the values: the steps are skipped.
    bool smoothHeld = false;
    // The targets and the rate the rows were made from.
    float smoothTarget[kSmoothedCount] = {};
    float smoothRate = 0.0f;

    int rpnNumber = kRpnNone;
    bool rpnHalf = false;

    Relaxed<double> lfoPhase[kMonoLfos];
    Relaxed<double> lfoRate[kMonoLfos];
    Relaxed<bool> lfoSync[kMonoLfos];
    Relaxed<double> lfoStartPhase[kMonoLfos];
    Relaxed<bool> lfoReverse[kMonoLfos];
    double lfoStartOffset[kMonoLfos] = {};
    // The last advance ran at rate 0 and left every phase as it was (any
    // other write of a phase clears it).
    Relaxed<bool> lfoPhasesSettled{false};

    Relaxed<double> tickPeriod{11025.0};
    Relaxed<double> rateFactorValue{1.0};
    double tickCountdown = 2.0;

    InstrumentVoice_i* voicePointers[kChannels] = {};

    // The instrument's voices in the order they render, with their voice
    // objects: taken from the slot table again only when it has changed
    // (voicesInOrder), not every piece.
    struct RenderList {
        bool valid = false;
        std::uint32_t tableChanges = 0;
        std::uint32_t tableTime = 0;
        int count = 0;
        int slot[VoiceTable_c::kCapacity] = {};
        InstrumentVoice_i* voice[VoiceTable_c::kCapacity] = {};
    };
    const RenderList& voicesInOrder(const VoiceTable_c& slots);
    RenderList renderList;
};
