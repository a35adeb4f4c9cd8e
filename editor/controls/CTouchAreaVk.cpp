/*
 * A press marks the area pending and pressed and starts a one-shot look timer. The next draw sends
 * the queued synth command once and clears pending. The timer's notify or a mouse-up releases the
 * look. Every timer release goes through stopTimer, which the destructor, each new press and the
 * timer's own message all call, so an area holds at most one timer.
 */
#include "editor/controls/CTouchAreaVk.h"

#include "plugin/synth/CmdBuffer.h"
#include "plugin/synth/Synth.h"
#include "vstgui/CVSTGUITimer.h"

CTouchAreaVk::CTouchAreaVk(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, int code, int first,
                           int second, CBitmap* bitmap)
    : CControlVk(size, listener, tag), synth(synth), code(code), first(first), second(second), bitmap(bitmap)
{
}

// A copy has no press and no timer of its own yet.
CTouchAreaVk::CTouchAreaVk(const CTouchAreaVk& other)
    : CControlVk(other), synth(other.synth), code(other.code), first(other.first), second(other.second),
      bitmap(other.bitmap)
{
}

CTouchAreaVk::~CTouchAreaVk()
{
    stopTimer();
}

void CTouchAreaVk::stopTimer()
{
    // With no timer there is nothing to stop, so repeated calls do nothing.
    if (!timer)
        return;
    timer->stop();
    timer->forget();
    // Reset so the destructor and notify's sender check no longer match the released timer.
    timer = nullptr;
}

CMouseEventResult CTouchAreaVk::onMouseDown(CPoint& /*where*/, const long& /*buttons*/)
{
    pending = true;
    pressed = true;
    setDirty();
    // A second press within the look's time replaces the running timer, so the look lasts from the
    // latest press.
    stopTimer();
    timer = new CVSTGUITimer(this, kPressedMs);
    timer->start();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult CTouchAreaVk::onMouseUp(CPoint& /*where*/, const long& /*buttons*/)
{
    pressed = false;
    setDirty();
    redrawIfDirty();
    if (getListenerVk())
        getListenerVk()->touchEnd(this);
    return kMouseEventHandled;
}

void CTouchAreaVk::draw(CDrawContext* pContext)
{
    controldrawing::drawFrame(pContext, bitmap.get(), size, pressed ? 1 : 0);
    // The command is sent from draw, not from onMouseDown, so two presses before a draw still send
    // it only once.
    if (pending) {
        pending = false;
        if (synth)
            synth->pushCmd(code, first, second, nullptr, nullptr, kPushAppend);
    }
    CControlVk::draw(pContext);
}

CMessageResult CTouchAreaVk::notify(CBaseObject* sender, const char* message)
{
    // Only the message from the current timer ends the look; after stopTimer, timer is null and no
    // sender matches.
    if (message != CVSTGUITimer::kMsgTimer || !sender || sender != timer)
        return CControlVk::notify(sender, message);
    stopTimer();
    pressed = false;
    setDirty();
    redrawIfDirty();
    return kMessageNotified;
}
