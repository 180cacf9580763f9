// The programs' standard descriptors as scripts and shells hand them over: standard output on a
// device that is full or a pipe whose reader has gone, and descriptors 0, 1 or 2 closed at the
// start (`<&-`), also with a window open on a private X server.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "png_image.hpp"
#include "program_list.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "x_display.hpp"

namespace fs = std::filesystem;

namespace {

const std::string no_space = "cannot write standard output: No space left on device\n";

// A pixel each chart is known to have, from the system's documented numbers.
struct Dot {
    int x, y, colour;
};

struct FullOutputCase {
    std::string name, program, input;
    bool chart;                // PLOTFRAME_PNG is set: the chart goes to a file, no display needed
    Dot dot;                   // of the chart, when there is one
    int status;                // 1, or the status that stands already
    const char* err;           // all of standard error
    const char* driver = "";   // PLOTFRAME_DRIVER: the chart drawn into standard output too
};

// Standard output on /dev/full: every write fails with ENOSPC. The first failure is reported
// once, at the end, and turns a status of 0 into 1; a run-time error keeps its number. A
// program that writes nothing has nothing to report.
TEST(FullStandardOutput, is_reported_once_and_fails_the_run) {
    std::vector<FullOutputCase> cases;
    // Every program of the list on its sample run: without a display it says so, and that fails.
    for (const ListedProgram& program : listed_programs(PROGRAM_LIST))
        cases.push_back({program.name + " without a display", program.name, program.sample_input(), false, {}, 1,
                         no_space.c_str()});
    const FullOutputCase others[] = {
        // The step of X0 = 1 is the green line at y = 80, t = 2.4 s at x = 40 + 25 · 2.4.
        {"transient's report, the chart in a file", "transient", "", true, {100, 80, green}, 1, no_space.c_str()},
        // W = 1/(s + 1): R(0) = 1 at (40, 60).
        {"freqchar's dialogue, the chart in a file", "freqchar", "1\n0 0 1 1 0 0 1\n\n", true, {40, 60, red}, 1,
         no_space.c_str()},
        // The hodograph starts on the P axis at 500 + 30 · A3.
        {"mikhailov's dialogue, the chart in a file", "mikhailov", "1 2 3 1\n\n", true, {530, 100, red}, 1,
         no_space.c_str()},
        {"a run-time error keeps its status", "freqchar", "x\n", false, {}, 106, no_space.c_str()},
        {"ampphase writes nothing with the chart in a file", "ampphase", "", true, {}, 0, ""},
        // The picture is lost as the text is, and the chart with it.
        {"mikhailov's text chart", "mikhailov", "1 2 3 1\n\n", false, {}, 1,
         "The chart was not saved: the chart could not be shown: No space left on device\n"
         "cannot write standard output: No space left on device\n", "text"},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    for (const FullOutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = temporary_path("chart.png");
        ProgramStart start{.output_file = "/dev/full"};
        if (c.chart) start.environment["PLOTFRAME_PNG"] = png;
        if (*c.driver != '\0') start.environment["PLOTFRAME_DRIVER"] = c.driver;
        RunningProgram run(c.program, start);
        ASSERT_TRUE(run.started()) << run.err();
        run.write_input(c.input);
        run.close_input();
        const ProgramEnd end = run.wait_for_exit(10000);
        ASSERT_TRUE(end.ended) << "still running";
        EXPECT_EQ(end.status, c.status) << "signal " << end.signal;
        EXPECT_EQ(run.err(), c.err);
        if (c.chart && c.dot.colour != 0) {
            const PngImage chart = read_png(png);
            ASSERT_TRUE(chart.ok) << chart.why;
            EXPECT_EQ(chart.at(c.dot.x, c.dot.y), c.dot.colour) << "the chart is written all the same";
        }
    }
}

// Ctrl-C (here SIGINT) while the chart waits: its "^C" cannot be written either, and 255 stands.
TEST(FullStandardOutput, ctrl_c_keeps_its_status) {
    RunningProgram run("mikhailov", {.environment = {{"PLOTFRAME_PNG", temporary_path("chart.png")}},
                                     .output_file = "/dev/full"});
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 2 3 1\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the chart waits for Enter
    ASSERT_TRUE(run.send(SIGINT));
    const ProgramEnd end = run.wait_for_exit(5000);
    EXPECT_EQ(end.status, 255);
    EXPECT_EQ(run.err(), no_space);
}

// A reader that has what it wants closes the pipe (`| head -n 1`): the lost output is not an
// error, nothing is said, and the dialogue goes on to its normal end.
TEST(ClosedOutputPipe, loses_the_output_silently) {
    RunningProgram run("mikhailov", {.environment = {{"PLOTFRAME_PNG", temporary_path("chart.png")}}});
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.wait_for_output(5000));  // the first prompt
    run.close_output();
    // Unstable (1 · 1 < 1 · 2): the verdict and the question go to the closed pipe; N ends.
    ASSERT_TRUE(run.write_input("1 1 1 2\nN\n"));
    run.close_input();
    const ProgramEnd end = run.wait_for_exit(5000);
    EXPECT_EQ(end.status, 0) << "signal " << end.signal;
    EXPECT_EQ(run.err(), "");
}

// The same for a chart drawn into standard output (PLOTFRAME_DRIVER=text, sixel or kitty, as in
// `mikhailov | head -c 100`): a picture its reader did not want is no failure either.
TEST(ClosedOutputPipe, loses_a_terminal_chart_silently) {
    for (const char* driver : {"text", "sixel", "kitty"}) {
        SCOPED_TRACE(driver);
        RunningProgram run("mikhailov", {.environment = {{"PLOTFRAME_DRIVER", driver}}});
        ASSERT_TRUE(run.started()) << run.err();
        ASSERT_TRUE(run.wait_for_output(5000));  // the first prompt
        run.close_output();
        ASSERT_TRUE(run.write_input("1 2 3 1\n\n"));
        run.close_input();
        const ProgramEnd end = run.wait_for_exit(5000);
        EXPECT_EQ(end.status, 0) << "signal " << end.signal;
        EXPECT_EQ(run.err(), "");
    }
}

// A standard descriptor closed at the start must not be taken by the next file the program
// opens: with the chart in a file, `mikhailov >&-` ends normally, its chart intact.
TEST(ClosedStandardDescriptor, output_closed_is_discarded_and_the_chart_kept) {
    const std::string png = temporary_path("chart.png");
    RunningProgram run("mikhailov", {.environment = {{"PLOTFRAME_PNG", png}}, .closed = {1}});
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 1 1 2\nY\n1 2 3 1\n\n"));
    run.close_input();
    const ProgramEnd end = run.wait_for_exit(5000);
    EXPECT_EQ(end.status, 0) << "signal " << end.signal;
    EXPECT_EQ(run.err(), "");
    const PngImage chart = read_png(png);
    ASSERT_TRUE(chart.ok) << chart.why;
    EXPECT_EQ(chart.at(530, 100), red);
}

// In a window the X connection is the first descriptor the program opens. With descriptor 0 or
// 2 closed it must not land there: the reader would take the X events as keys, and messages
// would go into the connection.
struct ClosedDescriptorWithWindow : testing::Test {
    std::optional<XServer> x;
    fs::path folder;

    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
        x.emplace(XServer::start());
        ASSERT_TRUE(x->ok()) << x->why();
        folder = fs::path(temporary_path("chart.png")).parent_path() / "current-folder";
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    // The chart is shown and stays: nothing but the user ends the wait for Enter.
    unsigned long window_that_waits(RunningProgram& run, const std::string& program) const {
        const unsigned long window = x->wait_for_window(program, 8000);
        EXPECT_NE(window, 0u) << run.err();
        if (window == 0) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(run.running() && x->window_exists(program)) << "the chart closed by itself: " << run.out();
        return run.running() ? window : 0;
    }

    // See window_test: the GL driver's allocations are not the program's leaks.
    ProgramStart start_with(std::vector<int> closed) const {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {.environment = {{"DISPLAY", x->display_name()},
                                {"ASAN_OPTIONS", (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0"}},
                .folder = folder.string(),
                .closed = std::move(closed)};
    }
};

// `transient <&-`: Enter in the window closes the chart; the report follows and, on an input
// that has ended, its wait for a key is over at once.
TEST_F(ClosedDescriptorWithWindow, input_closed_enter_in_the_window_still_closes_the_chart) {
    RunningProgram run("transient", start_with({0}));
    ASSERT_TRUE(run.started()) << run.err();
    const unsigned long window = window_that_waits(run, "transient");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(x->focus(window));
    ASSERT_TRUE(x->type_keys("Return"));
    const ProgramEnd end = run.wait_for_exit(5000);
    EXPECT_TRUE(end.ended) << "Enter in the window did not close the chart";
    EXPECT_EQ(end.status, 0);
    EXPECT_NE(run.out().find("   eps=0.092891\r\n"), std::string::npos) << run.out();
}

// `ampphase <&-`: the window's close button ends the wait as well.
TEST_F(ClosedDescriptorWithWindow, input_closed_the_close_button_still_ends_the_wait) {
    RunningProgram run("ampphase", start_with({0}));
    ASSERT_TRUE(run.started()) << run.err();
    const unsigned long window = window_that_waits(run, "ampphase");
    ASSERT_NE(window, 0u);
    std::string why;
    ASSERT_TRUE(x->close_request(window, why)) << why;
    const ProgramEnd end = run.wait_for_exit(5000);
    EXPECT_TRUE(end.ended) << "the close request did not end the wait";
    EXPECT_EQ(end.status, 0);
}

// `ampphase 2>&-`: Ctrl+S saves the chart and its message goes nowhere; the window goes on
// and Enter closes it.
TEST_F(ClosedDescriptorWithWindow, error_closed_ctrl_s_saves_and_enter_still_closes) {
    RunningProgram run("ampphase", start_with({2}));
    ASSERT_TRUE(run.started()) << run.err();
    const unsigned long window = window_that_waits(run, "ampphase");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(x->focus(window));
    ASSERT_TRUE(x->type_keys("ctrl+s"));
    std::vector<fs::path> saved;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (saved.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator(folder))
            if (std::regex_match(entry.path().filename().string(), std::regex("ampphase-.*\\.png")))
                saved.push_back(entry.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(saved.size(), 1u) << "no snapshot";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the message, had it gone into the connection
    ASSERT_TRUE(run.running()) << "the program ended after Ctrl+S";
    ASSERT_TRUE(x->type_keys("Return"));
    const ProgramEnd end = run.wait_for_exit(5000);
    EXPECT_TRUE(end.ended) << "Enter did not close the chart";
    EXPECT_EQ(end.status, 0);
    const PngImage snapshot = read_png(saved.front().string());
    ASSERT_TRUE(snapshot.ok) << snapshot.why;
    EXPECT_EQ(snapshot.width, 1280);  // the chart as seen, the view
    EXPECT_EQ(snapshot.height, 960);
}

}  // namespace
