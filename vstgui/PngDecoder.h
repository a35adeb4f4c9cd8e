// PNG decoding for bitmaps: a PNG held in memory becomes 32-bit pixels in
// the order blue, green, red, opacity, rows of width x 4 bytes with no
// padding, the first PNG row first, colours premultiplied by opacity.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest width or height accepted, so that the pixel memory stays well inside 32-bit sizes.
constexpr uint32_t kMaxPngSide = 16384;

class PngPixelTarget {
public:
    // Memory for width x height x 4 bytes, or null to stop decoding.
    virtual uint8_t* allocatePixels(int32_t width, int32_t height) = 0;

protected:
    ~PngPixelTarget() = default;
};

// True when the whole image decoded. On false the pixels, when already
// allocated, hold whatever was decoded and must not be shown.
bool decodePng(const uint8_t* data, size_t size, PngPixelTarget& target);

// Each colour byte c becomes (c x a + 127) / 255 (so opaque pixels keep
// their values); a pixel with opacity 0 becomes four zeros.
void premultiplyBgra(uint8_t* pixels, size_t pixelCount);
