// The native popup of COptionMenu: building the Win32 menu tree with
// depth-first command ids, tracking it, and applying the choice.
#include "vstgui/COptionMenu.h"

#include "vstgui/CFrame.h"

#include <vector>

#include <windows.h>

namespace {

// UTF-8 to UTF-16; an empty text when the conversion fails.
std::vector<wchar_t> toWide(const char* text)
{
    std::vector<wchar_t> wide(1, L'\0');
    if (!text || !text[0])
        return wide;
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return wide;
    wide.assign(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length) <= 0)
        wide.assign(1, L'\0');
    return wide;
}

// Removes the command a finished menu posted to the owner; -1 when there is none.
long takeChosenCommand(HWND owner)
{
    MSG message;
    if (!PeekMessageW(&message, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        return -1;
    return HIWORD(message.wParam) == 0 ? static_cast<long>(LOWORD(message.wParam)) : -1;
}

} // namespace

void* COptionMenu::createNativeMenu(long& offset)
{
    HMENU menu = CreatePopupMenu();
    const long base = offset;
    offset += getNbEntries();
    for (long i = 0; i < getNbEntries(); ++i) {
        CMenuItem* item = getEntry(i);
        if (item->isSeparator()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const std::vector<wchar_t> text = toWide(item->getTitle());
        if (COptionMenu* submenu = item->getSubmenu()) {
            HMENU native = static_cast<HMENU>(submenu->createNativeMenu(offset));
            AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(native), text.data());
            continue;
        }
        UINT flags = MF_STRING;
        if (!item->isEnabled())
            flags |= MF_GRAYED;
        if (item->isTitle())
            flags |= MF_DISABLED;
        if (item->isChecked() && ((style & kMultipleCheckStyle) || ((style & kCheckStyle) && i == currentIndex)))
            flags |= MF_CHECKED;
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(base + i), text.data());
    }
    platformMenu = menu;
    return menu;
}

// Destroying the root destroys the native submenus with it.
void COptionMenu::destroyNativeMenu()
{
    HMENU menu = static_cast<HMENU>(platformMenu);
    forgetNativeMenus();
    if (menu)
        DestroyMenu(menu);
}

void COptionMenu::forgetNativeMenus()
{
    for (CMenuItem* item : menuItems)
        if (COptionMenu* submenu = item->getSubmenu())
            submenu->forgetNativeMenus();
    platformMenu = nullptr;
}

void COptionMenu::takeFocus()
{
    CFrame* frame = pParentFrame;
    if (!frame)
        return;
    lastMenu = nullptr;
    lastResult = -1;
    // The menu's own modal loop dispatches messages: whatever it does, neither
    // this menu nor its frame may go away before the choice is applied.
    remember();
    frame->remember();

    HWND owner = static_cast<HWND>(frame->getWindowHandle());
    RECT frameRect = {};
    if (owner)
        GetWindowRect(owner, &frameRect);
    long x = frameRect.left + size.left;
    long y = frameRect.top + ((style & kPopupStyle) ? size.top : size.bottom);
    for (CView* parent = pParentView; parent; parent = parent->getParentView()) {
        if (parent->notify(this, kMsgCheckIfViewContainer) == kMessageNotified) {
            const CRect parentSize = parent->getViewSize();
            x += parentSize.left;
            y += parentSize.top;
        }
    }

    long offset = 0;
    HMENU menu = static_cast<HMENU>(createNativeMenu(offset));
    const UINT flags = (lastButton & kRButton) ? TPM_RIGHTBUTTON : 0;
    if (menu && owner && TrackPopupMenu(menu, flags, static_cast<int>(x), static_cast<int>(y), 0, owner, nullptr))
        lastResult = takeChosenCommand(owner);
    destroyNativeMenu();

    if (bgWhenClick)
        setDirty();
    long index = 0;
    if (COptionMenu* holder = getLastItemMenu(index)) {
        lastMenu = holder;
        holder->setValue(static_cast<float>(index));
        if (listener && isAttached())
            listener->valueChanged(holder);
    }
    frame->setFocusView(nullptr);
    if (isAttached()) {
        endEdit();
    } else { // removed while the menu was open: the host still hears the end of the edit
        frame->endEdit(tag);
        if (listener)
            listener->controlEndEdit(this);
    }
    frame->forget();
    forget();
}
