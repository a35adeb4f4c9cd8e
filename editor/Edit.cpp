/*
 * Connects one synth parameter to an editing control and an optional display control. bind makes
 * this object the control's listener, so touchBegin and touchEnd bracket each press with a
 * parameter edit. valueChanged turns the control's report into a step or a set of automated
 * values, then runs a group edit if asked. After each report, refresh copies the synth's text and
 * value back into both views.
 */
#include "editor/Edit.h"

#include "plugin/synth/Synth.h"

#include <string>

void Edit::bind(Synth* newSynth, int index, CControlVk* newControl, CControlVk* newDisplay)
{
    synth = newSynth;
    parameter = index;
    control = newControl;
    display = newDisplay;
    if (control)
        control->setListener(this);
}

void Edit::forgetControls()
{
    control = nullptr;
    display = nullptr;
}

void Edit::refresh()
{
    if (!isBound())
        return;
    std::string text;
    synth->getParaText(parameter, text);
    const float value = synth->getEditParameter(parameter);
    for (CControlVk* shown : {control, display}) {
        if (!shown)
            continue;
        shown->setTextByTag(shown->getTag(), text);
        shown->setValueByTag(shown->getTag(), value);
    }
}

void Edit::valueChanged(CControl* changed)
{
    // Reports from the display or from any other control are ignored; only the bound control edits
    // the parameter.
    if (!isBound() || changed == nullptr || changed != control)
        return;
    // The value before the change is read so the group edit can pass the difference. For example,
    // 0.40 becoming 0.55 gives a delta of 0.15.
    Synth::BusyScope busy(*synth);
    const float old = synth->getEditParameter(parameter);
    if (control->isStepUp() || control->isStepDown()) {
        synth->stepPara(parameter, control->isStepUp() ? 1 : -1);
    } else {
        long tag = 0;
        float value = 0.0f;
        // Each call marks one entry as reported, so the loop ends once every edited entry has been
        // applied.
        while (control->getChangedEntry(tag, value))
            synth->setParameterAutomated(parameter, value);
    }
    if (control->isGroupEdit()) {
        GroupDeltaValue_c delta(synth->getEditParameter(parameter) - old);
        // When the control sets no-delta, as with a Control-click reset, the group edit gets no
        // delta at all.
        synth->groupEdit(parameter, control->isNoDelta() ? nullptr : &delta);
    }
    refresh();
}

void Edit::touchBegin(CControl* /*touched*/, bool right)
{
    if (isBound())
        synth->beginParaEdit(parameter);
}

void Edit::touchEnd(CControl* /*touched*/)
{
    if (isBound())
        synth->endParaEdit(parameter);
}
