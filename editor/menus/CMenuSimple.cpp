/*
 * The names are read from the synth and sliced by entry width. fill turns them into entries and
 * checks the synth's current value. getValue maps the chosen entry back to 0..1, and setNormalized
 * goes the other way. Without a synth the constructor stops before reading anything, so the range
 * stays 0..0 and fill does nothing.
 */
#include "editor/menus/CMenuSimple.h"

#include "plugin/synth/Synth.h"

#include <algorithm>

CMenuSimple::CMenuSimple(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, CFontRef font,
                         CColor textColour, CHoriTxtAlign align, bool fillNow, bool drawText, CBitmap* background,
                         CBitmap* bgWhenClick, long style)
    : CMenuBase(size, listener, tag, background, bgWhenClick, style), synth(synth), drawTextFlag(drawText)
{
    if (!synth)
        return;
    readPara();
    // A null font keeps the menu's existing font.
    if (font)
        CMenuBase::setFont(font);
    CMenuBase::setFontColor(textColour);
    CMenuBase::setHoriAlign(align);
    if (fillNow)
        fill();
}

CMenuSimple::CMenuSimple(const CMenuSimple& other)
    : CMenuBase(other), synth(other.synth), paraMin(other.paraMin), paraMax(other.paraMax), names(other.names),
      drawTextFlag(other.drawTextFlag)
{
}

void CMenuSimple::readPara()
{
    if (!synth)
        return;
    const int index = static_cast<int>(tag);
    paraMin = synth->getParaMin(index);
    paraMax = synth->getParaMax(index);
    const int width = synth->getParaFormat(index);
    // The name count comes from the range read just above, so paraMin and paraMax must be set
    // before the names are built.
    names = MenuNames(synth->getParaNameList(index), width, nameCount());
}

bool CMenuSimple::canFill() const
{
    return synth && !names.isEmpty() && names.getWidth() > 0 && names.getWidth() < kMaxEntryWidth;
}

void CMenuSimple::addItem(COptionMenu* target, int nameIndex, int position, int skip)
{
    // Negative positions and indices past the last name are dropped.
    if (!target || nameIndex < 0 || position < 0 || nameIndex > paraMax - paraMin)
        return;
    target->addEntry(names.title(nameIndex, skip).c_str(), position);
}

void CMenuSimple::addItemPlain(COptionMenu* target, int nameIndex, int position)
{
    addItem(target, nameIndex, position, 0);
}

void CMenuSimple::fill()
{
    if (!canFill())
        return;
    // Old entries are removed first so a refill does not append a second set.
    removeAllEntry();
    for (int i = 0; i < nameCount(); ++i)
        addItemPlain(this, i, i);
    // The entry index is value minus min: with min 1 and value 3, entry 2 becomes current and
    // checked.
    const int current = synth->getParaValue(static_cast<int>(tag)) - paraMin;
    setValue(static_cast<float>(current));
    checkEntryAlone(current);
}

float CMenuSimple::getValue() const
{
    if (paraMin >= paraMax)
        return 0.0f;
    // With no current entry (-1), entry 0 is used. Example: min 0, max 4 and entry 3 give 0.75.
    const long current = std::max(getCurrentIndex(true), 0L);
    return std::min(static_cast<float>(current) / static_cast<float>(paraMax - paraMin), 1.0f);
}

void CMenuSimple::setNormalized(float value)
{
    if (!(value >= 0.0f)) // NaN
        value = 0.0f;
    // The 0.1 lifts a product that falls just under a whole number: 0.75 with a range of 4 gives
    // 3.1.
    setValue(static_cast<float>(paraMax - paraMin) * std::min(value, 1.0f) + 0.1f);
}

void CMenuSimple::draw(CDrawContext* pContext)
{
    // With drawText off, the menu draws nothing itself and only clears its dirty flag.
    if (drawTextFlag)
        COptionMenu::draw(pContext);
    setDirty(false);
}
