// SynGlo_c ('SYG0'): the synth-wide globals (edit instrument, master tuning,
// velocity curve, master volume, pitch-bend ranges, controller mode). One
// set; it travels in the state chunk. The plug-in core reacts to its changes.
#pragma once

#include "framework/Part.h"

class SynGlo_c : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('S', 'Y', 'G', '0');
    static constexpr int kParaCount = 35;
    // Columns the rest of the plug-in reads.
    enum Para {
        kEditIns = 1,
        kUndoRedo = 2,
        kGloTune = 3,
        kVelCurve = 8,
        kStereoOuts = 11,
        kMonoOuts = 12,
        kGenerationRange = 16,
        kEcsSavePath = 17,
        kEcsLoadPath = 18,
        kChoke = 22,
        kEditPage = 25,
        kMasterVol = 28,
        kBendUp = 31,
        kBendDown = 32,
        kCcMode = 33,
        kLockArp = 34,
    };

    // outputCount bounds the two output-count columns.
    explicit SynGlo_c(int outputCount);

    // Creates and defines the one set (once per class).
    void defineParas(ParaSet_c*& classSet, int sets) override;
    void defineGlobalParas(ParaSet_c*& classSet) override;
    std::int32_t getTypeId() const override { return kTypeId; }

private:
    int outputCount;
};

// Packed texts shared with the per-instrument globals.
extern const char kBendDownList[];
