// SynthEditor_c as the listener of its controls: a value change becomes a
// host-parameter change on the synth, inside the synth's busy counter.
#include "editor/SynthEditor.h"

#include "editor/menus/CMenuBase.h"
#include "editor/menus/CMenuSimple.h"
#include "foundation/UnitClamp.h"
#include "plugin/synth/Synth.h"

#include <algorithm>

namespace {

// Clamps the control's tag into 0..kMaxSlots-1, so a negative tag maps to slot 0 and a tag past
// the end maps to the last slot; for example, tag -3 gives 0. Each caller still passes the result
// through clampSlot.
int tagOf(const CControl* control)
{
    return static_cast<int>(std::clamp<long>(control->getTag(), 0, SynthEditor_c::kMaxSlots - 1));
}

} // namespace

CControlVk* SynthEditor_c::slotControlOf(CControl* control) const
{
    const Slot& s = slots[clampSlot(tagOf(control))];
    // The slot's registered control is returned as it is; any other control under the same tag
    // falls back to a dynamic_cast, which gives null when it is not a CControlVk.
    if (s.control == control)
        return s.control;
    return dynamic_cast<CControlVk*>(control);
}

void SynthEditor_c::valueChanged(CControl* control)
{
    if (!synth || !control)
        return;
    Synth::BusyScope busy(*synth);
    const int slot = clampSlot(tagOf(control));
    const Slot& s = slots[slot];
    // Menu slots skip the CControlVk path: the value goes straight to the host parameter, clamped
    // to 0..1 with NaN taken as 0, and a group-editing menu then passes no delta to groupEdit.
    if (s.kind == kKindMenu) {
        const int para = slotParameter[slot];
        synth->setParameterAutomated(para, clampUnitNanToZero(control->getValue()));
        if (s.menu && s.menu->isGroupEdit())
            synth->groupEdit(para, nullptr);
        return;
    }
    CControlVk* changed = slotControlOf(control);
    if (!changed)
        return;
    // This opens its own BusyScope, nested inside the one above.
    setParaFromControl(changed);
    changed->setDirty();
}

void SynthEditor_c::setParaFromControl(CControlVk* control)
{
    if (!synth || !control)
        return;
    Synth::BusyScope busy(*synth);
    const int slot = clampSlot(tagOf(control));
    const int para = slotParameter[slot];
    // Step buttons, text controls and plain value controls are exclusive cases, checked in this
    // order; each first records the edit value so sendGroupDelta can take the difference
    // afterwards.
    if (control->isStepUp() || control->isStepDown()) {
        const float old = synth->getEditParameter(para);
        synth->stepPara(para, control->isStepUp() ? 1 : -1);
        sendGroupDelta(control, slot, old);
        return;
    }
    if (control->isTextControl()) {
        const float old = synth->getEditParameter(para);
        synth->setParaText(para, control->getText());
        sendGroupDelta(control, slot, old);
        return;
    }
    // Each call reports one more entry, so this ends after the entry count.
    long tag = 0;
    float value = 0.0f;
    // A multi-entry control reports each changed entry under its own tag, so one control can move
    // several slots' parameters.
    while (control->getChangedEntry(tag, value)) {
        const int entrySlot = clampSlot(static_cast<int>(std::clamp<long>(tag, 0, kMaxSlots - 1)));
        const int entryPara = slotParameter[entrySlot];
        const float old = synth->getEditParameter(entryPara);
        synth->setParameterAutomated(entryPara, clampUnitNanToZero(value));
        sendGroupDelta(control, entrySlot, old);
    }
}

void SynthEditor_c::sendGroupDelta(CControlVk* control, int slot, float old)
{
    if (!control->isGroupEdit())
        return;
    const int para = slotParameter[clampSlot(slot)];
    // The delta is the new edit value minus the old one; for example, 0.4 then 0.6 gives 0.2. A
    // no-delta control passes null instead.
    GroupDeltaValue_c delta(synth->getEditParameter(para) - old);
    synth->groupEdit(para, control->isNoDelta() ? nullptr : &delta);
}

void SynthEditor_c::touchBegin(CControl* control, bool /*right*/)
{
    if (!synth || !control)
        return;
    Synth::BusyScope busy(*synth);
    // touchBegin and touchEnd bracket a gesture on the slot's parameter; the right-button flag is
    // ignored.
    synth->beginParaEdit(slotParameter[clampSlot(tagOf(control))]);
}

void SynthEditor_c::touchEnd(CControl* control)
{
    if (!synth || !control)
        return;
    Synth::BusyScope busy(*synth);
    synth->endParaEdit(slotParameter[clampSlot(tagOf(control))]);
}

void SynthEditor_c::controlEntered(CControl* control)
{
    if (!synth || !control)
        return;
    Synth::BusyScope busy(*synth);
    synth->controlEntered(slotParameter[clampSlot(tagOf(control))]);
}
