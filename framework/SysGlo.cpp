/*
 * Defines the system settings set and keeps its preset and library paths consistent. The mode
 * depends on savedPathName, which is empty unless the keep-path flag was given. Without it, the
 * library path is derived from the default preset path. With it, a preset path is split into a
 * bank-relative form, the library path and a full path written to the registry. load runs the base
 * load first and then applies the mode; paraChanged does the path work before the base call.
 */
#include "framework/SysGlo.h"

#include "foundation/Registry.h"
#include "framework/ParaRows.h"

namespace {

// The widths are curve 8, pan 5, colour 8, resolution 2 and source 13; the static_asserts below
// check each text against its entry count.
constexpr char kCurveList[] = "Circular Linear ";
constexpr char kPanList[] = "EqVolEqPow";
constexpr char kColourList[] = "Red     LightRedWhite   ";
constexpr char kResolutionList[] = "M L XL";
constexpr char kSourceList[] = "Mod Wheel    Aftertouch   Breath Contr.Expression C.Foot Contr.  MIDI CC 16   "
                               "MIDI CC 17   MIDI CC 18   MIDI CC 19   ";
static_assert(sizeof(kCurveList) - 1 == 2 * 8 && sizeof(kPanList) - 1 == 2 * 5, "list widths");
static_assert(sizeof(kColourList) - 1 == 3 * 8 && sizeof(kResolutionList) - 1 == 3 * 2, "list widths");
static_assert(sizeof(kSourceList) - 1 == 9 * 13, "9 entries of 13 characters");

// Columns 1, 9 and 13 have no setting; they keep their place as "unused" switches.
constexpr ParaRow kRows[] = {
    versionRow(),
    onOffRow("unused", 0),
    listRow("unused", "", 0, 1, 8, 1, kCurveList),
    onOffRow("NoteDisplayType", 0),
    onOffRow("Pad Velocity", 1),
    listRow("PanMode", "", 0, 1, 5, 1, kPanList),
    onOffRow("Jump To Save Dir", 1),
    listRow("unused", "", 0, 2, 8, 0, kColourList),
    textRow("Default Preset Path"),
    onOffRow("unused", 0),
    numericRow("unused", "", 0.0f, 0, 9, 0, 0),
    textRow("Data Path", kFileNameOnly, kNoExtension),
    textRow("Version string to display"),
    onOffRow("unused", 0),
    onOffRow("EditIns follows Morp", 0),
    onOffRow("ECS follows EditIns", 0),
    stringRow("Default Library Path"),
    onOffRow("Unused", 1),
    onOffRow("Close on Preset Select", 1),
    listRow("GUI Resolution", "", 0, 2, 2, 0, kResolutionList),
    onOffRow("Switch Env With Gen", 1),
    onOffRow("Allow Host to set program", 1),
    numericRow("Vel Curve", "", 0.0f, 0, 9, 0, 9),
    listRow("MW Source", "", 0, 8, 13, 0, kSourceList),
    listRow("AT Source", "", 0, 8, 13, 1, kSourceList),
    onOffRow("Accept Program Change", 1),
    onOffRow("Accept MIDI Vol CC 7", 1),
    onOffRow("Load Startup Patch", 1),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == SysGlo_c::kParaCount, "one row per column");

} // namespace

// The keep-path flag decides whether savedPathName is set, and its emptiness selects the path mode
// everywhere below.
SysGlo_c::SysGlo_c(const std::string& productName, bool keepSavedPath)
    : SysGloBase_c(productName, "SysGlo"), savedPathName(keepSavedPath ? productName + "_SPP" : std::string())
{
}

void SysGlo_c::defineGlobalParas(ParaSet_c*& classSet)
{
    createParas(classSet, 1, kParaCount);
    if (paras == nullptr)
        return;
    // The order is set before the isCopied check, so a copied set also gets order 0.
    paras->setOrder(0);
    if (paras->isCopied())
        return;
    defineParaColumns(*paras, kRows, kParaCount);
    paras->copyFirstSet();
}

void SysGlo_c::defineParas(ParaSet_c*& classSet, int /*sets*/)
{
    defineGlobalParas(classSet);
}

bool SysGlo_c::paraChanged(int set, int para)
{
    if (!loaded)
        return false;
    if (para == kDefaultPresetPath) {
        if (!savedPathName.empty())
            savePath();
        else
            deriveDefaultPaths();
    }
    return SysGloBase_c::paraChanged(set, para);
}

bool SysGlo_c::load()
{
    // A second call returns the state without reading the registry again.
    if (loaded)
        return isLoaded();
    SysGloBase_c::load();
    if (savedPathName.empty()) {
        deriveDefaultPaths();
    } else {
        // Without a stored path the preset path from the blob stays.
        Path_c path;
        // When the registry value exists, its full path replaces parameter 8, and savePath then
        // rewrites it in bank-relative form.
        if (path.readFromRegistry(savedPathName)) {
            setOwnText(kDefaultPresetPath, path.getText());
            savePath();
        }
    }
    return isLoaded();
}

Path_c SysGlo_c::getLibraryPath()
{
    if (!loaded)
        load();
    // Reset first, so a missing set returns an empty path rather than the previous result.
    libraryPath = Path_c();
    if (paras != nullptr)
        paras->valueToString(0, kLibraryPath, libraryPath);
    return libraryPath;
}

Path_c SysGlo_c::getSavedPath()
{
    if (!loaded)
        load();
    // Reset first, so a missing registry value gives an empty path rather than the last one read.
    savedPath = Path_c();
    if (!savedPathName.empty())
        savedPath.readFromRegistry(savedPathName);
    return savedPath;
}

void SysGlo_c::setOwnText(int para, const std::string& text)
{
    paras->setFromString2(0, para, text);
    notifyOwnChange(*this, 0, para);
}

// The library folder is two levels above the default preset.
void SysGlo_c::deriveDefaultPaths()
{
    if (!loaded || paras == nullptr)
        return;
    Path_c preset;
    paras->valueToString(0, kDefaultPresetPath, preset);
    // The two getParent calls drop the preset file and its bank folder.
    setOwnText(kLibraryPath, preset.getParent().getParent().getText());
}

// "C:\Lib\Banks\Vintage\Pad.fxp" becomes "Vintage\Pad" (bank folder and
// preset name) with the library "C:\Lib\Banks"; the full path is kept in the
// registry.
void SysGlo_c::savePath()
{
    // Works only in keep-path mode and only when a set exists.
    if (savedPathName.empty() || paras == nullptr)
        return;
    Path_c full;
    paras->valueToString(0, kDefaultPresetPath, full);
    // An empty preset path leaves everything untouched, including the registry value.
    if (full.isEmpty())
        return;
    const Path_c name = full.getFileName().removeExtension();
    const Path_c folder = full.getParent().getFileName();
    setOwnText(kDefaultPresetPath, folder.getText() + "\\" + name.getText());
    setOwnText(kLibraryPath, full.getParent().getParent().getText());
    // save runs before the registry write, so the blob holding the short form is stored first and
    // the full path then goes under savedPathName.
    save();
    writeRegString(savedPathName, full.getText());
}
