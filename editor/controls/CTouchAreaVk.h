// An area that queues a command for the synth when pressed: the command goes
// out when the area is next drawn after the press, and the pressed look (the
// lower state of its bitmap, when it has one) lasts 375 ms.
#pragma once

#include "editor/CControlVk.h"
#include "editor/controls/ControlDrawing.h"

class CVSTGUITimer;
class Synth;

class CTouchAreaVk : public CControlVk {
public:
    static constexpr int kPressedMs = 375;

    CTouchAreaVk(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, int code, int first,
                 int second, CBitmap* bitmap);
    CTouchAreaVk(const CTouchAreaVk& other);
    ~CTouchAreaVk() override;

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // Reached through releaseMouse only: the look is released.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // The look, then a pending press's command.
    void draw(CDrawContext* pContext) override;
    // The pressed-look timer ends the look.
    CMessageResult notify(CBaseObject* sender, const char* message) override;
    CView* newCopy() const override { return new CTouchAreaVk(*this); }

    bool isPressed() const { return pressed; }
    bool isPending() const { return pending; }

private:
    void stopTimer();

    Synth* synth;
    int code;
    int first;
    int second;
    controldrawing::HeldBitmap bitmap;
    CVSTGUITimer* timer = nullptr;
    bool pressed = false;
    bool pending = false;
};
