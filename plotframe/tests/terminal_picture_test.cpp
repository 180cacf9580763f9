// terminal_picture_test.cpp — the chart's size in a terminal and its 4:3 scaling, by hand.
#include "graphics/drivers/terminal/terminal_picture.hpp"

#include <gtest/gtest.h>

namespace {

struct GeometryCase {
    const char* what;
    TerminalGeometry terminal;
    ImageLayout image, kitty;
    TextChartLayout text;
};

// Hand computations. xterm 80 × 24 (6 × 13 cells): 480 × 299 pixels of room (a row kept for the
// cursor), 299·4/3 = 398, down to a multiple of 8: 392 × 294, 66 × 23 cells; kitty: 66 columns
// (396 px), 3·396/4 = 297 px → 22.8 rows → 23 (299 px). Text: 23 rows, 4·23·13 / (3·6) = 66.4 →
// 66 columns.
const GeometryCase geometry_cases[] = {
    {"xterm 80 x 24, 6 x 13", {80, 24, 6, 13}, {392, 294, 66, 23}, {396, 299, 66, 23}, {66, 23}},
    // 639 × 378 of room → 504 × 378, 56 × 21 cells; kitty 56 × 21 exactly. Text: 4·21·18/27 = 56.
    {"kitty 71 x 22, 9 x 18", {71, 22, 9, 18}, {504, 378, 56, 21}, {504, 378, 56, 21}, {56, 21}},
    // Room for more than 640 × 480: 640 × 480 in 72 × 27 cells; kitty 72 columns (648 px),
    // 3·648/4 = 486 px = 27 rows. Text: 44 rows want 4·44·18/27 = 117.3 columns.
    {"large 120 x 45, 9 x 18", {120, 45, 9, 18}, {640, 480, 72, 27}, {648, 486, 72, 27}, {117, 44}},
    // No pixel size known: 8 × 16. Room 640 × 384 → 512 × 384 in 64 × 24; text 8·24/3 = 64.
    {"80 x 25 default cells", {80, 25, 8, 16}, {512, 384, 64, 24}, {512, 384, 64, 24}, {64, 24}},
    // Text: 59 rows want 8·59/3 = 157.3 columns.
    {"200 x 60 default cells", {200, 60, 8, 16}, {640, 480, 80, 30}, {640, 480, 80, 30}, {157, 59}},
    // Too narrow for the height: text 64 columns wanted, 40 there, 3·40·8/(4·16) = 15 rows.
    {"40 x 25 default cells", {40, 25, 8, 16}, {320, 240, 40, 15}, {320, 240, 40, 15}, {40, 15}},
    // Square cells, height-bound: room 372 px high → 496 × 372, 42 × 31 cells; kitty: 42 columns
    // want 3·504/4 = 378 px = 31.5 → 32 rows, one too many: 31 rows, 4·372/3 = 496 px → 41 columns.
    {"square cells 100 x 32, 12 x 12", {100, 32, 12, 12}, {496, 372, 42, 31}, {492, 372, 41, 31}, {41, 31}},
    // Room 80 × 32 → 42 → 40 × 30, 5 × 2 cells; kitty 5 columns, 30 px → 1.875 rows → 2, capped at 2.
    // Text: 2 rows want 8·2/3 = 5.3 columns.
    {"tiny 10 x 3", {10, 3, 8, 16}, {40, 30, 5, 2}, {40, 32, 5, 2}, {5, 2}},
};

TEST(TerminalPicture, chart_fits_the_terminal_at_4_by_3) {
    for (const GeometryCase& c : geometry_cases) {
        SCOPED_TRACE(c.what);
        const ImageLayout image = fit_image(c.terminal), kitty = fit_kitty_cells(c.terminal);
        const TextChartLayout text = fit_text_chart(c.terminal);
        EXPECT_EQ(image.width, c.image.width);
        EXPECT_EQ(image.height, c.image.height);
        EXPECT_EQ(image.columns, c.image.columns);
        EXPECT_EQ(image.rows, c.image.rows);
        EXPECT_EQ(kitty.columns, c.kitty.columns);
        EXPECT_EQ(kitty.rows, c.kitty.rows);
        EXPECT_EQ(kitty.width, c.kitty.width);
        EXPECT_EQ(kitty.height, c.kitty.height);
        EXPECT_EQ(text.columns, c.text.columns);
        EXPECT_EQ(text.rows, c.text.rows);
    }
}

// Upward the picture is plain nearest-neighbour: canvas row j covers 2.4 picture rows, so the
// rows come in a pattern of 2, 3, 2, 3, 2 (picture row t shows canvas row ⌊(t + ½)·200/480⌋).
TEST(TerminalPicture, scaling_up_repeats_rows_two_and_three_times_and_keeps_columns) {
    Canvas canvas;
    for (int y = 0; y < Canvas::height; ++y)
        for (int x = 0; x < Canvas::width; ++x) canvas.put_pixel(x, y, (x * 7 + y) % 16);
    const ScaledChart picture = scale_chart(canvas, 640, 480);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    const int first_rows[] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6};  // by hand, t = 0..14
    for (int t = 0; t < 15; ++t) EXPECT_EQ(picture.at(3, t), (21 + first_rows[t]) % 16) << "row " << t;
    for (int t = 0; t < 480; ++t)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(picture.at(x, t), canvas.pixel(x, (2 * t + 1) * 200 / 960)) << x << ", " << t;
}

// Downward, a one-pixel line that no picture pixel's centre hits still shows: at 64 × 48 each
// picture pixel stands for the 10 columns and 4 or 5 rows whose centres fall inside it; its own
// centre falls on columns 5, 15, … and rows 2, 6, 10, …, 102, …, so row 101 and column 333 would
// vanish under plain nearest-neighbour.
TEST(TerminalPicture, scaling_down_keeps_one_pixel_lines_over_the_background) {
    Canvas canvas;
    canvas.fill(11);
    canvas.line(0, 101, 639, 101, 4, LineStyle::solid);  // picture row 24 covers rows 100..103
    canvas.line(333, 0, 333, 80, 13, LineStyle::solid);  // picture column 33 covers 330..339, rows 0..19 reach 80
    const ScaledChart picture = scale_chart(canvas, 64, 48);
    for (int t = 0; t < 48; ++t) {
        for (int x = 0; x < 64; ++x) {
            int expected = 11;
            if (t == 24) expected = 4;
            else if (x == 33 && t <= 19) expected = 13;
            ASSERT_EQ(picture.at(x, t), expected) << x << ", " << t;
        }
    }
}

}  // namespace
