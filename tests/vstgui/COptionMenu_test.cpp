// Option menus: entries, separators and the current index, check marks,
// depth-first command ids of the native menu, and a real popup menu driven
// by posted keys (a timer cancels any menu that is still open after a few
// seconds, so the test never waits for a person).
#include "GuiWindowSupport.h"
#include "TestViews.h"

#include "vstgui/CFrame.h"
#include "vstgui/COptionMenu.h"

#include <gtest/gtest.h>

#include <string>

using namespace guitest;

namespace {

using Calls = std::vector<std::string>;

// Builds an option menu with a 100 x 20 rectangle, no listener and style 0 unless told otherwise;
// every caller here either gives it to a container or a parent menu, or releases it with forget.
COptionMenu* newMenu(const CRect& r = CRect(0, 0, 100, 20), CControlListener* listener = nullptr, long style = 0)
{
    return new COptionMenu(r, listener, 3, nullptr, nullptr, style);
}

// Frees a menu made for a test that does not hand it to a container.
struct MenuHolder {
    // Releasing in the destructor means a test that stops early on a failed ASSERT still frees its
    // menu.
    ~MenuHolder() { menu->forget(); }
    // Lets a test write m->addEntry(...) as if MenuHolder were the menu pointer itself.
    COptionMenu* operator->() { return menu; }
    COptionMenu* menu;
};

TEST(COptionMenu, DashAddsASeparatorAndIndicesSkipSeparatorsWhenAsked)
{
    MenuHolder m{newMenu()};
    m->addEntry("A");
    CMenuItem* separator = m->addEntry("-", 0); // the index is ignored: at the end
    m->addEntry("B");
    m->addEntry("--");
    ASSERT_EQ(m->getNbEntries(), 4);
    EXPECT_EQ(m->getEntry(1), separator);
    EXPECT_TRUE(separator->isSeparator());
    EXPECT_STREQ(separator->getTitle(), "");
    EXPECT_FALSE(m->getEntry(3)->isSeparator()) << "two dashes are an ordinary entry";
    EXPECT_STREQ(m->getEntry(3)->getTitle(), "--");

    // Entries are A(0), separator(1), B(2), "--"(3); counting every entry B is index 2, but
    // counting only non-separators it is 1 because the separator is skipped.
    EXPECT_TRUE(m->setCurrent(2));
    EXPECT_EQ(m->getCurrentIndex(true), 2);
    EXPECT_EQ(m->getCurrentIndex(false), 1) << "B among the non-separators";
    EXPECT_STREQ(m->getCurrent()->getTitle(), "B");
    EXPECT_FALSE(m->setCurrent(1)) << "a separator cannot be current";
    EXPECT_FALSE(m->setCurrent(9));
    // With false the index counts non-separators A, B, "--", so 2 selects "--", which is raw index
    // 3 as checked below.
    EXPECT_TRUE(m->setCurrent(2, false));
    EXPECT_STREQ(m->getCurrent()->getTitle(), "--") << "third non-separator";
    // There are only three non-separators (0 to 2), so 3 fails and the current entry stays at raw
    // index 3.
    EXPECT_FALSE(m->setCurrent(3, false));
    EXPECT_EQ(m->getCurrentIndex(true), 3);
}

TEST(COptionMenu, EntriesGoWhereTheIndexSays)
{
    MenuHolder m{newMenu()};
    m->addEntry("B");
    m->addEntry("A", 0);
    // Order so far is B, then A at 0 gives A B; index 7 lies past the end, so D is appended: A B
    // D.
    m->addEntry("D", 7);
    m->addEntry(new CMenuItem("C", CMenuItem::kChecked), 2);
    // C went in at 2 (A B C D), and the separator at 1 gives A | B C D, which puts the checked C
    // at raw index 3.
    m->addSeparator(1);
    std::string titles;
    for (long i = 0; i < m->getNbEntries(); ++i)
        titles += m->getEntry(i)->isSeparator() ? std::string("|") : m->getEntry(i)->getTitle();
    EXPECT_EQ(titles, "A|BCD");
    EXPECT_TRUE(m->isCheckedEntry(3));
    EXPECT_EQ(m->getEntry(-1), nullptr);
    // Removing index 1 drops the separator, leaving four entries, so index 4 is now past the end
    // and fails.
    EXPECT_TRUE(m->removeEntry(1));
    EXPECT_FALSE(m->removeEntry(4));
    EXPECT_EQ(m->getNbEntries(), 4);
    EXPECT_TRUE(m->removeAllEntry());
    EXPECT_EQ(m->getNbEntries(), 0);
    EXPECT_EQ(m->getCurrent(), nullptr);
}

TEST(COptionMenu, SetValueInRangeOnly)
{
    MenuHolder m{newMenu()};
    for (const char* title : {"a", "b", "c", "d", "e"})
        m->addEntry(title);
    // The value is the current entry's index, so 2.0 selects "c".
    m->setValue(2.0f);
    EXPECT_EQ(m->getCurrentIndex(true), 2);
    EXPECT_EQ(m->getValue(), 2.0f);
    // Clearing the flag first lets the loop show that a refused value does not mark the menu
    // dirty.
    m->setDirty(false);
    // Five entries allow values 0 to 4; 5, -1 and 17 all fall outside, so index, value and dirty
    // flag stay as they were.
    for (float bad : {5.0f, -1.0f, 17.0f}) {
        SCOPED_TRACE(bad);
        m->setValue(bad);
        EXPECT_EQ(m->getCurrentIndex(true), 2);
        EXPECT_EQ(m->getValue(), 2.0f);
        EXPECT_FALSE(m->isDirty());
    }
}

TEST(COptionMenu, ChecksAloneAndToggledByMultipleCheckStyle)
{
    MenuHolder m{newMenu(CRect(0, 0, 10, 10), nullptr, kMultipleCheckStyle)};
    for (const char* title : {"a", "b", "c"})
        m->addEntry(title);
    // Only entry 1 ends up checked, as the pattern ".x." shows.
    EXPECT_TRUE(m->checkEntryAlone(1));
    EXPECT_EQ(
        (Calls{m->isCheckedEntry(0) ? "x" : ".", m->isCheckedEntry(1) ? "x" : ".", m->isCheckedEntry(2) ? "x" : "."}),
        (Calls{".", "x", "."}));
    // Under kMultipleCheckStyle choosing an entry flips its check, so choosing the checked entry 1
    // clears it.
    m->setValue(1.0f);
    EXPECT_FALSE(m->isCheckedEntry(1)) << "choosing toggles";
    m->setCurrent(2);
    EXPECT_TRUE(m->isCheckedEntry(2));
    // Index 5 is past the three entries, so the call fails and nothing reads as checked there.
    EXPECT_FALSE(m->checkEntry(5, true));
    EXPECT_FALSE(m->isCheckedEntry(5));

    m->setPrefixNumbers(3);
    // The earlier value 3 is kept and 5 does not replace it.
    m->setPrefixNumbers(5);
    EXPECT_EQ(m->getPrefixNumbers(), 3);
}

// Exposes the native menu of a tree.
class NativeMenu : public COptionMenu {
public:
    // Exposes the protected native-menu build and teardown so the tests can inspect the Win32 menu
    // directly.
    NativeMenu() : COptionMenu(CRect(0, 0, 10, 10), nullptr, 0) {}
    HMENU build()
    {
        // Starting at 0 gives the first top-level item command id 0, as the cases in the next test
        // expect.
        long offset = 0;
        return static_cast<HMENU>(createNativeMenu(offset));
    }
    using COptionMenu::destroyNativeMenu;
};

TEST(COptionMenu, CommandIdsAreAllocatedDepthFirst)
{
    // top: A, [sub1: x, [sub2: p, q], y], -, C ; sub3: z
    auto* sub2 = newMenu();
    sub2->addEntry("p");
    sub2->addEntry("q");
    auto* sub1 = newMenu();
    sub1->addEntry("x");
    sub1->addEntry(sub2, "sub2");
    sub1->addEntry("y");
    auto* sub3 = newMenu();
    sub3->addEntry("z");
    auto* top = new NativeMenu;
    top->addEntry("A");
    top->addEntry(sub1, "sub1");
    top->addEntry("-");
    top->addEntry("C");
    top->addEntry(sub3, "sub3");
    // The parent menus keep these submenus alive until top is forgotten; the later lookups that
    // return sub1, sub2 and sub3 depend on this.
    sub1->forget();
    sub2->forget();
    sub3->forget();

    HMENU native = top->build();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(top->getPlatformMenu(), native);
    // sub1 sits at position 1 of top, sub2 at position 1 of sub1 and sub3 at position 4 of top.
    HMENU nativeSub1 = GetSubMenu(native, 1);
    HMENU nativeSub2 = GetSubMenu(nativeSub1, 1);
    HMENU nativeSub3 = GetSubMenu(native, 4);
    struct Case {
        HMENU menu;
        int position;
        UINT id;
    };
    // top takes 0-4, sub1 5-7, sub2 (inside sub1) 8-9, then sub3 10.
    const Case cases[] = {{native, 0, 0},     {native, 3, 3},     {nativeSub1, 0, 5}, {nativeSub1, 2, 7},
                          {nativeSub2, 0, 8}, {nativeSub2, 1, 9}, {nativeSub3, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        EXPECT_EQ(GetMenuItemID(c.menu, c.position), c.id);
    }
    // The "-" entry at position 2 becomes a native separator, while "--" elsewhere stays a plain
    // item.
    EXPECT_EQ(GetMenuState(native, 2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
    // The id lookups below run after the native menu is gone, so they work from the item tree
    // alone.
    top->destroyNativeMenu();
    EXPECT_EQ(top->getPlatformMenu(), nullptr);

    struct Holder {
        long id;
        COptionMenu* menu;
        long index;
    };
    // Id 9 is q, the second item of sub2; 11 lies one past the last id 10, so no menu owns it.
    const Holder holders[] = {{0, top, 0},  {3, top, 3},   {5, sub1, 0},    {7, sub1, 2},
                              {9, sub2, 1}, {10, sub3, 0}, {11, nullptr, 0}};
    for (const Holder& h : holders) {
        SCOPED_TRACE(testing::Message() << "id " << h.id);
        // Each lookup starts from offset 0, the same start build used, so the ids match the ones
        // allocated above.
        long index = -1, offset = 0;
        EXPECT_EQ(top->getItemMenu(h.id, index, offset), h.menu);
        if (h.menu) {
            EXPECT_EQ(index, h.index);
        }
    }
    top->forget();
}

TEST(COptionMenu, NativeItemsCarryTheFlags)
{
    NativeMenu menu;
    menu.remember();
    menu.setStyle(kCheckStyle);
    menu.addEntry("plain");
    menu.addEntry("greyed", -1, CMenuItem::kDisabled);
    menu.addEntry("title", -1, CMenuItem::kTitle);
    menu.addEntry("checked but not current", -1, CMenuItem::kChecked);
    menu.addEntry("checked and current", -1, CMenuItem::kChecked);
    menu.setCurrent(4);
    HMENU native = menu.build();
    struct Case {
        int position;
        UINT flags;
    };
    // kDisabled maps to MF_GRAYED and kTitle to MF_DISABLED; under kCheckStyle only the current
    // entry (position 4) gets MF_CHECKED, and the checked entry at 3 does not.
    const Case cases[] = {{0, 0}, {1, MF_GRAYED}, {2, MF_DISABLED}, {3, 0}, {4, MF_CHECKED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(GetMenuState(native, c.position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED), c.flags);
    }
    // The zeroed buffer keeps the string terminated even if nothing is written.
    wchar_t text[64] = {};
    GetMenuStringW(native, 4, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"checked and current");
    menu.destroyNativeMenu();
}

// Records every control that reports a change and the last value it reported, and counts begin and
// end edit calls so a test can check they come in pairs.
class MenuListener : public CControlListener {
public:
    void valueChanged(CControl* control) override
    {
        changed.push_back(control);
        value = control->getValue();
    }
    void controlBeginEdit(CControl*) override { ++begins; }
    void controlEndEdit(CControl*) override { ++ends; }
    std::vector<CControl*> changed;
    // The -1 start value shows that no change was reported.
    float value = -1;
    int begins = 0;
    int ends = 0;
};

// The watchdog timer calls this; EndMenu closes any open popup, so a key sequence that goes wrong
// cannot hold the test in the menu loop.
VOID CALLBACK cancelMenu(HWND, UINT, UINT_PTR, DWORD)
{
    EndMenu();
}

// A menu (A, B, sub: x, y, z) in a frame in a host window.
struct PopupFixture : testing::Test {
    PopupFixture()
    {
        // Empties the queue first so messages left from earlier work cannot reach the popup's
        // loop.
        drainMessages();
        sub->addEntry("x");
        sub->addEntry("y");
        sub->addEntry("z");
        menu->addEntry("A");
        menu->addEntry("B");
        menu->addEntry(sub, "sub");
        // The top menu now holds sub; the frame in turn holds the menu once it is added, so
        // frame->forget in the destructor frees all three.
        sub->forget();
        frame->addView(menu);
        // With no window and id 0, SetTimer returns a new id, which is kept so the destructor can
        // kill that timer.
        watchdog = SetTimer(nullptr, 0, 5000, cancelMenu);
    }
    ~PopupFixture() override
    {
        // The timer is killed before the frame is freed so a late EndMenu cannot reach a following
        // test.
        KillTimer(nullptr, watchdog);
        frame->forget();
    }
    // Posts the keys, then clicks the menu: they wait in the queue for the popup's loop.
    void chooseWith(std::initializer_list<WPARAM> keys, UINT click = WM_LBUTTONDOWN, WPARAM buttons = MK_LBUTTON)
    {
        HWND hwnd = static_cast<HWND>(frame->getWindowHandle());
        for (WPARAM key : keys) {
            // lParam 1 is a repeat count of 1; the key-up value also sets the previous-state and
            // transition bits that Win32 uses for WM_KEYUP.
            PostMessageW(hwnd, WM_KEYDOWN, key, 1);
            PostMessageW(hwnd, WM_KEYUP, key, 0xC0000001);
        }
        // The click is sent rather than posted so it runs now and opens the popup, whose modal
        // loop then reads the keys already waiting in the queue; (30, 30) lies inside the menu at
        // (20, 20, 120, 40).
        SendMessageW(hwnd, click, buttons, clientPosition(30, 30));
        drainMessages();
    }

    HostWindow host{200, 150};
    CFrame* frame = new CFrame(CRect(0, 0, 200, 150), host.hwnd, nullptr);
    MenuListener listener;
    COptionMenu* menu = newMenu(CRect(20, 20, 120, 40), &listener);
    COptionMenu* sub = newMenu();
    UINT_PTR watchdog = 0;
};

using COptionMenuPopup = PopupFixture;

TEST_F(COptionMenuPopup, AChoiceInASubmenuReachesLastMenuWithItsIndex)
{
    // The first down highlights A, then B, then sub; right opens sub on x, down moves to y, and
    // return chooses it.
    chooseWith({VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
    EXPECT_EQ(menu->getLastMenu(), sub);
    long index = -1;
    EXPECT_EQ(menu->getLastItemMenu(index), sub);
    EXPECT_EQ(index, 1);
    // Ids go A 0, B 1, sub 2, then x 3 and y 4, so y gives 4.
    EXPECT_EQ(menu->getLastResult(), 4) << "the submenu's ids follow the menu's three";
    EXPECT_EQ(sub->getCurrentIndex(true), 1);
    EXPECT_EQ(sub->getValue(), 1.0f);
    // Only the submenu reports a change.
    EXPECT_EQ(listener.changed, (std::vector<CControl*>{sub}));
    EXPECT_EQ(menu->getCurrentIndex(true), -1) << "the top menu keeps its value";
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_EQ(menu->getPlatformMenu(), nullptr);
}

TEST_F(COptionMenuPopup, AChoiceInTheMenuItself)
{
    // Two downs reach B, index 1; the right button opens the menu as well and is recorded as
    // kRButton.
    chooseWith({VK_DOWN, VK_DOWN, VK_RETURN}, WM_RBUTTONDOWN, MK_RBUTTON);
    EXPECT_EQ(menu->getLastMenu(), menu);
    EXPECT_EQ(menu->getCurrentIndex(true), 1);
    EXPECT_EQ(listener.changed, (std::vector<CControl*>{menu}));
    EXPECT_EQ(listener.value, 1.0f);
    EXPECT_EQ(menu->getLastButton(), kRButton);
}

TEST_F(COptionMenuPopup, ADismissedMenuChangesNothing)
{
    // Index 0 is set beforehand so the test can show that escape keeps it.
    menu->setValue(0.0f);
    chooseWith({VK_DOWN, VK_ESCAPE});
    EXPECT_EQ(menu->getLastMenu(), nullptr);
    EXPECT_EQ(menu->getLastResult(), -1);
    EXPECT_TRUE(listener.changed.empty());
    EXPECT_EQ(menu->getCurrentIndex(true), 0);
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1) << "the edit still ends";
}

TEST_F(COptionMenuPopup, OnlyLeftRightOrAppleButtonsOpenIt)
{
    CPoint where(30, 30);
    // Neither a middle button nor a shift-only press opens the menu, so no edit begins.
    EXPECT_EQ(menu->onMouseDown(where, kMButton), kMouseEventNotHandled);
    EXPECT_EQ(menu->onMouseDown(where, kShift), kMouseEventNotHandled);
    EXPECT_EQ(listener.begins, 0) << "no menu, no edit";
    // The pressed buttons are still stored even though the press is refused.
    EXPECT_EQ(menu->getLastButton(), kShift);
}

} // namespace
