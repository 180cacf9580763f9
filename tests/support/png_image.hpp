// png_image.hpp — reading a chart back from its PNG, pixel by pixel, for tests.
//
// Usage:  PngImage image = read_png(path);  EXPECT_EQ(image.at(40, 170), 8);
//         EXPECT_EQ(differing_colours(read_png_bytes(kitty_payload(out)), image), 0);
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
    bool has_aspect = false;                           // a pHYs chunk is there, with:
    std::uint32_t pixels_per_unit_x = 0, pixels_per_unit_y = 0;
    int aspect_unit = -1;                              // 0: the aspect only, 1: pixels per metre

    int at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
    int count(int colour) const;  // pixels of this colour in the whole image
};

PngImage read_png(const std::string& path);
PngImage read_png_bytes(std::string bytes);  // a PNG held in memory, such as a kitty image's payload
// The pixels whose colours (palette entries, not indices) differ; -1 when the sizes differ.
int differing_colours(const PngImage& a, const PngImage& b);
