// transient run as a user runs it: no input but Enter, the chart read back from its PNG.
#include <gtest/gtest.h>

#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "transient_chart.hpp"

namespace {
struct TransientRun : TransientChart {};

TEST_F(TransientRun, ends_normally_and_writes_the_chart) {
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(image.ok) << image.why;
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(image.at(0, 0), light_cyan);
    EXPECT_EQ(image.at(639, 199), light_cyan);
}

TEST_F(TransientRun, input_row_is_green_from_column_40_to_290) {
    ASSERT_TRUE(image.ok) << image.why;
    for (int x = 40; x <= 290; ++x) {
        // The output curve crosses row 80 twice (rising past 1 near 3.3 s and falling back
        // near 8 s); there the dark grey point covers the green one.
        int colour = image.at(x, 80);
        EXPECT_TRUE(colour == green || colour == dark_grey) << "column " << x << " colour " << colour;
    }
    EXPECT_NE(image.at(291, 80), green);
    EXPECT_NE(image.at(39, 80), green);
}

TEST_F(TransientRun, output_curve_starts_at_the_origin_and_peaks_on_row_53) {
    ASSERT_TRUE(image.ok) << image.why;
    EXPECT_EQ(image.at(40, 170), dark_grey);  // X1 is still 0 after the first step
    int top_row = 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            if (image.at(x, y) == dark_grey && y < top_row) top_row = y;
    EXPECT_EQ(top_row, 53);
    for (int y = 0; y < 200; ++y)
        for (int x = 291; x < 640; ++x)
            EXPECT_NE(image.at(x, y), dark_grey) << "curve point right of column 290 at " << x << "," << y;
}
}  // namespace

namespace {
TEST(TransientWithoutDisplay, says_graphics_hardware_not_detected_and_ends_normally) {
    RunResult run = run_program("transient", "", {});  // no DISPLAY, no PLOTFRAME_PNG
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Graphics hardware not detected\r\n");
}

TEST(TransientHeadless, end_of_input_ends_the_wait_for_enter) {
    std::string png = temporary_path("transient.png");
    RunResult run = run_program("transient", "", {{"PLOTFRAME_PNG", png}}, 5);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(read_png(png).ok);
}

TEST(TransientHeadless, a_chart_that_cannot_be_saved_is_reported_and_fails_the_run) {
    RunResult run = run_program("transient", "\n", {{"PLOTFRAME_PNG", "/nonexistent-folder/chart.png"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/nonexistent-folder/chart.png"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("eps=0.092891"), std::string::npos);  // the report is not lost
}
}  // namespace
