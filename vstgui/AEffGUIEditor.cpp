#include "vstgui/AEffGUIEditor.h"

#include "plugin/vst/AudioEffectX.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"

#include <algorithm>

namespace {

constexpr uint32_t kIdlePeriod = 100; // ms between full idle passes
constexpr uint32_t kEarlySleep = 4;   // ms slept by a call that comes early
constexpr int32_t kMaxEarliness = 50; // ms: a call earlier than this does nothing else

long gKnobMode = 0; // shared by every editor of the process: circular

} // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect)
{
    if (effect)
        effect->setEditor(this);
    lLastTicks = clock->ticks();
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(vst::ERect** out)
{
    if (!out)
        return false;
    *out = &rect;
    return true;
}

void AEffGUIEditor::idle()
{
    if (inIdleStuff)
        return;
    if (frame)
        frame->idle();
}

void AEffGUIEditor::draw(vst::ERect* r)
{
    if (!frame)
        return;
    CRect area = frame->getViewSize();
    if (r)
        area = CRect(std::min(r->left, r->right), std::min(r->top, r->bottom), std::max(r->left, r->right),
                     std::max(r->top, r->bottom));
    CDrawContext* context = frame->createDrawContext();
    frame->drawRect(context, area);
    if (context)
        context->forget();
}

bool AEffGUIEditor::onKeyDown(vst::VstKeyCode& keyCode)
{
    return frame && frame->onKeyDown(keyCode) > 0;
}

bool AEffGUIEditor::onKeyUp(vst::VstKeyCode& keyCode)
{
    return frame && frame->onKeyUp(keyCode) > 0;
}

bool AEffGUIEditor::setKnobMode(int val)
{
    gKnobMode = val;
    return true;
}

long AEffGUIEditor::getKnobMode() const
{
    return gKnobMode;
}

void AEffGUIEditor::beginEdit(long index)
{
    if (effect)
        static_cast<AudioEffectX*>(effect)->beginEdit(static_cast<vst::VstInt32>(index));
}

void AEffGUIEditor::endEdit(long index)
{
    if (effect)
        static_cast<AudioEffectX*>(effect)->endEdit(static_cast<vst::VstInt32>(index));
}

void AEffGUIEditor::doIdleStuff()
{
    // Tick differences, not comparisons, so that the 49.7-day wrap of the
    // counter never stalls the pacing.
    uint32_t now = clock->ticks();
    if (static_cast<int32_t>(lLastTicks - now) > 0) {
        clock->sleep(kEarlySleep);
        now += kEarlySleep;
        if (static_cast<int32_t>(lLastTicks - now) > kMaxEarliness)
            return;
    }
    idle();
    CFrame::dispatchPendingPaint();
    lLastTicks = now + kIdlePeriod;
    inIdleStuff = true;
    if (effect)
        effect->masterIdle();
    inIdleStuff = false;
}
