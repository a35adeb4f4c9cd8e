// A font description (name, size in pixels, style bits) that makes its GDI+
// font on first use, and the eight standard fonts of the process.
#pragma once

#include "vstgui/CBaseObject.h"

#include <cstdint>

enum CTxtFace {
    kNormalFace = 0,
    kBoldFace = 1,
    kItalicFace = 2,
    kUnderlineFace = 4,
};

class CFontDesc : public CBaseObject {
public:
    CFontDesc(const char* name = nullptr, int32_t size = 0, int32_t style = 0);
    ~CFontDesc() override;
    CFontDesc(const CFontDesc&) = delete;

    virtual const char* getName() const { return name; }
    virtual int32_t getSize() const { return size; }
    virtual int32_t getStyle() const { return style; }
    // Replaces the name (an equal name is kept) and drops the GDI+ font.
    virtual void setName(const char* newName);
    // Change size or style; the GDI+ font is made again on next use.
    virtual void setSize(int32_t newSize);
    virtual void setStyle(int32_t newStyle);

    // The GDI+ font (GpFont*), made on first use; null when GDI+ cannot make one.
    void* getPlatformFont();
    // Drops the GDI+ fonts of the standard fonts and the shared fallback family.
    static void cleanup();

protected:
    void freePlatformFont();

    char* name = nullptr;
    int32_t size;
    int32_t style;
    void* platformFont = nullptr;
    uint32_t platformFontSession = 0;
};

typedef CFontDesc* CFontRef;

extern CFontRef kSystemFont;
extern CFontRef kNormalFontVeryBig;
extern CFontRef kNormalFontBig;
extern CFontRef kNormalFont;
extern CFontRef kNormalFontSmall;
extern CFontRef kNormalFontSmaller;
extern CFontRef kNormalFontVerySmall;
extern CFontRef kSymbolFont;
