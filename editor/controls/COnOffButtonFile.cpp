/*
 * Adds two things to the stepping button: optional end zones that queue preset-step commands to
 * the synth instead of switching, and a path parameter's text drawn over the bitmap. The text is
 * read from the synth at each draw, so it follows the path parameter's current value.
 */
#include "editor/controls/COnOffButtonFile.h"

#include "editor/controls/ControlRules.h"
#include "foundation/Path.h"
#include "plugin/synth/CmdBuffer.h"
#include "plugin/synth/CommandCodes.h"
#include "plugin/synth/Synth.h"

#include <algorithm>

COnOffButtonFile::COnOffButtonFile(const CRect& size, CControlListenerVk* listener, long tag, CBitmap* bitmap,
                                   Synth* synth, int pathPara, bool showName, bool endZones)
    : COnOffButtonVk(size, listener, tag, bitmap, 2), synth(synth), pathPara(pathPara), showName(showName),
      endZones(endZones)
{
    setHoriAlign(kLeftText);
}

CMouseEventResult COnOffButtonFile::onMouseDown(CPoint& where, const long& buttons)
{
    if (endZones && synth) {
        // Each zone is half the control's height wide: a button 20 pixels high has 10-pixel zones.
        // On a control narrower than both zones together, the right zone is tested first and wins.
        const int zone = size.height() / 2;
        int code = -1;
        if (where.h >= size.right - zone)
            code = kCmdNextPreset;
        else if (where.h < size.left + zone)
            code = kCmdPreviousPreset;
        if (code >= 0) {
            synth->pushCmd(code, -1, -1, nullptr, nullptr, kPushUnique);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
    }
    // Presses between the zones, and every press without end zones or a synth, step the button as
    // usual.
    return COnOffButtonVk::onMouseDown(where, buttons);
}

std::string COnOffButtonFile::pathText() const
{
    if (!synth)
        return std::string();
    std::string text;
    synth->getParaValueText(pathPara, text);
    const Path_c path(text);
    // For a path such as Bass/Deep.fxp, showName gives Deep; otherwise the parent folder's name,
    // Bass.
    const Path_c shown = showName ? path.getFileName().removeExtension() : path.getParent().getFileName();
    return shown.getText();
}

CRect COnOffButtonFile::textRect() const
{
    const int fontSize = getFont() ? getFont()->getSize() : 0;
    // The margin centres one line of font-size height; a font taller than the control gives a
    // margin of 0, never a negative one.
    const int margin = std::max((size.height() - fontSize) / 2, 0);
    return CRect(size.left + kTextLeftMargin, size.top + margin, size.right - kTextRightMargin, size.bottom - margin);
}

void COnOffButtonFile::draw(CDrawContext* pContext)
{
    controldrawing::drawFrame(pContext, bitmap.get(), size, controlrules::filmFrame(entry(0).displayedValue, frames));
    const std::string text = pathText();
    controldrawing::drawText(pContext, text.c_str(), textRect(), getFont(), getFontColor(), getHoriAlign());
    CControlVk::draw(pContext);
}
