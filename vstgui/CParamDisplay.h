// A control that shows its value as text: font, colours, alignment, a frame
// style (plain, 3D in, 3D out, none) and hooks that turn the value into text.
// The option menu and the editor's displays derive from it.
#pragma once

#include "vstgui/CControl.h"
#include "vstgui/CDrawContext.h"

#include <cstddef>

// Style bits of displays and menus.
enum CParamDisplayStyle : long {
    kShadowText = 0x4,
    k3DIn = 0x80,
    k3DOut = 0x100,
    kPopupStyle = 0x200,
    kNoTextStyle = 0x800,
    kNoDrawStyle = 0x1000,
    kNoFrame = 0x4000,
};

// Value-to-text hooks write at most stringSize bytes, the terminator included.
using CParamDisplayStringConvert = void (*)(float value, char* string, size_t stringSize);
using CParamDisplayStringConvert2 = void (*)(float value, char* string, size_t stringSize, void* userData);
// Text-to-value hook: true when the text gave a value.
using CParamDisplayString2FloatConvert = bool (*)(char* string, float& output, void* userData);

class CParamDisplay : public CControl {
public:
    // The size of the text that draw hands to the hooks.
    static constexpr size_t kTextBufferSize = 256;

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, const long style = 0);
    CParamDisplay(const CParamDisplay& other);
    ~CParamDisplay() override;

    // Holds a reference on the font; marks dirty.
    virtual void setFont(CFontRef fontID);
    virtual void setFontColor(CColor color);
    virtual void setBackColor(CColor color);
    virtual void setFrameColor(CColor color);
    virtual void setShadowColor(CColor color);
    virtual void setAntialias(bool state) { bAntialias = state; }
    virtual void setHoriAlign(CHoriTxtAlign hAlign);
    virtual void setStringConvert(CParamDisplayStringConvert2 convert, void* userData);
    virtual void setStringConvert(CParamDisplayStringConvert convert);
    virtual void setString2FloatConvert(CParamDisplayString2FloatConvert convert);
    virtual void setStyle(long val);
    virtual void setTextTransparency(bool val) { bTextTransparencyEnabled = val; }
    // Background, frame and text; `newBack` replaces the background bitmap when given.
    virtual void drawText(CDrawContext* pContext, const char* string, CBitmap* newBack = nullptr);

    CFontRef getFont() const { return fontID; }
    CColor getFontColor() const { return fontColor; }
    CColor getBackColor() const { return backColor; }
    CColor getFrameColor() const { return frameColor; }
    CColor getShadowColor() const { return shadowColor; }
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    long getStyle() const { return style; }
    bool getTextTransparency() const { return bTextTransparencyEnabled; }
    bool getAntialias() const { return bAntialias; }
    CParamDisplayString2FloatConvert getString2FloatConvert() const { return string2FloatConvert; }
    void* getUserData() const { return userData; }

    // The value as text through the hooks, or as "%2.2f".
    void draw(CDrawContext* pContext) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new CParamDisplay(*this); }

protected:
    void drawBack(CDrawContext* pContext, CBitmap* newBack);
    void draw3DFrame(CDrawContext* pContext);
    void drawTextOnly(CDrawContext* pContext, const char* string);

    CParamDisplayStringConvert stringConvert = nullptr;
    CParamDisplayStringConvert2 stringConvert2 = nullptr;
    CParamDisplayString2FloatConvert string2FloatConvert = nullptr;
    void* userData = nullptr;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    long style;
    CFontRef fontID;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    bool bTextTransparencyEnabled = true;
    bool bAntialias = true;
};
