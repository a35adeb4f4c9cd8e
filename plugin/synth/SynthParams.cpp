// Host parameters: every path by which a value comes in through the binding
// table (host automation, the editor, undo, text entry, MIDI controllers) and
// goes out (value, name, label, display). Every set goes through moduleSet
// (SynthSets.cpp), which stores the value at once and sends the reactions to
// the threads that own them; no set waits for a lock or interleaves with a
// program recall.
#include <algorithm>
#include <cmath>

#include "foundation/UnitClamp.h"
#include "plugin/synth/HostKind.h"
#include "plugin/synth/Synth.h"

namespace {

constexpr const char* kUnmappedText = "-";
constexpr const char* kNoLabelText = "---";
constexpr const char* kUninitializedText = "uninitialized";
constexpr const char* kHiddenText = "hidden/reserved";
constexpr int kUnitChars = 64;

} // namespace

// ---- Index arithmetic ----

bool Synth::findPara(int index, Part_c*& module, int& para, int& instance)
{
    // The outputs are reset first, so a failed lookup leaves null and -1.
    module = nullptr;
    para = -1;
    instance = -1;
    // A closed plug-in finds no binding.
    const EPAS_c* binding = openFlag.load() ? bindingTable.mapped(index) : nullptr;
    if (binding == nullptr)
        return false;
    module = binding->module;
    para = binding->para;
    // The instance is resolved from the binding against the current instrument, clamped to a valid
    // one.
    instance = BindingTable::instanceOf(*binding, clampInstrument(currentInstrument));
    return true;
}

ParaTarget Synth::lookupPara(int index)
{
    ParaTarget target;
    target.found = findPara(index, target.module, target.para, target.instance);
    return target;
}

const EPAS_c* Synth::getBinding(int index) const
{
    return bindingTable.at(index);
}

bool Synth::fillPara(int index, const char* name, int instanceCode, Part_c* module, int para, bool excluded,
                     int infoFlag, int pageSelector, int aux, EPAS_c::OnSet onSet)
{
    return bindingTable.fill(index, name, instanceCode, module, para, excluded, infoFlag, pageSelector, aux, onSet);
}

// ---- Host-facing ----

void Synth::setParameter(VstInt32 index, float value)
{
    // Indices the host should not see, and NaN or infinite values, are ignored.
    if (!bindingTable.isHostVisible(index) || !std::isfinite(value))
        return;
    // Samplitude sends stale values before it plays.
    if (hostKind == kHostSamplitude && framesProcessed.load() == 0)
        return;
    // Host sets are recorded for undo.
    applyPara(index, value, kWithUndo);
}

float Synth::getParameter(VstInt32 index)
{
    return readParameter(index, ParaView::hostIndex);
}

void Synth::getParameterName(VstInt32 index, char* text)
{
    if (text == nullptr)
        return;
    BusyScope busy(*this);
    // A closed plug-in is opened on demand; if it still fails to open, the name reads
    // "uninitialized".
    if (!openFlag.load())
        open();
    if (!openFlag.load()) {
        copyToHost(text, kUninitializedText, kParaNameChars);
        return;
    }
    int instrument = -1;
    // bindingOf turns the host index into a binding and the instrument it addresses; a negative
    // binding gives an empty name.
    const int binding = bindingOf(index, instrument);
    const char* name = binding >= 0 ? getBinding(binding)->name.c_str() : "";
    // An empty name, or one starting with '-', is shown as hidden/reserved.
    if (name[0] == 0 || name[0] == '-')
        name = kHiddenText;
    copyToHost(text, name, kParaNameChars);
}

void Synth::getParameterLabel(VstInt32 index, char* label)
{
    if (label == nullptr)
        return;
    BusyScope busy(*this);
    if (!openFlag.load())
        open();
    if (!openFlag.load()) {
        copyToHost(label, kNoLabelText, kParaTextChars);
        return;
    }
    int instrument = -1;
    const int binding = bindingOf(index, instrument);
    const EPAS_c* entry = getBinding(binding);
    if (entry == nullptr || !entry->isMapped()) {
        copyToHost(label, kUnmappedText, kParaTextChars);
        return;
    }
    char unit[kUnitChars] = {};
    // The unit is read into a 64-character buffer and then cut to the host's label size.
    entry->module->getUnit(BindingTable::instanceOf(*entry, instrument), entry->para, unit, kUnitChars);
    copyToHost(label, unit, kParaTextChars);
}

void Synth::getParameterDisplay(VstInt32 index, char* text)
{
    if (text == nullptr)
        return;
    BusyScope busy(*this);
    if (!openFlag.load())
        open();
    // The text stays "-" when the binding is missing or unmapped.
    std::string shown = kUnmappedText;
    int instrument = -1;
    const EPAS_c* entry = getBinding(bindingOf(index, instrument));
    if (entry != nullptr && entry->isMapped())
        entry->module->getDisplay(BindingTable::instanceOf(*entry, instrument), entry->para, shown);
    copyToHost(text, shown.c_str(), kParaTextChars);
}

bool Synth::beginEdit(VstInt32 index)
{
    // Only host-visible indices reach the host's edit gestures.
    if (!bindingTable.isHostVisible(index))
        return false;
    return AudioEffectX::beginEdit(index);
}

bool Synth::endEdit(VstInt32 index)
{
    if (!bindingTable.isHostVisible(index))
        return false;
    return AudioEffectX::endEdit(index);
}

void Synth::setParameterAutomated(VstInt32 index, float value)
{
    if (index < 0 || index >= getBindingCount())
        return;
    const ParaTarget found = lookupPara(index);
    if (!found.found)
        return;
    // The target adds stride times the instance to the index: with a stride of 100, index 5 on
    // instance 2 becomes 205, and a shared binding (instance -1) stays 5.
    const int target = index + config.stride * std::max(found.instance, 0);
    const bool soloOrMute =
        found.module == &synGloIns && (found.para == SynGloIns_c::kSolo || found.para == SynGloIns_c::kMute);
    // Solo and mute are applied directly, without undo and without telling the host. Indices at or
    // above visibleParameters apply directly with undo. The rest go through
    // AudioEffectX::setParameterAutomated, which calls setParameter and reports the change to the
    // host.
    if (soloOrMute)
        applyPara(target, value, kWithoutUndo);
    else if (index >= config.visibleParameters)
        applyPara(target, value, kWithUndo);
    else
        AudioEffectX::setParameterAutomated(target, value);
    // Changing any parameter outside the two global modules selects the instrument it belongs to.
    if (found.module != &synGlo && found.module != &sysGlo)
        selectBindingInstrument(*getBinding(index));
    showParaInfo(index);
}

// ---- Reading ----

float Synth::readParameter(int index, ParaView view)
{
    BusyScope busy(*this);
    if (!openFlag.load())
        return 0.0f;
    int instrument = currentInstrument;
    int binding = index;
    // The host view turns the index into a binding and its instrument; the editor view takes the
    // index as a binding on the current instrument. Both read 0 while closed or unmapped.
    if (view == ParaView::hostIndex)
        binding = bindingOf(index, instrument);
    const EPAS_c* entry = getBinding(binding);
    if (entry == nullptr || !entry->isMapped())
        return 0.0f;
    return entry->module->getNormalized(BindingTable::instanceOf(*entry, instrument), entry->para);
}

float Synth::getEditParameter(int index)
{
    return readParameter(index, ParaView::currentInstrument);
}

Parameter_c* Synth::getParaPtr(int index)
{
    const ParaTarget target = lookupPara(index);
    return target.found ? target.module->getPara(target.instance, target.para) : nullptr;
}

int Synth::getParaValue(int index)
{
    const Parameter_c* p = getParaPtr(index);
    return p != nullptr ? p->getValue() : 0;
}

int Synth::getParaMin(int index)
{
    const Parameter_c* p = getParaPtr(index);
    return p != nullptr ? p->getMin() : 0;
}

int Synth::getParaMax(int index)
{
    const Parameter_c* p = getParaPtr(index);
    return p != nullptr ? p->getMax() : 0;
}

int Synth::getParaKind(int index)
{
    const Parameter_c* p = getParaPtr(index);
    return p != nullptr ? p->getKind() : 0;
}

int Synth::getParaFormat(int index)
{
    const Parameter_c* p = getParaPtr(index);
    // Only the low 16 bits of the format are kept, read as signed.
    return p != nullptr ? static_cast<std::int16_t>(p->getFormat()) : 0;
}

const char* Synth::getParaNameList(int index)
{
    const Parameter_c* p = getParaPtr(index);
    return p != nullptr ? p->getNameList() : nullptr;
}

float Synth::getParaDefaultNormalized(int index)
{
    const Parameter_c* p = getParaPtr(index);
    return p != nullptr ? p->getDefaultNormalized() : 0.0f;
}

void Synth::getParaText(int index, std::string& out)
{
    BusyScope busy(*this);
    if (!openFlag.load())
        open();
    out = kUnmappedText;
    if (config.stride <= 0 || index < 0)
        return;
    // The index is taken modulo the stride, so host index 205 with a stride of 100 shows binding
    // 5, resolved for the current instrument rather than for instance 2.
    if (const ParaTarget target = lookupPara(index % config.stride); target.found)
        target.module->getDisplay(target.instance, target.para, out);
}

void Synth::getParaStoreText(int index, std::string& out)
{
    out = kUnmappedText;
    // The stored form of the value, as opposed to the display form that getParaText gives.
    if (const ParaTarget target = lookupPara(index); target.found)
        target.module->valueToStore(target.instance, target.para, out);
}

void Synth::getParaValueText(int index, std::string& out)
{
    out = kUnmappedText;
    const ParaTarget target = lookupPara(index);
    if (!target.found)
        return;
    Path_c text;
    target.module->valueToString(target.instance, target.para, text);
    out = text.getText();
}

float Synth::getParaStep(int index, int direction)
{
    const ParaTarget target = lookupPara(index);
    return target.found ? target.module->getStep(target.instance, target.para, direction) : 0.0f;
}

bool Synth::isParaExcluded(int index) const
{
    const EPAS_c* entry = getBinding(index);
    return entry != nullptr && entry->excluded;
}

int Synth::getParaAux(int index) const
{
    const EPAS_c* entry = getBinding(index);
    // -1 while closed or when there is no binding.
    return openFlag.load() && entry != nullptr ? entry->aux : -1;
}

// ---- Setting ----

bool Synth::setParaValue(int index, int value)
{
    const ParaTarget target = lookupPara(index);
    if (!target.found)
        return false;
    SetRequest request(index, target.module, target.instance, target.para);
    request.form = SetForm::integer;
    request.integer = value;
    // true only when the value was applied.
    return setOrWaitForLoad(request) == SetResult::applied;
}

void Synth::stepPara(int index, int direction)
{
    // One step from the editor's value, clamped to 0..1, then set as an automated change.
    const float value = clampUnit(getEditParameter(index) + getParaStep(index, direction));
    setParameterAutomated(index, value);
}

void Synth::applyPara(int hostIndex, float value, bool withUndo)
{
    if (!openFlag.load() || !std::isfinite(value))
        return;
    int instrument = -1;
    const int binding = bindingOf(hostIndex, instrument);
    // Negative bindings and the preset pulse binding are never set here.
    if (binding < 0 || binding == presetPulsePara)
        return;
    const EPAS_c* mapped = bindingTable.mapped(binding);
    if (mapped == nullptr || mapped->excluded)
        return;
    const EPAS_c& entry = *mapped;
    BusyScope busy(*this);
    SetRequest request(hostIndex, entry.module, BindingTable::instanceOf(entry, instrument), entry.para);
    // The value is clamped to 0..1, and undo is recorded only when undo recording is on and the
    // caller asks for it.
    request.value = clampUnit(value);
    request.redrawFlag = kRedrawAtOnce;
    request.withUndo = undoRecording && withUndo;
    if (moduleSet(request) != SetResult::applied)
        return;
    // onSet runs only after the value was applied.
    if (entry.onSet != nullptr)
        entry.onSet(*this, hostIndex, entry.module, entry.para);
    // The new value goes out to the controller assignments from the audio thread.
    pushProcessCmd(kCmdControllerMaps, request.instance, binding, nullptr, nullptr, kPushAppend);
}

void Synth::setModulePara(int index, Part_c* module, int instance, int para, float value, bool redrawLinked)
{
    SetRequest request(index, module, instance, para);
    request.value = value;
    // Controller sets record no undo, and redrawLinked false leaves the redraw flag at 0.
    request.redrawFlag = redrawLinked ? kRedrawAtOnce : 0;
    request.fromController = true;
    if (moduleSet(request) != SetResult::applied)
        return;
    if (const EPAS_c* entry = getBinding(index); entry != nullptr && entry->onSet != nullptr)
        entry->onSet(*this, index, module, para);
}

void Synth::setParaFromString(int index, const std::string& text)
{
    const ParaTarget target = lookupPara(index);
    const EPAS_c* binding = getBinding(index);
    if (!target.found || binding == nullptr)
        return;
    SetRequest request(index, target.module, target.instance, target.para);
    request.form = SetForm::text;
    request.text = &text;
    request.redrawFlag = kRedrawAtOnce;
    if (setOrWaitForLoad(request) == SetResult::applied)
        paraChangeNotice(*binding);
}

void Synth::setParaText(int hostIndex, const std::string& text)
{
    int instrument = -1;
    const int binding = bindingOf(hostIndex, instrument);
    const EPAS_c* entry = getBinding(binding);
    // Text is accepted only for a mapped, not excluded binding whose recorded host index equals
    // its own index.
    if (entry == nullptr || entry->excluded || !entry->isMapped() || entry->hostIndex != binding)
        return;
    // An editor slot (below the stride) edits the current instrument.
    if (hostIndex < config.stride)
        instrument = clampInstrument(currentInstrument);
    BusyScope busy(*this);
    SetRequest request(hostIndex, entry->module, BindingTable::instanceOf(*entry, instrument), entry->para);
    request.form = SetForm::text;
    request.text = &text;
    request.redrawFlag = kRedrawAtOnce;
    request.withUndo = undoRecording;
    if (setOrWaitForLoad(request) == SetResult::applied)
        paraChangeNotice(*entry);
}

void Synth::paraChangeNotice(const EPAS_c& binding)
{
    // Only Live gets an explicit display-update request.
    if (hostKind == kHostLive)
        requestUpdateDisplay();
    if (binding.module != &synGlo && binding.module != &sysGlo)
        selectBindingInstrument(binding);
}

void Synth::selectBindingInstrument(const EPAS_c& binding)
{
    // An instrument is selected only for a binding tied to one in-range instrument, flagged
    // selectOnAutomate and not already current.
    if (binding.instance >= 0 && binding.instance != currentInstrument && binding.selectOnAutomate &&
        binding.instance < instrumentCount)
        setCurInstrument(binding.instance);
}

// ---- The editor's gestures ----

void Synth::beginParaEdit(int index)
{
    // The calling thread is marked as a user-interface thread even when the index has no binding.
    userInterfaceThreads.mark();
    const EPAS_c* entry = getBinding(index);
    if (entry == nullptr)
        return;
    const int instrument = entry->instance >= 0 ? entry->instance : currentInstrument;
    // In learn mode, the touched parameter, unless it is learnExemptPara, is passed to controller
    // learning for this instrument.
    if (ecs.isLearning() && index != learnExemptPara)
        ecs.touchParameter(instrument, index);
    if (undoRecording) {
        // The undo change mark is set under the user-interface lock.
        const std::lock_guard<UserInterfaceLock> userInterface(userInterfaceLock);
        undo.setChanged();
    }
    // touchedPara holds the index until endParaEdit sets it back to -1.
    touchedPara = index;
}

void Synth::endParaEdit(int index)
{
    constexpr int kInfoTicksAfterEdit = 160;
    if (getBinding(index) == nullptr)
        return;
    // The info countdown is capped at 160 ticks once an edit ends.
    capInfoCountdown(kInfoTicksAfterEdit);
    touchedPara = -1;
}
