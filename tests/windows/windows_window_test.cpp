// The Windows build's chart window under wine on an X server (Xvfb): its 1280 × 960 drawing area
// shows the view (the PNG of PLOTFRAME_PNG_VIEW=4:3 from the Linux build) pixel for pixel; Enter
// and the close request end the wait for Enter while standard input is a pipe that stays open;
// a waiting window does not wake; Ctrl+S saves the view's bytes (Ctrl+T the table's) in the
// current folder, says so in the title, and the wait goes on. On a screen at 150 % and 125 % the
// window's pixels are the Linux window's at the same size; Ctrl+S in a read-only folder says why
// not in the title.
// wine keeps its desktop per prefix, on the display the prefix was started on: the suite starts
// the prefix afresh on its X server, with its size, and again without a display after it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <set>
#include <sstream>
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

// The drawing area of a window of wine's whose area is width × height: the window's picture holds
// the frame wine draws around the area (no window manager: the window is not managed), borders
// of one width on the left, the right and below, the title bar above. Not ok where the window is
// of another size.
Screenshot drawing_area(const Screenshot& shot, int width, int height) {
    Screenshot area;
    const int border = (shot.width - width) / 2, top = shot.height - height - border;
    if (!shot.ok || border < 0 || top < 0) return area;
    area.ok = true;
    area.width = width;
    area.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) area.pixels.push_back(shot.at(border + x, top + y));
    return area;
}

// The pixels of the drawing area that differ from the view.
int mismatches_in_drawing_area(const Screenshot& shot, const PngImage& view) {
    const Screenshot area = drawing_area(shot, view_width, view_height);
    if (!area.ok) return view_width * view_height;
    int count = 0;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) count += area.at(x, y) != standard_palette[std::size_t(view.at(x, y) & 15)];
    return count;
}

class WindowsWindow : public WineDesktopTest<ChartDialogue> {
protected:
    void SetUp() override {
        WineDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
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

    fs::path folder_;
    std::string view_png_;
    PngImage view_;
    std::optional<RunningProgram> run_;
    unsigned long window_ = 0;
};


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
    EXPECT_LE(context_switches_over(run_->pid(), std::chrono::seconds(3)), 1) << "context switches in 3 s of waiting for Enter";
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
    std::string title;
    EXPECT_TRUE(eventually(
        [&] { return (title = x_->window_name(window_)) == program() + " — Chart saved to " + name + " (1280 × 960) in " + windows_path(folder_.string()); },
        2000))
        << "title: " << title;
    EXPECT_TRUE(file_text(folder_ / name) == file_text(view_png_)) << "the snapshot is not the view's bytes";
    ASSERT_TRUE(press("Return"));
    expect_a_normal_end_soon();
}

// Ctrl+T: the table behind the chart beside the snapshots, the Linux program's PLOTFRAME_TABLE
// file, said in the title; the wait goes on.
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
    const std::string told = run_->err().substr(0, run_->err().find('\n'));  // "Table saved to … (n rows)"
    std::string title;
    EXPECT_TRUE(eventually([&] { return (title = x_->window_name(window_)) == program() + " — " + told + " in " + windows_path(folder_.string()); },
                           2000))
        << "title: " << title;
    ASSERT_TRUE(press("Return"));
    expect_a_normal_end_soon();
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, WindowsWindow, testing::ValuesIn(chart_dialogues));

// The prefix at a screen scale (LogPixels, as the Display settings set it: 144 for 150 %) on a
// screen with room for a 1920 × 1440 drawing area and a Linux window of that size beside it
// (without a compositor a screenshot of a covered window shows what covers it); afterwards at
// 100 % again, without a display.
class WindowsWindowScaled : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!windows_build_given() || !installed("Xvfb") || !installed("xdotool") || !installed("xwd")) return;
        x_.emplace(XServer::start(4000, 1600));
        if (x_->ok()) set_scale(144);
    }

    static void TearDownTestSuite() {
        if (!x_) return;
        (void)std::system("wine reg delete 'HKCU\\Control Panel\\Desktop' /v LogPixels /f </dev/null >/dev/null 2>&1");
        restart_the_prefix_server("");
        x_.reset();
    }

    // The programs started from now on see the screen at log_pixels dots per inch.
    static void set_scale(int log_pixels) {
        (void)std::system(("wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d " +
                           std::to_string(log_pixels) + " /f </dev/null >/dev/null 2>&1")
                              .c_str());
        restart_the_prefix_server(x_->display_name());
    }

    void SetUp() override {
        if (!windows_build_given()) GTEST_SKIP() << windows_build_missing;
        if (!x_) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        ASSERT_TRUE(x_->ok()) << x_->why();
        folder_ = fs::path(temporary_path("current-folder"));
        fs::create_directories(folder_);
    }

    // ampphase.exe in the folder; its window's id.
    unsigned long start_ampphase(std::optional<RunningProgram>& run) {
        run.emplace(windows_runner, windows_start("ampphase", {.environment = {{"DISPLAY", x_->display_name()}},
                                                              .folder = folder_.string()}));
        EXPECT_TRUE(run->started()) << run->err();
        const unsigned long window = x_->wait_for_window("ampphase", 15000);
        EXPECT_NE(window, 0u) << "no window; standard error:\n" << run->err();
        return window;
    }

    static std::optional<XServer> x_;
    fs::path folder_;
};

std::optional<XServer> WindowsWindowScaled::x_;

// At 150 % and 125 % the window opens 1920 × 1440 and 1600 × 1200, and the Linux window made the
// same size shows the same device pixels: row 580 at 150 % too, where the two once rounded a
// boundary apart (1 584 pixels differed on it), and at 125 % every block edge, a rounding.
TEST_F(WindowsWindowScaled, the_window_has_the_linux_windows_pixels_at_150_and_125_percent) {
    struct Scale {
        int log_pixels, width, height;
    };
    for (const Scale scale : {Scale{144, 1920, 1440}, Scale{120, 1600, 1200}}) {
        SCOPED_TRACE("LogPixels " + std::to_string(scale.log_pixels));
        if (scale.log_pixels != 144) set_scale(scale.log_pixels);
        std::optional<RunningProgram> windows;
        const unsigned long window = start_ampphase(windows);
        ASSERT_NE(window, 0u);
        RunningProgram linux_run("ampphase", {.environment = {{"DISPLAY", x_->display_name()}, {"ASAN_OPTIONS", "detect_leaks=0"}}});
        ASSERT_TRUE(linux_run.started()) << linux_run.err();
        unsigned long linux_window = 0;
        ASSERT_TRUE(eventually(
            [&] {
                std::string found;
                if (run_x_tool(x_->display_name(), {"xdotool", "search", "--onlyvisible", "--name", "^ampphase$"}, found) != 0)
                    return false;
                std::istringstream ids(found);
                for (unsigned long id = 0; ids >> id;)
                    if (id != window) linux_window = id;
                return linux_window != 0;
            },
            8000))
            << "no Linux window";
        // Moved beside the Windows window first, to the screen's top: a window reaching past the
        // screen's lower edge is cut at it.
        std::string output;
        ASSERT_EQ(run_x_tool(x_->display_name(), {"xdotool", "windowmove", std::to_string(linux_window), "2000", "0"}, output), 0);
        ASSERT_TRUE(x_->resize(linux_window, scale.width, scale.height));

        long differing = -1, on_row_580 = -1;
        Screenshot windows_shot, linux_shot;
        const bool same = eventually(
            [&] {
                windows_shot = x_->screenshot(window);
                linux_shot = x_->screenshot(linux_window);
                const Screenshot ours = drawing_area(windows_shot, scale.width, scale.height);
                if (!ours.ok || !linux_shot.ok || linux_shot.width != scale.width || linux_shot.height != scale.height) return false;
                differing = on_row_580 = 0;
                for (int y = 0; y < scale.height; ++y)
                    for (int x = 0; x < scale.width; ++x)
                        if (ours.at(x, y) != linux_shot.at(x, y)) {
                            ++differing;
                            on_row_580 += y == 580;
                        }
                return differing == 0;
            },
            8000);
        EXPECT_TRUE(same) << differing << " pixels differ (" << on_row_580 << " on row 580); the Windows window "
                          << windows_shot.width << " x " << windows_shot.height << ", the Linux one " << linux_shot.width
                          << " x " << linux_shot.height;

        // Closed as by their close buttons (the keyboard's focus between two windows of two
        // programs is not the test's point).
        std::string why;
        ASSERT_TRUE(x_->close_request(window, why)) << why;
        EXPECT_EQ(windows->wait_for_exit(5000).status, 0) << windows->err();
        ASSERT_TRUE(x_->close_request(linux_window, why)) << why;
        EXPECT_EQ(linux_run.wait_for_exit(5000).status, 0);
    }
}

// A folder nobody can write in (a read-only file system: root, who runs the tests, may write in
// any folder else): the title says why for a few seconds, then is the program's name again, and
// the wait sleeps as before. (The
// screen's scale changes nothing here; the test shares the scaled screen's prefix.)
TEST_F(WindowsWindowScaled, ctrl_s_in_a_read_only_folder_says_why_in_the_title_for_a_few_seconds) {
    folder_ /= "только чтение";  // the title in UTF-8, as the folder's name comes from the system in UTF-16
    fs::create_directories(folder_);
    if (std::system(("mount -t tmpfs -o ro tmpfs '" + folder_.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a read-only file system here";
    std::optional<RunningProgram> run;
    const unsigned long window = start_ampphase(run);
    if (window != 0) {
        ASSERT_TRUE(x_->focus(window) && x_->type_keys("ctrl+s"));
        const std::regex failed("ampphase — cannot write ampphase-\\d{8}-\\d{6}\\.png: Permission denied \\(in " +
                                std::regex_replace(windows_path(folder_.string()), std::regex("\\\\"), "\\\\") + "\\)");
        std::string title;
        EXPECT_TRUE(eventually([&] { return std::regex_match(title = x_->window_name(window), failed); }, 3000)) << "title: " << title;
        EXPECT_TRUE(eventually([&] { return (title = x_->window_name(window)) == "ampphase"; }, 7000)) << "title: " << title;
        EXPECT_TRUE(run->running()) << "the wait did not go on";
        // The notice's end was the one timed wake-up: the wait sleeps again.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LE(context_switches_over(run->pid(), std::chrono::seconds(3)), 1) << "context switches in 3 s after the notice";
        ASSERT_TRUE(x_->focus(window) && x_->type_keys("Return"));
        EXPECT_EQ(run->wait_for_exit(5000).status, 0) << run->err();
    }
    run.reset();
    EXPECT_EQ(std::system(("umount '" + folder_.string() + "'").c_str()), 0);
}
}  // namespace
