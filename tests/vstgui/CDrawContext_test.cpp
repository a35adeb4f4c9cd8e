// Drawing contexts and fonts, checked by drawing into offscreen contexts and
// reading the pixels back.
#include "GuiTestSupport.h"

#include "vstgui/CFontDesc.h"
#include "vstgui/CFrame.h"
#include "vstgui/GDIPlusGlobals.h"

#include <gtest/gtest.h>

#include <string>

using namespace guitest;

namespace {

TEST(CDrawContext, ColoursBecomeArgbWordsWithOpacityOnTop)
{
    struct Case {
        CColor colour;
        uint32_t argb;
    };
    // The colour bytes land in the word as opacity, red, green, blue; 10, 20, 30 become 0x0A,
    // 0x14, 0x1E, giving 0xFF0A141E.
    const Case cases[] = {
        {{10, 20, 30, 255}, 0xFF0A141E},
        {{255, 0, 0, 255}, 0xFFFF0000},
        {{0, 0, 255, 255}, 0xFF0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argb);
        BlackCanvas canvas(8, 8);
        fill(*canvas, c.colour);
        EXPECT_EQ(pixelWord(*canvas, 3, 3), c.argb);
    }
}

TEST(CDrawContext, ReversedRectangleDrawsTheSamePixelsAsTheNormalisedOne)
{
    const CDrawStyle styles[] = {kDrawStroked, kDrawFilled, kDrawFilledAndStroked};
    for (CDrawStyle style : styles) {
        SCOPED_TRACE(style);
        BlackCanvas normal(16, 16);
        BlackCanvas reversed(16, 16);
        // Both canvases get the same colours, so the corner order is the only difference between
        // the two drawings.
        for (COffscreenContext* c : {normal.context, reversed.context}) {
            c->setFillColor(kRedCColor);
            c->setFrameColor(kGreenCColor);
        }
        normal->drawRect(CRect(4, 2, 12, 10), style);
        reversed->drawRect(CRect(12, 10, 4, 2), style);
        // ASSERT ends the test at the first differing pixel instead of reporting up to 256 of
        // them.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(pixelWord(*normal, x, y), pixelWord(*reversed, x, y)) << x << "," << y;
        // The rectangle covers left..right-1 and top..bottom-1.
        EXPECT_NE(pixelWord(*normal, 4, 2), kOpaqueBlack);
        EXPECT_NE(pixelWord(*normal, 11, 9), kOpaqueBlack);
        EXPECT_EQ(pixelWord(*normal, 12, 10), kOpaqueBlack);
        EXPECT_EQ(pixelWord(*normal, 3, 1), kOpaqueBlack);
    }
}

TEST(CDrawContext, SolidLinesAreContinuousAndOnOffLinesAreDotted)
{
    struct Case {
        CLineStyle style;
        bool continuous;
    };
    for (const Case& c : {Case{kLineSolid, true}, Case{kLineOnOffDash, false}}) {
        SCOPED_TRACE(c.style);
        BlackCanvas canvas(48, 12);
        canvas->setFrameColor(kWhiteCColor);
        canvas->setLineStyle(c.style);
        EXPECT_EQ(canvas->getLineStyle(), c.style);
        canvas->drawLine(CPoint(2, 5), CPoint(42, 5));
        // The strip from x = 2 to 41 on row 5 holds 40 pixels, and a solid line lights all of
        // them. An on-off line should light only part of them, between 9 and 31.
        const int lit = countChanged(*canvas, CRect(2, 5, 42, 6), kOpaqueBlack);
        if (c.continuous) {
            EXPECT_EQ(lit, 40);
        } else {
            EXPECT_GT(lit, 8);
            EXPECT_LT(lit, 32);
        }
        // Rows 0 to 3 stay black, so the line is one pixel high; the pen is left at the end point.
        EXPECT_EQ(countChanged(*canvas, CRect(0, 0, 48, 4), kOpaqueBlack), 0);
        EXPECT_EQ(canvas->getPenLocation(), CPoint(42, 5));
    }
}

TEST(CDrawContext, ClipRectangleLimitsDrawingAndFollowsTheOffset)
{
    BlackCanvas canvas(32, 32);
    CRect clip;
    // getClipRect writes into its argument and returns it. With no clip set, the rectangle covers
    // the whole canvas.
    EXPECT_EQ(canvas->getClipRect(clip), CRect(0, 0, 32, 32));

    canvas->setClipRect(CRect(10, 10, 20, 20));
    canvas->setFillColor(kWhiteCColor);
    canvas->drawRect(CRect(0, 0, 32, 32), kDrawFilled);
    // The clip is 10 by 10, which is 100 pixels. The same count over the whole canvas shows that
    // nothing was drawn outside the clip.
    EXPECT_EQ(countChanged(*canvas, CRect(10, 10, 20, 20), kOpaqueBlack), 100);
    EXPECT_EQ(countChanged(*canvas, CRect(0, 0, 32, 32), kOpaqueBlack), 100);

    canvas->setOffset(CPoint(5, 5));
    // The clip stays on the same canvas pixels but is reported in offset coordinates: 10 - 5 = 5,
    // giving (5, 5, 15, 15).
    EXPECT_EQ(canvas->getClipRect(clip), CRect(5, 5, 15, 15));
}

TEST(CDrawContext, OffsetMovesEveryCoordinate)
{
    BlackCanvas canvas(32, 32);
    canvas->setOffset(CPoint(10, 12));
    canvas->setFillColor(kWhiteCColor);
    canvas->drawRect(CRect(0, 0, 2, 2), kDrawFilled);
    canvas->setFrameColor(kWhiteCColor);
    canvas->drawLine(CPoint(0, 10), CPoint(4, 10));
    // With offset (10, 12), the rectangle (0, 0, 2, 2) fills canvas (10, 12) to (11, 13), which is
    // 4 pixels. The line on y = 10 lands on canvas row 22 and covers x = 11.
    EXPECT_EQ(countChanged(*canvas, CRect(10, 12, 12, 14), kOpaqueBlack), 4);
    EXPECT_EQ(pixelWord(*canvas, 11, 22), 0xFFFFFFFF);
    EXPECT_EQ(pixelWord(*canvas, 0, 0), kOpaqueBlack);
}

TEST(CDrawContext, SetFontReusesTheFontWhenNothingChanges)
{
    BlackCanvas canvas(8, 8);
    EXPECT_EQ(canvas->getFont(), kSystemFont);

    const int32_t before = kNormalFont->getNbReference();
    // Size 0 and style -1 keep the font as given, so the context holds kNormalFont itself plus one
    // more reference to it. Asking again for its own size, 12, and the normal face changes nothing
    // and adds no reference.
    canvas->setFont(kNormalFont, 0, -1);
    EXPECT_EQ(canvas->getFont(), kNormalFont);
    EXPECT_EQ(kNormalFont->getNbReference(), before + 1);
    canvas->setFont(kNormalFont, 12, kNormalFace);
    EXPECT_EQ(canvas->getFont(), kNormalFont);
    EXPECT_EQ(kNormalFont->getNbReference(), before + 1);

    // A different size makes a new font, Arial 14 in the normal face, and the context drops its
    // reference to kNormalFont. Size 0 with a bold face then means the font's own size, 12, in
    // bold.
    canvas->setFont(kNormalFont, 14, -1);
    ASSERT_NE(canvas->getFont(), kNormalFont);
    EXPECT_STREQ(canvas->getFont()->getName(), "Arial");
    EXPECT_EQ(canvas->getFont()->getSize(), 14);
    EXPECT_EQ(canvas->getFont()->getStyle(), kNormalFace);
    EXPECT_EQ(kNormalFont->getNbReference(), before);

    canvas->setFont(kNormalFont, 0, kBoldFace);
    EXPECT_EQ(canvas->getFont()->getSize(), 12);
    EXPECT_EQ(canvas->getFont()->getStyle(), kBoldFace);
}

TEST(CDrawContext, TextDrawsInEveryStandardFontAndInAnUnknownOne)
{
    // A family name that is not installed is expected to draw text just as the standard fonts do.
    CFontDesc unknown("No Such Font Family", 14);
    struct Case {
        const char* label;
        CFontRef font;
    };
    const Case cases[] = {
        {"system", kSystemFont},
        {"very big", kNormalFontVeryBig},
        {"big", kNormalFontBig},
        {"normal", kNormalFont},
        {"small", kNormalFontSmall},
        {"smaller", kNormalFontSmaller},
        {"very small", kNormalFontVerySmall},
        {"symbol", kSymbolFont},
        {"unknown", &unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BlackCanvas canvas(120, 30);
        canvas->setFont(c.font);
        canvas->setFontColor(kWhiteCColor);
        EXPECT_GT(canvas->getStringWidth("Hg Hg"), 0);
        canvas->drawString("Hg Hg", CRect(0, 0, 120, 30), kLeftText, true);
        EXPECT_GT(countChanged(*canvas, CRect(0, 0, 120, 30), kOpaqueBlack), 10);
    }
}

// Leftmost and rightmost columns that hold a lit pixel, or (-1, -1).
std::pair<int, int> litColumns(COffscreenContext& context)
{
    // Checks one full-height column at a time with countChanged, so a column counts as lit when
    // any of its pixels differs from black.
    int first = -1;
    int last = -1;
    for (int x = 0; x < context.getWidth(); ++x) {
        if (countChanged(context, CRect(x, 0, x + 1, context.getHeight()), kOpaqueBlack) > 0) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

TEST(CDrawContext, TextIsAlignedInsideItsRectangleAndClippedToIt)
{
    struct Case {
        CHoriTxtAlign align;
        int minFirst, maxFirst, minLast, maxLast;
    };
    // Left-aligned text should begin within 5 pixels of the box's left edge at 20. Right-aligned
    // text should end within 5 pixels of the box's right edge at 180.
    const Case cases[] = {
        {kLeftText, 20, 25, 20, 120},
        {kRightText, 80, 180, 175, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        BlackCanvas canvas(200, 30);
        canvas->setFont(kNormalFontBig);
        canvas->drawString("Morva", CRect(20, 0, 180, 30), c.align, false);
        const auto [first, last] = litColumns(*canvas);
        EXPECT_GE(first, c.minFirst);
        EXPECT_LE(first, c.maxFirst);
        EXPECT_GE(last, c.minLast);
        EXPECT_LE(last, c.maxLast);
    }

    BlackCanvas centred(200, 30);
    centred->setFont(kNormalFontBig);
    // With no alignment given the text is centred. The box runs from 20 to 180, so its lit columns
    // should centre on 100, within 4.
    centred->drawString("Morva", CRect(20, 0, 180, 30));
    const auto [first, last] = litColumns(*centred);
    EXPECT_NEAR((first + last) / 2.0, 100.0, 4.0);

    BlackCanvas clipped(200, 30);
    clipped->setFont(kNormalFontBig);
    // With clipping on, the long text is cut at the box's right edge, 40, and the clip rectangle
    // goes back to the whole canvas afterwards.
    clipped->drawString("A long text in a narrow box", CRect(10, 0, 40, 30), kLeftText, true);
    EXPECT_GT(countChanged(*clipped, CRect(10, 0, 40, 30), kOpaqueBlack), 0);
    EXPECT_EQ(countChanged(*clipped, CRect(40, 0, 200, 30), kOpaqueBlack), 0);
    CRect clip;
    EXPECT_EQ(clipped->getClipRect(clip), CRect(0, 0, 200, 30)); // restored
}

TEST(CDrawContext, GdiplusStartsOnceForTwoFramesAndStopsAfterBoth)
{
    // This test must hold the first GUI object alive. session is expected to go up once when GDI+
    // starts and once more when it stops.
    ASSERT_FALSE(GDIPlusGlobals::isStarted()) << "another GUI object is still alive";
    const uint32_t session = GDIPlusGlobals::session();
    auto* first = new CFrame(CRect(0, 0, 10, 10), nullptr, nullptr);
    EXPECT_TRUE(GDIPlusGlobals::isStarted());
    auto* second = new CFrame(CRect(0, 0, 10, 10), nullptr, nullptr);
    EXPECT_EQ(GDIPlusGlobals::session(), session + 1); // one start-up
    // Forgetting one of two frames keeps GDI+ running; only the last release shuts it down.
    first->forget();
    EXPECT_TRUE(GDIPlusGlobals::isStarted());
    second->forget();
    EXPECT_FALSE(GDIPlusGlobals::isStarted());
    EXPECT_EQ(GDIPlusGlobals::session(), session + 2); // one shutdown
}

TEST(CDrawContext, FontsSurviveAGdiplusRestart)
{
    // Each round makes and drops its own canvas. The second round must still draw text with the
    // same standard fonts after the first round's canvas is gone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        BlackCanvas canvas(60, 20);
        canvas->drawString("Hg", CRect(0, 0, 60, 20), kLeftText, true);
        EXPECT_GT(countChanged(*canvas, CRect(0, 0, 60, 20), kOpaqueBlack), 0);
    }
}

LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    return DefWindowProcW(window, message, w, l);
}

HWND makeWindow()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = plainWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"MorvaDrawContextTest";
    // Registering a class that already exists fails, and the result is ignored here, so repeated
    // calls reuse the first registration.
    RegisterClassW(&windowClass);
    // A 64 by 64 popup that is never shown; it exists only to hand out device contexts.
    return CreateWindowExW(0, L"MorvaDrawContextTest", L"", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

TEST(CDrawContext, GivesBackOnlyTheDeviceContextItFetched)
{
    HWND window = makeWindow();
    ASSERT_NE(window, nullptr);

    auto* fetching = new CDrawContext(nullptr, nullptr, window);
    HDC fetched = static_cast<HDC>(fetching->getSystemContext());
    ASSERT_NE(fetched, nullptr);
    EXPECT_NE(fetching->getGraphics(), nullptr);
    fetching->forget();
    // ReleaseDC returns 1 when it releases a DC and 0 when it does not. A 0 here shows that the
    // context already gave back the DC it fetched.
    EXPECT_EQ(ReleaseDC(window, fetched), 0) << "the context should have given its DC back";

    HDC given = GetDC(window);
    auto* borrowing = new CDrawContext(nullptr, given, window);
    borrowing->forget();
    // A DC passed in must not be released by the context, so the test's own ReleaseDC still finds
    // it held and returns 1.
    EXPECT_EQ(ReleaseDC(window, given), 1) << "a DC handed in stays the caller's";

    DestroyWindow(window);
}

} // namespace
