// ECS2_c ('ECS2'): the MIDI-controller assignments. Up to 128 assignments,
// each binding a controller (or an NRPN number driven by data increment and
// decrement) on one channel to one host parameter of one instrument, with a
// parameter range, a controller range, a curve, a mode and a group.
//
// The whole table is the module's parameter set (7 globals, then 11 columns
// per assignment), so it is stored like any module: as a section, kept as a
// hex blob in the registry (product name + "ECS2") and exported as a module
// file named "ECS". Learning: "Mode" = "Learn", then touchParameter() from
// the editor, then the next controller message completes it (learnControl).
// The plug-in asks nextAssignment() for each incoming controller.
//
// Threads: controllers arrive on the audio thread (nextAssignment,
// learnControl) while the user-interface thread edits the table and the
// modes. Every field of the table is a parameter (relaxed atomics); the
// modes and the controller parser's memories are relaxed atomics too, and
// the parameter touched for learning is handed to the audio thread as one
// word, so a learn takes the instrument and parameter of the same touch. The
// group-learn switch and its last grouped parameter travel as one word too.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/Relaxed.h"
#include "framework/Part.h"

// One assignment, with Max CC as the real upper end and the parameter range
// normalised.
struct EcsAssignment {
    std::int32_t ccIdx = 0;
    std::int32_t editIdx = 0; // host parameter; negative = inverted
    float minPar = 0.0f;
    float maxPar = 1.0f;
    std::int32_t minCC = 0;
    std::int32_t maxCC = 127;
    std::int32_t insIdx = -1; // stored as 0, the minimum
    std::int32_t midiCh = 0;
    std::int32_t curve = 0;
    std::int32_t mode = 0; // 0 = free
    std::int32_t group = 0;
};

// A controller message matched to an assignment.
struct EcsMatch {
    int instrument = 0;
    int parameter = 0;
    bool inverted = false;
    int type = 0;              // 1 controller, 2 data increment, 3 data decrement
    float acceleration = 0.0f; // 0..1 for types 2 and 3
};

class ECS2_c : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('E', 'C', 'S', '2');
    static constexpr int kSlots = 128;
    static constexpr int kGlobals = 7;
    static constexpr int kFields = 11;
    static constexpr int kParaCount = kGlobals + kSlots * kFields; // 1415
    enum Global { kOnOff = 1, kMode = 2, kActiveGroup = 3 };
    enum Field { kCCIdx, kEditIdx, kMinPar, kMaxPar, kInsIdx, kMidiCh, kCurve, kSlotMode, kMinCC, kMaxCC, kGroup };
    enum Mode { kModeOff, kModeLearn, kModeClear, kModeClearAll, kModeLoad, kModeSave, kModeRestoreFactory };
    enum ControlType { kTypeSelector = 0, kTypeControl = 1, kTypeIncrement = 2, kTypeDecrement = 3 };
    using Clock = std::uint32_t (*)();

    ECS2_c(ModuleHost_i* synth, const std::string& productName);

    void defineGlobalParas(ParaSet_c*& classSet) override;
    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // The "On/Off" and "Mode" reactions; the result is whether learning is on.
    bool paraChanged(int set, int para) override;

    // Registry blob: load marks the module loaded and switches learning off.
    bool load();
    bool save();
    bool isLoaded() const { return loaded; }
    const std::string& getValueName() const { return valueName; }

    void storeFactory();
    void restoreFactory();
    // Every assignment free; NRPN, acceleration and learn memories reset.
    void clearAll();

    // While learning: remembers (or in clear mode unassigns) the parameter
    // that the next controller message will be assigned to.
    void touchParameter(int instrument, int parameter);
    // Completes a learn with a controller message.
    void learnControl(int channel, int controller, int value);
    // The first free slot or, unless forceNew, the pair's own; 128 when full.
    static constexpr bool kForceNewSlot = true;
    static constexpr bool kReuseSlot = false;
    int assign(int channel, int key, int instrument, int parameter, bool forceNew, int group);
    // Removes every assignment of (instrument, |parameter|); only while "On/Off" is on.
    void removeAssignment(int instrument, int parameter);
    // The next assignment after position for a controller message; position
    // is updated (start with -1). False for an NRPN selector and at the end.
    bool nextAssignment(int channel, int controller, int value, int& position, EcsMatch& match);
    // Channel, controller and instrument, parameter of slot n; true when in use.
    bool getAssignment(int n, int& channel, int& controller, int& instrument, int& parameter) const;
    // The k-th in-use slot of (instrument, parameter).
    bool findByControl(int instrument, int parameter, int k, int& channel, int& controller, int& slot) const;

    // x (0..1) into slot n's parameter range.
    float paraFromNorm(int n, float x) const;
    // Controller value into slot n's range; the range's centre value gives 0.5.
    float ccToNorm(int n, int value) const;
    // A normalised parameter value back to a controller value (outgoing).
    int mapValue(int n, float x) const;

    EcsAssignment getRecord(int n) const;
    void setRecord(int n, const EcsAssignment& record);
    bool isLearning() const { return learning; }
    bool isClearMode() const { return clearMode; }
    void setLearnInverted(bool on) { learnInverted = on; }
    void setGroupLearn(bool on, int lastGrouped) { groupLearn.store(packGroupLearn(GroupLearn{on, lastGrouped})); }
    // The millisecond clock of the acceleration (tests pass their own).
    void setClock(Clock clock);

private:
    struct Parsed {
        int key = 0;
        int type = 0;
    };
    // The parameter a learn waits for: instrument and parameter in one word.
    struct LearnTarget {
        int instrument = -1;
        int parameter = -1;
    };
    static std::uint64_t packTarget(LearnTarget target);
    static LearnTarget unpackTarget(std::uint64_t word);
    // Group learning: whether it is on and the parameter grouped last.
    struct GroupLearn {
        bool on = false;
        int lastGrouped = -1;
    };
    static std::uint64_t packGroupLearn(GroupLearn state);
    static GroupLearn unpackGroupLearn(std::uint64_t word);
    int field(int n, int k) const { return kGlobals + n * kFields + k; }
    int value(int n, int k) const;
    void setField(int n, int k, int v);
    bool belongsTo(int n, int instrument, int parameter) const;
    Parsed parseControl(int controller, int value);
    float accelerationFor(int instrument, int parameter);
    void setOwn(int para, int v);
    void reactToMode(int mode);
    // After a yes: every assignment cleared, then the factory map restored or not.
    static constexpr bool kRestoreFactory = true;
    static constexpr bool kClearOnly = false;
    bool askAndClear(const char* caption, const char* text, bool restore);

    std::string valueName;
    bool loaded = false;
    Relaxed<bool> learning{false};
    Relaxed<bool> clearMode{false};
    Relaxed<bool> learnInverted{false};
    std::atomic<std::uint64_t> groupLearn{packGroupLearn(GroupLearn{})};
    std::atomic<std::uint64_t> learnTarget{packTarget(LearnTarget{})};
    Relaxed<int> lastAccelPara{-1};
    Relaxed<int> lastAccelInstrument{-1};
    Relaxed<std::uint32_t> lastAccelTime{0};
    Relaxed<bool> nrpnSelected{false};
    Relaxed<int> nrpnNumber{0};
    Clock clock;
    std::array<EcsAssignment, kSlots> factory{};
};
