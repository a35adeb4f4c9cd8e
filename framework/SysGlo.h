// SysGlo_c ('SYPS'): the system settings of the installation (paths, display
// and MIDI options). One set, order 0, kept in the registry under the product
// name + "SysGlo". With the keep-path flag, the full path of the last saved
// preset is kept under the product name + "_SPP", and parameter 8 holds it
// relative to its bank folder.
#pragma once

#include "foundation/Path.h"
#include "framework/SysGloBase.h"

class SysGlo_c : public SysGloBase_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('S', 'Y', 'P', 'S');
    static constexpr int kParaCount = 28;
    enum Para {
        kNoteDisplayType = 3,
        kPadVelocity = 4,
        kPanMode = 5,
        kJumpToSaveDir = 6,
        kDefaultPresetPath = 8,
        kDataPath = 11,
        kVersionText = 12,
        kEditInsFollows = 14,
        kEcsFollowsEditIns = 15,
        kLibraryPath = 16,
        kCloseOnPresetSelect = 18,
        kGuiResolution = 19,
        kSwitchEnvWithGen = 20,
        kAllowHostProgram = 21,
        kVelCurve = 22,
        kMwSource = 23,
        kAtSource = 24,
        kAcceptProgramChange = 25,
        kAcceptVolumeCc = 26,
        kLoadStartupPatch = 27,
    };

    SysGlo_c(const std::string& productName, bool keepSavedPath);

    void defineGlobalParas(ParaSet_c*& classSet) override;
    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // Nothing (false) before the settings are loaded; parameter 8 re-derives
    // the paths; then the base saves.
    bool paraChanged(int set, int para) override;
    bool load() override;

    // Parameter 16 as a path (loads first when needed).
    Path_c getLibraryPath();
    // The full path of the last saved preset from the registry.
    Path_c getSavedPath();
    const std::string& getSavedPathName() const { return savedPathName; }

private:
    void deriveDefaultPaths();
    void savePath();
    void setOwnText(int para, const std::string& text);

    std::string savedPathName;
    Path_c libraryPath;
    Path_c savedPath;
};
