// The host's programs are preset files on disk. Each instrument browses a
// bank list (the sub-folders of the bank root) and a preset list (the
// preset files of the selected bank); program n is the n-th preset file of
// the current bank. The choice lives in the instrument's settings: "Bank",
// "Program" and "Preset Load Path". Selecting a program sets the path and
// runs its reaction, which loads the file (SynthFxp.cpp).
#include <algorithm>

#include "foundation/SystemTime.h"
#include "plugin/synth/HostKind.h"
#include "plugin/synth/Synth.h"

namespace {
// Answers the host's program calls from the current instrument's preset list and turns program
// requests into preset selections. Program changes from the host are queued and served from the
// idle path. Selecting a preset or bank writes the instrument's Program, Bank and load-path values
// and then calls onParaChanged so the file is loaded. Names are read from the preset list, with
// "unknown" for any index that has no file.
constexpr const char* kUnknownProgram = "unknown";
} // namespace

// With no instruments the range collapses to 0, so the result is never negative.
int Synth::clampInstrument(int instrument) const
{
    return std::clamp(instrument, 0, std::max(instrumentCount - 1, 0));
}

// A pending program request is replaced, not queued behind, so only the latest host request is
// served.
void Synth::setProgram(VstInt32 program)
{
    pushCmd(kCmdProgramRequest, 0, program, nullptr, nullptr, kPushReplace);
    serviceIdleFromEntry();
}

// The name is empty while the plugin is closed; for one host kind queued idle commands run first
// so the name reflects them.
void Synth::getProgramName(char* name)
{
    if (name == nullptr)
        return;
    name[0] = '\0';
    if (!openFlag.load())
        return;
    {
        BusyScope busy(*this);
        if (hostKind == kHostKore)
            runIdleCmds();
        getProgramNameIndexed(0, getCurrentProgram(), name);
    }
    serviceIdleFromEntry();
}

// Indexes outside the host's program count give false and leave text untouched. The first call can
// open the plugin and load the startup patch with redraws held off, and the name is cut to the
// host's length limit.
bool Synth::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text)
{
    if (text == nullptr || index < 0 || index >= cEffect.numPrograms)
        return false;
    if (!openFlag.load())
        open();
    std::string name = kUnknownProgram;
    if (openFlag.load()) {
        BusyScope busy(*this);
        if (!startupDone.load()) {
            const bool redraw = redrawSwitch;
            redrawSwitch = false;
            loadStartupPatch();
            redrawSwitch = redraw;
        }
        name = programName(index);
    }
    copyToHost(text, name.c_str(), vst::kVstMaxProgNameLen);
    return true;
}

std::string Synth::programName(int program)
{
    // Example: for a preset file whose base name is longer than kProgramNameChars, only that many
    // leading characters are returned.
    const Path_c& stem = getPresetList(currentInstrument).getBaseName(program);
    return stem.isEmpty() ? kUnknownProgram : stem.getText().substr(0, kProgramNameChars);
}

void Synth::setProgramName(char* name)
{
    if (name == nullptr)
        return;
    BusyScope busy(*this);
    setPrgName(currentInstrument, name);
}

// The name is held as parameter 1 of the first module of row 2; with fewer than three rows nothing
// happens.
void Synth::setPrgName(int instrument, const std::string& name)
{
    if (rowCount < 3)
        return;
    Part_c* module = rows[2].instances.empty() ? nullptr : rows[2].instances[0];
    if (module == nullptr)
        return;
    module->setFromString(instrument, 1, name);
    redrawModulePara(module, instrument, 1);
}

// The millisecond difference is unsigned, so it stays correct when the counter wraps.
void Synth::requestProgram(int program)
{
    const std::uint32_t now = getMilliseconds();
    const bool afterChunk = setChunkSeen && now - setChunkTime < kAfterSetChunkMs;
    const bool afterOpen = hostKind == kHostFruity && now - openTime < kAfterOpenFruityMs;
    if (afterChunk || afterOpen) {
        // The host shows our program again instead of changing it.
        if (displayRequestRunning)
            return;
        displayRequestRunning = true;
        requestUpdateDisplay();
        displayRequestRunning = false;
        return;
    }
    if (openFlag.load() && program != getCurrentProgram())
        selectPreset(currentInstrument, program);
}

// Only the instrument being edited can change preset. Redraws are held off while Program, the load
// path and curProgram change, and onParaChanged then handles the load path, which loads the file
// or posts it for loading.
void Synth::selectPreset(int instrument, int preset)
{
    if (instrument != currentInstrument || preset < 0 || preset >= cEffect.numPrograms)
        return;
    FileList_c& presets = getPresetList(instrument);
    if (preset >= presets.getCount())
        return;
    const bool redraw = redrawSwitch;
    redrawSwitch = false;
    synGloIns.setValue(instrument, SynGloIns_c::kProgram, preset);
    const std::string path = presets.getName(preset, FileList_c::kWithFolder).getText();
    synGloIns.setFromText(instrument, SynGloIns_c::kPresetLoadPath, path.c_str());
    curProgram = preset;
    onParaChanged(instrument, &synGloIns, SynGloIns_c::kPresetLoadPath);
    redrawSwitch = redraw;
    if (redraw && hostKind != kHostReaper)
        requestUpdateDisplay();
}

// Selecting a bank resets Program to 0 and reloads the preset list from the bank's folder, then
// loads its first preset. An empty bank still becomes current, keeping the old sound.
void Synth::selectBankEntry(int instrument, int entry, bool /*force*/)
{
    FileList_c& banks = getBankList(instrument);
    if (entry < 0 || entry >= banks.getCount() || instrument != currentInstrument)
        return;
    synGloIns.setValue(instrument, SynGloIns_c::kBank, entry);
    const Path_c bankFolder = banks.getName(entry, FileList_c::kWithFolder);
    synGloIns.setValue(instrument, SynGloIns_c::kProgram, 0);
    FileList_c& presets = getPresetList(instrument);
    presets.setFolder(bankFolder, FileList_c::kFiles);
    if (presets.getCount() > 0) {
        const std::string first = presets.getName(0, FileList_c::kWithFolder).getText();
        if (!first.empty()) {
            synGloIns.setFromText(instrument, SynGloIns_c::kPresetLoadPath, first.c_str());
            onParaChanged(instrument, &synGloIns, SynGloIns_c::kPresetLoadPath);
            synGloIns.setValue(instrument, SynGloIns_c::kProgram, 0);
            curProgram = 0;
        }
    }
    redrawAll();
    currentBank = entry;
}

void Synth::stepPreset(int instrument, bool next)
{
    instrument = clampInstrument(instrument);
    const int count = getPresetList(instrument).getCount();
    if (count <= 0)
        return;
    const int program = getProgramOf(instrument);
    // Stepping stops at the ends, e.g. with 5 presets, next from preset 4 clamps to 4 and nothing
    // is selected.
    const int target = std::clamp(program + (next ? 1 : -1), 0, count - 1);
    if (target == program)
        return;
    selectPreset(instrument, target);
    clearBankPresetMemo();
}

void Synth::loadStartupPatch()
{
    // Tried once: a preset that cannot be loaded is not asked for again.
    startupDone.store(true);
    if (!config.settingsPathFlag)
        return;
    importPatch(0, sysGlo.getSavedPath().getText());
}
