// transient_chart.hpp — one run of transient (Enter as its input, the chart in a PNG) shared by
// every test of the suites built on it: the program runs once per test process, however many
// of those tests the process runs.
//
// Usage:  struct TransientFrame : TransientChart {};
//         TEST_F(TransientFrame, ...) { EXPECT_EQ(run.status, 0);  EXPECT_EQ(image.at(40, 170), dark_grey); }
// The PNG is read into memory and its file removed at once; a test that needs the file runs
// transient itself.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "png_image.hpp"
#include "program_run.hpp"

class TransientChart : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (ran) return;  // an earlier suite of this process made it
        ran = true;
        const std::string png = temporary_path("transient.png");
        run = run_program("transient", "\n", {{"PLOTFRAME_PNG", png}});
        image = read_png(png);
        std::filesystem::remove_all(std::filesystem::path(png).parent_path());
    }

    static inline bool ran = false;
    static inline RunResult run;
    static inline PngImage image;
};
