// canvas_test.cpp — pixels, lines, the dotted style and text on the 640 × 200 canvas.
#include "graphics/canvas.hpp"

#include "graphics/font.hpp"
#include "plotframe/cp866.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>

namespace {

using Points = std::set<std::pair<int, int>>;  // (x, y)

// The canvas is 128 000 bytes; tests keep it on the heap.
std::unique_ptr<Canvas> canvas_filled(int colour) {
    auto c = std::make_unique<Canvas>();
    c->fill(colour);
    return c;
}

Points points_of_colour(const Canvas& c, int colour) {
    Points points;
    for (int y = 0; y < Canvas::height; ++y)
        for (int x = 0; x < Canvas::width; ++x)
            if (c.pixel(x, y) == colour) points.insert({x, y});
    return points;
}

std::size_t count_of_colour(const Canvas& c, int colour) {
    std::size_t count = 0;
    for (int y = 0; y < Canvas::height; ++y)
        for (int x = 0; x < Canvas::width; ++x) count += c.pixel(x, y) == colour;
    return count;
}

Points row_segment(int y, int x_from, int x_to, int x_step = 1) {
    Points points;
    for (int x = x_from; x <= x_to; x += x_step) points.insert({x, y});
    return points;
}

Points column_segment(int x, int y_from, int y_to, int y_step = 1) {
    Points points;
    for (int y = y_from; y <= y_to; y += y_step) points.insert({x, y});
    return points;
}

struct Line {
    int x1, y1, x2, y2;
};

std::string describe(const Line& l) {
    return "line (" + std::to_string(l.x1) + ", " + std::to_string(l.y1) + ") to (" + std::to_string(l.x2) + ", " +
           std::to_string(l.y2) + ")";
}

// The pixels a line leaves in colour 1 on a blank canvas.
Points drawn(const Line& l, LineStyle style = LineStyle::solid) {
    auto c = canvas_filled(0);
    c->line(l.x1, l.y1, l.x2, l.y2, 1, style);
    return points_of_colour(*c, 1);
}

constexpr int background = 3;
constexpr int ink = 13;

}  // namespace

// --- put_pixel ---------------------------------------------------------------------------

TEST(Canvas, put_pixel_sets_exactly_that_pixel_up_to_the_corners) {
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 199}, {639, 199}, {320, 100}}) {
        auto c = canvas_filled(background);
        c->put_pixel(x, y, ink);
        EXPECT_EQ(points_of_colour(*c, ink), (Points{{x, y}})) << x << ", " << y;
        EXPECT_EQ(count_of_colour(*c, background), std::size_t(Canvas::width * Canvas::height - 1));
    }
}

// The rows as a PNG file takes them: a filter byte 0, then the pixels two to a byte, the left one
// in the high nibble.
TEST(Canvas, scanlines_are_the_rows_of_a_4_bit_png_image) {
    auto c = canvas_filled(11);
    c->put_pixel(0, 0, 1);
    c->put_pixel(1, 0, 2);
    c->put_pixel(638, 199, 4);
    c->put_pixel(639, 199, 5);
    const std::span<const std::uint8_t> rows = c->scanlines();
    ASSERT_EQ(rows.size(), std::size_t(200 * 321));
    for (std::size_t y = 0; y < 200; ++y) EXPECT_EQ(rows[y * 321], 0) << "filter byte of row " << y;
    EXPECT_EQ(rows[1], 0x12);
    EXPECT_EQ(rows[2], 0xBB);
    EXPECT_EQ(rows[200 * 321 - 2], 0xBB);
    EXPECT_EQ(rows[200 * 321 - 1], 0x45);
}

// (640, 10) and (-1, 10) would land on the neighbouring rows if the row-major index were not
// guarded per coordinate.
TEST(Canvas, put_pixel_outside_the_canvas_draws_nothing_and_does_not_wrap) {
    const std::pair<int, int> outside[] = {
        {-40000, 10}, {640, 10},     {-1, 10},     {10, 200},          {10, -1},          {-1, -1},
        {640, 199},   {INT_MIN, 0},  {0, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX},
    };
    for (auto [x, y] : outside) {
        auto c = canvas_filled(background);
        c->put_pixel(x, y, ink);
        EXPECT_TRUE(points_of_colour(*c, ink).empty()) << x << ", " << y;
    }
}

// --- solid lines -------------------------------------------------------------------------

TEST(Canvas, line_includes_both_end_points_and_one_pixel_per_major_step) {
    const Line lines[] = {
        {10, 20, 30, 20},   // horizontal
        {5, 7, 5, 190},     // vertical
        {0, 0, 50, 50},     // diagonal
        {100, 10, 60, 50},  // diagonal, leftwards
        {3, 4, 40, 15},     // shallow
        {600, 199, 590, 0}, // steep, upwards
        {639, 0, 0, 199},   // corner to corner
    };
    for (const Line& l : lines) {
        const Points p = drawn(l);
        EXPECT_TRUE(p.count({l.x1, l.y1})) << describe(l);
        EXPECT_TRUE(p.count({l.x2, l.y2})) << describe(l);
        const int steps = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1));
        EXPECT_EQ(p.size(), std::size_t(steps + 1)) << describe(l);
    }
}

TEST(Canvas, horizontal_and_vertical_lines_cover_exactly_their_segment) {
    const std::pair<Line, Points> cases[] = {
        {{10, 20, 30, 20}, row_segment(20, 10, 30)},
        {{30, 20, 10, 20}, row_segment(20, 10, 30)},
        {{5, 190, 5, 7}, column_segment(5, 7, 190)},
        {{0, 199, 639, 199}, row_segment(199, 0, 639)},
        {{639, 0, 639, 199}, column_segment(639, 0, 199)},
    };
    for (const auto& [l, expected] : cases) EXPECT_EQ(drawn(l), expected) << describe(l);
}

TEST(Canvas, line_whose_end_points_coincide_draws_one_pixel) {
    EXPECT_EQ(drawn({17, 33, 17, 33}), (Points{{17, 33}}));
    EXPECT_EQ(drawn({18, 33, 18, 33}, LineStyle::dotted), (Points{{18, 33}}));
    EXPECT_TRUE(drawn({17, 33, 17, 33}, LineStyle::dotted).empty());  // an odd coordinate is a gap
    for (LineStyle style : {LineStyle::solid, LineStyle::dotted}) EXPECT_TRUE(drawn({-6, 33, -6, 33}, style).empty());
}

// The ideal line x = 10 + 0.3 (y − 20), rounded to the nearest column, a half going away from
// the end point with the smaller y:
//   y  20   21   22   23   24   25   26   27   28   29   30
//   x  10.0 10.3 10.6 10.9 11.2 11.5 11.8 12.1 12.4 12.7 13.0
//   →  10   10   11   11   11   12   12   12   12   13   13
TEST(Canvas, steep_line_follows_the_nearest_pixels_of_the_ideal_line) {
    const Points expected = {{10, 20}, {10, 21}, {11, 22}, {11, 23}, {11, 24}, {12, 25},
                             {12, 26}, {12, 27}, {12, 28}, {13, 29}, {13, 30}};
    EXPECT_EQ(drawn({10, 20, 13, 30}), expected);
    EXPECT_EQ(drawn({13, 30, 10, 20}), expected);
}

TEST(Canvas, solid_line_reversed_gives_the_same_pixels) {
    const Line lines[] = {
        {0, 0, 10, 5},  // a rounding tie at every odd x
        {3, 4, 40, 15},
        {600, 199, 590, 0},
        {0, 0, 2, 1},
        {-40000, 0, 40000, 200},
        {INT_MIN, 7, INT_MAX, 150},
    };
    for (const Line& l : lines) EXPECT_EQ(drawn(l), drawn({l.x2, l.y2, l.x1, l.y1})) << describe(l);
}

// --- clipping ----------------------------------------------------------------------------

TEST(Canvas, line_from_far_off_end_points_draws_its_visible_part_only) {
    Points diagonal;  // y = x: the line through (INT_MIN, INT_MIN) and (INT_MAX, INT_MAX)
    for (int k = 0; k < Canvas::height; ++k) diagonal.insert({k, k});
    const std::pair<Line, Points> cases[] = {
        {{-40000, 60, 700, 60}, row_segment(60, 0, 639)},
        {{INT_MAX, 5, INT_MIN, 5}, row_segment(5, 0, 639)},
        {{7, INT_MIN, 7, INT_MAX}, column_segment(7, 0, 199)},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, diagonal},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [l, expected] : cases) EXPECT_EQ(drawn(l), expected) << describe(l);
    // Walking every step of these lines would take billions of iterations.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// y = (x + 40000) / 400 over the visible columns: 100 at x = 0, 101.5975 at x = 639.
TEST(Canvas, clipped_line_keeps_the_slope_of_the_whole_line) {
    const Points p = drawn({-40000, 0, 40000, 200});
    EXPECT_EQ(p.size(), std::size_t(Canvas::width));
    for (auto [x, y] : p) EXPECT_LE(std::abs(2 * (400 * y - (x + 40000))), 400) << x << ", " << y;
}

TEST(Canvas, line_entirely_off_the_canvas_draws_nothing) {
    const Line lines[] = {
        {-10, -10, -100, 50},
        {700, 0, 800, 199},
        {0, -5, 639, -1},
        {0, 200, 639, 300},
        {-10, 5, 5, -10},    // passes the top-left corner outside
        {634, 210, 650, 190},  // passes the bottom-right corner outside
        {INT_MIN, INT_MIN, INT_MAX, INT_MIN},
        {INT_MAX, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const Line& l : lines) EXPECT_TRUE(drawn(l).empty()) << describe(l);
}

// --- dotted lines ------------------------------------------------------------------------

TEST(Canvas, dotted_line_draws_the_pixels_at_even_major_coordinates) {
    const std::pair<Line, Points> cases[] = {
        {{65, 167, 65, 70}, column_segment(65, 70, 166, 2)},  // the odd end point 167 is a gap
        {{65, 70, 65, 167}, column_segment(65, 70, 166, 2)},  // the same in the other direction
        {{-3, 10, 10, 10}, row_segment(10, 0, 10, 2)},
        // y = 20 + floor((2 (x - 3) 5 + 37) / 74) at the even x, as the solid line has them
        {{3, 20, 40, 25}, {{4, 20}, {6, 20}, {8, 21}, {10, 21}, {12, 21}, {14, 21}, {16, 22}, {18, 22},
                           {20, 22}, {22, 23}, {24, 23}, {26, 23}, {28, 23}, {30, 24}, {32, 24},
                           {34, 24}, {36, 24}, {38, 25}, {40, 25}}},
        {{0, 0, 6, 6}, {{0, 0}, {2, 2}, {4, 4}, {6, 6}}},
        {{INT_MIN, 50, INT_MAX, 50}, row_segment(50, 0, 638, 2)},  // x = 0 is step 2^31
    };
    for (const auto& [l, expected] : cases) {
        auto c = canvas_filled(background);
        c->line(l.x1, l.y1, l.x2, l.y2, ink, LineStyle::dotted);
        EXPECT_EQ(points_of_colour(*c, ink), expected) << describe(l);
        EXPECT_EQ(count_of_colour(*c, background), Canvas::width * Canvas::height - expected.size())
            << describe(l) << ": the gaps keep the background";
    }
}

TEST(Canvas, dotted_line_is_every_other_pixel_of_the_solid_line) {
    for (const Line& l : {Line{3, 4, 40, 15}, Line{600, 199, 590, 0}, Line{10, 20, 13, 30}}) {
        const Points solid = drawn(l), dotted = drawn(l, LineStyle::dotted);
        EXPECT_TRUE(std::includes(solid.begin(), solid.end(), dotted.begin(), dotted.end())) << describe(l);
        EXPECT_EQ(dotted.size(), (solid.size() + 1) / 2) << describe(l);
    }
}

// --- text --------------------------------------------------------------------------------

namespace {

struct TextCase {
    int x, y;
    std::string text;  // code page 866
    int magnification;
};

std::string describe(const TextCase& t) {
    return "text of " + std::to_string(t.text.size()) + " bytes at (" + std::to_string(t.x) + ", " +
           std::to_string(t.y) + ") magnified " + std::to_string(t.magnification);
}

// What lies under the text: one colour, or every colour in turn, so that a text which changes
// a pixel its glyphs leave unset (or its neighbour's half of a byte) shows.
struct Underlay {
    const char* name;
    int (*colour)(int px, int py);
};

const Underlay underlays[] = {
    {"background", [](int, int) { return background; }},
    {"every colour", [](int px, int py) { return (px + 3 * py) % 16 == ink ? background : (px + 3 * py) % 16; }},
};

// The colour a text leaves at (px, py), worked backwards from the pixel: which cell lies under
// it and which font pixel of that cell's glyph.
int expected_text_colour(const TextCase& t, const Underlay& under, int px, int py) {
    const std::int64_t n = std::max(t.magnification, 1);
    const std::int64_t dx = std::int64_t(px) - t.x, dy = std::int64_t(py) - t.y;
    if (dx < 0 || dy < 0 || dy >= 8 * n) return under.colour(px, py);
    const std::int64_t cell = dx / (8 * n);
    if (cell >= std::int64_t(t.text.size())) return under.colour(px, py);
    const auto row = std::size_t(dy / n);
    const auto column = int(dx % (8 * n) / n);
    const Glyph& g = glyph(static_cast<unsigned char>(t.text[std::size_t(cell)]));
    return (g[row] & (0x80 >> column)) ? ink : under.colour(px, py);
}

}  // namespace

TEST(Canvas, text_draws_the_glyph_table_bits_magnified_and_clipped) {
    const TextCase cases[] = {
        {100, 50, "F", 1},
        {100, 50, std::string(cp866("Г")), 1},
        {101, 51, std::string(cp866("FЖ█")), 1},    // an odd column: each pixel in the other half of its byte
        {0, 0, std::string(cp866("Ж█")), 1},         // the top-left corner
        {608, 192, std::string(cp866("Ж█ЖF")), 1},   // cells ending 16, 8 and 0 pixels before the right edge
        {609, 192, std::string(cp866("Ж█ЖF")), 1},   // the same from an odd column: the last is cut
        {7, 3, std::string(cp866("FLГ")), 2},
        {300, 120, std::string(cp866("LГ")), 3},
        {620, 100, std::string(cp866("FLГF")), 1},  // right edge cuts the third cell
        {-5, 100, std::string(cp866("ГF")), 1},     // left edge cuts the first cell
        {10, -3, std::string(cp866("ГF")), 2},      // top edge
        {10, 195, std::string(cp866("ГF")), 1},     // bottom edge
        {40, 40, "FL", 0},                          // magnification below 1 is 1
        {40, 40, "FL", -2},
        {-40000, 10, std::string(cp866("ГF")), 1},  // far off: nothing
        {INT_MAX, 10, "F", 1},
        {10, INT_MIN, "F", 4},
        {INT_MIN, 0, std::string(cp866("█")), INT_MAX},  // one font pixel covers the canvas
    };
    for (const Underlay& under : underlays)
        for (const TextCase& t : cases) {
            auto c = std::make_unique<Canvas>();
            for (int py = 0; py < Canvas::height; ++py)
                for (int px = 0; px < Canvas::width; ++px) c->put_pixel(px, py, under.colour(px, py));
            c->text(t.x, t.y, t.text, t.magnification, ink);
            int wrong = 0;
            for (int py = 0; py < Canvas::height; ++py)
                for (int px = 0; px < Canvas::width; ++px)
                    if (c->pixel(px, py) != expected_text_colour(t, under, px, py) && ++wrong <= 3)
                        ADD_FAILURE() << describe(t) << " over " << under.name << ": pixel (" << px << ", " << py
                                      << ") is " << c->pixel(px, py);
            EXPECT_EQ(wrong, 0) << describe(t) << " over " << under.name;
        }
}

// 21 cells of 16 × 16 pixels from x = 150: the last cell is 470..485.
TEST(Canvas, text_of_21_full_blocks_at_magnification_2_covers_columns_150_to_485) {
    auto c = canvas_filled(background);
    c->text(150, 15, std::string(21, '\xDB'), 2, ink);  // 0xDB: full block
    Points expected;
    for (int y = 15; y <= 30; ++y)
        for (int x = 150; x <= 485; ++x) expected.insert({x, y});
    EXPECT_EQ(points_of_colour(*c, ink), expected);
}
