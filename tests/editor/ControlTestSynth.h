// A small product over Synth for the control and menu tests: one module
// whose parameters cover the kinds the controls show (named lists with "$"
// groups, numbers with decimals, levels in dB, switches, a path text), bound
// to host indices as the table below says, and a record of the commands the
// controls hand to execCommand.
//
//   binding  name       kind, range
//   0        "Wave"     list 0..4, 8 wide: Saw$1 Saw$2 Sine Pulse$A Pulse$B
//   1        "Cutoff"   numeric -200..800, 1 decimal
//   2        "Gain"     dB -60..6
//   3        "Mode"     list 0..2 (three-state button)
//   4        "Switch"   Off/On
//   5        "Path"     text: a preset path
//   6        "Single"   list 3..3 (min = max)
//   7        "Sync"     Off/On (the frequency menu's own value)
//   8        "Rate"     numeric 0..100 (shown while Sync is off)
//   9        "Depth"    numeric 0..1000
//   10       "Program"  numeric 0..207 (a file table's selection)
//   11       "Groups"   list 0..79, 6 wide: 40 groups of two names ("g00$1", "g00$2", ...)
#pragma once

#include <string>
#include <vector>

#include "engine/voice/Instrument.h"
#include "framework/Part.h"
#include "plugin/synth/Synth.h"

namespace edctest {

enum Para {
    kVersion,
    kWave,
    kCutoff,
    kGain,
    kMode,
    kSwitch,
    kPath,
    kSingle,
    kSync,
    kRate,
    kDepth,
    kProgram,
    kGroups,
    kParaCount
};
enum Binding {
    kBindWave,
    kBindCutoff,
    kBindGain,
    kBindMode,
    kBindSwitch,
    kBindPath,
    kBindSingle,
    kBindSync,
    kBindRate,
    kBindDepth,
    kBindProgram,
    kBindGroups,
    kBindingCount
};

class ControlModule : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('T', 'E', 'C', '1');
    std::int32_t getTypeId() const override { return kTypeId; }
    void defineParas(ParaSet_c*& classSet, int sets) override;
};

struct ExecRecord {
    int code, a, b;
    bool operator==(const ExecRecord&) const = default;
};

class ControlTestSynth : public Synth {
public:
    ControlTestSynth();
    ~ControlTestSynth() override;

    void open() override;
    void advanceOutputs(int /*frames*/) override {}
    bool execCommand(int code, int a, int b, void* text) override;

    // The idle queue's records (code, a, b), oldest first; the queue is emptied.
    std::vector<ExecRecord> takeIdle();

    ControlModule module;
    Instrument_c instrument{2};
    std::vector<ExecRecord> executed;

private:
    std::string productName;
};

} // namespace edctest
