// Host parameters: every path by which a value comes in through the binding
// table (host automation, the editor, undo, text entry, MIDI controllers) and
// goes out (value, name, label, display). A set reaches its module under the
// owning instrument's program lock, taken by the outermost set of a thread
// only, so that a reaction's own sets do not lock again and no set
// interleaves with a program recall.
#include <algorithm>
#include <cmath>

#include "foundation/Lock.h"
#include "foundation/UnitClamp.h"
#include "plugin/synth/HostKind.h"
#include "plugin/synth/Synth.h"

namespace {

constexpr const char* kUnmappedText = "-";
constexpr const char* kNoLabelText = "---";
constexpr const char* kUninitializedText = "uninitialized";
constexpr const char* kHiddenText = "hidden/reserved";
constexpr int kUnitChars = 64;

// Module sets running on this thread; only the outermost one takes the lock.
thread_local int tSetDepth = 0;

// The outermost module set of a thread holds the program lock of the
// instrument (or effect unit) that owns the module's set; a global module
// takes none. A set that cannot get the lock changes nothing rather than
// interleave with a program recall.
class ProgramSetScope {
public:
    ProgramSetScope(Synth& synth, const Part_c* module, int instance, LockHolder_c::Wait wait)
        : lock(lockFor(synth, module, instance)), holder(lock, wait)
    {
        entered = lock == nullptr || holder.isHeld();
        if (entered)
            ++tSetDepth;
    }
    ~ProgramSetScope()
    {
        if (entered)
            --tSetDepth;
    }
    ProgramSetScope(const ProgramSetScope&) = delete;
    ProgramSetScope& operator=(const ProgramSetScope&) = delete;
    bool isEntered() const { return entered; }

private:
    static Lock_c* lockFor(Synth& synth, const Part_c* module, int instance)
    {
        if (tSetDepth > 0 || module == nullptr)
            return nullptr;
        const int kind = synth.getModuleStoreKind(module->getParaSet());
        if (kind != Synth::kStorePerProgram && kind != Synth::kStorePerFxProgram)
            return nullptr;
        return synth.getProgramLock(instance, kind);
    }

    Lock_c* lock;
    LockHolder_c holder;
    bool entered = false;
};

} // namespace

// ---- Index arithmetic ----

bool Synth::findPara(int index, Part_c*& module, int& para, int& instance)
{
    module = nullptr;
    para = -1;
    instance = -1;
    const EPAS_c* binding = openFlag.load() ? bindingTable.mapped(index) : nullptr;
    if (binding == nullptr)
        return false;
    module = binding->module;
    para = binding->para;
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
    if (!bindingTable.isHostVisible(index) || !std::isfinite(value))
        return;
    // Samplitude sends stale values before it plays.
    if (hostKind == kHostSamplitude && framesProcessed.load() == 0)
        return;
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
    if (!openFlag.load())
        open();
    if (!openFlag.load()) {
        copyToHost(text, kUninitializedText, kParaNameChars);
        return;
    }
    int instrument = -1;
    const int binding = bindingOf(index, instrument);
    const char* name = binding >= 0 ? getBinding(binding)->name.c_str() : "";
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
    std::string shown = kUnmappedText;
    int instrument = -1;
    const EPAS_c* entry = getBinding(bindingOf(index, instrument));
    if (entry != nullptr && entry->isMapped())
        entry->module->getDisplay(BindingTable::instanceOf(*entry, instrument), entry->para, shown);
    copyToHost(text, shown.c_str(), kParaTextChars);
}

bool Synth::beginEdit(VstInt32 index)
{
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
    const int target = index + config.stride * std::max(found.instance, 0);
    const bool soloOrMute =
        found.module == &synGloIns && (found.para == SynGloIns_c::kSolo || found.para == SynGloIns_c::kMute);
    if (soloOrMute)
        applyPara(target, value, kWithoutUndo);
    else if (index >= config.visibleParameters)
        applyPara(target, value, kWithUndo);
    else
        AudioEffectX::setParameterAutomated(target, value);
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
    if (const ParaTarget target = lookupPara(index % config.stride); target.found)
        target.module->getDisplay(target.instance, target.para, out);
}

void Synth::getParaStoreText(int index, std::string& out)
{
    out = kUnmappedText;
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
    return openFlag.load() && entry != nullptr ? entry->aux : -1;
}

// ---- Setting ----

bool Synth::setParaValue(int index, int value)
{
    const ParaTarget target = lookupPara(index);
    if (!target.found)
        return false;
    target.module->setValue(target.instance, target.para, value);
    return true;
}

void Synth::stepPara(int index, int direction)
{
    const float value = clampUnit(getEditParameter(index) + getParaStep(index, direction));
    setParameterAutomated(index, value);
}

void Synth::applyPara(int hostIndex, float value, bool withUndo)
{
    if (!openFlag.load() || !std::isfinite(value))
        return;
    int instrument = -1;
    const int binding = bindingOf(hostIndex, instrument);
    if (binding < 0 || binding == presetPulsePara)
        return;
    const EPAS_c* mapped = bindingTable.mapped(binding);
    if (mapped == nullptr || mapped->excluded)
        return;
    const EPAS_c& entry = *mapped;
    BusyScope busy(*this);
    const int instance = BindingTable::instanceOf(entry, instrument);
    value = clampUnit(value);
    if (undoRecording && withUndo)
        undo.recordValue(hostIndex, entry.module, instance, entry.para, value);
    moduleSet(hostIndex, entry.module, instance, entry.para, value, kRedrawAtOnce, SetContext::UserInterface);
    if (entry.onSet != nullptr)
        entry.onSet(*this, hostIndex, entry.module, entry.para);
    // The new value goes out to the controller assignments from the audio thread.
    pushProcessCmd(kCmdControllerMaps, instance, binding, nullptr, nullptr, kPushAppend);
}

void Synth::setModulePara(int index, Part_c* module, int instance, int para, float value, bool redrawLinked)
{
    moduleSet(index, module, instance, para, value, redrawLinked ? kRedrawAtOnce : 0, SetContext::UserInterface);
    if (const EPAS_c* entry = getBinding(index); entry != nullptr && entry->onSet != nullptr)
        entry->onSet(*this, index, module, para);
}

void Synth::moduleSet(int hostIndex, Part_c* module, int instance, int para, float value, int redrawFlag,
                      SetContext context)
{
    if (module == nullptr || !openFlag.load())
        return;
    const bool onAudioThread = context == SetContext::AudioThread;
    if (onAudioThread && setsOnUserInterfaceOnly(module)) {
        // Modules that save themselves or load files when set: the value is
        // stored here, the set itself runs on the user-interface thread.
        ParaSet_c* set = module->getParaSet();
        if (set == nullptr || set->getPara(instance, para) == nullptr)
            return;
        set->setNormalized(instance, para, clampUnit(value));
        pushCmd(kCmdSetHostPara, hostIndex, set->getValue(instance, para), nullptr, nullptr, kPushUnique);
        return;
    }
    // The audio thread never waits for the lock.
    ProgramSetScope scope(*this, module, instance,
                          onAudioThread ? LockHolder_c::Wait::None : LockHolder_c::Wait::Timed);
    if (!scope.isEntered())
        return;
    if (onAudioThread)
        audioSetDepth.fetch_add(1);
    module->setNormalized(instance, para, clampUnit(value));
    updateRow(Part_c::kUpdateParaChanged, instance, module, para);
    if (!onAudioThread || isAudioSafeReaction(module, para))
        onParaChanged(instance, module, para);
    else
        pushCmd(kCmdParaChanged, instance, para, module, nullptr, kPushUnique);
    redrawPara(hostIndex, redrawFlag, kWithLinks);
    if (onAudioThread)
        audioSetDepth.fetch_sub(1);
}

bool Synth::setsOnUserInterfaceOnly(const Part_c* module) const
{
    return module == &sysGlo || module == &ecs || module == &tuning;
}

void Synth::setParaFromString(int index, const std::string& text)
{
    const ParaTarget target = lookupPara(index);
    if (!target.found)
        return;
    ProgramSetScope scope(*this, target.module, target.instance, LockHolder_c::Wait::Timed);
    if (!scope.isEntered())
        return;
    target.module->setFromString2(target.instance, target.para, text);
    if (const EPAS_c* binding = getBinding(index))
        paraChangeNotice(index, *binding, target.instance);
}

void Synth::setParaText(int hostIndex, const std::string& text)
{
    int instrument = -1;
    const int binding = bindingOf(hostIndex, instrument);
    const EPAS_c* entry = getBinding(binding);
    if (entry == nullptr || entry->excluded || !entry->isMapped() || entry->hostIndex != binding)
        return;
    // An editor slot (below the stride) edits the current instrument.
    if (hostIndex < config.stride)
        instrument = clampInstrument(currentInstrument);
    const int instance = BindingTable::instanceOf(*entry, instrument);
    BusyScope busy(*this);
    ProgramSetScope scope(*this, entry->module, instance, LockHolder_c::Wait::Timed);
    if (!scope.isEntered())
        return;
    if (undoRecording)
        undo.recordText(hostIndex, entry->module, instance, entry->para, text);
    entry->module->setFromString(instance, entry->para, text);
    paraChangeNotice(hostIndex, *entry, instance);
}

void Synth::paraChangeNotice(int hostIndex, const EPAS_c& binding, int instance)
{
    updateRow(Part_c::kUpdateParaChanged, instance, binding.module, binding.para);
    onParaChanged(instance, binding.module, binding.para);
    redrawPara(hostIndex, kRedrawAtOnce, kWithLinks);
    if (hostKind == kHostLive)
        requestUpdateDisplay();
    if (binding.module != &synGlo && binding.module != &sysGlo)
        selectBindingInstrument(binding);
}

void Synth::selectBindingInstrument(const EPAS_c& binding)
{
    if (binding.instance >= 0 && binding.instance != currentInstrument && binding.selectOnAutomate &&
        binding.instance < instrumentCount)
        setCurInstrument(binding.instance);
}

// ---- The editor's gestures ----

void Synth::beginParaEdit(int index)
{
    const EPAS_c* entry = getBinding(index);
    if (entry == nullptr)
        return;
    const int instrument = entry->instance >= 0 ? entry->instance : currentInstrument;
    if (ecs.isLearning() && index != learnExemptPara)
        ecs.touchParameter(instrument, index);
    if (undoRecording)
        undo.setChanged();
    touchedPara = index;
}

void Synth::endParaEdit(int index)
{
    constexpr int kInfoTicksAfterEdit = 160;
    if (getBinding(index) == nullptr)
        return;
    capInfoCountdown(kInfoTicksAfterEdit);
    touchedPara = -1;
}
