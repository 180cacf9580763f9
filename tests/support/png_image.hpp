// png_image.hpp — reading a chart back from its PNG, pixel by pixel, for tests.
//
// Usage:  PngImage image = read_png(path);  EXPECT_EQ(image.at(40, 170), 8);
// Reads indexed PNGs, the kind the charts are: each pixel is its palette index, the colour
// number, one byte per pixel whatever the bit depth.
// Errors: a file that is missing or not a PNG gives ok = false and a reason; a PNG that is not
// indexed gives ok = false too, with its size, bit depth and colour type filled in to show
// what it is.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    bool ok = false;
    std::string why;
    int width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<std::array<std::uint8_t, 3>> palette;  // entries of an indexed image
    std::vector<std::uint8_t> pixels;                  // palette indices, row-major

    int at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
    int count(int colour) const;  // pixels of this colour in the whole image
};

PngImage read_png(const std::string& path);
