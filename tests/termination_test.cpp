// A program ended by a signal while its chart is shown (a teacher's script timing out, a
// terminal closed) still leaves its chart, then dies of that signal.
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "png_image.hpp"
#include "program_run.hpp"

namespace {
class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, writes_the_open_chart_and_ends_the_program_by_that_signal) {
    const std::string png = temporary_path("hodograph.png");
    RunningProgram run("mikhailov", {.environment = {{"PLOTFRAME_PNG", png}}});
    ASSERT_TRUE(run.started()) << run.err();

    // A passing system: the chart opens and waits for Enter, which never comes (the input stays open).
    ASSERT_TRUE(run.write_input("1 2 3 1\n"));
    ASSERT_TRUE(run.wait_for_output(5000)) << "no prompt";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the sweep takes microseconds
    ASSERT_TRUE(run.send(GetParam()));

    const ProgramEnd end = run.wait_for_exit(5000);
    ASSERT_NE(end.signal, 0) << (end.ended ? "exited with status " + std::to_string(end.status) : "still running")
                             << "\n" << run.err();
    EXPECT_EQ(end.signal, GetParam());

    PngImage chart = read_png(png);
    ASSERT_TRUE(chart.ok) << chart.why;
    EXPECT_EQ(chart.at(530, 100), 4) << "the first dot of the hodograph (A3 = 1)";
    EXPECT_EQ(chart.at(470, 76), 4) << "the dot for w = 1";
}

INSTANTIATE_TEST_SUITE_P(Termination, EndingSignal, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& signal_case) { return signal_case.param == SIGTERM ? "SIGTERM" : "SIGHUP"; });
}  // namespace
