// transient's chart frame, read back from the PNG: scale labels, ticks, the dotted grid and the
// title at the pixels their coordinates give.
#include <algorithm>

#include <gtest/gtest.h>

#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "transient_chart.hpp"

namespace {
struct TransientFrame : TransientChart {
    void SetUp() override {
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(image.ok) << image.why;
    }

    // The smallest rectangle holding every pixel of `colour` within the given one.
    struct Box {
        int left = 10000, top = 10000, right = -1, bottom = -1;
    };
    static Box box_of(int colour, int left, int top, int right, int bottom) {
        Box box;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (image.at(x, y) == colour) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }
    static int count_in(int colour, int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) n += image.at(x, y) == colour;
        return n;
    }
};

TEST_F(TransientFrame, label_1_0_lies_in_columns_10_to_33_and_rows_80_to_87) {
    // Left of the ticks and between the caption "X1,X0" (rows 40 to 47) and the label "0.8"
    // (from row 98) nothing else is drawn.
    Box box = box_of(light_magenta, 0, 48, 36, 97);
    EXPECT_GE(box.left, 10);
    EXPECT_LE(box.right, 33);
    EXPECT_GE(box.top, 80);
    EXPECT_LE(box.bottom, 87);
    EXPECT_GT(count_in(light_magenta, 10, 80, 17, 87), 0) << "the 1";
    EXPECT_GT(count_in(light_magenta, 18, 80, 25, 87), 0) << "the point";
    EXPECT_GT(count_in(light_magenta, 26, 80, 33, 87), 0) << "the 0";
}

TEST_F(TransientFrame, value_ticks_cross_the_axis_from_column_37_to_42) {
    for (int y : {152, 134, 116, 98}) {
        for (int x = 37; x <= 42; ++x) EXPECT_EQ(image.at(x, y), light_magenta) << x << "," << y;
        EXPECT_EQ(image.at(36, y), light_cyan) << "row " << y;
        EXPECT_EQ(image.at(43, y), light_cyan) << "row " << y << ": the dotted grid leaves column 43 out";
    }
    // Row 80 is also the input line, drawn in green from column 40 over the tick.
    for (int x = 37; x <= 39; ++x) EXPECT_EQ(image.at(x, 80), light_magenta) << x;
    for (int x = 40; x <= 42; ++x) EXPECT_EQ(image.at(x, 80), green) << x;
    EXPECT_EQ(image.at(36, 80), light_cyan);
}

TEST_F(TransientFrame, horizontal_grid_stops_at_column_290_while_the_time_axis_goes_on_to_350) {
    for (int y : {152, 134, 116, 98}) {
        // Dotted from column 42: the even columns are drawn, the odd ones keep the background
        // (or a curve point where the curve crosses).
        for (int x = 44; x <= 290; ++x) {
            int colour = image.at(x, y);
            if ((x - 40) % 25 == 0) continue;  // a vertical grid line crosses here, dotted on the even rows
            if (x % 2 == 0) EXPECT_TRUE(colour == light_magenta || colour == dark_grey) << x << "," << y << ": " << colour;
            else EXPECT_NE(colour, light_magenta) << x << "," << y;
        }
        EXPECT_EQ(image.at(290, y), light_magenta) << "row " << y;
        for (int x = 291; x < 640; ++x) EXPECT_NE(image.at(x, y), light_magenta) << x << "," << y;
    }
    for (int x = 291; x < 640; ++x) EXPECT_NE(image.at(x, 80), light_magenta) << x << ",80";
    // The time axis is solid up to its end at column 350; near the origin the curve still lies on it.
    for (int x = 40; x <= 350; ++x) {
        int colour = image.at(x, 170);
        if (x < 100) EXPECT_TRUE(colour == light_magenta || colour == dark_grey) << x << ": " << colour;
        else EXPECT_EQ(colour, light_magenta) << x;
    }
}

TEST_F(TransientFrame, vertical_grid_is_dotted_from_row_167_up_to_row_70) {
    for (int x = 65; x <= 290; x += 25) {
        // From (x, 167) to (x, 70), dotted: the even rows 70, 72, ... 166 are drawn; row 167 is
        // the top of the tick. The curve's points and, on row 80, the green input line lie over it.
        for (int y = 70; y <= 166; y += 2) {
            int colour = image.at(x, y);
            EXPECT_TRUE(colour == light_magenta || colour == dark_grey || (y == 80 && colour == green))
                << x << "," << y << ": " << colour;
        }
        for (int y = 71; y <= 165; y += 2) EXPECT_NE(image.at(x, y), light_magenta) << x << "," << y;
        for (int y = 0; y < 70; ++y) EXPECT_NE(image.at(x, y), light_magenta) << x << "," << y;
        EXPECT_TRUE(image.at(x, 70) == light_magenta || image.at(x, 70) == dark_grey)
            << "column " << x << " reaches up to row 70";  // where the curve passes, it covers the dot
        EXPECT_EQ(image.at(x, 167), light_magenta) << "column " << x;
    }
}

TEST_F(TransientFrame, title_is_red_in_columns_150_to_485_and_rows_15_to_30) {
    Box box = box_of(red, 0, 0, 639, 199);
    EXPECT_GE(box.left, 150);
    EXPECT_LE(box.right, 485);
    EXPECT_GE(box.top, 15);
    EXPECT_LE(box.bottom, 30);
    // 21 cells of 16 × 16: the first letter at columns 150 to 165, the twentieth (the last
    // letter before the closing blank) at 454 to 469.
    EXPECT_GT(count_in(red, 150, 15, 165, 30), 0) << "first letter";
    EXPECT_GT(count_in(red, 454, 15, 469, 30), 0) << "last letter";
    EXPECT_EQ(count_in(red, 470, 0, 639, 199), 0) << "the closing blank draws nothing";
    // Nothing of the frame shares the title's rows.
    EXPECT_EQ(count_in(light_magenta, 0, 0, 639, 39), 0);
}
}  // namespace
