// desktop_chart_window_test.cpp — the picture of the chart window on Windows: at 1280 × 960 the
// view of chart_view.hpp (each canvas column two pixels wide, the rows 5, 5, 4, 5, 5 high),
// elsewhere the largest 4:3 area, centred, black bars, each pixel the canvas pixel under its
// centre. The canvas is random colours, so a row or a column off by one shows.
#include "graphics/drivers/window/window_picture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/palette.hpp"

namespace {
Canvas random_canvas() {
    Canvas canvas;
    std::mt19937 random(20261230);
    for (int y = 0; y < Canvas::height; ++y)
        for (int x = 0; x < Canvas::width; ++x) canvas.put_pixel(x, y, int(random() % 16));
    return canvas;
}

std::uint32_t colour(int number) {
    const Rgb& c = palette[std::size_t(number)];
    return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

const Canvas canvas = random_canvas();
}  // namespace

TEST(DesktopChartWindow, at_1280_by_960_each_column_is_two_pixels_and_the_rows_go_5_5_4_5_5) {
    std::vector<std::uint32_t> pixels(1280u * 960u);
    draw_window_picture(canvas, pixels.data(), 1280, 960, 1280);
    ASSERT_EQ(pixels.size(), 1280u * 960u);
    // The view rows of canvas rows 0..4, by hand: 0-4, 5-9, 10-13, 14-18, 19-23; then again 24 lower.
    const int first_rows[] = {0, 5, 10, 14, 19, 24};
    int mismatches = 0;
    for (int y = 0; y < Canvas::height; ++y) {
        const int top = first_rows[y % 5] + 24 * (y / 5), bottom = first_rows[y % 5 + 1] + 24 * (y / 5);
        for (int row = top; row < bottom; ++row)
            for (int x = 0; x < 2 * Canvas::width; ++x)
                if (pixels[std::size_t(row) * 1280 + std::size_t(x)] != colour(canvas.pixel(x / 2, y))) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

struct LetterboxCase {
    int width, height;         // the window's drawing area
    int left, top, area_width, area_height;  // where the 4:3 picture lies, by hand
};

class Letterbox : public testing::TestWithParam<LetterboxCase> {};

TEST_P(Letterbox, the_picture_fills_the_largest_4_by_3_area_with_black_bars_and_the_pixel_under_each_centre) {
    const LetterboxCase c = GetParam();
    std::vector<std::uint32_t> pixels(std::size_t(c.width) * std::size_t(c.height));
    draw_window_picture(canvas, pixels.data(), c.width, c.height, c.width);
    int bar_mismatches = 0, picture_mismatches = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const std::uint32_t shown = pixels[std::size_t(y) * std::size_t(c.width) + std::size_t(x)];
            const bool inside = x >= c.left && x < c.left + c.area_width && y >= c.top && y < c.top + c.area_height;
            if (!inside) {
                bar_mismatches += shown != 0;
                continue;
            }
            // The canvas pixel whose cell holds this pixel's centre.
            const double cx = (x - c.left + 0.5) * Canvas::width / c.area_width;
            const double cy = (y - c.top + 0.5) * Canvas::height / c.area_height;
            picture_mismatches += shown != colour(canvas.pixel(int(cx), int(cy)));
        }
    }
    EXPECT_EQ(bar_mismatches, 0);
    EXPECT_EQ(picture_mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, Letterbox,
                         testing::Values(LetterboxCase{640, 480, 0, 0, 640, 480},      // 4:3, smaller
                                         LetterboxCase{1000, 600, 100, 0, 800, 600},   // wide: bars left and right
                                         LetterboxCase{640, 800, 0, 160, 640, 480},    // tall: bars above and below
                                         LetterboxCase{1921, 1441, 0, 0, 1921, 1440}));  // 150 %, one row over
