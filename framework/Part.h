// The module base. Every unit that owns parameters is a Part_c: engine
// modules, the instrument and the voice, the settings, tuning and controller
// modules. PartGroup_c passes lifecycle calls on to up to 128 children;
// Part_c adds the owning plug-in (ModuleHost_i), the parameter set shared by
// the modules of its class, the type id, the current note and instance, the
// audio buses, four links between its own parameters and the flags with which
// the user-interface thread and the audio thread hand a module to each other.
//
// Start here for the framework: a module is constructed, then bind() gives it
// its host and tuning table, defineParas() creates or takes its class's
// ParaSet_c (through createParas) and defines the columns (Parameter_c over
// ParaDesc_c), setSampleRate()/signal() make it ready. Parameter changes come
// in through the forwarders and end in paraChanged(), which tells the host and
// applies the links; the host calls update(code, set, para) on every module of
// the class. Rows travel as chunk sections (ParaSet_c, ChunkSection.h).
//
// Audio thread: a caller that runs a module brackets it with beginRender() /
// endRender(); the group broadcasts do so for their children. A group that
// runs many children per block (the voice) may instead raise its own guard
// once (beginChildRender / endChildRender) and run each child that
// isEnabled(). A plug-in that renders many groups per block raises one block
// guard for all of them instead (setBlockGuard). disable() waits until the
// module is out of the audio thread: its own flag and its group's guards down.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ChunkSection.h"
#include "framework/ModuleHost.h"
#include "framework/Note.h"
#include "framework/ParaSet.h"
#include "framework/Parameter.h"
#include "framework/TuningTable.h"

class InBuffer2_c;
class Part_c;
class Path_c;

class PartGroup_c {
public:
    static constexpr int kMaxChildren = 128;

    PartGroup_c();
    PartGroup_c(const PartGroup_c&) = delete;
    PartGroup_c& operator=(const PartGroup_c&) = delete;
    // Owns nothing: children are not deleted.
    virtual ~PartGroup_c();

    // Stores fs and 1/fs, then passes fs to every child.
    virtual void setSampleRate(float fs);
    virtual void reset();
    virtual void start();
    virtual void setDefaults();
    // paraChanged(set, -1) on every child.
    virtual void refreshParas(int set);
    // To every enabled child.
    virtual void noteEvent(int instance, Note_c note, bool takenOver, bool legato);
    virtual void noteOff(int instance, Note_c note);
    // Per-block work of every enabled child.
    virtual void update();

    // Audio thread: one guard for all children (see the top of this file);
    // a child's disable() waits while it is raised. A group may also be
    // given a block guard that its owner raises once per block: while that is
    // up, the guards of the group and of its children cost nothing.
    void beginChildRender()
    {
        if (!isBlockGuardUp())
            childRendering = true;
    }
    // Lowers the guard only when beginChildRender raised it: the rendering
    // thread alone writes it, so its own flag tells, without a second look
    // at the block guard.
    void endChildRender()
    {
        if (childRendering.load(std::memory_order_relaxed))
            childRendering = false;
    }
    bool isChildRendering() const { return childRendering || blockGuard->load(); }
    // Null: no block guard (one that is never up).
    void setBlockGuard(const std::atomic<bool>* guard) { blockGuard = guard != nullptr ? guard : &kNoBlockGuard; }
    // The rendering thread's own view of its block guard.
    bool isBlockGuardUp() const { return blockGuard->load(std::memory_order_relaxed); }

    // index clamped to 0..127; sets the child's parent to this group.
    void setChild(int index, Part_c* part);
    Part_c* getChild(int index) const;
    int getChildCount() const { return childCount; }
    ModuleHost_i* getSynth() const { return synth; }
    float getSampleRate() const { return sampleRate; }

protected:
    ModuleHost_i* synth = nullptr;
    float sampleRate = -1.0f;
    float sampleRateRecip = -1.0f;
    Part_c* children[kMaxChildren] = {};
    int childCount = 0;
    // Raised (sequentially consistent, as the children's enabled flags) before
    // the children's enabled flags are read, lowered when they are done.
    std::atomic<bool> childRendering{false};
    // Never null: the guard's look costs one load fewer.
    static inline const std::atomic<bool> kNoBlockGuard{false};
    const std::atomic<bool>* blockGuard = &kNoBlockGuard;
};

// A parameter link: a change of one parameter moves the other.
struct ParaLink {
    int source = -1;
    int target = -1;
    bool inverted = false;
};

class Part_c : public PartGroup_c {
public:
    static constexpr int kMaxInstance = 439;
    static constexpr int kMinBaseKey = 24;
    static constexpr int kMaxBaseKey = 96;
    static constexpr int kLinkCount = 4;
    static constexpr int kModStateCount = 16;
    // Codes of update(code, set, para).
    enum UpdateCode {
        kUpdateParaChanged = 1,
        kUpdateProgram = 2,
        kUpdateEnabled = 3,
        kUpdateNoteOn = 4,
        kUpdateRefresh = 5,
        kUpdateSampleRate = 6
    };

    Part_c();
    // Releases the parameter set only when this instance created it.
    ~Part_c() override;

    using PartGroup_c::update;

    // Group operations with the module's own part.
    void setSampleRate(float fs) override;
    void reset() override;
    void setDefaults() override;
    void noteEvent(int instance, Note_c note, bool takenOver, bool legato) override;
    void noteOff(int instance, Note_c note) override;

    virtual void setSynth(ModuleHost_i* host);
    virtual void setParent(PartGroup_c* group);
    // Stores host and tuning table and the type-id text; nothing without a host.
    virtual void bind(ModuleHost_i* host, const TuningTable_i* tuning);
    // Takes the class's set from classSet, creating it (owned by this
    // instance) when classSet is null. True when this call created it.
    virtual bool createParas(ParaSet_c*& classSet, int sets, int parameters);
    // The same with a ParaSetMCFACT_c that this instance does not own.
    virtual bool createSharedParas(ParaSet_c*& classSet, int sets, int parameters);
    // Children's defaults, rows first..end-1 to defaults, paraChanged(row, -1).
    virtual void resetSets(int first, int end);
    // Create (createParas) and define the class's parameters; classSet is the
    // owner's pointer for this module class, sets the rows it asks for.
    virtual void defineParas(ParaSet_c*& /*classSet*/, int /*sets*/) {}
    virtual void defineGlobalParas(ParaSet_c*& /*classSet*/) {}
    virtual void resetSelf() {}
    virtual int getChunkSize(int set) const;
    // Writes the row's section; 0 without a set or when it does not fit.
    virtual int writeChunk(void* buffer, int set, int capacity);
    int writeChunk(void* buffer, int set);

    // Parameter forwarders. Setters call paraChanged(set, para) (setMax and
    // setMin do not); without a set they do nothing and getters answer 0,
    // false or an empty text.
    virtual Parameter_c* getPara(int set, int para);
    virtual void setNormalized(int set, int para, float x);
    virtual float getNormalized(int set, int para) const;
    virtual void setValue(int set, int para, int v);
    virtual void setMax(int set, int para, int v);
    virtual void setMin(int set, int para, int v);
    virtual float getFloat(int set, int para) const;
    virtual int getValue(int set, int para) const;
    virtual bool isOn(int set, int para) const;
    virtual void setBool(int set, int para, bool b);
    virtual float getDefaultNormalized(int set, int para) const;
    // Parameter_c::kNameNotFound when not found or without a set.
    virtual int findName(int set, int para, const char* text) const;
    virtual float getGain(int set, int para) const;
    virtual void setFromText(int set, int para, const char* text);
    virtual void setFromString(int set, int para, const std::string& text);
    virtual void setFromString2(int set, int para, const std::string& text);
    virtual void getText(int set, int para, char* buffer, int size) const;
    virtual void valueToStore(int set, int para, std::string& out) const;
    virtual void valueToString(int set, int para, Path_c& out) const;
    virtual void getUnit(int set, int para, char* buffer, int length) const;
    virtual void getDisplay(int set, int para, std::string& out) const;
    virtual void getName(int set, int para, char* buffer, int length) const;
    virtual float getStep(int set, int para, int direction) const;
    // Sets target's targetPara to this module's normalised srcPara (filterPara
    // -1 or equal to srcPara).
    virtual void copyNormalizedTo(int set, int filterPara, int srcPara, Part_c* target, int targetPara);
    // n clamped to 0..3.
    virtual void setLink(int n, int source, int target);
    virtual void setLinkInverted(int n, int source, int target);
    virtual std::int32_t getTypeId() const { return 0; }
    // Locks the set against resets and section reads.
    virtual void lockParas(bool on);
    virtual float getOutputValue(int /*which*/) const { return 0.0f; }
    virtual bool hasSubParts() const { return false; }
    virtual bool isReady() const { return ready; }
    virtual void resetEffect() {}
    // Tells the host and applies the links; false when not ready.
    virtual bool paraChanged(int set, int para);
    // Work a stored change needs that any thread may do at once, ahead of
    // the module's reaction on the render's side (nothing by default).
    virtual void prepareReaction(int /*set*/, int /*para*/) {}
    virtual void applyLink(int set, int changed, int source, int target, bool inverted);
    // A parameter change or lifecycle event for this module (UpdateCode).
    virtual void update(int /*code*/, int /*set*/, int /*para*/) {}
    // A private copy of indices ended by a negative entry.
    virtual void setParaList(const int* list);
    virtual void copyParaPairs(int set, bool toNext);
    virtual void saveParaList(int set, bool ofNext);
    virtual void restoreParaList(int set, bool toNext);
    // Instance clamped to 0..439, note clamped; key offset, velocity gain,
    // parameter row, routing, modulation state.
    virtual void noteOn(int instance, Note_c note, bool takenOver);
    virtual Note_c getNote() const { return Note_c(); }
    virtual void enable();
    // Clears the enabled flag and waits (5 ms steps) until the module is out
    // of the audio thread. Never call it on the audio thread.
    virtual void disable();
    virtual void refresh();
    // Clamped to 24..96.
    virtual void setBaseKey(int key);
    // value x 2^(amount x (key - base key) / 12).
    virtual float applyPitch(float value, float amount) const;
    // Velocity gain g scaled by amount: value x ((g-1)a + 1) for a > 0, else
    // value / (1 - (g-1)a); clamped to 0..1e9.
    virtual float applyVelocity(float value, float amount) const;
    virtual void setInput(InBuffer2_c* bus);
    virtual void setInput2(InBuffer2_c* bus);
    // The output bus and the channel selector the patch bay hands over; marks
    // the outputs connected.
    virtual void setOutputs(InBuffer2_c* bus, std::int64_t channel);
    // Stores only when instance is the current one.
    virtual void setOutputsFor(int instance, InBuffer2_c* bus, std::int64_t channel);
    virtual InBuffer2_c* getInput() const { return input; }
    virtual InBuffer2_c* getInputSel(bool first) const { return first ? input : input2; }
    virtual InBuffer2_c* getOutput() const { return output; }
    std::int64_t getOutputChannel() const { return outputChannel; }
    // *out += x / *out = x, then advance.
    static void addSample(float*& out, float x) { *out++ += x; }
    static void writeSample(float*& out, float x) { *out++ = x; }
    // The base marks the module ready; modules clear it when inputs or
    // outputs they need are missing.
    virtual void checkReady();
    // checkReady, then update(code, -1, -1) when ready.
    virtual void signal(int code);

    // Frequency of a fractional note from the tuning table; 440 without one.
    float getNoteFreq(float note) const;

    // Audio thread: marks the module rendering; false (and not rendering)
    // when it is disabled.
    bool beginRender();
    void endRender()
    {
        if (parent == nullptr || !parent->isBlockGuardUp())
            rendering = false;
    }
    void setRendering(bool on) { rendering = on; }
    bool isRendering() const { return rendering; }
    bool isEnabled() const { return enabled; }
    // Counts every enable() and disable() of any module (each after its
    // flag's store). Read under a raised guard, as the flags: modules found
    // enabled at one count stay enabled while the count does not move.
    static std::uint32_t getEnableChanges() { return enableChanges; }
    bool isNoteActive() const { return noteActive; }
    bool ownsParas() const { return ownsParaSet; }
    void setRoutingRequested(bool on) { routingRequested = on; }
    PartGroup_c* getParent() const { return parent; }
    ParaSet_c* getParaSet() const { return paras; }
    Parameter_c* getCurRow() const { return curRow; }
    int getInstance() const { return instance; }
    int getBaseKey() const { return baseKey; }
    float getKeyOffset() const { return keyOffset; }
    float getVelocityGain() const { return velocityGain; }
    const char* getTypeIdText() const { return typeIdText; }
    const ParaLink& getLink(int n) const;
    const TuningTable_i* getTuning() const { return tuning; }

protected:
    // A set of its own, or a ParaSetMCFACT_c that this instance does not own.
    static constexpr bool kSharedSet = true;
    static constexpr bool kOwnSet = false;
    bool createSet(ParaSet_c*& classSet, int sets, int parameters, bool shared);
    void setCurRow(int set);
    float linkNormalized(int set, int para, bool inverted) const;

    char typeIdText[5] = {0, 0, 0, 0, 0};
    InBuffer2_c* input = nullptr;
    InBuffer2_c* input2 = nullptr;
    InBuffer2_c* output = nullptr;
    std::int64_t outputChannel = 0;
    PartGroup_c* parent = nullptr;
    ParaSet_c* paras = nullptr;
    Parameter_c* curRow = nullptr;
    int instance = -1;
    Note_c note;
    int key = -1;
    int velocity = -1;
    float twoOverFs = -1.0f;
    float rateFactor = 1.0f; // min(44100 / fs, 1)
    float keyOffset = 1.0f;  // (key - base key) / 96 after a note-on
    float velocityGain = 1.0f;
    std::vector<int> savedValues;
    int baseKey = 60;
    std::atomic<bool> ready{false};
    bool noteActive = false;
    bool ownsParaSet = false;
    bool outputsConnected = false;
    bool routingRequested = false;
    std::atomic<bool> rendering{false};
    float epsilon = 1e-5f;
    const TuningTable_i* tuning = nullptr;
    float modState[kModStateCount] = {};
    std::vector<int> paraList; // ends with a negative entry when set
    std::atomic<bool> enabled{true};
    static inline std::atomic<std::uint32_t> enableChanges{0};
    ParaLink links[kLinkCount];
};

// n + 17 zeroed floats (delay lines: n samples and room for interpolation);
// null when n is negative or allocation fails. Free with freeSampleBuf.
float* allocSampleBuf(int n);
void freeSampleBuf(float* buffer);

// After a module changed its own parameter directly (not through the
// forwarders, which would run its reaction again): the host redraws it and
// the module objects of the row update, as after any change.
void notifyOwnChange(Part_c& part, int set, int para);
