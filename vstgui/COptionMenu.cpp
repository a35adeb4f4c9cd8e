// Entries, value and focus of COptionMenu; the native popup is in COptionMenuPopup.cpp.
#include "vstgui/COptionMenu.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"

#include <cstring>

namespace {
// Upper bound for setPrefixNumbers; values from 0 up to this are kept.
constexpr long kMaxPrefixNumbers = 4;
} // namespace

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                         CBitmap* bgWhenClick, const long style)
    : CParamDisplay(size, background, style), bgWhenClick(bgWhenClick)
{
    // The base constructor passes no listener and tag 0 to CControl, so both are set here after it
    // runs.
    this->listener = listener;
    this->tag = tag;
    if (bgWhenClick)
        bgWhenClick->remember();
}

COptionMenu::COptionMenu(const COptionMenu& other)
    : CParamDisplay(other), menuItems(other.menuItems), currentIndex(other.currentIndex),
      bgWhenClick(other.bgWhenClick), lastButton(other.lastButton), nbItemsPerColumn(other.nbItemsPerColumn),
      prefixNumbers(other.prefixNumbers)
{
    // The copy shares the item objects with the source, and each gains a reference, so either menu
    // can release its own. The native menu and the last choice start empty.
    for (CMenuItem* item : menuItems)
        item->remember();
    if (bgWhenClick)
        bgWhenClick->remember();
}

COptionMenu::~COptionMenu()
{
    removeAllEntry();
    if (bgWhenClick)
        bgWhenClick->forget();
}

bool COptionMenu::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "COptionMenu") == 0) || CParamDisplay::isTypeOf(className);
}

// ---- entries

CMenuItem* COptionMenu::addEntry(const char* title, long index, long itemFlags)
{
    // A "-" title always appends a separator, ignoring index and itemFlags.
    if (title && std::strcmp(title, "-") == 0)
        return addSeparator(-1);
    return addEntry(new CMenuItem(title, itemFlags), index);
}

CMenuItem* COptionMenu::addEntry(COptionMenu* submenu, const char* title)
{
    return addEntry(new CMenuItem(title, submenu), -1);
}

CMenuItem* COptionMenu::addEntry(CMenuItem* item, long index)
{
    if (!item)
        return nullptr;
    // With 3 entries, index -1, 3 or 7 appends; index 1 inserts before the old second entry, which
    // moves to 2. A null item adds nothing.
    if (index < 0 || index >= getNbEntries())
        menuItems.push_back(item);
    else
        menuItems.insert(menuItems.begin() + index, item);
    return item;
}

CMenuItem* COptionMenu::addSeparator(long index)
{
    // A separator is a real entry, so it takes a position and a command id.
    return addEntry(new CMenuItem("", CMenuItem::kSeparator), index);
}

CMenuItem* COptionMenu::getEntry(long index) const
{
    if (index < 0 || index >= getNbEntries())
        return nullptr;
    return menuItems[static_cast<size_t>(index)];
}

long COptionMenu::getNbEntries() const
{
    return static_cast<long>(menuItems.size());
}

CMenuItem* COptionMenu::getCurrent() const
{
    return getEntry(currentIndex);
}

long COptionMenu::getCurrentIndex(bool countSeparator) const
{
    // Example: entries [A, -, B, C] with currentIndex 3: the loop meets one separator, so 2 is
    // returned. -1 (no current entry) passes through.
    if (countSeparator || currentIndex < 0)
        return currentIndex;
    long index = currentIndex;
    for (long i = 0; i <= currentIndex && i < getNbEntries(); ++i)
        if (getEntry(i)->isSeparator())
            --index;
    return index;
}

bool COptionMenu::setCurrent(long index, bool countSeparator)
{
    long position = -1;
    if (countSeparator) {
        CMenuItem* item = getEntry(index);
        if (item && !item->isSeparator())
            position = index;
    } else {
        // Counts only non-separators: in [A, -, B], index 1 stops at i = 2. A refused index
        // returns false and keeps the current entry.
        for (long i = 0, entry = -1; i < getNbEntries() && position < 0; ++i)
            if (!getEntry(i)->isSeparator() && ++entry == index)
                position = i;
    }
    if (position < 0)
        return false;
    currentIndex = position;
    if (style & kMultipleCheckStyle)
        toggleCheck(currentIndex);
    setDirty();
    return true;
}

void COptionMenu::setValue(float val)
{
    // Truncates toward zero (2.7 gives 2) but stores the value as given; unlike setCurrent it does
    // not skip separators.
    const long index = static_cast<long>(val);
    if (index < 0 || index >= getNbEntries())
        return;
    currentIndex = index;
    if (style & kMultipleCheckStyle)
        toggleCheck(currentIndex);
    value = val;
    setDirty();
}

bool COptionMenu::removeEntry(long index)
{
    CMenuItem* item = getEntry(index);
    if (!item)
        return false;
    menuItems.erase(menuItems.begin() + index);
    item->forget();
    return true;
}

bool COptionMenu::removeAllEntry()
{
    for (CMenuItem* item : menuItems)
        item->forget();
    menuItems.clear();
    return true;
}

void COptionMenu::toggleCheck(long index)
{
    if (CMenuItem* item = getEntry(index))
        item->setChecked(!item->isChecked());
}

bool COptionMenu::checkEntry(long index, bool checked)
{
    CMenuItem* item = getEntry(index);
    if (!item)
        return false;
    item->setChecked(checked);
    return true;
}

bool COptionMenu::checkEntryAlone(long index)
{
    // An out-of-range index unchecks every entry; the result is always true.
    for (long i = 0; i < getNbEntries(); ++i)
        getEntry(i)->setChecked(i == index);
    return true;
}

bool COptionMenu::isCheckedEntry(long index) const
{
    CMenuItem* item = getEntry(index);
    return item && item->isChecked();
}

void COptionMenu::setPrefixNumbers(long preCount)
{
    if (preCount >= 0 && preCount <= kMaxPrefixNumbers)
        prefixNumbers = preCount;
}

COptionMenu* COptionMenu::getItemMenu(long idx, long& idxInMenu, long& offsetIdx)
{
    // Ids are counted depth-first, as createNativeMenu does. With root [A, Sub, B] and Sub [x, y],
    // the root takes 0 to 2; idx 4 is not below 3, so Sub, starting at 3, returns itself with
    // idxInMenu 1. offsetIdx advances even on a miss, so later submenus get the following block;
    // an id past all menus gives null.
    const long base = offsetIdx;
    offsetIdx += getNbEntries();
    if (idx < offsetIdx) {
        idxInMenu = idx - base;
        return this;
    }
    for (CMenuItem* item : menuItems)
        if (COptionMenu* submenu = item->getSubmenu())
            if (COptionMenu* holder = submenu->getItemMenu(idx, idxInMenu, offsetIdx))
                return holder;
    return nullptr;
}

COptionMenu* COptionMenu::getLastItemMenu(long& idxInMenu)
{
    long offset = 0;
    // lastResult stays -1 until a native menu returns a command.
    return lastResult < 0 ? nullptr : getItemMenu(lastResult, idxInMenu, offset);
}

// ---- drawing, mouse and focus

void COptionMenu::draw(CDrawContext* pContext)
{
    CMenuItem* current = getCurrent();
    // bgWhenClick is used only while the frame's focus view is this menu.
    const bool focused = pParentFrame && pParentFrame->getFocusView() == this;
    drawText(pContext, current ? current->getTitle() : nullptr, focused ? bgWhenClick : nullptr);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint& where, const long& buttons)
{
    // Stored before the button check, so takeFocus picks TPM_RIGHTBUTTON from this click.
    lastButton = buttons;
    if (!(buttons & (kLButton | kRButton | kApple)))
        return kMouseEventNotHandled;
    beginEdit();
    if (bgWhenClick)
        invalid();
    // takeFocus runs the native menu to its end before returning, so no moved or up events are
    // needed.
    takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::looseFocus()
{
    invalid();
    // platformMenu is set only between createNativeMenu and destroyNativeMenu, so parents hear
    // kMsgLooseFocus only when focus goes while the native menu exists. The walk stops at the
    // first parent that answers kMessageNotified.
    if (!platformMenu)
        return;
    platformMenu = nullptr;
    CView* receiver = pParentView ? pParentView : static_cast<CView*>(pParentFrame);
    for (; receiver; receiver = receiver->getParentView())
        if (receiver->notify(this, kMsgLooseFocus) == kMessageNotified)
            break;
}
