// Geometry records and the behaviour of a single view.
#include "TestViews.h"
#include "fixtures/FixtureIds.h"

#include "vstgui/CBitmap.h"

#include <gtest/gtest.h>

#include <string>

using namespace guitest;

namespace {

TEST(CRect, ContainmentOverlapAndBound)
{
    // The view's rectangle spans x 10 to 30 and y 20 to 40; the cases probe both corners and just
    // past the far edges.
    const CRect r(10, 20, 30, 40);
    struct Case {
        CPoint p;
        bool inside, hit;
    };
    // pointInside leaves out the right and bottom edges while hitTest includes them: (30,40) is
    // outside for the rectangle but a hit for the view, and one step further, (31,40), misses
    // both.
    const Case cases[] = {
        {{10, 20}, true, true},  {{29, 39}, true, true},   {{30, 40}, false, true},
        {{30, 30}, false, true}, {{31, 40}, false, false}, {{9, 20}, false, false},
    };
    CView view(r);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.h << "," << c.p.v);
        EXPECT_EQ(r.pointInside(c.p), c.inside);
        EXPECT_EQ(view.hitTest(c.p), c.hit);
    }

    EXPECT_TRUE(r.rectOverlap(CRect(30, 40, 50, 50))); // touching corner
    // Touching only at the rectangle's top-left corner (10,20) still counts as overlap, so
    // rectOverlap includes both edges.
    EXPECT_TRUE(r.rectOverlap(CRect(0, 0, 10, 20)));
    EXPECT_FALSE(r.rectOverlap(CRect(31, 20, 50, 40)));
    EXPECT_FALSE(r.rectOverlap(CRect(10, 41, 30, 50)));
    // The update region touches the view only at its top-right corner (30,20), and that already
    // counts as needing an update.
    EXPECT_TRUE(view.checkUpdate(CRect(30, 0, 40, 20)));

    CRect disjoint(r);
    // Bounding by a disjoint rectangle leaves an empty rectangle of zero width and height rather
    // than one with negative extents.
    disjoint.bound(CRect(50, 60, 70, 80));
    EXPECT_TRUE(disjoint.isEmpty());
    EXPECT_EQ(disjoint.right, disjoint.left);
    EXPECT_EQ(disjoint.bottom, disjoint.top);

    CRect overlap(r);
    // bound returns the clipped rectangle: left max(10,25)=25, top max(20,0)=20, right
    // min(30,100)=30, bottom min(40,35)=35.
    EXPECT_EQ(overlap.bound(CRect(25, 0, 100, 35)), CRect(25, 20, 30, 35));
    // Zero width alone makes a rectangle empty, even though its height is 4.
    EXPECT_TRUE(CRect(5, 5, 5, 9).isEmpty());
}

// Overrides the two-argument-plus-buttons wheel handler to record the distance it receives and
// report the event as handled.
class WheelView : public CView {
public:
    using CView::CView;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override
    {
        received = distance;
        return true;
    }
    using CView::onWheel;
    float received = 0;
};

TEST(CView, HorizontalWheelArrivesWithItsSignInverted)
{
    struct Case {
        CMouseWheelAxis axis;
        float distance, received;
    };
    // The Y axis passes the distance through unchanged; the X axis negates it, 2 becoming -2 and
    // -1 becoming 1.
    for (const Case& c : {Case{kMouseWheelAxisY, 2, 2}, Case{kMouseWheelAxisX, 2, -2}, Case{kMouseWheelAxisX, -1, 1}}) {
        SCOPED_TRACE(c.axis);
        WheelView view(CRect(0, 0, 10, 10));
        EXPECT_TRUE(view.onWheel(CPoint(1, 1), c.axis, c.distance, 0));
        EXPECT_EQ(view.received, c.received);
    }
}

TEST(CView, DefaultsHandleNothing)
{
    CView view(CRect(0, 0, 10, 10));
    CPoint p(1, 1);
    VstKeyCode key{};
    EXPECT_EQ(view.onMouseDown(p, kLButton), kMouseEventNotImplemented);
    EXPECT_EQ(view.onMouseUp(p, kLButton), kMouseEventNotImplemented);
    EXPECT_EQ(view.onMouseMoved(p, kLButton), kMouseEventNotImplemented);
    EXPECT_EQ(view.onKeyDown(key), -1);
    EXPECT_EQ(view.onKeyUp(key), -1);
    EXPECT_FALSE(view.onDrop(nullptr, p));
    EXPECT_FALSE(view.onWheel(p, 1.0f, 0));
    EXPECT_EQ(view.getVisibleSize(), CRect()); // no parent, no frame
    EXPECT_EQ(view.getEditor(), nullptr);
}

// The names are built in std::string buffers so that their pointers differ from any literal; a
// match therefore proves the names are compared by content, and the container also matches its
// base class name.
TEST(CView, TypeNamesAreComparedByContent)
{
    CView view(CRect{});
    CViewContainer container(CRect{});
    const std::string viewName = "CView";
    const std::string containerName = "CViewContainer";
    EXPECT_TRUE(view.isTypeOf(viewName.c_str()));
    EXPECT_FALSE(view.isTypeOf(containerName.c_str()));
    EXPECT_TRUE(container.isTypeOf(viewName.c_str()));
    EXPECT_TRUE(container.isTypeOf(containerName.c_str()));
    EXPECT_FALSE(container.isTypeOf("CFrame"));
}

TEST(CView, VisibilityAndBackgroundMarkTheViewDirty)
{
    CView view(CRect(0, 0, 10, 10));
    // Making the view visible leaves the dirty flag clear; only hiding it marks the view dirty.
    view.setVisible(true);
    EXPECT_FALSE(view.isDirty());
    view.setVisible(false);
    EXPECT_TRUE(view.isDirty());

    view.setDirty(false);
    // The bitmap starts with one reference held here; setBackground adds the view's, giving 2.
    auto* bitmap = new CBitmap(IDP_RGB8);
    view.setBackground(bitmap);
    EXPECT_TRUE(view.isDirty());
    EXPECT_EQ(bitmap->getNbReference(), 2);
    view.setBackground(bitmap); // the same bitmap again keeps one reference
    EXPECT_EQ(bitmap->getNbReference(), 2);
    {
        // The copy shares the same bitmap and takes its own reference (3), which forget on the
        // copy gives back.
        CView* copy = view.newCopy();
        EXPECT_EQ(copy->getBackground(), bitmap);
        EXPECT_EQ(bitmap->getNbReference(), 3);
        copy->forget();
    }
    // Clearing the background drops the view's reference, leaving only this test's, which the
    // final forget releases.
    view.setBackground(nullptr);
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->forget();
}

// The original is hidden and attached, yet its copy comes out visible, clean, unattached and with
// a single reference.
TEST(CView, CopyKeepsSizesAndFlagsButNotTheParents)
{
    CViewContainer parent(CRect(0, 0, 100, 100));
    CView view(CRect(1, 2, 3, 4));
    view.setMouseableArea(CRect(0, 0, 5, 5));
    view.setMouseEnabled(false);
    view.setWantsFocus(true);
    view.setTransparency(true);
    view.setAutosizeFlags(kAutosizeRight | kAutosizeTop);
    view.setVisible(false);
    ASSERT_TRUE(view.attached(&parent));
    EXPECT_FALSE(view.attached(&parent)) << "attaching twice is refused";

    CView* copy = view.newCopy();
    EXPECT_EQ(copy->getViewSize(), CRect(1, 2, 3, 4));
    EXPECT_EQ(copy->getMouseableArea(), CRect(0, 0, 5, 5));
    EXPECT_FALSE(copy->getMouseEnabled());
    EXPECT_TRUE(copy->wantsFocus());
    EXPECT_TRUE(copy->getTransparency());
    EXPECT_EQ(copy->getAutosizeFlags(), kAutosizeRight | kAutosizeTop);
    EXPECT_TRUE(copy->isVisible());
    EXPECT_FALSE(copy->isDirty());
    EXPECT_FALSE(copy->isAttached());
    EXPECT_EQ(copy->getParentView(), nullptr);
    EXPECT_EQ(copy->getNbReference(), 1);
    copy->forget();

    // The first removal succeeds and clears the parent; a second removal from the same parent is
    // refused.
    EXPECT_TRUE(view.removed(&parent));
    EXPECT_FALSE(view.removed(&parent));
    EXPECT_EQ(view.getParentView(), nullptr);
}

TEST(CView, SetViewSizeMarksDirtyOnlyWhenAsked)
{
    CView view(CRect(0, 0, 10, 10));
    // Passing false as the second argument changes the size without marking the view dirty; the
    // default does mark it.
    view.setViewSize(CRect(0, 0, 20, 20), false);
    EXPECT_FALSE(view.isDirty());
    EXPECT_EQ(view.getViewSize(), CRect(0, 0, 20, 20));
    view.setViewSize(CRect(0, 0, 30, 30));
    EXPECT_TRUE(view.isDirty());
    // invalid clears the dirty flag.
    view.invalid();
    EXPECT_FALSE(view.isDirty());
}

TEST(CBaseObject, LastForgetDestroysTheObject)
{
    int destroyed = 0;
    // RecordingView counts its destruction in `destroyed`; it starts with one reference, remember
    // raises it to 2.
    auto* view = new RecordingView(CRect(), "v", nullptr, &destroyed);
    view->remember();
    EXPECT_EQ(view->getNbReference(), 2);
    view->forget();
    EXPECT_EQ(destroyed, 0);
    // Only the forget that brings the count to zero destroys the view.
    view->forget();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
