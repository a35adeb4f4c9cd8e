/*
 * Implements the control-test helpers. RecordingListener turns each callback into one text line,
 * and for CControlVk controls it drains every changed entry the way the editor does. take hands
 * over the lines gathered so far. Test film strips are drawn into an offscreen context, one colour
 * per frame, and stripFrameAt maps a pixel back to its frame by an exact match with that colour.
 */
#include "ControlTestSupport.h"

#include "vstgui/CBitmap.h"

#include <cstdio>

namespace edctest {

std::string fixed4(float value)
{
    char text[32];
    // For example, 0.5 is written as "0.5000".
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

void RecordingListener::valueChanged(CControl* control)
{
    changed.push_back(control);
    const std::string tag = std::to_string(control->getTag());
    auto* vk = dynamic_cast<CControlVk*>(control);
    // The checks run in a fixed order: non-CControlVk controls first, then step controls, which
    // report only their direction, then text controls, and only after those the changed entries.
    if (!vk) { // a menu: its value is the chosen name's
        lastValue = control->getValue();
        calls.push_back("changed " + tag + " " + fixed4(lastValue));
        return;
    }
    if (vk->isStepUp() || vk->isStepDown()) {
        calls.push_back("step " + tag + (vk->isStepUp() ? " up" : " down"));
        return;
    }
    if (vk->isTextControl()) {
        calls.push_back("text " + tag + " " + vk->getText());
        return;
    }
    long entryTag = 0;
    float v = 0.0f;
    // The loop drains every changed entry, so lastValue ends at the last entry read.
    while (vk->getChangedEntry(entryTag, v)) {
        lastValue = v;
        calls.push_back("changed " + std::to_string(entryTag) + " " + fixed4(v));
    }
}

void RecordingListener::touchBegin(CControl* control, bool right)
{
    calls.push_back("begin " + std::to_string(control->getTag()) + (right ? " r" : " l"));
}

void RecordingListener::touchEnd(CControl* control)
{
    calls.push_back("end " + std::to_string(control->getTag()));
}

Calls RecordingListener::take()
{
    Calls out;
    // Swapping leaves calls empty, so the next take returns only the lines recorded after this
    // one.
    out.swap(calls);
    return out;
}

CColor stripColour(int frame)
{
    // For example, frame 0 is (40,20,200) and frame 1 is (77,31,199). For k >= 0 the red stays in
    // 40..239, the green in 20..249 and the blue in 51..200, so no frame is ever black.
    return MakeCColor(static_cast<uint8_t>(40 + (frame * 37) % 200), static_cast<uint8_t>(20 + (frame * 11) % 230),
                      static_cast<uint8_t>(200 - frame % 150));
}

CBitmap* makeStrip(int frames, int width, int height)
{
    // The context is height x frames pixels tall, and frame k fills rows k*height up to
    // (k+1)*height.
    auto* context = new COffscreenContext(nullptr, width, height * frames);
    for (int k = 0; k < frames; ++k) {
        context->setFillColor(stripColour(k));
        context->drawRect(CRect(0, k * height, width, (k + 1) * height), kDrawFilled);
    }
    CBitmap* strip = context->getBitmap();
    // The bitmap is remembered before the context is forgotten, so it outlives the context and the
    // caller holds the reference.
    strip->remember();
    context->forget();
    return strip;
}

int stripFrameAt(COffscreenContext& context, int x, int y, int frames)
{
    const guitest::Argb pixel = guitest::pixelAt(context, x, y);
    for (int k = 0; k < frames; ++k) {
        const CColor c = stripColour(k);
        // Only a fully opaque pixel whose components all match a frame's colour counts, and the
        // lowest matching k wins. Blended pixels give -1.
        if (pixel.a == 255 && pixel.r == c.red && pixel.g == c.green && pixel.b == c.blue)
            return k;
    }
    return -1;
}

} // namespace edctest
