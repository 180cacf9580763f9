// sixel_image_test.cpp — the sixel image read back through libsixel's decoder, an independent
// reading of the format, pixel for pixel.
#include "graphics/drivers/terminal/sixel_image.hpp"

#include <gtest/gtest.h>
#include <sixel.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>

#include "base/palette.hpp"

namespace {

// The fixture for the encodings: light cyan with an asymmetric L of red and light magenta near
// the top-left, a yellow block at the bottom-right, and a white pixel in one corner.
Canvas asymmetric_chart() {
    Canvas canvas;
    canvas.fill(11);
    for (int y = 10; y < 60; ++y) canvas.line(20, y, 25, y, 4, LineStyle::solid);     // the L's upright
    for (int y = 55; y < 60; ++y) canvas.line(20, y, 90, y, 13, LineStyle::solid);    // its foot
    for (int y = 150; y < 190; ++y) canvas.line(500, y, 630, y, 14, LineStyle::solid);
    canvas.put_pixel(639, 0, 15);
    canvas.put_pixel(0, 199, 0);
    return canvas;
}

// The sizes of the picture in sixel: every band of 6 rows, every run of columns, the last band
// cut short where the height is no multiple of 6, and a canvas of all 16 colours; each read back
// through libsixel's decoder.
TEST(SixelImage, sixel_image_decodes_to_the_scaled_canvas_with_the_standard_palette) {
    Canvas all_colours;
    for (int y = 0; y < Canvas::height; ++y)
        for (int x = 0; x < Canvas::width; ++x) all_colours.put_pixel(x, y, (x / 3 + y / 7 + x * y) % 16);
    const struct {
        const char* what;
        Canvas canvas;
        ImageLayout layout;
    } cases[] = {
        {"the fixture at 640 x 480", asymmetric_chart(), {640, 480, 80, 30}},
        {"the fixture at 392 x 294", asymmetric_chart(), {392, 294, 66, 23}},
        {"the fixture at 40 x 31, the last band one row", asymmetric_chart(), {40, 31, 5, 2}},
        {"all 16 colours at 640 x 480", all_colours, {640, 480, 80, 30}},
    };
    // The registers in percent: 0 → 0, 0x55 → 33, 0xAA → 67, 0xFF → 100.
    const std::map<int, int> percent = {{0x00, 0}, {0x55, 33}, {0xAA, 67}, {0xFF, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageLayout& layout = c.layout;
        const std::string sixel = sixel_image(c.canvas, layout);
        ASSERT_EQ(sixel.substr(0, 2), "\x1bP") << "a DCS";
        ASSERT_EQ(sixel.substr(sixel.size() - 2), "\x1b\\") << "ended by ST";

        // The picture's colours (the scaling is tested above), each register defined once used.
        const ScaledChart scaled = scale_chart(c.canvas, layout.width, layout.height);
        std::array<bool, 16> used{};
        for (int t = 0; t < layout.height; ++t)
            for (int x = 0; x < layout.width; ++x) used[std::size_t(scaled.at(x, t))] = true;
        for (std::size_t k = 0; k < palette.size(); ++k) {
            std::string entry = "#";  // built in steps: g++ 12 takes "#" + a temporary for an overlapping copy
            entry += std::to_string(k) + ";2;" + std::to_string(percent.at(palette[k].r)) + ";" +
                     std::to_string(percent.at(palette[k].g)) + ";" + std::to_string(percent.at(palette[k].b));
            EXPECT_EQ(sixel.find(entry) != std::string::npos, used[k]) << entry << ": defined where used, only there";
        }

        unsigned char* pixels = nullptr;
        unsigned char* colours = nullptr;
        int width = 0, height = 0, count = 0;
        std::string copy = sixel;
        ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(copy.data()), int(copy.size()), &pixels, &width,
                                   &height, &colours, &count, nullptr),
                  SIXEL_OK);
        ASSERT_EQ(width, layout.width);
        ASSERT_EQ(height, layout.height);
        // Register k is colour k.
        int differing = 0;
        for (int t = 0; t < layout.height; ++t)
            for (int x = 0; x < layout.width; ++x)
                if (pixels[t * width + x] != scaled.at(x, t)) ++differing;
        EXPECT_EQ(differing, 0);
        if (layout.width == 640 && layout.height == 480) {  // nearest-neighbour, by hand
            differing = 0;
            for (int t = 0; t < 480; ++t)
                for (int x = 0; x < 640; ++x)
                    if (pixels[t * 640 + x] != c.canvas.pixel(x, (2 * t + 1) * 200 / 960)) ++differing;
            EXPECT_EQ(differing, 0);
        }
        std::free(pixels);
        std::free(colours);
    }
}

}  // namespace
