// A menu of a parameter's names: entry i is name i (value min + i). It reads
// the range, the entry width and the packed names from the synth once, at
// construction (CMenuWithSub reads them again on refresh).
#pragma once

#include "editor/menus/CMenuBase.h"
#include "editor/menus/MenuNames.h"

class CMenuSimple : public CMenuBase {
public:
    // Entry widths at or above this are refused (no names are shown).
    static constexpr int kMaxEntryWidth = 320;

    // With a synth: reads the parameter of slot `tag`, sets font (when given),
    // colour and alignment, and fills the entries when `fillNow`.
    CMenuSimple(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, CFontRef font,
                CColor textColour, CHoriTxtAlign align, bool fillNow, bool drawText = true,
                CBitmap* background = nullptr, CBitmap* bgWhenClick = nullptr, long style = 0);
    CMenuSimple(const CMenuSimple& other);

    // The entry of a normalised value becomes current.
    virtual void setNormalized(float value);
    // Name i as entry `position` of `target`, its first `skip` bytes left out.
    virtual void addItem(COptionMenu* target, int nameIndex, int position, int skip);
    virtual void addItemPlain(COptionMenu* target, int nameIndex, int position);
    // All names as entries; the parameter's value checked.
    virtual void fill();

    // Normalised value of the current entry; 0 when min >= max.
    float getValue() const override;
    void draw(CDrawContext* pContext) override;
    CView* newCopy() const override { return new CMenuSimple(*this); }

    int getParaMin() const { return paraMin; }
    int getParaMax() const { return paraMax; }
    const MenuNames& getNames() const { return names; }
    bool getDrawText() const { return drawTextFlag; }
    void setDrawText(bool on) { drawTextFlag = on; }

protected:
    // Reads range, width and names of the parameter from the synth.
    void readPara();
    // The names can be listed: a synth, names, and 0 < width < kMaxEntryWidth.
    bool canFill() const;
    // Number of names, value min..max; 0 when the range is empty.
    int nameCount() const { return paraMax >= paraMin ? paraMax - paraMin + 1 : 0; }

    Synth* synth;
    int paraMin = 0;
    int paraMax = 0;
    MenuNames names;
    bool drawTextFlag;
};
