// MorvaTmp_c ('QTG3'): the editor's view state, stored with the program:
// the edit page, which panels are visible, and the preset step buttons.
#pragma once

#include "framework/ChunkSection.h"
#include "framework/Part.h"

class MorvaTmp_c : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('Q', 'T', 'G', '3');
    static constexpr int kParaCount = 9;

    enum Para {
        kVersion = 0,
        kEditPage = 1,
        kSetupVisible = 2,
        kBankSelectorVisible = 3,
        kSoundSelectorVisible = 4,
        kBankIsCurrent = 5,
        kLoadPageTitle = 6,
        kPrevPresetEnabled = 7,
        kNextPresetEnabled = 8,
    };

    // Creates the class's set (sets rows) and defines it once per class.
    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
};
