// The product's rules: the fixed values every program gets, the reactions
// to changed parameters (after the framework's), the editor's page buttons,
// the matrix pitch range the editor shows and the product's commands.
#include <algorithm>
#include <cstring>
#include <string>

#include "plugin/product/Morva.h"
#include "plugin/synth/CommandCodes.h"

namespace {

// initPrgSound writes this to each program slot's channel parameter.
constexpr int kAllVoicesChannel = 16;
constexpr int kPrecisionFull = 100;
constexpr int kDefaultBendRange = 2;
constexpr int kGloTuneA440 = 4400;

// Fixed values of a program's globals: parameter, value.
struct FixedValue {
    int para;
    int value;
};
// initPrgSound writes these rows to the program's globals in this order.
constexpr FixedValue kFixedGlobals[] = {
    {MorvaGlo_c::kLfo0Mono, 0},
    {MorvaGlo_c::kLfo1Mono, 0},
    {MorvaGlo_c::kLfo2Mono, 0},
    {MorvaGlo_c::kFilterFmDepth, 0},
    {MorvaGlo_c::kRingmodMix, 0},
    {MorvaGlo_c::kNoiseMix, 0},
    {MorvaGlo_c::kExactness, kPrecisionFull},
    {MorvaGlo_c::kBendUp, kDefaultBendRange},
    {MorvaGlo_c::kBendDown, kDefaultBendRange},
};
static_assert(sizeof(kFixedGlobals) / sizeof(kFixedGlobals[0]) == 9, "one row per fixed value");
// Each pair is a raw chorus parameter number and the value initPrgSound gives it.
constexpr FixedValue kFixedChorus[] = {{1, 1}, {3, 30}, {5, 30}, {7, 1}, {8, 0}};
static_assert(sizeof(kFixedChorus) / sizeof(kFixedChorus[0]) == 5, "one row per fixed value");

// Host parameters that command 50 varies, in this order.
constexpr int kVariationList[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16,
                                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 29, 32, 38, 27, 30,
                                  33, 39, 28, 31, 34, 40, 41, 42, 43, 44, 66, 67, -1};
static_assert(sizeof(kVariationList) / sizeof(kVariationList[0]) == 43, "42 bindings and the end mark");

// The mono flag of LFO n is kLfo0Mono + n, so the three mono parameters must be consecutive.
constexpr int kLfos = 3;
// These are parameter numbers inside an LFO module; reactToLfos reacts to them on any module that
// sameClass matches.
constexpr int kLfoFrequency = 3;
constexpr int kLfoNoteValue = 5;
// A note value at or above this turns sync on: -12 syncs, -13 does not.
constexpr int kLfoSyncFromNoteValue = -12;
// For example, a rate of 0.4 per tick becomes 0.05 per frame.
constexpr double kTickToFrame = 0.125; // an LFO's rate per control tick of 8 frames, per frame

// Old programs with an inverted filter envelope: the depth is turned round.
constexpr float kEnvDepthFloor = -0.0001f;

// The buttons from first to last must be consecutive, because selectPage and syncPageButtons map
// button b to page b - 1.
constexpr int kFirstPageButton = MorvaTmp_c::kSetupVisible; // buttons 2, 3, 4 show pages 1, 2, 3
constexpr int kLastPageButton = MorvaTmp_c::kSoundSelectorVisible;
// syncPageButtons compares these with kEditPage to set the title flag and to rescan the bank list.
constexpr int kBankPage = 2;
constexpr int kSoundPage = 3;

// A file-page command with a == 0 and either of these bindings resets the bank index to 0.
constexpr int kBankBinding = 114;
constexpr int kProgramBinding = 117;

constexpr int kPitchRange = 48;
// Bounds how many depth rows are followed, so rows that point at each other give 0 after five
// steps.
constexpr int kMaxDepthSteps = 5;
// strcmp compares these with the whole entry text, so the trailing spaces must match exactly.
constexpr const char* kPitchDestinations[] = {"Osc 1 $Pitch    ", "Osc 2 $Pitch    ", "Main  $Pitch    "};
constexpr const char* kDepthPrefix = "Matrix$Depth ";
constexpr int kDepthRows = 8;

// Matches the same object, or any module that shares other's non-null parameter set; a null module
// never matches.
bool sameClass(const Part_c* module, const Part_c& other)
{
    return module == &other ||
           (module != nullptr && module->getParaSet() != nullptr && module->getParaSet() == other.getParaSet());
}

} // namespace

// ---- Fixed program values ----

void Morva_c::initPrgSound(int slot)
{
    MorvaGlo_c& globals = engine.globals;
    MorvaTone_c& voice = engine.voice(0);
    // Each null check stops the remaining steps, so a slot without the glide or chorus parameters
    // still gets the values written before that check.
    if (synGloIns.getPara(slot, SynGloIns_c::kChannel) == nullptr || globals.getPara(slot, 1) == nullptr)
        return;
    synGloIns.setValue(slot, SynGloIns_c::kChannel, kAllVoicesChannel);
    synGloIns.setValue(slot, SynGloIns_c::kOutput, 0);
    synGloIns.setValue(slot, SynGloIns_c::kMute, 0);
    synGloIns.setValue(slot, SynGloIns_c::kSolo, 0);
    for (const FixedValue& fixed : kFixedGlobals)
        globals.setValue(slot, fixed.para, fixed.value);
    if (voice.glideRamp().getPara(slot, RampGlide_c::kConst) == nullptr)
        return;
    voice.glideRamp().setValue(slot, RampGlide_c::kConst, 0);
    for (int i = 0; i < 2; ++i)
        voice.oscillator(i).setBool(slot, OscDigital3_c::kFreeRun, false);
    // Tuning and GUI resolution are written at set 0 whatever the slot, so every slot's init
    // rewrites them.
    synGlo.setValue(0, SynGlo_c::kGloTune, kGloTuneA440);
    // The tuning in force is the one the chunk reports after the load.
    updateTuning();
    sysGlo.setValue(0, SysGlo_c::kGuiResolution, 0);
    if (engine.chorus.getPara(slot, 1) == nullptr)
        return;
    for (const FixedValue& fixed : kFixedChorus)
        engine.chorus.setValue(slot, fixed.para, fixed.value);
    voice.distortion().setValue(slot, DistSimp2_c::kType, 0);
    // For example, four instruments let the edit-instrument parameter reach 3.
    synGlo.setMax(0, SynGlo_c::kEditIns, getInstrumentCount() - 1);
}

void Morva_c::initPrgSounds(int first, int end)
{
    // The maximum is reset after the base class has built the programs, so it reflects the current
    // instrument count.
    Synth::initPrgSounds(first, end);
    synGlo.setMax(0, SynGlo_c::kEditIns, getInstrumentCount() - 1);
}

// ---- Reactions ----

void Morva_c::onParaChanged(int instance, Part_c* module, int para)
{
    // The framework reacts first; everything below runs after it.
    Synth::onParaChanged(instance, module, para);
    // A negative para stands for every parameter at once, as after a program load.
    const bool all = para < 0;
    // For example, instance 7 with four instruments gives set 3; with no instruments the upper
    // bound is max(-1, 0), so the set is 0.
    const int set = std::clamp(instance, 0, std::max(getInstrumentCount() - 1, 0));
    const bool ofGlobals = module == &engine.globals;
    if (ofGlobals || all)
        convertOldProgram(set, para);
    reactToLfos(set, module, para);
    if (all || (ofGlobals && para == MorvaGlo_c::kFilType))
        engine.applyProgramPara(set, MorvaGlo_c::kFilType);
    // A bank change ends the reaction here, so the preset path, pulse-width offset and voice steps
    // are skipped.
    if (reactToPages(set, module, para))
        return;
    // A new default preset path is read back as its stored text and imported into the current set.
    if (!all && module == &sysGlo && para == SysGlo_c::kDefaultPresetPath) {
        std::string path;
        sysGlo.valueToStore(0, SysGlo_c::kDefaultPresetPath, path);
        importPatch(set, path);
        return;
    }
    if (all || (ofGlobals && para == MorvaGlo_c::kOscPwOffset))
        engine.applyProgramPara(set, MorvaGlo_c::kOscPwOffset);
    if (all || (ofGlobals && para == MorvaGlo_c::kVoices))
        engine.applyProgramPara(set, MorvaGlo_c::kVoices);
}

void Morva_c::convertOldProgram(int set, int para)
{
    const bool all = para < 0;
    MorvaGlo_c& globals = engine.globals;
    // Clearing the flag after the remap makes the conversion run only once. For example, a depth
    // of 0.6 becomes 0.5 - 0.3 = 0.2, and -1 is floored to -0.0001, giving 0.50005.
    if ((all || para == MorvaGlo_c::kFilInv) && globals.isOn(set, MorvaGlo_c::kFilInv)) {
        const float old = globals.getFloat(set, MorvaGlo_c::kEnvDepth);
        globals.setNormalized(set, MorvaGlo_c::kEnvDepth, 0.5f - std::max(old, kEnvDepthFloor) * 0.5f);
        globals.setBool(set, MorvaGlo_c::kFilInv, false);
    }
    // Setting the flag afterwards keeps the velocity-to-volume reset from repeating on later
    // loads.
    if ((all || para == MorvaGlo_c::kDmVel) && !globals.isOn(set, MorvaGlo_c::kDmVel)) {
        globals.setNormalized(set, MorvaGlo_c::kVelToVol, 0.0f);
        globals.setBool(set, MorvaGlo_c::kDmVel, true);
    }
}

bool Morva_c::reactToPages(int set, const Part_c* module, int para)
{
    MorvaTmp_c& tmp = engine.tmp;
    // Turning on any page button other than the first also remembers the current bank preset.
    if (module == &tmp && para >= kFirstPageButton && para <= kLastPageButton) {
        selectPage(para);
        if (para != kFirstPageButton && tmp.isOn(set, para))
            rememberBankPreset(set);
    }
    // A bank chosen while the bank browser shows moves on to its sounds.
    if (module == &synGloIns && para == SynGloIns_c::kBank) {
        if (tmp.isOn(set, MorvaTmp_c::kBankSelectorVisible)) {
            tmp.setBool(set, MorvaTmp_c::kSoundSelectorVisible, true);
            selectPage(MorvaTmp_c::kSoundSelectorVisible);
        }
        // Returns true for every bank change, whether or not the browser was showing.
        return true;
    }
    // A whole-program change brings the buttons back into line with the stored page.
    if (para < 0)
        syncPageButtons();
    return false;
}

void Morva_c::reactToLfos(int set, const Part_c* module, int para)
{
    const bool all = para < 0;
    MorvaGlo_c& globals = engine.globals;
    for (int n = 0; n < kLfos; ++n) {
        LFO_c& lfo = engine.voice(0).lfo(n);
        const int mono = MorvaGlo_c::kLfo0Mono + n;
        const bool monoChanged = module == &globals && para == mono;
        // Only the frequency and note-value parameters of an LFO-like module count as a change
        // here.
        const bool lfoChanged = sameClass(module, lfo) && (para == kLfoFrequency || para == kLfoNoteValue);
        if (!all && !monoChanged && !lfoChanged)
            continue;
        // The shared phase restarts only when the mono flag itself is toggled.
        if (monoChanged)
            engine.instrument.resetMonoLfoPhase(n);
        const bool shared = globals.isOn(set, mono);
        // A rate of 0 turns the shared LFO off when the mono flag is off.
        engine.instrument.setMonoLfoRate(n, shared ? lfo.getRate(set) * kTickToFrame : 0.0);
        // Toggling the mono flag alone leaves the sync setting as it was.
        if (lfoChanged || all)
            engine.instrument.setMonoLfoSync(n, lfo.getValue(set, kLfoNoteValue) >= kLfoSyncFromNoteValue);
    }
}

bool Morva_c::isAudioSafeReaction(const Part_c* module, int para) const
{
    // The engine's program modules react with engine work only; the settings
    // modules and the editor's page state reach files, lists and the editor.
    if (module == nullptr || para < 0 || module == &engine.tmp)
        return false;
    // Every other module, including the program's globals, counts as safe.
    return module != &sysGlo && module != &synGlo && module != &synGloIns && module != &ecs && module != &tuning;
}

void Morva_c::refreshEngineState(int instance)
{
    const int set = std::clamp(instance, 0, std::max(getInstrumentCount() - 1, 0));
    // A null module with para -1 takes the all branch in reactToLfos, so every LFO's rate and sync
    // are set; then every program parameter is applied.
    reactToLfos(set, nullptr, -1);
    engine.applyProgramPara(set, -1);
}

void Morva_c::updateGlobalMods()
{
    // Only the shared rates are refreshed here; the phase and sync are left untouched.
    const int set = clampInstrument(currentInstrument);
    for (int n = 0; n < kLfos; ++n) {
        const bool shared = engine.globals.isOn(set, MorvaGlo_c::kLfo0Mono + n);
        engine.instrument.setMonoLfoRate(n, shared ? engine.voice(0).lfo(n).getRate(set) * kTickToFrame : 0.0);
    }
}

// ---- Pages of the editor ----

void Morva_c::selectPage(int button)
{
    const int set = clampInstrument(currentInstrument);
    MorvaTmp_c& tmp = engine.tmp;
    if (button >= kFirstPageButton && button <= kLastPageButton)
        tmp.setValue(set, MorvaTmp_c::kEditPage, tmp.isOn(set, button) ? button - 1 : 0);
    syncPageButtons();
}

void Morva_c::syncPageButtons()
{
    const int set = clampInstrument(currentInstrument);
    MorvaTmp_c& tmp = engine.tmp;
    const int page = tmp.getValue(set, MorvaTmp_c::kEditPage);
    if (page == kSoundPage) {
        tmp.setBool(set, MorvaTmp_c::kLoadPageTitle, true);
    } else if (page == kBankPage) {
        tmp.setBool(set, MorvaTmp_c::kLoadPageTitle, false);
        getBankList(set).rescan(FileList_c::kFolders);
    }
    // Only the button of the current page stays on; page 0 turns them all off.
    for (int button = kFirstPageButton; button <= kLastPageButton; ++button)
        tmp.setBool(set, button, page == button - 1);
    redrawPara(kBindSetupButton, kRedrawAtOnce, kAlone);
    redrawPara(kBindBankButton, kRedrawAtOnce, kAlone);
    redrawPara(kBindSoundButton, kRedrawAtOnce, kAlone);
    redrawAll();
}

// ---- The matrix's pitch rows ----

int Morva_c::getMatrixPitchRange(int slot)
{
    // Each pass either settles the range or moves to the row that a depth entry names.
    for (int step = 0; step < kMaxDepthSteps; ++step) {
        if (slot < 0 || slot >= MorvaTone_c::kMatrixRowsUsed)
            return 0;
        const Parameter_c* dest = getParaPtr(kBindMatrixDest + slot);
        if (dest == nullptr)
            return 0;
        // The buffer starts zeroed, so the text is always terminated, even when getEntryText
        // writes nothing.
        char text[MorvaGlo_c::kNameWidth + 1] = {};
        dest->getEntryText(text, sizeof text);
        for (const char* pitch : kPitchDestinations) {
            if (std::strcmp(text, pitch) == 0)
                return kPitchRange;
        }
        // "Matrix$Depth k  " moves row k's amount: follow row k.
        const std::size_t prefix = std::strlen(kDepthPrefix);
        if (std::strncmp(text, kDepthPrefix, prefix) != 0)
            return 0;
        // Only one digit is read: "Matrix$Depth 3  " gives row 3, which becomes slot 2 for the
        // next pass.
        const int row = text[prefix] - '0';
        if (row < 1 || row > kDepthRows)
            return 0;
        slot = row - 1;
    }
    return 0;
}

// ---- Commands ----

void Morva_c::stepWave(int hostIndex, int step)
{
    // Host indices 0 to 3 are handled; anything else is ignored.
    if (hostIndex < 0 || hostIndex > 3)
        return;
    // Even indices use wave set 0 and odd ones wave set 1; indices 0 and 1 step kWave1, 2 and 3
    // step kWave2. For example, index 3 steps kWave2 of wave set 1.
    WaveROM3C_c& waveSet = engine.waveSets[hostIndex % 2];
    const int para = hostIndex / 2 > 0 ? WaveROM3C_c::kWave2 : WaveROM3C_c::kWave1;
    waveSet.setValue(0, para, waveSet.getValue(0, para) + step);
    redrawPara(hostIndex, kRedrawAtOnce, kWithLinks);
}

bool Morva_c::execCommand(int code, int a, int b, void* text)
{
    // The busy scope lasts for the whole command, including the final redraw.
    BusyScope busy(*this);
    // Only the variation command uses this instrument; the others work on the clamped current
    // instrument.
    const int instrument = a == -1 ? currentInstrument : a;
    const int set = clampInstrument(currentInstrument);
    bool handled = true;
    switch (code) {
    case kCmdWaveStepUp:
        stepWave(a, 1);
        break;
    case kCmdWaveStepDown:
        stepWave(a, -1);
        break;
    case kCmdShowPageButton:
        engine.tmp.setBool(set, MorvaTmp_c::kBankSelectorVisible, true);
        selectPage(MorvaTmp_c::kBankSelectorVisible);
        break;
    case kCmdVariation:
        randomizeParas(instrument, kVariationList);
        break;
    case kCmdFilePage:
        // Whatever the bindings, the page is reset to 0 and the buttons are synced.
        if (a == 0 && (b == kBankBinding || b == kProgramBinding))
            applyBankIndex(0);
        engine.tmp.setValue(set, MorvaTmp_c::kEditPage, 0);
        syncPageButtons();
        break;
    default:
        handled = Synth::execCommand(code, a, b, text);
        break;
    }
    // The editor is redrawn after every command, including those passed on to the framework.
    redrawAll();
    return handled;
}
