// The Windows build's chart window under wine on an X server (Xvfb): its 1280 × 960 drawing area
// shows the view (the PNG of PLOTFRAME_PNG_VIEW=4:3 from the Linux build) pixel for pixel; Enter
// and the close request end the wait for Enter while standard input is a pipe that stays open;
// a waiting window does not wake; Ctrl+S saves the view's bytes (Ctrl+T the table's) in the
// current folder and the wait goes on.
// wine keeps its desktop per prefix, on the display the prefix was started on: the suite starts
// the prefix afresh on its X server, with its size, and again without a display after it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <chrono>
#include <thread>
#include <vector>
#include <string>

#include "chart_dialogues.hpp"
#include "eventually.hpp"
#include "png_image.hpp"
#include "files.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "windows_run.hpp"
#include "x_display.hpp"

namespace fs = std::filesystem;

namespace {
constexpr int view_width = 1280, view_height = 960;

// The pixels of the drawing area that differ from the view. The window's picture holds the frame
// wine draws around the area (no window manager: the window is not managed): borders of one
// width on the left, the right and below, the title bar above.
int mismatches_in_drawing_area(const Screenshot& shot, const PngImage& view) {
    const int border = (shot.width - view_width) / 2, top = shot.height - view_height - border;
    if (border < 0 || top < 0) return view_width * view_height;
    int count = 0;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x)
            count += shot.at(border + x, top + y) != standard_palette[std::size_t(view.at(x, y) & 15)];
    return count;
}

class WindowsWindow : public testing::TestWithParam<ChartDialogue> {
protected:
    static void SetUpTestSuite() {
        if (!windows_build_given() || !installed("Xvfb") || !installed("xdotool") || !installed("xwd")) return;
        x_.emplace(XServer::start());
        if (x_->ok()) restart_the_prefix_server(x_->display_name());
    }

    static void TearDownTestSuite() {
        if (!x_) return;
        restart_the_prefix_server("");
        x_.reset();
    }

    void SetUp() override {
        if (!windows_build_given()) GTEST_SKIP() << windows_build_missing;
        if (!x_) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        ASSERT_TRUE(x_->ok()) << x_->why();
        const fs::path test_folder = fs::path(temporary_path("view.png")).parent_path();
        folder_ = test_folder / "current-folder";
        fs::create_directories(folder_);
        // The reference: the Linux build's view of the same run.
        view_png_ = (test_folder / "view.png").string();
        const RunResult headless = run_linux(program(), GetParam().typed() + "\n",
                                             {.environment = {{"PLOTFRAME_PNG", view_png_}, {"PLOTFRAME_PNG_VIEW", "4:3"}}});
        ASSERT_EQ(headless.status, 0) << headless.err;
        view_ = read_png(view_png_);
        ASSERT_TRUE(view_.ok) << view_.why;
        ASSERT_EQ(view_.width, view_width);
        ASSERT_EQ(view_.height, view_height);

        run_.emplace(windows_runner, windows_start(program(), {.environment = {{"DISPLAY", x_->display_name()}},
                                                               .folder = folder_.string()}));
        ASSERT_TRUE(run_->started()) << run_->err();
        run_->write_input(GetParam().typed());  // the input stays open: a pipe the program waits on too
        window_ = x_->wait_for_window(program(), 15000);
        ASSERT_NE(window_, 0u) << "no window; standard error:\n" << run_->err();
    }

    std::string program() const { return GetParam().program; }

    // Polls screenshots until one holds the view exactly.
    void expect_the_view_shown() {
        int differing = -1;
        const bool shown = eventually(
            [&] {
                const Screenshot shot = x_->screenshot(window_);
                if (!shot.ok) return false;
                differing = mismatches_in_drawing_area(shot, view_);
                return differing == 0;
            },
            8000);
        EXPECT_TRUE(shown) << "the window never showed the view; pixels differing: " << differing;
    }

    bool press(const std::string& keys) { return x_->focus(window_) && x_->type_keys(keys); }

    void expect_a_normal_end_soon() {
        if (GetParam().waits_for_a_key_after_the_chart) {
            EXPECT_TRUE(eventually([&] { return run_->out().find("eps=") != std::string::npos; }, 5000))
                << "no data report after the chart:\n" << run_->out();
            run_->close_input();  // the end of input is the key the report waits for
        }
        const ProgramEnd end = run_->wait_for_exit(5000);
        EXPECT_TRUE(end.ended) << "still waiting";
        EXPECT_EQ(end.status, 0) << "standard error:\n" << run_->err();
    }

    static std::optional<XServer> x_;
    fs::path folder_;
    std::string view_png_;
    PngImage view_;
    std::optional<RunningProgram> run_;
    unsigned long window_ = 0;
};

std::optional<XServer> WindowsWindow::x_;

TEST_P(WindowsWindow, shows_the_view_pixel_for_pixel_and_enter_ends_the_wait) {
    expect_the_view_shown();
    ASSERT_TRUE(press("Return"));
    expect_a_normal_end_soon();
}

TEST_P(WindowsWindow, close_request_ends_the_wait_like_enter) {
    expect_the_view_shown();
    std::string why;
    ASSERT_TRUE(x_->close_request(window_, why)) << why;
    expect_a_normal_end_soon();
}

// The end of the input (the pipe closed) leaves the window waiting: only Enter or the close
// button ends it, as on Linux.
TEST_P(WindowsWindow, the_end_of_input_does_not_end_the_wait) {
    expect_the_view_shown();
    run_->close_input();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(run_->running()) << "the end of input ended the wait";
    EXPECT_TRUE(x_->window_exists(program()));
    ASSERT_TRUE(press("Return"));
    expect_a_normal_end_soon();
}

// No time limit in the wait: 3 s of waiting cost no wake-up (once a second would be 3).
TEST_P(WindowsWindow, a_waiting_window_does_not_wake_and_enter_still_ends_it) {
    expect_the_view_shown();
    const long before = context_switches(run_->pid());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_LE(context_switches(run_->pid()) - before, 1) << "context switches in 3 s of waiting for Enter";
    ASSERT_TRUE(press("Return"));
    expect_a_normal_end_soon();
}

// Ctrl-C (a console's control event; wine makes one of SIGINT) ends the wait at once: "^C",
// status 255.
TEST_P(WindowsWindow, ctrl_c_ends_a_waiting_window_at_once_with_255) {
    expect_the_view_shown();
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(run_->send(SIGINT));
    const ProgramEnd end = run_->wait_for_exit(5000);
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 255);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
    run_->read_to_end(2000);
    EXPECT_TRUE(run_->out().ends_with("^C\r\n")) << run_->out();
}

// A snapshot never replaces a file: with the names of this second and the next two taken, it
// is the -2 of one of them, and they keep what they held.
TEST_P(WindowsWindow, ctrl_s_saves_the_view_in_the_current_folder_beside_files_of_its_name_and_the_wait_goes_on) {
    expect_the_view_shown();
    std::set<std::string> planted;
    const std::time_t now = std::time(nullptr);
    for (std::time_t second = now; second < now + 3; ++second) {
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", std::localtime(&second));
        planted.insert(program() + stamp);
        std::ofstream(folder_ / (program() + stamp + ".png"), std::ios::binary) << "planted";
    }
    ASSERT_TRUE(press("ctrl+s"));
    ASSERT_TRUE(eventually([&] { return run_->err().find("Chart saved to ") != std::string::npos; }, 5000))
        << "standard error:\n" << run_->err();
    EXPECT_TRUE(run_->running()) << "the wait did not go on";
    std::vector<std::string> saved;
    for (const std::string& name : names_in(folder_)) {
        const std::string stem = name.substr(0, name.size() - 4);
        if (planted.count(stem)) EXPECT_EQ(file_text(folder_ / name), "planted") << name << " was replaced";
        else saved.push_back(name);
    }
    ASSERT_EQ(saved.size(), 1u) << "one new file, and no draft";
    const std::string name = saved[0];
    EXPECT_TRUE(name.ends_with("-2.png") && planted.count(name.substr(0, name.size() - 6))) << name;
    EXPECT_EQ(run_->err(), "Chart saved to " + name + " (1280 × 960)\n");
    EXPECT_TRUE(file_text(folder_ / name) == file_text(view_png_)) << "the snapshot is not the view's bytes";
    ASSERT_TRUE(press("Return"));
    expect_a_normal_end_soon();
}

// Ctrl+T: the table behind the chart beside the snapshots, the Linux program's PLOTFRAME_TABLE
// file; the wait goes on.
TEST_P(WindowsWindow, ctrl_t_saves_the_table_as_the_linux_program_writes_it_and_the_wait_goes_on) {
    const std::string linux_csv = temporary_path("linux.csv");
    const RunResult headless = run_linux(program(), GetParam().typed() + "\n",
                                         {.environment = {{"PLOTFRAME_PNG", "/dev/null"}, {"PLOTFRAME_TABLE", linux_csv}}});
    ASSERT_EQ(headless.status, 0) << headless.err;
    expect_the_view_shown();
    ASSERT_TRUE(press("ctrl+t"));
    ASSERT_TRUE(eventually([&] { return run_->err().find(" rows)\n") != std::string::npos; }, 5000))
        << "standard error:\n" << run_->err();
    EXPECT_TRUE(run_->running()) << "the wait did not go on";
    const std::set<std::string> names = names_in(folder_);
    const std::vector<std::string> saved(names.begin(), names.end());
    ASSERT_EQ(saved.size(), 1u) << "one new file, and no draft";
    EXPECT_TRUE(std::regex_match(saved[0], std::regex(program() + "-\\d{8}-\\d{6}\\.csv"))) << saved[0];
    EXPECT_TRUE(run_->err().starts_with("Table saved to " + saved[0] + " (")) << run_->err();
    expect_same_table(file_text(linux_csv), file_text(folder_ / saved[0]));
    ASSERT_TRUE(press("Return"));
    expect_a_normal_end_soon();
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, WindowsWindow, testing::ValuesIn(chart_dialogues));
}  // namespace
