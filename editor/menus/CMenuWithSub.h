// A parameter menu that gathers consecutive names with the same "$" prefix
// into a submenu titled with the prefix ("Osc 1 $Pitch" goes to "Osc 1").
// Tables map each name to the menu holding it (this one or a submenu) and,
// for names in this menu, to their entry; the menu's value is the name's
// normalised value, whichever menu shows it.
#pragma once

#include "editor/CControlVk.h"
#include "editor/menus/CMenuSimple.h"
#include "foundation/Lock.h"

#include <array>

// One prefix group of a CMenuWithSub; reports to the parent's listener under its tag.
class CSubMenuVk : public CMenuBase {
public:
    CSubMenuVk(const CRect& size, CControlListenerVk* listener, long tag, int offset, int count, const char* title,
               CBitmap* background = nullptr, CBitmap* bgWhenClick = nullptr, long style = 0);

    // (current entry + offset) / count: the chosen name's normalised value; 0 when count <= 0.
    float getValue() const override;
    CView* newCopy() const override { return new CSubMenuVk(*this); }

    int getOffset() const { return offset; }
    int getCount() const { return count; }
    const std::string& getTitle() const { return text; }

private:
    int offset; // index of its first name in the parent's list
    int count;  // the parent's max - min
    std::string text;
};

class CMenuWithSub : public CMenuSimple, public CControlListenerVk {
public:
    static constexpr int kMaxSubMenus = 32;
    static constexpr int kMaxNames = 256;

    // Reads the parameter of slot `tag` and fills the entries (with a synth).
    // With `strip`, submenu items leave out their prefix and the "$".
    CMenuWithSub(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, CFontRef font,
                 CColor textColour, CHoriTxtAlign align, bool strip, bool drawText = true,
                 CBitmap* background = nullptr, CBitmap* bgWhenClick = nullptr, long style = 0);
    ~CMenuWithSub() override;
    CMenuWithSub(const CMenuWithSub&) = delete;

    // Reads range and names again and rebuilds every entry, under the menu's lock.
    virtual void refreshFromPara();
    virtual void clearTables();
    virtual int prefixLength(int nameIndex) const;
    virtual std::string subMenuTitle(int subMenuIndex, int nameIndex, int length) const;
    virtual bool samePrefix(int nameIndex, int end) const;
    // Puts names from `nameIndex` on into a new submenu while they share the prefix.
    virtual CSubMenuVk* buildSubMenu(int& nameIndex, int end, int length, bool strip);
    // Name `nameIndex` as a plain entry, or its group as a submenu entry.
    virtual void addEntryOrSub(int& nameIndex, int end);

    void setNormalized(float value) override;
    void addItem(COptionMenu* target, int nameIndex, int position, int skip) override;
    // The names as entries and submenus; the parameter's value checked.
    void fill() override;
    float getValue() const override;
    void draw(CDrawContext* pContext) override;
    void setFont(CFontRef font) override;
    void setFontColor(CColor color) override;
    void setHoriAlign(CHoriTxtAlign align) override;
    CView* newCopy() const override { return nullptr; }

    // As a listener (it never is one of its submenus' own): passed on to the editor.
    void valueChanged(CControl* control) override;

    // The menu that shows name i (this one or a submenu); this menu outside the table.
    COptionMenu* getOwner(int nameIndex) const;
    // Main-menu entry of name i, -1 when it is in a submenu or unset.
    int getPosition(int nameIndex) const;
    int getSubMenuCount() const { return subMenuCount; }
    CSubMenuVk* getSubMenu(int i) const;
    int getCurrentName() const { return currentName; }
    bool getStrip() const { return strip; }

protected:
    // Names that the tables can hold: min(max - min + 1, kMaxNames).
    int tableNames() const;
    void deleteSubMenus();
    // The name's menu shows it as current (n bounded to the table).
    void showName(int nameIndex);

    std::array<CSubMenuVk*, kMaxSubMenus> subMenus{};
    int subMenuCount = 0;
    int entryCount = 0;
    std::array<COptionMenu*, kMaxNames> owners{};
    std::array<float, kMaxNames> positionValues{};
    std::array<int, kMaxNames> positions{};
    int currentName = 0;
    bool strip;
    Lock_c lock;
};
