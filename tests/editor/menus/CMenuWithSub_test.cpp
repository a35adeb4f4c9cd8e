// Parameter menus: names gathered into submenus by their "$" prefix, the
// tables that map names to menus and entries, values both ways, the step
// zones at the ends, refreshing from the parameter, the 32-submenu table,
// and the two bitmap menus (controller assignment, frequency).
#include "ControlTestSupport.h"
#include "ControlTestSynth.h"

#include "editor/menus/CMenuECS.h"
#include "editor/menus/CMenuFreq.h"
#include "editor/menus/CMenuWithSub.h"
#include "vstgui/CBitmap.h"
#include "vstgui/GuiWindowSupport.h"

#include <gtest/gtest.h>

using namespace edctest;

namespace {

// "title" for an entry, "title[a|b]" for a submenu entry, "*" marks the current entry.
std::string layout(COptionMenu* menu)
{
    // The result is built entry by entry, so an empty menu gives an empty string.
    std::string text;
    for (long i = 0; i < menu->getNbEntries(); ++i) {
        CMenuItem* item = menu->getEntry(i);
        if (!text.empty())
            text += ", ";
        text += item->getTitle();
        if (COptionMenu* sub = item->getSubmenu()) {
            text += "[";
            for (long j = 0; j < sub->getNbEntries(); ++j)
                text += (j ? "|" : "") + std::string(sub->getEntry(j)->getTitle());
            text += "]";
        }
    }
    return text;
}

struct MenuTest : testing::Test {
    MenuTest()
    {
        synth.open();
        synth.takeIdle();
    }

    CMenuWithSub* make(int slot, bool strip, CRect rect = CRect(38, 41, 120, 55))
    {
        // The holder keeps each menu in a frame, and its editor records host begin and end calls.
        return holder.add(
            new CMenuWithSub(rect, &listener, slot, &synth, kNormalFont, kWhiteCColor, kCenterText, strip));
    }

    ControlTestSynth synth;
    RecordingListener listener;
    FrameHolder holder;
};

TEST_F(MenuTest, NamesWithASharedPrefixBecomeSubmenus)
{
    EXPECT_EQ(layout(make(kBindWave, true)), "Saw[1|2], Sine, Pulse[A|B]");
    EXPECT_EQ(layout(make(kBindWave, false)), "Saw[Saw 1|Saw 2], Sine, Pulse[Pulse A|Pulse B]");
    // "Off", "Hld" and "On" have no "$", so none of them becomes a submenu.
    EXPECT_EQ(layout(make(kBindMode, true)), "Off, Hld, On") << "trailing blanks removed";
    // A single name stays a plain entry.
    EXPECT_EQ(layout(make(kBindSingle, true)), "One");
}

TEST_F(MenuTest, TablesTieEachNameToItsMenuAndEntry)
{
    CMenuWithSub* menu = make(kBindWave, true);
    ASSERT_EQ(menu->getSubMenuCount(), 2);
    CSubMenuVk* saw = menu->getSubMenu(0);
    CSubMenuVk* pulse = menu->getSubMenu(1);
    EXPECT_EQ(saw->getOffset(), 0);
    // Saw takes names 0 and 1 and Sine takes name 2, so Pulse's offset is 3.
    EXPECT_EQ(pulse->getOffset(), 3);
    EXPECT_EQ(saw->getTag(), kBindWave);
    const COptionMenu* owners[] = {saw, saw, menu, pulse, pulse};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu->getOwner(i), owners[i]);
        // Only Sine sits directly in the menu, at position 1. The other names report -1 there
        // because their entries live in submenus.
        EXPECT_EQ(menu->getPosition(i), i == 2 ? 1 : -1);
    }
}

TEST_F(MenuTest, ANormalisedValueShowsItsNameWhereverItIs)
{
    CMenuWithSub* menu = make(kBindWave, true);
    for (int name = 0; name < 5; ++name) {
        SCOPED_TRACE(name);
        // Names 0 to 4 are 0, 0.25, 0.5, 0.75 and 1. Whichever menu holds the name must show it as
        // current and report that same value back.
        menu->setNormalized(name / 4.0f);
        EXPECT_EQ(menu->getCurrentName(), name);
        auto* owner = static_cast<CMenuBase*>(menu->getOwner(name));
        const char* titles[] = {"1", "2", "Sine", "A", "B"};
        ASSERT_NE(owner->getCurrent(), nullptr);
        EXPECT_STREQ(owner->getCurrent()->getTitle(), titles[name]);
        EXPECT_FLOAT_EQ(owner->getValue(), name / 4.0f) << "the value the editor reads back";
    }
    menu->setNormalized(0.6f); // 4 x 0.6 + 0.1 = 2.5: name 2
    EXPECT_EQ(menu->getCurrentName(), 2);
    menu->setNormalized(0.45f); // 1.9: name 1
    EXPECT_EQ(menu->getCurrentName(), 1);
}

TEST_F(MenuTest, AMenuWithoutRangeIsWorthZero)
{
    CMenuWithSub* menu = make(kBindSingle, true);
    // kBindSingle has one name, so there is no range to spread a value over and any normalised
    // value reads 0.
    EXPECT_EQ(menu->getValue(), 0.0f);
    menu->setNormalized(1.0f);
    EXPECT_EQ(menu->getValue(), 0.0f);
}

TEST_F(MenuTest, BuiltOnTheParametersValueAndRefreshedFromIt)
{
    synth.setParameterAutomated(kBindWave, 0.75f); // "Pulse$A"
    // The menu is built after the parameter is set, so it must pick up name 3, entry 0 of submenu
    // 1, at construction.
    CMenuWithSub* menu = make(kBindWave, true);
    EXPECT_EQ(menu->getCurrentName(), 3);
    EXPECT_TRUE(menu->getSubMenu(1)->isCheckedEntry(0));
    synth.setParameterAutomated(kBindWave, 0.5f);
    menu->refreshFromPara();
    EXPECT_EQ(menu->getCurrentName(), 2);
    // A refresh changes only the checked entry; the layout and the submenu count stay as they
    // were.
    EXPECT_EQ(layout(menu), "Saw[1|2], Sine, Pulse[A|B]");
    EXPECT_EQ(menu->getSubMenuCount(), 2);
    EXPECT_TRUE(menu->isCheckedEntry(1));
    // The old check in the Pulse submenu must be cleared, not just the new one set.
    EXPECT_FALSE(menu->getSubMenu(1)->isCheckedEntry(0));
}

TEST_F(MenuTest, ThirtyTwoSubmenusAreKeptInTheTableAndAllWork)
{
    CMenuWithSub* menu = make(kBindGroups, true);
    // kBindGroups gives 40 entries in the menu and names up to 79. The last entry, "g39", is a
    // submenu that holds name 79.
    EXPECT_EQ(menu->getNbEntries(), 40);
    EXPECT_EQ(menu->getSubMenuCount(), CMenuWithSub::kMaxSubMenus);
    COptionMenu* last = menu->getEntry(39)->getSubmenu();
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(menu->getEntry(39)->getTitle(), "g39");
    EXPECT_EQ(menu->getOwner(79), last);
    menu->setNormalized(1.0f);
    EXPECT_EQ(menu->getCurrentName(), 79);
    // Setting 1.0 must reach the last submenu, so the table holds every one of its kMaxSubMenus
    // submenus.
    EXPECT_FLOAT_EQ(last->getValue(), 1.0f);
    menu->setFontColor(kRedCColor);
    // A colour set on the menu is passed on to each submenu, down to the last.
    EXPECT_EQ(static_cast<CParamDisplay*>(last)->getFontColor(), kRedCColor) << "every submenu follows";
}

TEST_F(MenuTest, StepZonesQueueTheirCommandsInsteadOfOpening)
{
    CMenuWithSub* menu = make(kBindWave, true); // 38..120
    // A width of 14 from the left end gives commands in 38..52. A width of -14 counts from the
    // right end, giving 106..120.
    menu->setStepZone(&synth, 14, 3, kBindWave);
    menu->setStepZone(&synth, -14, 2, kBindWave);
    struct Case {
        int h;
        int code; // 0: the menu opens
    };
    // These cases probe both edges of each zone: 52 and 53 on the left, 105 and 106 on the right.
    const Case cases[] = {{38, 3}, {52, 3}, {53, 0}, {105, 0}, {106, 2}, {120, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        CPoint where(c.h, 48);
        EXPECT_EQ(menu->onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        // Every press reports "begin" to the listener, whether it opens the menu or queues a step.
        EXPECT_EQ(listener.take(), (Calls{"begin 0 l"}));
        if (c.code)
            EXPECT_EQ(synth.takeIdle(), (std::vector<ExecRecord>{{c.code, kBindWave, -1}}));
        else
            EXPECT_TRUE(synth.takeIdle().empty());
    }
    // Two presses open the menu (53 and 105), so there are two begin and end pairs.
    EXPECT_EQ(holder.editor.calls, (Calls{"host begin 0", "host end 0", "host begin 0", "host end 0"}))
        << "only the presses that open the menu edit";
}

TEST_F(MenuTest, WithoutAStepSynthTheMenuAlwaysOpens)
{
    CMenuWithSub* menu = make(kBindWave, true);
    CPoint where(38, 48);
    // With no step zone set, even the left end opens the menu. A right press also marks the edit
    // as a group edit.
    menu->onMouseDown(where, kRButton);
    EXPECT_TRUE(synth.takeIdle().empty());
    EXPECT_TRUE(menu->isGroupEdit()) << "opened with the right button";
    EXPECT_EQ(listener.take(), (Calls{"begin 0 r"}));
}

TEST_F(MenuTest, DrawsTheCurrentNameFromTheMenuThatHoldsIt)
{
    CMenuWithSub* menu = make(kBindWave, false, CRect(10, 10, 110, 24));
    menu->setHoriAlign(kLeftText);
    // The rightmost column that differs from black marks where the title ends.
    auto litColumns = [menu] {
        guitest::BlackCanvas canvas(120, 40);
        menu->draw(canvas.context);
        int last = -1;
        for (int x = 0; x < 120; ++x)
            if (guitest::countChanged(*canvas, CRect(x, 0, x + 1, 40), guitest::kOpaqueBlack) > 0)
                last = x;
        return last;
    };
    menu->setNormalized(0.5f); // "Sine", in the menu itself
    const int sine = litColumns();
    menu->setNormalized(1.0f); // "Pulse B", in a submenu
    const int pulse = litColumns();
    // The rect starts at column 10, so a value past 12 shows that some title was drawn.
    EXPECT_GT(sine, 12);
    EXPECT_GT(pulse, sine) << "the longer title of the submenu's entry";
}

// The frequency menu and the controller-assignment menu draw a bitmap state.
struct BitmapMenuTest : MenuTest {
    // The strip made for the fixture is released when each test ends.
    ~BitmapMenuTest() override { strip->forget(); }
    int shownState(CView* view, CRect probe)
    {
        guitest::BlackCanvas canvas(200, 100);
        view->draw(canvas.context);
        // The probe point is read against the strip's 2 frames to tell which state is drawn.
        return stripFrameAt(*canvas, probe.left, probe.top, 2);
    }
    // Two frames of 48 by 14 match the 48 by 14 rects of both bitmap menus.
    CBitmap* strip = makeStrip(2, 48, 14);
};

TEST_F(BitmapMenuTest, TheControllerMenuLightsFromTheUpperHalfOfItsNames)
{
    auto* menu =
        holder.add(new CMenuECS(CRect(50, 50, 98, 64), &listener, kBindMode, &synth, kNormalFont, kWhiteCColor, strip));
    // "Off" shows frame 0, while "Hld" and "On", the upper names, show frame 1.
    const int states[] = {0, 1, 1};
    for (int name = 0; name < 3; ++name) {
        SCOPED_TRACE(name);
        // Three names map to 0, 0.5 and 1.
        menu->setNormalized(name / 2.0f);
        EXPECT_EQ(shownState(menu, CRect(51, 51)), states[name]);
    }
}

TEST_F(BitmapMenuTest, TheFrequencyMenuShowsTheRateUntilItsOwnValueIsOn)
{
    // The menu reads kBindSync for its state and is given kBindRate and an offset of 10.
    auto* menu = holder.add(new CMenuFreq(CRect(50, 50, 98, 64), &listener, kBindSync, &synth, kNormalFont,
                                          kWhiteCColor, kLeftText, strip, kBindRate, 10));
    auto firstLitColumn = [menu] {
        guitest::BlackCanvas canvas(200, 100);
        menu->draw(canvas.context);
        for (int x = 50; x < 200; ++x)
            for (int y = 50; y < 66; ++y) {
                const guitest::Argb p = guitest::pixelAt(*canvas, x, y);
                // Only near-white pixels count, so the bitmap's own colours are not taken for
                // text.
                if (p.r > 200 && p.g > 200 && p.b > 200)
                    return x;
            }
        return -1;
    };
    synth.setParameterAutomated(kBindSync, 0.0f);
    EXPECT_EQ(shownState(menu, CRect(51, 51)), 0);
    // The rect starts at 50, so an offset of 10 puts the text at column 60 or later.
    EXPECT_GE(firstLitColumn(), 60) << "text moved right by 10";
    synth.setParameterAutomated(kBindSync, 1.0f);
    EXPECT_EQ(shownState(menu, CRect(51, 51)), 1);
    EXPECT_GE(firstLitColumn(), 60);
}

} // namespace

namespace {

VOID CALLBACK cancelMenu(HWND, UINT, UINT_PTR, DWORD)
{
    // Closing the active menu ends its modal loop, so a key that goes astray cannot leave a test
    // waiting forever.
    EndMenu();
}

// A parameter menu in a frame in a host window, opened by a click with keys
// already posted; a timer cancels any menu still open after five seconds.
struct MenuPopupTest : testing::Test {
    MenuPopupTest()
    {
        synth.open();
        synth.takeIdle();
        // Messages left from earlier windows are drained so they cannot reach this menu's popup.
        guitest::drainMessages();
        menu = new CMenuWithSub(CRect(20, 20, 120, 34), &listener, kBindWave, &synth, kNormalFont, kWhiteCColor,
                                kCenterText, true);
        frame->addView(menu);
        // The left zone covers 20..34, so the clicks at 80 open the menu rather than stepping.
        menu->setStepZone(&synth, 14, 3, kBindWave);
        // A timer with no window calls cancelMenu from the message loop after 5000 ms.
        watchdog = SetTimer(nullptr, 0, 5000, cancelMenu);
    }
    ~MenuPopupTest() override
    {
        KillTimer(nullptr, watchdog);
        // The frame owns the menu and is released with it.
        frame->forget();
    }

    Calls chooseWith(std::initializer_list<WPARAM> keys, UINT click = WM_LBUTTONDOWN, WPARAM buttons = MK_LBUTTON)
    {
        HWND hwnd = static_cast<HWND>(frame->getWindowHandle());
        for (WPARAM key : keys) {
            // Keys are posted before the click, so the popup's own loop finds them waiting in the
            // queue. For key-up, lParam 0xC0000001 carries a repeat count of 1 with the
            // previous-down and transition bits set.
            PostMessageW(hwnd, WM_KEYDOWN, key, 1);
            PostMessageW(hwnd, WM_KEYUP, key, 0xC0000001);
        }
        // SendMessageW returns only after the popup has closed, so the drain then delivers what
        // remains.
        SendMessageW(hwnd, click, buttons, guitest::clientPosition(80, 27));
        guitest::drainMessages();
        return listener.take();
    }

    ControlTestSynth synth;
    guitest::HostWindow host{200, 150};
    EditRecorder editor;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 150), host.hwnd, &editor);
    RecordingListener listener;
    CMenuWithSub* menu = nullptr;
    UINT_PTR watchdog = 0;
};

TEST_F(MenuPopupTest, AChoiceInTheMenuReportsTheNamesValue)
{
    // The choice is reported as Sine's value, 2 of 4 names, which is 0.5.
    EXPECT_EQ(chooseWith({VK_DOWN, VK_DOWN, VK_RETURN}), (Calls{"begin 0 l", "changed 0 0.5000"}));
    EXPECT_EQ(listener.changed, (std::vector<CControl*>{menu}));
    EXPECT_FALSE(menu->isGroupEdit());
}

TEST_F(MenuPopupTest, AChoiceInASubmenuReportsTheSubmenuUnderTheMenusSlot)
{
    EXPECT_EQ(chooseWith({VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, WM_RBUTTONDOWN, MK_RBUTTON),
              (Calls{"begin 0 r", "changed 0 1.0000"}));
    ASSERT_EQ(listener.changed.size(), 1u);
    // The submenu itself is reported, not the menu, though under the menu's slot 0.
    EXPECT_EQ(listener.changed[0], menu->getSubMenu(1));
    EXPECT_TRUE(menu->isGroupEdit());
    // The next left-button choice clears the group edit from the right press and picks "Saw 1",
    // value 0.
    EXPECT_EQ(chooseWith({VK_DOWN, VK_RIGHT, VK_RETURN}), (Calls{"begin 0 l", "changed 0 0.0000"}));
}

TEST_F(MenuPopupTest, ADismissedMenuReportsNothing)
{
    // Two escapes close the menu without a choice. The host still sees one begin and end, for the
    // opening.
    EXPECT_EQ(chooseWith({VK_DOWN, VK_ESCAPE, VK_ESCAPE}), (Calls{"begin 0 l"}));
    EXPECT_TRUE(listener.changed.empty());
    EXPECT_EQ(editor.calls, (Calls{"host begin 0", "host end 0"}));
}

} // namespace
