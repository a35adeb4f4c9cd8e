/*
 * Holds one menu entry: owned copies of the title and shortcut text, an icon and a submenu held by
 * reference count, and a flag word that the set and is methods edit bit by bit. Both constructors
 * go through the same setters, so the copying and reference rules are the same at creation and
 * later.
 */
#include "vstgui/CMenuItem.h"

#include "vstgui/CBitmap.h"
#include "vstgui/COptionMenu.h"

#include <cstring>

namespace {

char* copyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Remembers the new object before forgetting the old one, so passing the object already in the
// slot never lets its count drop on the way.
template <typename T> void replaceObject(T*& slot, T* object)
{
    if (object)
        object->remember();
    if (slot)
        slot->forget();
    slot = object;
}

} // namespace

CMenuItem::CMenuItem(const char* title, long flags, const char* keycode, long keyModifiers, CBitmap* icon)
    : flags(flags)
{
    setTitle(title);
    setKey(keycode, keyModifiers);
    setIcon(icon);
}

CMenuItem::CMenuItem(const char* title, COptionMenu* submenu, CBitmap* icon)
{
    setTitle(title);
    setSubmenu(submenu);
    setIcon(icon);
}

CMenuItem::~CMenuItem()
{
    replaceObject<CBitmap>(icon, nullptr);
    replaceObject<COptionMenu>(submenu, nullptr);
    delete[] title;
    delete[] keycode;
}

void CMenuItem::setTitle(const char* newTitle)
{
    // Copying before deleting keeps setTitle(getTitle()) working; a null title stays null.
    char* copy = copyText(newTitle);
    delete[] title;
    title = copy;
}

void CMenuItem::setSubmenu(COptionMenu* menu)
{
    replaceObject(submenu, menu);
}

void CMenuItem::setKey(const char* newKeycode, long modifiers)
{
    char* copy = copyText(newKeycode);
    delete[] keycode;
    keycode = copy;
    keyModifiers = modifiers;
}

void CMenuItem::setIcon(CBitmap* newIcon)
{
    replaceObject(icon, newIcon);
}

void CMenuItem::setFlag(long flag, bool state)
{
    if (state)
        flags |= flag;
    else
        flags &= ~flag;
}

void CMenuItem::setEnabled(bool state)
{
    // Enabled is stored inverted: setEnabled(false) sets kDisabled.
    setFlag(kDisabled, !state);
}

void CMenuItem::setChecked(bool state)
{
    setFlag(kChecked, state);
}

void CMenuItem::setIsTitle(bool state)
{
    setFlag(kTitle, state);
}

void CMenuItem::setIsSeparator(bool state)
{
    setFlag(kSeparator, state);
}
