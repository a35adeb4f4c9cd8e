// A small plug-in with a GUI editor, for testing the editor plumbing from a
// host's side (the editor test and `vsthost editor`). Its 200 x 150 editor
// shows a blue background, a pad at (20, 20, 80, 60) that is red while
// parameter 0 is below 0.5 and green above, and a display of parameter 0.
// A click on the pad toggles the parameter inside beginEdit/endEdit.
#include "plugin/vst/AudioEffectX.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CFrame.h"
#include "vstgui/CParamDisplay.h"

#include "EditorTestPluginLayout.h"

using namespace vst;

namespace {

class TogglePad : public CControl {
public:
    TogglePad(const CRect& size, CControlListener* listener, long tag) : CControl(size, listener, tag) {}

    void draw(CDrawContext* context) override
    {
        context->setFillColor(value < 0.5f ? editortest::kPadOff : editortest::kPadOn);
        context->drawRect(size, kDrawFilled);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        if (!(buttons & kLButton))
            return kMouseEventNotHandled;
        beginEdit();
        value = value < 0.5f ? 1.0f : 0.0f;
        if (listener)
            listener->valueChanged(this);
        doIdleStuff();
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    CView* newCopy() const override { return new TogglePad(*this); }
};

class TestEditor : public AEffGUIEditor, public CControlListener {
public:
    explicit TestEditor(AudioEffect* effect) : AEffGUIEditor(effect)
    {
        rect.right = editortest::kWidth;
        rect.bottom = editortest::kHeight;
    }

    bool open(void* parent) override
    {
        AEffGUIEditor::open(parent);
        frame = new CFrame(CRect(0, 0, editortest::kWidth, editortest::kHeight), parent, this);
        frame->setBackgroundColor(editortest::kBackground);
        frame->addView(pad = new TogglePad(editortest::kPadRect, this, 0));
        frame->addView(display = new CParamDisplay(editortest::kDisplayRect));
        pad->setValue(effect->getParameter(0));
        display->setValue(effect->getParameter(0));
        return true;
    }
    void close() override
    {
        CFrame* old = frame;
        frame = nullptr;
        pad = nullptr;
        display = nullptr;
        if (old)
            old->forget();
        AEffGUIEditor::close();
    }
    void setParameter(VstInt32 index, float value) override
    {
        if (index != 0 || !frame)
            return;
        pad->setValue(value);
        display->setValue(value);
    }
    void valueChanged(CControl* control) override
    {
        effect->setParameterAutomated(static_cast<VstInt32>(control->getTag()), control->getValue());
    }

private:
    TogglePad* pad = nullptr;
    CParamDisplay* display = nullptr;
};

class TestEffect : public AudioEffectX {
public:
    explicit TestEffect(audioMasterCallback host) : AudioEffectX(host, 1, 1)
    {
        setUniqueID(fourCC('M', 'v', 'E', 'd'));
        new TestEditor(this); // registers itself; the effect deletes it
    }

    void processReplacing(float**, float** outputs, VstInt32 frames) override
    {
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[0][i] = outputs[1][i] = 0.0f;
    }
    void setParameter(VstInt32 index, float value) override
    {
        if (index != 0)
            return;
        parameter = value;
        if (auto* gui = static_cast<AEffGUIEditor*>(editor))
            gui->setParameter(index, value);
    }
    float getParameter(VstInt32 index) override { return index == 0 ? parameter : 0.0f; }

private:
    float parameter = 0.0f;
};

} // namespace

extern "C" AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster)
{
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    return (new TestEffect(audioMaster))->getAeffect();
}

// The number of GUI objects alive in the plug-in, for leak checks.
extern "C" int editorPluginLiveObjects()
{
    return CBaseObject::getLiveObjectCount();
}
