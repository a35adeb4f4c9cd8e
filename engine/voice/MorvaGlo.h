// MorvaGlo_c ('SYG2'): the program-wide settings stored with every program:
// main level, scale centre, the 24-row modulation matrix (source, amount,
// destination), voice count, oscillator balance and detune, filter type,
// mixes and pitch-bend ranges. It only defines parameters; the voice, the
// product and the editor read them. Matrix row r (1..24) is the triple of
// columns kModSource + r - 1, kModAmount + r - 1 and kModDest + r - 1.
#pragma once

#include "framework/ChunkSection.h"
#include "framework/CodedEnuData.h"
#include "framework/Part.h"

class MorvaGlo_c : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('S', 'Y', 'G', '2');
    static constexpr int kParaCount = 107;
    static constexpr int kMatrixRows = 24;
    static constexpr int kNameWidth = 16; // width of the source and destination names
    static constexpr int kNoSource = -1;
    static constexpr int kLastSource = 8;
    static constexpr int kNoDest = -1;
    static constexpr int kLastDest = 18;
    static constexpr int kVoicesAll = 13; // the "Voices" list's last entry: every voice

    enum Para {
        kPrgName = 1,
        kMainVol = 2,
        kScaleCentre = 3,
        kModSource = 4,  // rows 1..24: 4..27
        kModAmount = 28, // 28..51, -10000..10000 = -1.0000..1.0000
        kModDest = 52,   // 52..75
        kDmVol = 76,
        kDmVel = 77,
        kDmWheel = 78,
        kPresetSavePath = 79,
        kPresetLoadPath = 80,
        kEnvDepth = 81,
        kPeToOsc0 = 82,
        kPeToOsc1 = 83,
        kGlideRetrigAmp = 84,
        kGlideRetrigFil = 85,
        kDetune = 86,
        kOscBal = 87,
        kExactness = 88,
        kFilType = 89,
        kFilInv = 90,
        kSpread = 91,
        kLfo0Mono = 92,
        kLfo1Mono = 93,
        kLfo2Mono = 94,
        kVoices = 95,
        kLfoSelect = 96,
        kRingmodMix = 97,
        kRingModOol = 98,
        kNoiseMix = 99,
        kVelToVol = 100,
        kFilterFmSource = 101,
        kFilterFmDepth = 102,
        kOscPwOffset = 103,
        kBendUp = 104,
        kBendDown = 105,
        kDspVersion = 106,
    };

    MorvaGlo_c() = default;
    ~MorvaGlo_c() override;

    // Creates the class's set (sets rows) and, when this instance created
    // it, builds the name lists and defines the columns.
    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }

    // The instrument's voice limit for a set's "Voices": its value, or
    // maxVoices at the list's last entry ("all").
    int getVoiceLimit(int set, int maxVoices) const;

    const CodedEnuData_c& getSourceNames() const { return sourceNames; }
    const CodedEnuData_c& getDestNames() const { return destNames; }

private:
    void defineMatrix();

    CodedEnuData_c sourceNames;
    CodedEnuData_c destNames;
};
