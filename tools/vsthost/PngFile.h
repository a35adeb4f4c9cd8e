// Writing 8-bit RGB images as PNG files (libpng), for editor screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `rgb` holds width x height pixels, three bytes each, first row first.
bool writePngFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);
