// One entry of an option menu: a title, an optional submenu, and flags for
// disabled, title, checked and separator entries. A shortcut text can be
// stored; menus never show it.
#pragma once

#include "vstgui/CBaseObject.h"

class CBitmap;
class COptionMenu;

class CMenuItem : public CBaseObject {
public:
    enum Flags : long {
        kNoFlags = 0,
        kDisabled = 1 << 0,
        kTitle = 1 << 1,
        kChecked = 1 << 2,
        kSeparator = 1 << 3,
    };

    CMenuItem(const char* title, long flags = kNoFlags, const char* keycode = nullptr, long keyModifiers = 0,
              CBitmap* icon = nullptr);
    CMenuItem(const char* title, COptionMenu* submenu, CBitmap* icon = nullptr);
    ~CMenuItem() override;
    CMenuItem(const CMenuItem&) = delete;

    // Keeps a copy of the text.
    virtual void setTitle(const char* title);
    // Holds a reference on the submenu.
    virtual void setSubmenu(COptionMenu* submenu);
    virtual void setKey(const char* keycode, long keyModifiers = 0);
    virtual void setEnabled(bool state = true);
    virtual void setChecked(bool state = true);
    virtual void setIsTitle(bool state = true);
    virtual void setIsSeparator(bool state = true);
    virtual void setIcon(CBitmap* icon);

    const char* getTitle() const { return title; }
    COptionMenu* getSubmenu() const { return submenu; }
    const char* getKeycode() const { return keycode; }
    long getKeyModifiers() const { return keyModifiers; }
    CBitmap* getIcon() const { return icon; }
    long getFlags() const { return flags; }
    bool isEnabled() const { return !(flags & kDisabled); }
    bool isChecked() const { return (flags & kChecked) != 0; }
    bool isTitle() const { return (flags & kTitle) != 0; }
    bool isSeparator() const { return (flags & kSeparator) != 0; }

protected:
    void setFlag(long flag, bool state);

    char* title = nullptr;
    char* keycode = nullptr;
    long keyModifiers = 0;
    COptionMenu* submenu = nullptr;
    CBitmap* icon = nullptr;
    long flags = kNoFlags;
};
