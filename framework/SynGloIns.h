// SynGloIns_c ('SYG1'): the per-instrument globals (program, mute, solo,
// MIDI channel, note and velocity ranges, output, preset paths). One set per
// instrument; each travels in the state chunk as its own section.
#pragma once

#include <string>

#include "framework/Part.h"

class SynGloIns_c : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('S', 'Y', 'G', '1');
    static constexpr int kParaCount = 39;
    static constexpr int kLabelWidth = 3; // "S01" ... "M01" ...
    static constexpr int kMaxOutputs = 99;
    enum Para {
        kProgram = 1,
        kMute = 4,
        kSolo = 5,
        kNotesOn = 6,
        kChoke = 7,
        kChannel = 8,
        kEdited = 10,
        kLegato = 11,
        kBendUp = 12,
        kPresetLoadPath = 14,
        kPresetSavePath = 15,
        kGlobalDisplay = 16,
        kTrigger = 17,
        kBank = 18,
        kNoteLo = 19,
        kNoteHi = 20,
        kVeloLo = 21,
        kVeloHi = 22,
        kBendDown = 25,
        kMasterVol = 30,
        kOutput = 31,
        kModWheel = 32,
        kUsageVelocity = 33,
        kUsageModWheel = 34,
        kUsagePitchWheel = 35,
        kUsagePressure = 36,
        kMidiIndicator = 37,
        kGloDisplayActive = 38,
    };

    // Output counts are limited to 0..99 each; with none at all the list
    // still offers "S01".
    SynGloIns_c(int instruments, int stereoOutputs, int monoOutputs, int programs);

    // Creates and defines one set per instrument (once per class).
    void defineParas(ParaSet_c*& classSet, int sets) override;
    void defineGlobalParas(ParaSet_c*& classSet) override;
    std::int32_t getTypeId() const override { return kTypeId; }

    // The packed output labels of "Output Selection".
    const std::string& getOutputLabels() const { return outputLabels; }

private:
    int instruments;
    int programs;
    int outputCount;
    std::string outputLabels;
};
