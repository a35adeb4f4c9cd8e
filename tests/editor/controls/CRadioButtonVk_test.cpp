// The radio group: a press selects the cell under it (cells along the rows),
// a drag follows the cells while inside and keeps the value outside; the
// selected cell is copied from the bitmap's lower half over the upper half.
#include "ControlTestSupport.h"

#include "editor/controls/CRadioButtonVk.h"
#include "vstgui/CBitmap.h"

#include <gtest/gtest.h>

using namespace edctest;

namespace {

constexpr CColor kOff = {90, 90, 90, 255};

// 90 x 28: the upper row every cell off (grey), the lower row cell k in stripColour(k).
CBitmap* makeRadioBitmap()
{
    auto* context = new COffscreenContext(nullptr, 90, 28);
    context->setFillColor(kOff);
    context->drawRect(CRect(0, 0, 90, 14), kDrawFilled);
    for (int k = 0; k < 5; ++k) {
        context->setFillColor(stripColour(k));
        context->drawRect(CRect(k * 18, 14, (k + 1) * 18, 28), kDrawFilled);
    }
    CBitmap* bitmap = context->getBitmap();
    bitmap->remember();
    context->forget();
    return bitmap;
}

struct RadioTest : testing::Test {
    ~RadioTest() override { bitmap->forget(); }

    CBitmap* bitmap = makeRadioBitmap();
    RecordingListener listener;
    FrameHolder holder;
    CRadioButtonVk* radio = holder.add(new CRadioButtonVk(CRect(200, 88, 290, 102), &listener, 10, bitmap, 5, 1));
};

TEST_F(RadioTest, DrawsTheSelectedCellOn)
{
    for (int selected = 0; selected < 5; ++selected) {
        SCOPED_TRACE(selected);
        radio->setValueByTag(10, selected * 0.25f);
        guitest::BlackCanvas canvas(300, 120);
        radio->draw(canvas.context);
        for (int cell = 0; cell < 5; ++cell) {
            SCOPED_TRACE(cell);
            const int x = 200 + cell * 18 + 9;
            if (cell == selected) {
                EXPECT_EQ(stripFrameAt(*canvas, x, 95, 5), cell);
            } else {
                const guitest::Argb off{255, kOff.red, kOff.green, kOff.blue};
                EXPECT_EQ(guitest::pixelAt(*canvas, x, 95), off);
            }
        }
        EXPECT_EQ(guitest::pixelWord(*canvas, 245, 102), guitest::kOpaqueBlack) << "one row high";
    }
}

TEST_F(RadioTest, APressSelectsTheCellUnderIt)
{
    CPoint where(258, 95); // cell 3
    EXPECT_EQ(radio->onMouseDown(where, kLButton), kMouseEventHandled);
    EXPECT_EQ(listener.take(), (Calls{"begin 10 l", "changed 10 0.7500"}));
    CPoint next(205, 90);
    radio->onMouseMoved(next, kLButton);
    EXPECT_EQ(listener.take(), (Calls{"changed 10 0.0000"}));
    CPoint outside(330, 95);
    radio->onMouseMoved(outside, kLButton);
    EXPECT_TRUE(listener.take().empty()) << "outside, the value stays";
    radio->onMouseUp(outside, 0);
    EXPECT_EQ(listener.take(), (Calls{"end 10"}));
}

} // namespace
