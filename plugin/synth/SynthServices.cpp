// The framework's reactions to changed settings (the product adds its own
// after these), the current instrument, the global tuning, the controller
// mode, the info countdown and the editor's preset keys. Work that must not
// run where the change happened is posted: instrument, program and bank
// selection to the idle queue, controller maps to the process queue, and
// preset files whenever the change comes from the audio thread.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/voice/Instrument.h"
#include "foundation/MessageBox.h"
#include "plugin/synth/Synth.h"

namespace {

// Handles changed values of the system, synth and per-instrument settings modules, picked by which
// module changed and which parameter. A whole-set change (para -1) also reruns tuning, controller
// mode and every bound on-set callback. Instrument changes run at once while busy or opening and
// are queued otherwise, bank and program choices are always queued, and preset paths reach the
// file code only on the user-interface side. Tuning is stored as an offset that getTuneFactor
// turns back into a frequency factor.
constexpr int kResolutionCountdown = 20;
constexpr double kGloTuneReference = 4400.0;                // tenths of Hz: 440.0 Hz
constexpr double kLnToQuarterOctaves = 0.36067376022224085; // log2(r) / 4 = ln(r) x this
constexpr int kKeyLeft = 11;
constexpr int kKeyUp = 12;
constexpr int kKeyRight = 13;
constexpr int kKeyDown = 14;
constexpr const char* kPresetErrorTitle = "Vostrak Load Error";

} // namespace

void Synth::onParaChanged(int instance, Part_c* module, int para)
{
    if (module == &sysGlo && openFlag.load())
        reactToSystemSetting(para);
    else if (module == &synGlo)
        reactToSynthSetting(para);
    if (para == -1) {
        updateTuning();
        updateCcMode();
        runOnSetCallbacks();
    }
    if (module == &synGloIns)
        reactToInstrumentSetting(instance, para);
}

// Bindings without an on-set callback or without a matching parameter are skipped.
void Synth::runOnSetCallbacks()
{
    for (int index = 0; index < getBindingCount(); ++index) {
        const EPAS_c* binding = getBinding(index);
        if (binding == nullptr || binding->onSet == nullptr)
            continue;
        if (const ParaTarget target = lookupPara(index); target.found)
            binding->onSet(*this, index, target.module, target.para);
    }
}

void Synth::reactToSystemSetting(int para)
{
    if (para == SysGlo_c::kGuiResolution) {
        // A zoom differing from the editor's arms a countdown instead of resizing the editor here.
        if (editor != nullptr && sysGlo.getValue(0, para) != getEditorZoom())
            editorResolutionCountdown = kResolutionCountdown;
    } else if (para == SysGlo_c::kAcceptVolumeCc) {
        const bool on = sysGlo.isOn(0, para);
        for (int i = 0; i < instrumentCount; ++i) {
            if (Instrument_c* instrument = instrumentAt(i))
                instrument->setVolumeFollow(on);
        }
    }
}

void Synth::reactToSynthSetting(int para)
{
    switch (para) {
    case SynGlo_c::kEditIns: {
        const int value = synGlo.getValue(0, para);
        // While busy or opening, the instrument changes at once; otherwise the change is appended
        // to the idle queue.
        if (busyCount.load() != 0 || opening.load() != 0)
            setCurInstrument(value);
        else
            pushCmd(kCmdSetInstrument, value, 0, nullptr, nullptr, kPushAppend);
        break;
    }
    case SynGlo_c::kGloTune:
        updateTuning();
        break;
    case SynGlo_c::kCcMode:
        updateCcMode();
        break;
    default:
        break;
    }
}

void Synth::reactToInstrumentSetting(int instance, int para)
{
    switch (para) {
    case SynGloIns_c::kSolo:
    case SynGloIns_c::kMute:
        // Solo and mute are resolved across instruments 0 to instrumentCount - 1.
        toggleSoloMute(instance, para == SynGloIns_c::kSolo, 0, instrumentCount - 1, kOfInstrument);
        break;
    case SynGloIns_c::kOutput:
        checkInstrumentOutput(instance);
        break;
    case SynGloIns_c::kBank:
        pushCmd(kCmdSelectBank, instance, synGloIns.getValue(instance, para), nullptr, nullptr, kPushAppend);
        break;
    case SynGloIns_c::kProgram:
        // curProgram is updated at once, while the preset itself is loaded later from the queue.
        curProgram = getCurrentProgram();
        pushCmd(kCmdSelectPreset, instance, synGloIns.getValue(instance, para), nullptr, nullptr, kPushAppend);
        break;
    case SynGloIns_c::kPresetSavePath:
    case SynGloIns_c::kPresetLoadPath:
        // Files are never touched on the audio thread.
        if (!onUserInterfaceSide())
            pushCmd(kCmdParaChanged, instance, para, &synGloIns, nullptr, kPushAppend);
        else
            reactToPresetPath(instance, para);
        break;
    default:
        break;
    }
}

void Synth::reactToPresetPath(int instance, int para)
{
    std::string path;
    // For the save path the file is written; for the load path an empty value does nothing and an
    // import returning 0 shows an error.
    synGloIns.valueToStore(clampInstrument(instance), para, path);
    if (para == SynGloIns_c::kPresetSavePath) {
        exportPatch(instance, path);
        return;
    }
    if (!path.empty() && importPatch(instance, path) == 0)
        msgBoxErrorC(kPresetErrorTitle, presetLoadErrorText(path).c_str());
}

void Synth::updateTuning()
{
    // Example: 4400 gives r 1 and offset 0; 8800 gives r 2 and offset 0.25, which getTuneFactor
    // turns back into 2. A non-positive value keeps the previous offset.
    const double r = synGlo.getValue(0, SynGlo_c::kGloTune) / kGloTuneReference;
    if (!(r > 0.0))
        return;
    tuneOffset = static_cast<float>(std::log(r) * kLnToQuarterOctaves);
}

float Synth::getTuneFactor() const
{
    return static_cast<float>(std::pow(2.0, 4.0 * static_cast<double>(tuneOffset.load())));
}

void Synth::updateCcMode()
{
    const int mode = synGlo.getValue(0, SynGlo_c::kCcMode);
    // Turned to sending: every controller map is sent once.
    if (mode == ccModeMemory + 1)
        pushProcessCmd(kCmdControllerMaps, -1, -1, nullptr, nullptr, kPushReplace);
    ccModeMemory = mode;
}

void Synth::setCurInstrument(int instrument)
{
    instrument = clampInstrument(instrument);
    if (instrument == currentInstrument)
        return;
    currentInstrument = instrument;
    synGlo.setValue(0, SynGlo_c::kEditIns, instrument);
    curProgram = getProgramOf(instrument);
    for (int i = 0; i < instrumentCount; ++i)
        synGloIns.setValue(i, SynGloIns_c::kEdited, i == instrument ? 1 : 0);
    redrawAll();
    if (opening.load() == 0)
        requestUpdateDisplay();
}

void Synth::tickInfo()
{
    // A positive count just counts down. At 0 the info display is cleared and the pages refreshed
    // once, and -1 then stops further work until the count is set again.
    if (infoCountdown > 0) {
        --infoCountdown;
        return;
    }
    if (infoCountdown == 0) {
        synGloIns.setValue(0, SynGloIns_c::kGloDisplayActive, 0);
        refreshEditorPages();
        infoCountdown = -1;
    }
}

bool Synth::onKey(int key)
{
    // Left and down step to the previous preset, up and right to the next; other keys return
    // false.
    switch (key) {
    case kKeyLeft:
    case kKeyDown:
        execCommand(kCmdPreviousPreset, -1, 0, nullptr);
        return true;
    case kKeyUp:
    case kKeyRight:
        execCommand(kCmdNextPreset, -1, 0, nullptr);
        return true;
    default:
        return false;
    }
}

void Synth::showError(const char* caption, const char* text)
{
    // Null caption or text become empty strings before the message box is shown.
    msgBoxErrorC(caption != nullptr ? caption : "", text != nullptr ? text : "");
}

// Returns the first answer from another instrument whose magnitude exceeds 0.001, else the last
// answer asked. With no other instrument the answer is 0, e.g. instrumentCount 1 and n 0.
float Synth::queryOtherInstruments(int n, float value)
{
    float answer = 0.0f;
    for (int i = 0; i < instrumentCount; ++i) {
        if (i == n)
            continue;
        answer = queryInstrument(i, value);
        if (std::fabs(answer) > 0.001f)
            return answer;
    }
    return answer;
}
