// Containers: the child list and its references, hit testing and event
// dispatch, autosizing, focus and drawing through a frame.
#include "GuiTestSupport.h"
#include "TestViews.h"

#include "vstgui/CFrame.h"

#include <gtest/gtest.h>

#include <string>

using namespace guitest;

namespace {

using Calls = std::vector<std::string>;

// A windowless frame of 200 x 200, released at the end of the test.
struct FrameFixture : testing::Test {
    // The frame has no parent window; forgetting it frees every view the test added to it.
    ~FrameFixture() override { frame->forget(); }
    CFrame* frame = new CFrame(CRect(0, 0, 200, 200), nullptr, nullptr);
    CallLog log;
};

using CViewContainerTree = FrameFixture;

TEST_F(CViewContainerTree, GetViewAtSearchesTopmostFirstWithInclusiveEdges)
{
    auto* box = new CViewContainer(CRect(50, 50, 150, 150));
    auto* below = new RecordingView(CRect(0, 0, 40, 40), "below");
    auto* above = new RecordingView(CRect(20, 20, 60, 60), "above");
    auto* hidden = new RecordingView(CRect(0, 0, 100, 100), "hidden");
    box->addView(below);
    box->addView(above);
    box->addView(hidden);
    hidden->setVisible(false);
    frame->addView(box);

    struct Case {
        CPoint where;
        bool deep;
        CView* expected;
    };
    // Box is at (50, 50), so below covers 50 to 90 and above 70 to 110 in frame terms; at (60, 60)
    // only below is hit, at (80, 80) the later-added above wins, and (110, 110) still counts; the
    // invisible hidden view, though it spans 50 to 150, is never returned.
    const Case cases[] = {
        {{60, 60}, true, below},     {{80, 80}, true, above}, {{110, 110}, true, above}, // right/bottom edge
        {{111, 111}, true, nullptr}, {{60, 60}, false, box},  {{10, 10}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.where.h << "," << c.where.v << (c.deep ? " deep" : ""));
        EXPECT_EQ(frame->getViewAt(c.where, c.deep), c.expected);
    }
    EXPECT_EQ(frame->getContainerAt(CPoint(60, 60)), box);
    EXPECT_EQ(frame->getContainerAt(CPoint(10, 10)), frame);
    EXPECT_TRUE(frame->hitTestSubViews(CPoint(60, 60)));

    CViewContainer loose(CRect(0, 0, 10, 10));
    // A container outside any frame finds nothing at all.
    EXPECT_EQ(loose.getViewAt(CPoint(1, 1)), nullptr) << "no frame, no answer";
}

TEST_F(CViewContainerTree, LastAddedChildGetsTheMouseAndKeepsItUntilUp)
{
    auto* first = new RecordingView(CRect(10, 10, 60, 60), "first", &log);
    auto* second = new RecordingView(CRect(40, 40, 90, 90), "second", &log);
    frame->addView(first);
    frame->addView(second);

    CPoint where(50, 50);
    EXPECT_EQ(frame->onMouseDown(where, kLButton), kMouseEventHandled);
    CPoint elsewhere(15, 15);
    EXPECT_EQ(frame->onMouseMoved(elsewhere, kLButton), kMouseEventHandled);
    EXPECT_EQ(frame->onMouseUp(elsewhere, kLButton), kMouseEventHandled);
    // The view was released by the previous up, so a second up reaches no one.
    EXPECT_EQ(frame->onMouseUp(elsewhere, 0), kMouseEventNotHandled);
    // Both children contain (50, 50), and second, added last, gets the press; it keeps the move
    // and up even at (15, 15), which only first contains.
    EXPECT_EQ(log.calls, (Calls{"second.down", "second.moved", "second.up"}));

    CPoint nowhere(150, 150);
    // No child lies under (150, 150), so the press is refused.
    EXPECT_EQ(frame->onMouseDown(nowhere, kLButton), kMouseEventNotHandled);

    second->movedResult = kMouseEventNotHandled;
    frame->onMouseDown(where, kLButton);
    // The container's own answer: the frame goes on to track the view under the mouse.
    EXPECT_EQ(frame->CViewContainer::onMouseMoved(where, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(frame->onMouseUp(where, kLButton), kMouseEventNotHandled) << "a refused move ends the drag";
}

TEST_F(CViewContainerTree, MouseEventsArriveInTheChildsCoordinates)
{
    auto* box = new CViewContainer(CRect(30, 40, 130, 140));
    auto* view = new RecordingView(CRect(10, 10, 50, 50), "view");
    box->addView(view);
    frame->addView(box);
    CPoint where(45, 55);
    frame->onMouseDown(where, kLButton);
    // The point arrives relative to the box, (45 - 30, 55 - 40) = (15, 15); the child's own offset
    // (10, 10) is not taken off.
    EXPECT_EQ(view->last, CPoint(15, 15));

    CPoint p(45, 55);
    view->frameToLocal(p);
    EXPECT_EQ(p, CPoint(15, 15));
    view->localToFrame(p);
    EXPECT_EQ(p, CPoint(45, 55));
}

TEST_F(CViewContainerTree, ModifierClicksOnControlsGoToTheListenerFirst)
{
    struct Case {
        const char* label;
        long buttons;
        long answer;
        Calls calls;
    };
    // With the right button or shift the listener is asked first, and the control gets the press
    // only if the listener answers 0; a plain left click, even with the middle button, goes
    // straight to the control.
    const Case cases[] = {
        {"right button, listener takes it", kRButton, 1, {"listener.modifierClicked"}},
        {"shift click, listener declines", kLButton | kShift, 0, {"listener.modifierClicked", "control.down"}},
        {"plain left click", kLButton, 1, {"control.down"}},
        {"left and middle", kLButton | kMButton, 1, {"control.down"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CallLog calls;
        TestListener listener(&calls);
        listener.answer = c.answer;
        auto* control = new TestControl(CRect(0, 0, 50, 50), &listener, &calls);
        frame->addView(control);
        CPoint where(10, 10);
        EXPECT_EQ(frame->onMouseDown(where, c.buttons), kMouseEventHandled);
        EXPECT_EQ(calls.calls, c.calls);
        // The click is released and the control removed so each case starts on an empty frame.
        frame->onMouseUp(where, 0);
        frame->removeView(control);
    }
}

TEST_F(CViewContainerTree, WheelGoesToTheShallowViewUnderThePoint)
{
    auto* view = new RecordingView(CRect(20, 20, 80, 80), "view");
    frame->addView(view);
    EXPECT_TRUE(frame->onWheel(CPoint(30, 40), kMouseWheelAxisX, 1.5f, 0));
    // On the X axis the distance arrives negated, 1.5 as -1.5; the point is unchanged because the
    // view sits directly in the frame at origin 0, 0.
    EXPECT_EQ(view->wheelDistance, -1.5f);
    EXPECT_EQ(view->last, CPoint(30, 40));
    EXPECT_TRUE(frame->onWheel(CPoint(30, 40), 2.0f, 0));
    EXPECT_EQ(view->wheelDistance, 2.0f);
    // No view lies under (150, 150), so the wheel goes unhandled.
    EXPECT_FALSE(frame->onWheel(CPoint(150, 150), 2.0f, 0));
}

TEST_F(CViewContainerTree, KeysGoFromTheLastChildUntilOneHandlesThem)
{
    auto* first = new RecordingView(CRect(), "first", &log);
    auto* second = new RecordingView(CRect(), "second", &log);
    auto* third = new RecordingView(CRect(), "third", &log);
    first->keyResult = 1;
    frame->addView(first);
    frame->addView(second);
    frame->addView(third);
    VstKeyCode key{};
    // The container's dispatch (the frame itself sends keys to its focus and modal views).
    EXPECT_EQ(frame->CViewContainer::onKeyDown(key), 1);
    // Dispatch runs from the last child back and stops at first, the only child that returns 1.
    EXPECT_EQ(log.calls, (Calls{"third.key", "second.key", "first.key"}));
    first->keyResult = -1;
    // When no child handles the key the result is -1, the same as for a container with no
    // children.
    EXPECT_EQ(frame->CViewContainer::onKeyDown(key), -1);
    CViewContainer empty(CRect{});
    EXPECT_EQ(empty.onKeyDown(key), -1);
}

TEST_F(CViewContainerTree, DragsAreTrackedAcrossChildren)
{
    auto* left = new RecordingView(CRect(0, 0, 50, 50), "left", &log);
    auto* right = new RecordingView(CRect(100, 0, 150, 50), "right", &log);
    frame->addView(left);
    frame->addView(right);
    frame->onDragEnter(nullptr, CPoint(10, 10));
    frame->onDragMove(nullptr, CPoint(12, 10));
    frame->onDragMove(nullptr, CPoint(110, 10));
    EXPECT_TRUE(frame->onDrop(nullptr, CPoint(110, 10)));
    frame->onDragMove(nullptr, CPoint(10, 10));
    frame->onDragLeave(nullptr, CPoint(10, 10));
    // Moving from left to right sends leave to left before enter to right; after the drop, right
    // gets leave once the drag moves back over left.
    EXPECT_EQ(log.calls, (Calls{"left.enter", "left.move", "left.leave", "right.enter", "right.drop", "right.leave",
                                "left.enter", "left.leave"}));
}

TEST_F(CViewContainerTree, ColumnAutosizeSpreadsTheGrowthOverTheChildren)
{
    auto* columns = new CViewContainer(CRect(0, 0, 90, 50));
    columns->setAutosizeFlags(kAutosizeColumn);
    CView* children[3];
    for (int i = 0; i < 3; ++i) {
        children[i] = new CView(CRect(30 * i, 0, 30 * (i + 1), 50));
        columns->addView(children[i]);
    }
    frame->addView(columns);
    columns->setViewSize(CRect(0, 0, 100, 50));
    // Widening from 90 to 100 gives each of the three children 33, so the row now ends at 99.
    const CRect expected[] = {CRect(0, 0, 33, 50), CRect(33, 0, 66, 50), CRect(66, 0, 99, 50)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->getViewSize(), expected[i]);
        EXPECT_EQ(children[i]->getMouseableArea(), expected[i]);
    }
}

TEST_F(CViewContainerTree, EdgeFlagsDecideWhetherAChildMovesOrStretches)
{
    struct Case {
        const char* label;
        long flags;
        CRect expected;
    };
    // The box grows by 10 across and 5 down; one edge flag moves the child by that amount, and
    // both flags on an axis stretch it.
    const Case cases[] = {
        {"none", kAutosizeNone, CRect(10, 10, 20, 20)},
        {"right: moves", kAutosizeRight, CRect(20, 10, 30, 20)},
        {"left and right: stretches", kAutosizeLeft | kAutosizeRight, CRect(10, 10, 30, 20)},
        {"bottom: moves down", kAutosizeBottom, CRect(10, 15, 20, 25)},
        {"all: stretches both ways", kAutosizeAll, CRect(10, 10, 30, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CViewContainer box(CRect(0, 0, 50, 50));
        auto* child = new CView(CRect(10, 10, 20, 20));
        child->setAutosizeFlags(c.flags);
        box.addView(child);
        box.setViewSize(CRect(0, 0, 60, 55));
        EXPECT_EQ(child->getViewSize(), c.expected);
        EXPECT_EQ(child->getMouseableArea(), c.expected);
    }
}

TEST_F(CViewContainerTree, RemovingAViewHeldOnlyByItsContainerDestroysIt)
{
    int destroyed = 0;
    auto* kept = new RecordingView(CRect(), "kept", nullptr, &destroyed);
    auto* dropped = new RecordingView(CRect(), "dropped", nullptr, &destroyed);
    frame->addView(kept);
    frame->addView(dropped);
    EXPECT_EQ(kept->getNbReference(), 2);
    EXPECT_EQ(frame->getNbViews(), 2);

    // Removal with true destroys dropped at once, while removal with false leaves kept alive with
    // a single reference until the final forget.
    EXPECT_TRUE(frame->removeView(dropped, true));
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(frame->removeView(kept, false));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->getNbReference(), 1);
    EXPECT_FALSE(kept->isAttached());
    EXPECT_FALSE(frame->removeView(kept, false)) << "no longer a child";
    EXPECT_EQ(frame->getView(0), nullptr);
    kept->forget();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(CViewContainerTree, ChildrenAreAttachedOnlyWithTheirContainer)
{
    auto* box = new CViewContainer(CRect(0, 0, 100, 100));
    auto* view = new RecordingView(CRect(0, 0, 10, 10), "view");
    box->addView(view);
    // Added to a box that is not yet in a frame, the view is neither attached nor invalidated.
    EXPECT_FALSE(view->isAttached());
    EXPECT_EQ(view->invalidCount, 0);

    frame->addView(box);
    EXPECT_TRUE(view->isAttached());
    EXPECT_EQ(view->getFrame(), frame);
    EXPECT_EQ(view->getParentView(), box);

    auto* late = new RecordingView(CRect(0, 0, 10, 10), "late");
    box->addView(late);
    EXPECT_TRUE(late->isAttached());
    // A view added to an already attached container is attached at once and invalidated once.
    EXPECT_EQ(late->invalidCount, 1);
    EXPECT_FALSE(frame->addView(late)) << "an attached view cannot be added again";

    // The extra reference keeps box alive through removeView so its child can be checked
    // afterwards.
    box->remember();
    frame->removeView(box);
    EXPECT_FALSE(view->isAttached());
    EXPECT_EQ(view->getFrame(), nullptr);
    box->forget();
}

TEST_F(CViewContainerTree, AddViewBeforePlacesTheNewChild)
{
    auto* a = new CView(CRect{});
    auto* b = new CView(CRect{});
    auto* c = new CView(CRect{});
    auto* d = new CView(CRect{});
    frame->addView(a);
    frame->addView(b);
    frame->addView(c, a);
    frame->addView(d, static_cast<CView*>(nullptr)); // no such child: before the last one
    // c went before a (c a b), and d with no such child went before the last child b, giving c a d
    // b.
    EXPECT_EQ(frame->getView(0), c);
    EXPECT_EQ(frame->getView(1), a);
    EXPECT_EQ(frame->getView(2), d);
    EXPECT_EQ(frame->getView(3), b);
    EXPECT_TRUE(frame->isChild(d));
}

TEST_F(CViewContainerTree, RemovingTheClickedViewEndsTheClickSafely)
{
    auto* view = new RecordingView(CRect(0, 0, 50, 50), "view");
    frame->addView(view);
    CPoint where(10, 10);
    frame->onMouseDown(where, kLButton);
    frame->removeView(view);
    // Once the clicked view is gone, the rest of the click is simply not handled.
    EXPECT_EQ(frame->onMouseMoved(where, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(frame->onMouseUp(where, kLButton), kMouseEventNotHandled);
}

TEST_F(CViewContainerTree, FocusAdvancesToTheNextViewThatWantsIt)
{
    auto* box = new RecordingContainer(CRect(0, 0, 100, 100), &log);
    auto* a = new RecordingView(CRect(), "a", &log);
    auto* skip = new RecordingView(CRect(), "skip", &log);
    auto* b = new RecordingView(CRect(), "b", &log);
    // skip does not want focus, so advancing from a passes over it to b.
    a->setWantsFocus(true);
    b->setWantsFocus(true);
    box->addView(a);
    box->addView(skip);
    box->addView(b);
    frame->addView(box);

    EXPECT_TRUE(box->advanceNextFocusView(nullptr));
    EXPECT_EQ(frame->getFocusView(), a);
    EXPECT_TRUE(box->advanceNextFocusView(a));
    EXPECT_EQ(frame->getFocusView(), b);
    // Nothing after b wants focus, so a forward advance fails; with true it runs back past skip to
    // a.
    EXPECT_FALSE(box->advanceNextFocusView(b));
    EXPECT_TRUE(box->advanceNextFocusView(b, true));
    EXPECT_EQ(frame->getFocusView(), a);
    EXPECT_TRUE(frame->CViewContainer::advanceNextFocusView(nullptr))
        << "a child container advances from its own start";
    // Each change logs the container's new and old focus and the views' take and lose calls; the
    // last a.takeFocus comes from the frame's own advance.
    EXPECT_EQ(log.calls, (Calls{"container.newFocus", "a.takeFocus", "container.newFocus", "container.oldFocus",
                                "a.looseFocus", "b.takeFocus", "container.newFocus", "container.oldFocus",
                                "b.looseFocus", "a.takeFocus", "a.takeFocus"}));

    frame->setFocusView(b);
    box->remember();
    frame->removeView(box);
    // b had focus when its container was removed, so the frame's focus is cleared.
    EXPECT_EQ(frame->getFocusView(), nullptr) << "the focus does not outlive its view's removal";
    box->forget();
}

TEST_F(CViewContainerTree, MessagesAreComparedByPointer)
{
    CViewContainer box(CRect{});
    const std::string sameText = "kMsgCheckIfViewContainer";
    EXPECT_EQ(box.notify(nullptr, kMsgCheckIfViewContainer), kMessageNotified);
    // Equal text at another address is not recognised, because messages are matched by pointer.
    EXPECT_EQ(box.notify(nullptr, sameText.c_str()), kMessageUnknown);
    CView view(CRect{});
    EXPECT_EQ(view.notify(nullptr, kMsgCheckIfViewContainer), kMessageUnknown);
}

TEST_F(CViewContainerTree, DirtinessCountsOnlyChildrenInsideTheContainer)
{
    auto* box = new CViewContainer(CRect(10, 10, 60, 60));
    auto* inside = new RecordingView(CRect(0, 0, 10, 10), "inside");
    auto* outside = new RecordingView(CRect(70, 70, 80, 80), "outside");
    box->addView(inside);
    box->addView(outside);
    frame->addView(box);
    box->setDirty(false);
    inside->setDirty(false);
    // outside sits at (70, 70), beyond the box's 50 x 50 area, so its dirtiness does not make the
    // box dirty.
    outside->setDirty(true);
    EXPECT_FALSE(box->isDirty());
    inside->setDirty(true);
    EXPECT_TRUE(box->isDirty());

    frame->setDirty(false);
    const int before = inside->invalidCount;
    // Exactly the one dirty view is invalidated once, and its flag is cleared.
    frame->invalidateDirtyViews();
    EXPECT_EQ(inside->invalidCount, before + 1);
    EXPECT_FALSE(inside->isDirty());
}

TEST_F(CViewContainerTree, VisibleSizeIsClippedByTheEnclosingContainers)
{
    auto* outer = new CViewContainer(CRect(100, 100, 200, 200));
    auto* inner = new CViewContainer(CRect(50, 50, 150, 150));
    auto* view = new CView(CRect(10, 10, 90, 90));
    inner->addView(view);
    outer->addView(inner);
    frame->addView(outer);
    // The view's 10 to 90 span inside inner is cut where inner ends; inner, which starts 50 into
    // outer's 100 width, is itself cut to 50 to 100.
    EXPECT_EQ(view->getVisibleSize(), CRect(10, 10, 50, 50));
    EXPECT_EQ(inner->getVisibleSize(), CRect(50, 50, 100, 100));
}

TEST_F(CViewContainerTree, CopyOfAContainerCopiesItsChildren)
{
    CViewContainer box(CRect(0, 0, 50, 50));
    box.setBackgroundColor(kRedCColor);
    box.addView(new CView(CRect(1, 1, 5, 5)));
    box.addView(new CViewContainer(CRect(5, 5, 10, 10)));
    CView* copy = box.newCopy();
    ASSERT_TRUE(copy->isTypeOf("CViewContainer"));
    auto* boxCopy = static_cast<CViewContainer*>(copy);
    EXPECT_EQ(boxCopy->getNbViews(), 2);
    EXPECT_EQ(boxCopy->getView(0)->getViewSize(), CRect(1, 1, 5, 5));
    // The children are new objects with the same sizes and types, and the background colour is
    // carried over.
    EXPECT_NE(boxCopy->getView(0), box.getView(0));
    EXPECT_TRUE(boxCopy->getView(1)->isTypeOf("CViewContainer"));
    EXPECT_EQ(boxCopy->getBackgroundColor(), kRedCColor);
    copy->forget();
}

// A frame with a grey container at (20, 20, 120, 120) holding a red child at
// (10, 10, 30, 30) and a green one at (90, 90, 150, 150) that pokes out of it.
struct DrawnTree {
    explicit DrawnTree(bool offscreen)
    {
        // 60 is 0x3C, so the container's pixels read 0xFF3C3C3C.
        box->setBackgroundColor(MakeCColor(60, 60, 60));
        box->setDrawInOffscreen(offscreen);
        red->colour = kRedCColor;
        green->colour = kGreenCColor;
        box->addView(red);
        box->addView(green);
        frame->addView(box);
    }
    ~DrawnTree() { frame->forget(); }
    // Copying is disabled because two copies would both forget the same frame.
    DrawnTree(const DrawnTree&) = delete;

    CFrame* frame = new CFrame(CRect(0, 0, 160, 160), nullptr, nullptr);
    CViewContainer* box = new CViewContainer(CRect(20, 20, 120, 120));
    RecordingView* red = new RecordingView(CRect(10, 10, 30, 30), "red");
    RecordingView* green = new RecordingView(CRect(90, 90, 150, 150), "green");
};

TEST(CViewContainerDrawing, ChildrenDrawAtTheirPlaceClippedToTheContainer)
{
    // The same pixels are expected whether the box draws directly or through an offscreen.
    for (bool offscreen : {false, true}) {
        SCOPED_TRACE(offscreen ? "offscreen" : "direct");
        DrawnTree tree(offscreen);
        BlackCanvas canvas(160, 160);
        tree.frame->draw(canvas.context);

        EXPECT_EQ(pixelWord(*canvas, 5, 5), kOpaqueBlack);  // the frame's own background
        EXPECT_EQ(pixelWord(*canvas, 25, 25), 0xFF3C3C3Cu); // the container's
        EXPECT_EQ(pixelWord(*canvas, 30, 30), 0xFFFF0000u); // red at (20+10, 20+10)
        EXPECT_EQ(pixelWord(*canvas, 49, 49), 0xFFFF0000u);
        EXPECT_EQ(pixelWord(*canvas, 50, 50), 0xFF3C3C3Cu);
        // green starts at 20 + 90 = 110 but is cut off at the box's edge at 120, so 125 stays
        // black.
        EXPECT_EQ(pixelWord(*canvas, 115, 115), 0xFF00FF00u); // green, up to the container's edge
        EXPECT_EQ(pixelWord(*canvas, 125, 125), kOpaqueBlack);
        CRect clip;
        // After drawing, the context's clip is the full canvas again and its offset is back at 0,
        // 0.
        EXPECT_EQ(canvas->getClipRect(clip), CRect(0, 0, 160, 160));
        EXPECT_EQ(canvas->getOffset(), CPoint(0, 0));
        EXPECT_FALSE(tree.box->isDirty());
    }
}

TEST(CViewContainerDrawing, AnUpdateRectangleRedrawsOnlyWhatItTouches)
{
    DrawnTree tree(false);
    BlackCanvas canvas(160, 160);
    // Only the area from 25 to 40 is drawn, so (45, 45), where the box and red would otherwise
    // show, stays black, as does green's area at (115, 115).
    tree.frame->drawRect(canvas.context, CRect(25, 25, 40, 40));
    EXPECT_EQ(pixelWord(*canvas, 30, 30), 0xFFFF0000u);
    EXPECT_EQ(pixelWord(*canvas, 45, 45), kOpaqueBlack);
    EXPECT_EQ(pixelWord(*canvas, 115, 115), kOpaqueBlack);
}

} // namespace
