/*
 * Decodes a PNG held in memory with libpng into premultiplied blue, green, red, opacity pixels, in
 * memory supplied by the caller's PngPixelTarget. decodePng creates libpng's structures and a
 * setjmp point. decodeRows then reads the header, checks the size, sets the transforms through
 * setTransforms and reads every row into the target's memory. Any libpng error, including a read
 * past the end of the data in readFromMemory, jumps back to decodePng, which frees libpng's
 * structures on success and on failure alike. premultiplyBgra runs last, on a fully read image
 * only.
 */
#include "vstgui/PngDecoder.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace {

// Where libpng's read callback is in the caller's bytes; position never passes size, because
// readFromMemory checks before it advances.
struct ReadCursor {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// A request past the end fails the decode instead of handing libpng stale bytes.
void readFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    // Written as size minus position so the test cannot overflow: with size 100 and position 90, a
    // request for 20 bytes exceeds the 10 left and fails.
    if (count > cursor->size - cursor->position)
        png_error(png, "PNG data ends early");
    std::memcpy(out, cursor->data + cursor->position, count);
    cursor->position += count;
}

// Resource images are ours; a broken one is reported by the result, not on stderr.
void onError(png_structp png, png_const_charp)
{
    // Jumps back to the setjmp in decodePng, where complete stays false; the message is dropped.
    png_longjmp(png, 1);
}

// Warnings are ignored and decoding goes on.
void onWarning(png_structp, png_const_charp) {}

void setTransforms(png_structp png, png_infop info, int bitDepth, int colourType)
{
    // Palette images and gray below 8 bits are expanded, and gray becomes RGB, so every colour
    // type reaches three 8-bit colour channels before the alpha step.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand(png);
    // A transparency chunk is expanded into a real alpha channel; otherwise a filler byte of 0xFF
    // is placed after the colours, so an image with no alpha of its own comes out opaque.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    else
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // 16-bit samples are cut down to 8 bits, keeping four bytes per pixel.
    if (bitDepth == 16) {
        png_set_swap(png);
        png_set_strip_16(png);
    }
    // Every colour type, palette included, is stored blue first.
    png_set_bgr(png);
}

// Runs under the caller's setjmp: no object with a destructor lives here.
bool decodeRows(png_structp png, png_infop info, ReadCursor& cursor, PngPixelTarget& target)
{
    png_set_read_fn(png, &cursor, readFromMemory);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    // Zero or oversized sides are refused before any memory is requested; at the limit of 16384 x
    // 16384 the pixels take 1 GiB.
    if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide)
        return false;

    setTransforms(png, info, bitDepth, colourType);
    // An interlaced image needs several passes over the same rows; a non-interlaced one gives 1.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(width) * 4;
    // After the transforms a row must be exactly width x 4 bytes, e.g. 400 for width 100; any
    // other layout is refused rather than written past the rows.
    if (png_get_rowbytes(png, info) != rowBytes)
        return false;

    uint8_t* pixels = target.allocatePixels(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!pixels)
        return false;
    // Each pass fills in its own pixels of the same rows.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_bytep row = pixels + y * rowBytes;
            png_read_rows(png, &row, nullptr, 1);
        }
    }
    png_read_end(png, nullptr);
    // Premultiplying waits until after the last pass, when every pixel holds its final value.
    premultiplyBgra(pixels, size_t(width) * height);
    return true;
}

} // namespace

bool decodePng(const uint8_t* data, size_t size, PngPixelTarget& target)
{
    if (!data)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    ReadCursor cursor{data, size, 0};
    volatile bool complete = false;
    // The direct call returns 0 and decodes; a longjmp from onError returns 1 and skips the
    // assignment, and volatile keeps complete's value across the jump.
    if (setjmp(png_jmpbuf(png)) == 0)
        complete = decodeRows(png, info, cursor, target);
    // Reached on both paths, so libpng's structures are freed whether or not decoding finished.
    png_destroy_read_struct(&png, &info, nullptr);
    return complete;
}

void premultiplyBgra(uint8_t* pixels, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i) {
        uint8_t* p = pixels + i * 4;
        const unsigned a = p[3];
        if (a == 0) {
            // A fully transparent pixel is zeroed whatever its colour was.
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        // Rounded to nearest: c = 200 and a = 128 give (25600 + 127) / 255 = 100, and a = 255
        // leaves c as it was.
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
}
