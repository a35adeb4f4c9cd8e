/*
 * Writes an RGB buffer as an 8-bit PNG. writePngFile checks the dimensions against the buffer size
 * and opens the file, then hands it to writeRows. writeRows drives libpng one row at a time and
 * reports any libpng error through its setjmp return.
 */
#include "PngFile.h"

#include <cstdio>

#include <png.h>

namespace {

// libpng reports errors by longjmp: nothing with a destructor lives in here.
bool writeRows(std::FILE* file, int width, int height, const std::uint8_t* rgb)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when libpng jumps back on an error; both structs are then destroyed
    // here and false is returned.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePngFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb)
{
    // The buffer must hold exactly width*height*3 bytes, computed in size_t so large dimensions do
    // not overflow int.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = writeRows(file, width, height, rgb.data());
    // fclose runs even after a failed write, and a failing close also makes the result false.
    return std::fclose(file) == 0 && written;
}
