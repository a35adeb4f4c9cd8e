// A display that shows the title of its current entry and, when clicked,
// pops up a native menu of its entries (CMenuItem) with submenus, check
// marks, disabled and title lines and separators. The chosen entry becomes
// the value of the menu that holds it (this one or a submenu, `lastMenu`)
// and the listener hears valueChanged for that menu.
//
// Command ids of the native menu are allocated depth-first: a menu takes one
// id per entry (separators and submenu entries included) from a running
// counter, then each submenu, in entry order, takes the next block.
#pragma once

#include "vstgui/CMenuItem.h"
#include "vstgui/CParamDisplay.h"

#include <vector>

// Style bits that menus read besides those of CParamDisplay.
enum COptionMenuStyle : long {
    kMultipleCheckStyle = 0x1, // choosing an entry toggles its check mark
    kCheckStyle = 0x400,       // the current entry shows its check mark
};

class COptionMenu : public CParamDisplay {
public:
    COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background = nullptr,
                CBitmap* bgWhenClick = nullptr, const long style = 0);
    COptionMenu(const COptionMenu& other);
    ~COptionMenu() override;

    // "-" adds a separator at the end; any other title a new entry at `index` (-1: the end).
    virtual CMenuItem* addEntry(const char* title, long index = -1, long itemFlags = CMenuItem::kNoFlags);
    // A new entry at the end that opens `submenu`.
    virtual CMenuItem* addEntry(COptionMenu* submenu, const char* title);
    // Takes over the caller's reference; -1 appends, else before the entry at `index`.
    virtual CMenuItem* addEntry(CMenuItem* item, long index = -1);
    virtual CMenuItem* addSeparator(long index = -1);
    virtual CMenuItem* getCurrent() const;
    // The current position, or with countSeparator false the position among non-separators.
    virtual long getCurrentIndex(bool countSeparator = false) const;
    virtual CMenuItem* getEntry(long index) const;
    // Entries of this menu (those of submenus not counted).
    virtual long getNbEntries() const;
    virtual bool setCurrent(long index, bool countSeparator = true);
    virtual bool removeEntry(long index);
    virtual bool removeAllEntry();
    virtual bool checkEntry(long index, bool checked);
    // Checks the entry at `index` and unchecks all others.
    virtual bool checkEntryAlone(long index);
    virtual bool isCheckedEntry(long index) const;
    virtual void setNbItemsPerColumn(long val) { nbItemsPerColumn = val; }
    virtual long getNbItemsPerColumn() const { return nbItemsPerColumn; }
    // 0 to 4; other values are ignored.
    virtual void setPrefixNumbers(long preCount);

    // The current entry's title, with bgWhenClick while the menu has the focus.
    void draw(CDrawContext* pContext) override;
    // Left, right or apple button: shows the menu (3); else not handled (2).
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void looseFocus() override;
    // Shows the native menu and applies the choice; nothing without a frame.
    void takeFocus() override;
    // The entry at (integer) value becomes current; out of range changes nothing.
    void setValue(float val) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new COptionMenu(*this); }

    // The menu in this tree holding command id `idx` and the entry's index in it;
    // `offsetIdx` is the running id, 0 for the root.
    COptionMenu* getItemMenu(long idx, long& idxInMenu, long& offsetIdx);
    // The menu that held the last choice and the entry's index in it; null without a choice.
    COptionMenu* getLastItemMenu(long& idxInMenu);
    COptionMenu* getLastMenu() const { return lastMenu; }
    long getLastResult() const { return lastResult; }
    long getLastButton() const { return lastButton; }
    long getPrefixNumbers() const { return prefixNumbers; }
    CBitmap* getBgWhenClick() const { return bgWhenClick; }
    // The native menu (HMENU) while it is shown, else null.
    void* getPlatformMenu() const { return platformMenu; }

protected:
    // Builds the native menu tree from command id `offset`, which it advances.
    void* createNativeMenu(long& offset);
    void destroyNativeMenu();
    void forgetNativeMenus();
    void toggleCheck(long index);

    void* platformMenu = nullptr;
    std::vector<CMenuItem*> menuItems;
    long currentIndex = -1;
    CBitmap* bgWhenClick;
    long lastButton = kRButton;
    long nbItemsPerColumn = -1;
    long lastResult = -1;
    long prefixNumbers = 0;
    COptionMenu* lastMenu = nullptr;
};
