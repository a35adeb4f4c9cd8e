/*
 * fill walks the names in order. Each run of names sharing a prefix becomes a CSubMenuVk, and the
 * other names become entries of the menu itself. addItem records each name's owning menu and, for
 * the menu's own entries, the position and the value that position stands for. showName uses these
 * tables to check the current name in its owner and give every other menu -1. draw lets an owning
 * submenu draw in the menu's place, and refreshFromPara rebuilds everything under the same lock
 * that draw takes.
 */
#include "editor/menus/CMenuWithSub.h"

#include "plugin/synth/Synth.h"

#include <algorithm>

CSubMenuVk::CSubMenuVk(const CRect& size, CControlListenerVk* listener, long tag, int offset, int count,
                       const char* title, CBitmap* background, CBitmap* bgWhenClick, long style)
    : CMenuBase(size, listener, tag, background, bgWhenClick, style), offset(offset), count(count),
      text(title ? title : "")
{
}

float CSubMenuVk::getValue() const
{
    if (count <= 0)
        return 0.0f;
    const long current = std::max(getCurrentIndex(true), 0L);
    // Entry i of a submenu stands for name offset + i over count. Example: offset 4, count 10 and
    // entry 2 give 0.6.
    return std::min(static_cast<float>(current + offset) / static_cast<float>(count), 1.0f);
}

CMenuWithSub::CMenuWithSub(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, CFontRef font,
                           CColor textColour, CHoriTxtAlign align, bool strip, bool drawText, CBitmap* background,
                           CBitmap* bgWhenClick, long style)
    : CMenuSimple(size, listener, tag, synth, font, textColour, align, false, drawText, background, bgWhenClick, style),
      strip(strip)
{
    // Runs before fill so the tables are set even when fill returns early because the names cannot
    // be listed.
    clearTables();
    fill();
}

CMenuWithSub::~CMenuWithSub()
{
    // The entries are removed first; then the references held by the table are given back.
    removeAllEntry();
    deleteSubMenus();
}

int CMenuWithSub::tableNames() const
{
    // Names past kMaxNames get no entry, because the tables hold only that many.
    return std::min(nameCount(), kMaxNames);
}

void CMenuWithSub::deleteSubMenus()
{
    for (int i = 0; i < subMenuCount; ++i) {
        subMenus[static_cast<size_t>(i)]->forget();
        subMenus[static_cast<size_t>(i)] = nullptr;
    }
    subMenuCount = 0;
}

void CMenuWithSub::clearTables()
{
    deleteSubMenus();
    // Every name starts owned by this menu with position -1 and value -1, so getValue of an unused
    // position gives 0 through its max with 0.
    owners.fill(this);
    positionValues.fill(-1.0f);
    positions.fill(-1);
    entryCount = 0;
}

int CMenuWithSub::prefixLength(int nameIndex) const
{
    return names.prefixLength(nameIndex);
}

bool CMenuWithSub::samePrefix(int nameIndex, int end) const
{
    return names.samePrefix(nameIndex, end);
}

std::string CMenuWithSub::subMenuTitle(int /*subMenuIndex*/, int nameIndex, int length) const
{
    // The title is the name's first `length` characters with trailing spaces cut; a title of only
    // spaces becomes empty.
    std::string title = names.field(nameIndex).substr(0, static_cast<size_t>(std::max(length, 0)));
    const size_t last = title.find_last_not_of(' ');
    title.erase(last == std::string::npos ? 0 : last + 1);
    return title;
}

CSubMenuVk* CMenuWithSub::buildSubMenu(int& nameIndex, int end, int length, bool stripPrefix)
{
    const std::string title = subMenuTitle(subMenuCount, nameIndex, length);
    // The offset is the run's first name and the count is max - min, so the submenu's getValue
    // equals the main menu's value for the same name.
    auto* sub = new CSubMenuVk(size, listenerVk, tag, nameIndex, paraMax - paraMin, title.c_str(), pBackground,
                               bgWhenClick, style);
    sub->setTransparency(getTransparency());
    sub->CMenuBase::setFont(fontID);
    sub->CMenuBase::setFontColor(fontColor);
    sub->CMenuBase::setHoriAlign(horiTxtAlign);
    // With strip on, the prefix and one more byte are left out of each entry, so a prefix of 3
    // skips 4 bytes.
    const int skip = stripPrefix ? length + 1 : 0;
    bool same = true;
    // samePrefix is checked after each add, so the run's last name is still added and nameIndex
    // ends on the first name past the run.
    while (same && nameIndex < end) {
        addItem(sub, nameIndex, nameIndex - sub->getOffset(), skip);
        same = samePrefix(nameIndex, end);
        ++nameIndex;
    }
    return sub;
}

void CMenuWithSub::addEntryOrSub(int& nameIndex, int end)
{
    // A submenu needs at least two names: the last name before end, or a name whose next name
    // differs, becomes a plain entry.
    if (nameIndex + 1 < end && samePrefix(nameIndex, end)) {
        CSubMenuVk* sub = buildSubMenu(nameIndex, end, prefixLength(nameIndex), strip);
        addEntry(sub, sub->getTitle().c_str());
        // The entry holds the submenu; the table keeps the first 32 for the menu's own use.
        if (subMenuCount < kMaxSubMenus)
            subMenus[static_cast<size_t>(subMenuCount++)] = sub;
        else
            sub->forget();
        // entryCount counts the menu's own entries, one per submenu, so the next plain entry takes
        // the following position.
        ++entryCount;
        return;
    }
    addItemPlain(this, nameIndex, entryCount);
    ++entryCount;
    ++nameIndex;
}

void CMenuWithSub::addItem(COptionMenu* target, int nameIndex, int position, int skip)
{
    // Names at or past kMaxNames are dropped, keeping owners and positions within their fixed
    // size.
    if (!target || nameIndex < 0 || position < 0 || nameIndex > paraMax - paraMin || nameIndex >= kMaxNames)
        return;
    CMenuSimple::addItem(target, nameIndex, position, skip);
    // A name added to a submenu records that submenu as its owner.
    owners[static_cast<size_t>(nameIndex)] = target;
    if (target == this && position < kMaxNames) {
        // Example: min 0, max 8 and name 6 as own entry 3 store 0.75 at positionValues[3] and 3 at
        // positions[6].
        positionValues[static_cast<size_t>(position)] =
            paraMin >= paraMax ? 0.0f : static_cast<float>(nameIndex) / static_cast<float>(paraMax - paraMin);
        positions[static_cast<size_t>(nameIndex)] = position;
    }
}

void CMenuWithSub::fill()
{
    if (!canFill())
        return;
    removeAllEntry();
    clearTables();
    const int end = tableNames();
    for (int i = 0; i < end;)
        addEntryOrSub(i, end);
    // The synth's value minus min is the name checked after the rebuild.
    showName(synth->getParaValue(static_cast<int>(tag)) - paraMin);
}

void CMenuWithSub::showName(int nameIndex)
{
    const int end = tableNames();
    if (end <= 0)
        return;
    // Indices outside the table are clamped to the first or last listed name.
    currentName = std::clamp(nameIndex, 0, end - 1);
    COptionMenu* owner = getOwner(currentName);
    const int position = positions[static_cast<size_t>(currentName)];
    if (owner == this && position >= 0)
        setValue(static_cast<float>(position) + 0.001f);
    // A name held by a submenu passes -1 here, so no entry of the main menu matches it.
    checkEntryAlone(owner == this ? position : -1);
    for (long i = 0; i < getNbEntries(); ++i) {
        // Every submenu this menu adds is built by buildSubMenu as a CSubMenuVk.
        auto* sub = static_cast<CSubMenuVk*>(getEntry(i)->getSubmenu());
        if (!sub)
            continue;
        // In the owning submenu, the entry is the name minus the submenu's first name; every other
        // submenu gets -1.
        const int entry = sub == owner ? currentName - sub->getOffset() : -1;
        if (entry >= 0)
            sub->setValue(static_cast<float>(entry) + 0.001f);
        sub->checkEntryAlone(entry);
    }
}

void CMenuWithSub::refreshFromPara()
{
    LockHolder_c holder(&lock);
    if (!holder.isHeld())
        return; // rebuilt at the next refresh; never without the lock
    // The range and names are read again, and the old entries and submenus are dropped before fill
    // rebuilds them.
    readPara();
    removeAllEntry();
    clearTables();
    currentName = 0;
    fill();
    // The overridden setters pass the font and alignment on to each rebuilt submenu.
    setFont(fontID);
    setHoriAlign(horiTxtAlign);
}

float CMenuWithSub::getValue() const
{
    const long current = getCurrentIndex(true);
    // Only positions of the main menu's own entries are looked up; an unfilled position gives 0.
    if (current < 0 || current >= kMaxNames)
        return 0.0f;
    return std::max(positionValues[static_cast<size_t>(current)], 0.0f);
}

void CMenuWithSub::setNormalized(float value)
{
    setDirty();
    // With an empty or one-value range, nothing changes but the dirty flag.
    if (paraMin >= paraMax)
        return;
    if (!(value >= 0.0f)) // NaN
        value = 0.0f;
    // Example: 0.75 with a range of 4 gives int(3.1) = 3.
    showName(static_cast<int>(static_cast<float>(paraMax - paraMin) * std::min(value, 1.0f) + 0.1f));
}

void CMenuWithSub::draw(CDrawContext* pContext)
{
    LockHolder_c holder(&lock);
    COptionMenu* owner = getOwner(currentName);
    // When the current name lies in a submenu, that submenu takes this menu's size and draws in
    // its place. Without the lock nothing is drawn, but the dirty flag is still cleared.
    if (holder.isHeld() && drawTextFlag && owner != this && owner) {
        owner->setViewSize(size, false);
        owner->draw(pContext);
    } else if (holder.isHeld()) {
        CMenuSimple::draw(pContext);
    }
    setDirty(false);
}

void CMenuWithSub::setFont(CFontRef font)
{
    CMenuSimple::setFont(font);
    // Each submenu entry gets the same font as the menu.
    for (long i = 0; i < getNbEntries(); ++i)
        if (COptionMenu* sub = getEntry(i)->getSubmenu())
            sub->setFont(font);
}

void CMenuWithSub::setFontColor(CColor color)
{
    CMenuSimple::setFontColor(color);
    for (long i = 0; i < getNbEntries(); ++i)
        if (COptionMenu* sub = getEntry(i)->getSubmenu())
            sub->setFontColor(color);
}

void CMenuWithSub::setHoriAlign(CHoriTxtAlign align)
{
    CMenuSimple::setHoriAlign(align);
    for (long i = 0; i < getNbEntries(); ++i)
        if (COptionMenu* sub = getEntry(i)->getSubmenu())
            sub->setHoriAlign(align);
}

void CMenuWithSub::valueChanged(CControl* control)
{
    // Passes the control on unchanged, so the listener reads the value of whichever menu reported
    // the change.
    if (listenerVk)
        listenerVk->valueChanged(control);
}

COptionMenu* CMenuWithSub::getOwner(int nameIndex) const
{
    // Names outside the table are treated as the menu's own.
    if (nameIndex < 0 || nameIndex >= kMaxNames)
        return const_cast<CMenuWithSub*>(this);
    return owners[static_cast<size_t>(nameIndex)];
}

int CMenuWithSub::getPosition(int nameIndex) const
{
    if (nameIndex < 0 || nameIndex >= kMaxNames)
        return -1;
    return positions[static_cast<size_t>(nameIndex)];
}

CSubMenuVk* CMenuWithSub::getSubMenu(int i) const
{
    // Indices at or past subMenuCount give null.
    return i >= 0 && i < subMenuCount ? subMenus[static_cast<size_t>(i)] : nullptr;
}
