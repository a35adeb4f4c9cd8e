// The editor's bitmaps as the library holds them: every id the editor loads
// is a "PNG" resource that decodes to the size its controls are laid out for,
// with distinct states; ids the editor never loads are absent.
#include "vstgui/PngDecoder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace {

struct BitmapRow {
    int id;
    int width;
    int height;
    int states; // stacked top to bottom
};

// Sizes from the editor's layout; the ids it loads but does not place are
// 36 x 64 two-state keys, except the LFO wave spares (16, 17) like 15.
constexpr BitmapRow kBitmaps[] = {
    {1, 798, 310, 1}, {2, 798, 310, 1},  {3, 558, 40, 1},  {4, 36, 64, 2},   {5, 28, 2828, 101}, {6, 130, 52, 2},
    {7, 152, 52, 2},  {8, 90, 28, 2},    {9, 36, 64, 2},   {10, 36, 96, 4},  {11, 36, 64, 2},    {12, 10, 22, 2},
    {13, 36, 64, 2},  {15, 20, 108, 6},  {16, 20, 108, 6}, {17, 20, 108, 6}, {18, 48, 28, 2},    {22, 36, 64, 2},
    {23, 36, 64, 2},  {25, 798, 310, 1}, {27, 36, 64, 2},  {28, 36, 64, 2},  {30, 36, 64, 2},    {31, 36, 64, 2},
    {32, 36, 64, 2},  {33, 36, 64, 2},   {34, 36, 64, 2},  {35, 36, 48, 2},  {36, 28, 48, 2},    {37, 36, 64, 2},
    {38, 86, 24, 2},
};
static_assert(std::size(kBitmaps) == 31, "ids 1-13, 15-18, 22, 23, 25, 27, 28, 30-38 without 14");

class Pixels : public PngPixelTarget {
public:
    uint8_t* allocatePixels(int32_t w, int32_t h) override
    {
        width = w;
        height = h;
        bgra.assign(size_t(w) * size_t(h) * 4, 0);
        return bgra.data();
    }

    const uint8_t* row(int y) const { return bgra.data() + size_t(y) * size_t(width) * 4; }

    // True when the w x h blocks at (xa, ya) and (xb, yb) hold the same pixels.
    bool sameBlock(int xa, int ya, int xb, int yb, int w, int h) const
    {
        for (int r = 0; r < h; ++r)
            if (std::memcmp(row(ya + r) + xa * 4, row(yb + r) + xb * 4, size_t(w) * 4) != 0)
                return false;
        return true;
    }

    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
};

const void* findPng(int id, DWORD* size)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!info)
        return nullptr;
    HGLOBAL handle = LoadResource(module, info);
    *size = SizeofResource(module, info);
    return handle ? LockResource(handle) : nullptr;
}

bool decodeResource(int id, Pixels& pixels)
{
    DWORD size = 0;
    const void* data = findPng(id, &size);
    return data && decodePng(static_cast<const uint8_t*>(data), size, pixels);
}

TEST(EditorBitmaps, EveryLoadedIdDecodesToItsLayoutSizeWithDistinctStates)
{
    for (const BitmapRow& row : kBitmaps) {
        SCOPED_TRACE(row.id);
        Pixels pixels;
        ASSERT_TRUE(decodeResource(row.id, pixels));
        EXPECT_EQ(pixels.width, row.width);
        ASSERT_EQ(pixels.height, row.height);
        const int stateHeight = row.height / row.states;
        for (int s = 1; s < row.states; ++s)
            EXPECT_FALSE(pixels.sameBlock(0, (s - 1) * stateHeight, 0, s * stateHeight, row.width, stateHeight))
                << "state " << s << " looks like state " << s - 1;
    }
}

TEST(EditorBitmaps, BackgroundsAreOpaque)
{
    for (int id : {1, 2, 3, 25}) {
        SCOPED_TRACE(id);
        Pixels pixels;
        ASSERT_TRUE(decodeResource(id, pixels));
        for (size_t i = 3; i < pixels.bgra.size(); i += 4)
            ASSERT_EQ(pixels.bgra[i], 255) << "pixel " << i / 4;
    }
}

TEST(EditorBitmaps, EachFilterTypeCellHasItsOwnSelectedLook)
{
    // The radio group draws the upper row and copies the selected 18 x 14
    // cell from the lower row: each lower cell differs from its upper cell
    // and from the other lower cells (each names its filter type).
    Pixels pixels;
    ASSERT_TRUE(decodeResource(8, pixels));
    for (int cell = 0; cell < 5; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_FALSE(pixels.sameBlock(cell * 18, 0, cell * 18, 14, 18, 14));
        for (int other = 0; other < cell; ++other) {
            EXPECT_FALSE(pixels.sameBlock(cell * 18, 14, other * 18, 14, 18, 14)) << "same as cell " << other;
        }
    }
}

TEST(EditorBitmaps, StackedSetupSwitchesLeaveTheirSharedRowsClear)
{
    // The setup page places these 24-pixel switches 20 pixels apart, so each
    // state keeps its top and bottom four rows transparent.
    Pixels pixels;
    ASSERT_TRUE(decodeResource(36, pixels));
    for (int state = 0; state < 2; ++state)
        for (int y : {0, 1, 2, 3, 20, 21, 22, 23})
            for (int x = 0; x < pixels.width; ++x)
                ASSERT_EQ(pixels.row(state * 24 + y)[x * 4 + 3], 0) << "state " << state << " row " << y;
}

TEST(EditorBitmaps, IdsTheEditorNeverLoadsAreAbsent)
{
    // Neither the gaps in the id list nor zoomed artwork (id + 200, id + 400).
    for (int id : {0, 14, 19, 20, 21, 24, 26, 29, 39, 201, 205, 401, 405}) {
        SCOPED_TRACE(id);
        DWORD size = 0;
        EXPECT_EQ(findPng(id, &size), nullptr);
    }
}

} // namespace
