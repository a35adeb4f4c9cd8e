// Start here for the editor's menus. Every menu is a COptionMenu bound to
// one host parameter whose values have names (the parameter's packed name
// list). CMenuBase adds the step zones at its ends, which queue a command
// instead of opening; CMenuSimple lists the names one entry per value;
// CMenuWithSub gathers names that share a "$" prefix into submenus
// (CSubMenuVk) and keeps the tables that map a name to the menu and entry
// that show it; CMenuECS and CMenuFreq draw a two-state bitmap instead of
// the entry's title. A choice reaches the editor as valueChanged of the menu
// that holds the entry; its getValue is the chosen name's normalised value,
// which the editor hands to Synth::setParameterAutomated.
#pragma once

#include "vstgui/COptionMenu.h"

class CControlListenerVk;
class Synth;

class CMenuBase : public COptionMenu {
public:
    CMenuBase(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* background = nullptr,
              CBitmap* bgWhenClick = nullptr, long style = 0);
    CMenuBase(const CMenuBase& other);

    // Keeps the synth; a positive width makes the left zone, a negative one the right zone.
    virtual void setStepZone(Synth* synth, int width, int code, int argument);

    // touchBegin, then a step zone's command or the menu.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CView* newCopy() const override { return new CMenuBase(*this); }

    CControlListenerVk* getListenerVk() const { return listenerVk; }
    // The menu was opened with the right button.
    bool isGroupEdit() const { return groupEdit; }
    Synth* getStepSynth() const { return stepSynth; }

protected:
    struct StepZone {
        int width = -1; // -1: none
        int code = 0;
        int argument = 0;
    };

    CControlListenerVk* listenerVk;
    bool groupEdit = false;
    Synth* stepSynth = nullptr;
    StepZone leftZone;
    StepZone rightZone;
};
