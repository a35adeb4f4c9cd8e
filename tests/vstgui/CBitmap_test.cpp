// Bitmaps from the test executable's resources: every PNG colour type, the
// GDI+ fallbacks, failures, and drawing with an opacity.
#include "GuiTestSupport.h"
#include "fixtures/FixtureIds.h"

#include "vstgui/PngDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace guitest;

namespace {

using Rgba = std::array<int, 4>;

// The pictures that fixtures/make_fixtures.py writes.
const Rgba kRgbaPixels[2][4] = {
    {{50, 100, 200, 128}, {255, 255, 255, 255}, {10, 20, 30, 0}, {0, 0, 0, 255}},
    {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}, {128, 128, 128, 200}},
};

// The colour of pixel (x, y) in the 9 by 7 RGB fixture, always opaque; for (2, 3) it is 56, 108,
// 65, 255.
Rgba rgbPixel(int x, int y)
{
    return {(x * 28) % 256, (y * 36) % 256, ((x + y) * 13) % 256, 255};
}

// Stored form of a straight RGBA pixel: blue, green, red, opacity, premultiplied.
std::vector<uint8_t> stored(const std::vector<Rgba>& pixels)
{
    std::vector<uint8_t> out;
    for (const Rgba& p : pixels) {
        const int a = p[3];
        // Each colour is multiplied by the opacity and rounded to nearest as (c * a + 127) / 255,
        // and a zero opacity gives zero colour. For 50, 100, 200 at opacity 128, the blue byte is
        // (200 * 128 + 127) / 255 = 100, green is 50 and red is 25.
        for (int c : {p[2], p[1], p[0]})
            out.push_back(a == 0 ? 0 : uint8_t((c * a + 127) / 255));
        out.push_back(uint8_t(a));
    }
    return out;
}

// Copies width times height times 4 bytes of decoded pixels, or gives an empty vector when the
// bitmap holds no such buffer, as with images loaded through GDI+. The size is widened to size_t
// before multiplying.
std::vector<uint8_t> bitsOf(const CBitmap& bitmap)
{
    const uint8_t* bits = bitmap.getBits();
    if (!bits)
        return {};
    return std::vector<uint8_t>(bits, bits + size_t(bitmap.getWidth()) * bitmap.getHeight() * 4);
}

// Holds the bitmap's reference from construction and forgets it on destruction; copying is deleted
// so the reference is released only once. Numeric ids and names reach the constructor through
// CResourceDescription's own conversions.
struct LoadedBitmap {
    explicit LoadedBitmap(const CResourceDescription& desc) : bitmap(new CBitmap(desc)) {}
    ~LoadedBitmap() { bitmap->forget(); }
    LoadedBitmap(const LoadedBitmap&) = delete;
    CBitmap* operator->() { return bitmap; }
    CBitmap& operator*() { return *bitmap; }
    CBitmap* bitmap;
};

TEST(CBitmap, PremultiplicationRoundsAndKeepsOpaquePixels)
{
    struct Case {
        std::array<uint8_t, 4> in, out;
    };
    // Each case checks one pixel in place: the three colour bytes are scaled by the fourth. So
    // 255, 254, 1 at opacity 254 gives (255 * 254 + 127) / 255 = 254, then 253 and 1. Opacity 0
    // clears the colour, and 255 leaves it as it was.
    const Case cases[] = {
        {{200, 100, 50, 128}, {100, 50, 25, 128}}, {{255, 255, 255, 255}, {255, 255, 255, 255}},
        {{9, 80, 200, 0}, {0, 0, 0, 0}},           {{255, 128, 0, 1}, {1, 1, 0, 1}},
        {{255, 254, 1, 254}, {254, 253, 1, 254}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        std::array<uint8_t, 4> pixel = c.in;
        premultiplyBgra(pixel.data(), 1);
        EXPECT_EQ(pixel, c.out);
    }
}

TEST(CBitmap, RgbaPngIsStoredPremultipliedBlueFirst)
{
    LoadedBitmap bitmap(IDP_RGBA8);
    ASSERT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 4);
    EXPECT_EQ(bitmap->getHeight(), 2);
    EXPECT_FALSE(bitmap->isOpaqueImage());
    // The fixture's rows are laid end to end, top row first, matching the order of the decoded
    // buffer. The first pixel is also checked on its own against its known stored bytes.
    std::vector<Rgba> pixels;
    for (const auto& row : kRgbaPixels)
        pixels.insert(pixels.end(), std::begin(row), std::end(row));
    const std::vector<uint8_t> bits = bitsOf(*bitmap);
    EXPECT_EQ(bits, stored(pixels));
    EXPECT_EQ(std::vector<uint8_t>(bits.begin(), bits.begin() + 4), (std::vector<uint8_t>{100, 50, 25, 128}));
}

TEST(CBitmap, EveryColourTypeDecodesToBlueGreenRedOpacity)
{
    std::vector<Rgba> rgb;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            rgb.push_back(rgbPixel(x, y));
    struct Case {
        const char* label;
        int id, width, height;
        std::vector<Rgba> pixels;
    };
    // Expected pixels are given straight, as RGBA, and converted by stored. A 2-bit grey level n
    // expands to n * 85, so the four levels are 0, 85, 170 and 255, while the fully transparent
    // grey 77 is stored as all zeros.
    const Case cases[] = {
        {"palette with transparency",
         IDP_PALETTE_TRNS,
         4,
         1,
         {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {255, 255, 255, 255}}},
        {"2-bit palette",
         IDP_PALETTE2,
         4,
         1,
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
        {"grey", IDP_GREY8, 3, 1, {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}},
        {"2-bit grey",
         IDP_GREY2,
         4,
         1,
         {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}},
        {"grey with opacity", IDP_GREY_ALPHA8, 2, 1, {{200, 200, 200, 128}, {77, 77, 77, 0}}},
        {"RGB", IDP_RGB8, 9, 7, rgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // ASSERT_TRUE inside the loop ends the whole test at the first image that fails to load,
        // since the later checks would only read an empty buffer.
        LoadedBitmap bitmap(c.id);
        ASSERT_TRUE(bitmap->isLoaded());
        EXPECT_EQ(bitmap->getWidth(), c.width);
        EXPECT_EQ(bitmap->getHeight(), c.height);
        EXPECT_EQ(bitsOf(*bitmap), stored(c.pixels));
    }
}

TEST(CBitmap, SixteenBitAndInterlacedImagesEqualTheirPlainTwins)
{
    struct Case {
        const char* label;
        int id, twin;
    };
    const Case cases[] = {
        {"16-bit RGBA", IDP_RGBA16, IDP_RGBA8},
        {"16-bit grey", IDP_GREY16, IDP_GREY8},
        {"interlaced RGB", IDP_RGB8_INTERLACED, IDP_RGB8},
        {"interlaced 16-bit RGB", IDP_RGB16_INTERLACED, IDP_RGB8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoadedBitmap image(c.id);
        LoadedBitmap twin(c.twin);
        ASSERT_TRUE(image->isLoaded());
        EXPECT_EQ(image->getWidth(), twin->getWidth());
        EXPECT_EQ(image->getHeight(), twin->getHeight());
        // Decoding must remove the higher depth and the interlacing, so each image is expected to
        // match its 8-bit, non-interlaced twin byte for byte.
        EXPECT_EQ(bitsOf(*image), bitsOf(*twin));
    }
}

TEST(CBitmap, MissingOrBrokenImagesAreNotLoaded)
{
    struct Case {
        const char* label;
        CResourceDescription desc;
    };
    const Case cases[] = {
        {"missing id", CResourceDescription(IDX_MISSING)},
        {"missing name", CResourceDescription("NO_SUCH_IMAGE")},
        {"no resource", CResourceDescription()},
        {"truncated PNG", CResourceDescription(IDP_TRUNCATED)},
        {"not a PNG", CResourceDescription(IDP_NOT_A_PNG)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoadedBitmap bitmap(c.desc);
        EXPECT_FALSE(bitmap->isLoaded());
        EXPECT_EQ(bitmap->getWidth(), 0);
        EXPECT_EQ(bitmap->getHeight(), 0);
        EXPECT_EQ(bitmap->getHandle(), nullptr);
        EXPECT_EQ(bitmap->getGdiplusBitmap(), nullptr);
        // A failed load leaves the bitmap empty, and loading the same description again fails too.
        // Drawing it onto a black canvas is expected to change no pixel.
        EXPECT_FALSE(bitmap->loadFromResource(c.desc));
        BlackCanvas canvas(4, 4);
        bitmap->draw(canvas.context, CRect(0, 0, 4, 4));
        EXPECT_EQ(countChanged(*canvas, CRect(0, 0, 4, 4), kOpaqueBlack), 0);
    }
}

TEST(CBitmap, NamedPngResourceLoadsLikeItsNumberedCopy)
{
    LoadedBitmap named("NAMED_RGBA");
    LoadedBitmap numbered(IDP_RGBA8);
    ASSERT_TRUE(named->isLoaded());
    EXPECT_EQ(bitsOf(*named), bitsOf(*numbered));
}

TEST(CBitmap, DataAndBitmapResourcesLoadThroughGdiplus)
{
    LoadedBitmap data(IDD_RGB8_DATA);
    ASSERT_TRUE(data->isLoaded());
    EXPECT_EQ(data->getWidth(), 9);
    EXPECT_EQ(data->getHeight(), 7);
    // These resources are kept only as GDI+ bitmaps with no decoded buffer, so their pixels are
    // read from the GDI+ bitmap instead.
    EXPECT_EQ(data->getBits(), nullptr);
    const Rgba p = rgbPixel(2, 3);
    EXPECT_EQ(toArgb(pixelWord(data->getGdiplusBitmap(), 2, 3)),
              (Argb{255, uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2])}));

    LoadedBitmap resource(IDB_RGB_BITMAP);
    ASSERT_TRUE(resource->isLoaded());
    EXPECT_EQ(resource->getWidth(), 3);
    EXPECT_EQ(resource->getHeight(), 2);
    // Masking with 0xFFFFFF drops the opacity byte, so only the colour is compared.
    EXPECT_EQ(pixelWord(resource->getGdiplusBitmap(), 0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixelWord(resource->getGdiplusBitmap(), 2, 1) & 0xFFFFFF, 0x46505Au);
}

TEST(CBitmap, FullOpacityDrawsThePremultipliedPixelsStraight)
{
    LoadedBitmap bitmap(IDP_RGBA8);
    BlackCanvas canvas(8, 4);
    // The canvas offset moves the drawing by (2, 1), so image pixel (x, y) lands at canvas (x + 2,
    // y + 1). Blending a premultiplied pixel over black leaves exactly its premultiplied colour,
    // so the canvas should show the stored bytes, within 1 for rounding.
    canvas->setOffset(CPoint(2, 1));
    bitmap->draw(canvas.context, CRect(0, 0, 4, 2));
    const std::vector<uint8_t> bits = bitsOf(*bitmap);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const uint8_t* p = &bits[(y * 4 + x) * 4];
            const Argb seen = pixelAt(*canvas, x + 2, y + 1);
            EXPECT_NEAR(seen.b, p[0], 1);
            EXPECT_NEAR(seen.g, p[1], 1);
            EXPECT_NEAR(seen.r, p[2], 1);
        }
    }
    // Canvas pixel (0, 0) lies outside the shifted image and must stay black.
    EXPECT_EQ(pixelWord(*canvas, 0, 0), kOpaqueBlack);
}

TEST(CBitmap, OffsetSelectsThePartOfTheImageThatIsDrawn)
{
    LoadedBitmap bitmap(IDP_RGB8);
    BlackCanvas canvas(4, 4);
    // The offset picks the source point. The 2 by 2 rectangle at (1, 1) shows image pixels (3, 4)
    // to (4, 5), so canvas (1 + dx, 1 + dy) holds image (3 + dx, 4 + dy), and canvas column 3
    // stays black.
    bitmap->draw(canvas.context, CRect(1, 1, 3, 3), CPoint(3, 4));
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            const Rgba p = rgbPixel(3 + dx, 4 + dy);
            EXPECT_EQ(pixelAt(*canvas, 1 + dx, 1 + dy), (Argb{255, uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2])}));
        }
    }
    EXPECT_EQ(countChanged(*canvas, CRect(3, 0, 4, 4), kOpaqueBlack), 0);
}

TEST(CBitmap, OpacityScalesTheDrawnImage)
{
    struct Case {
        uint8_t opacity;
        int level;
    };
    // A white image drawn at opacity n over black should come out at grey level n, within 3;
    // opacity 0 leaves the area black.
    for (const Case& c : {Case{128, 128}, Case{64, 64}, Case{255, 255}, Case{0, 0}}) {
        SCOPED_TRACE(int(c.opacity));
        LoadedBitmap white(IDP_WHITE);
        BlackCanvas canvas(12, 12);
        white->drawWithOpacity(canvas.context, CRect(2, 2, 10, 10), CPoint(0, 0), c.opacity);
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{5, 6}, std::pair{9, 9}}) {
            const Argb seen = pixelAt(*canvas, x, y);
            EXPECT_NEAR(seen.r, c.level, 3);
            EXPECT_NEAR(seen.g, c.level, 3);
            EXPECT_NEAR(seen.b, c.level, 3);
        }
        // The rectangle excludes its right and bottom edges, so (10, 10) is outside it, as is (1,
        // 1).
        EXPECT_EQ(pixelWord(*canvas, 1, 1), kOpaqueBlack);
        EXPECT_EQ(pixelWord(*canvas, 10, 10), kOpaqueBlack);
    }
}

TEST(CBitmap, DisposeAndLoadingFromFilesLeaveNoImage)
{
    LoadedBitmap bitmap(IDP_RGB8);
    ASSERT_TRUE(bitmap->isLoaded());
    // Dispose empties the bitmap, after which it can be loaded again from a resource. Loading from
    // a file path fails and leaves it unloaded.
    bitmap->dispose();
    EXPECT_FALSE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 0);

    EXPECT_TRUE(bitmap->loadFromResource(IDP_GREY8));
    EXPECT_EQ(bitmap->getWidth(), 3);
    EXPECT_FALSE(bitmap->loadFromPath("C:\\image.png"));
    EXPECT_FALSE(bitmap->isLoaded());
}

TEST(CBitmap, EmptyBitmapHasTheGivenSize)
{
    // A bitmap made with only a size counts as loaded, but it has no pixel buffer and no resource
    // behind it.
    auto* bitmap = new CBitmap(nullptr, 5, 6);
    EXPECT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 5);
    EXPECT_EQ(bitmap->getHeight(), 6);
    EXPECT_EQ(bitmap->getBits(), nullptr);
    EXPECT_EQ(bitmap->getResourceDescription().type, CResourceDescription::kUnknownType);
    bitmap->forget();
}

} // namespace
