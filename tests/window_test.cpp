// The programs with their real window, each on its own X server (Xvfb): the window shows
// the same chart as the program's PNG, pixel for pixel through nearest-neighbour scaling, at
// 4:3 and letterboxed when resized, at the desktop's scale on a large screen; Enter and the
// close request end the wait for Enter with status 0; Ctrl+S saves the chart as seen (the
// 1280 × 960 view) in the current folder, Ctrl+T the table behind it beside that, and each says
// so, or why not, in the title; the program draws the window in its one thread; the waiting
// chart sleeps, yet Enter and signals end it at once. A display without a server is no display.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "eventually.hpp"
#include "files.hpp"
#include "png_image.hpp"
#include "chart_dialogues.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "sway_session.hpp"
#include "wayland_session.hpp"
#include "x_display.hpp"

namespace fs = std::filesystem;

namespace {
using Clock = std::chrono::steady_clock;
using Rgb = std::array<std::uint8_t, 3>;

constexpr int canvas_width = 640, canvas_height = 200;

// The threads of a running process.
int threads_of(pid_t pid) {
    int count = 0;
    std::error_code error;
    for (auto task = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error);
         task != fs::directory_iterator(); task.increment(error))
        ++count;
    return count;
}

// A chart waiting for Enter sleeps: once the events of its first frame and the focus are over,
// at most one context switch in 3 s; Enter (type_enter) then ends the wait within 300 ms, the
// program going on to its report or its end.
template <typename TypeEnter>
void expect_sleep_until_enter(RunningProgram& run, bool waits_for_a_key_after_the_chart, TypeEnter type_enter) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(context_switches_over(run.pid(), std::chrono::seconds(3)), 1) << "context switches in 3 s of waiting for Enter";

    ASSERT_TRUE(type_enter());
    const auto typed = Clock::now();
    if (waits_for_a_key_after_the_chart)
        EXPECT_TRUE(run.read_until("eps=", 2000)) << "no data report after Enter";
    else
        EXPECT_TRUE(run.wait_for_exit(2000).ended) << "still running after Enter";
    EXPECT_LT(Clock::now() - typed, std::chrono::milliseconds(300)) << "Enter was taken late";
}

// Where the canvas lies in a window of the given size: the largest 4:3 area, centred, with
// black bars on the two other sides.
struct Area {
    int x, y, width, height;
};
Area picture_area(int window_width, int window_height) {
    if (window_width * 3 <= window_height * 4) {
        const int height = window_width * 3 / 4;
        return {0, (window_height - height) / 2, window_width, height};
    }
    const int width = window_height * 4 / 3;
    return {(window_width - width) / 2, 0, width, window_height};
}

// Counts the window pixels that do not show what nearest-neighbour scaling of the canvas
// gives: for every canvas pixel the window pixel at the centre of its scaled cell (so that none
// is lost), every other pixel of the area the canvas pixel under its centre (so that each canvas
// pixel is one block, its edges where the rule puts them), and every pixel of the bars, which
// must be black.
struct Comparison {
    int mismatches = 0;
    std::string first;  // the first few, described
};
Comparison compare(const Screenshot& shot, const PngImage& canvas) {
    Comparison result;
    auto hex = [](const Rgb& c) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", c[0], c[1], c[2]);
        return std::string(text);
    };
    auto at = [](int x, int y) { return '(' + std::to_string(x) + ", " + std::to_string(y) + ')'; };
    const Area area = picture_area(shot.width, shot.height);
    for (int y = 0; y < canvas_height; ++y) {
        for (int x = 0; x < canvas_width; ++x) {
            const int sx = area.x + (2 * x + 1) * area.width / (2 * canvas_width);
            const int sy = area.y + (2 * y + 1) * area.height / (2 * canvas_height);
            const Rgb& expected = standard_palette[std::size_t(canvas.at(x, y) & 15)];
            if (shot.at(sx, sy) != expected && ++result.mismatches <= 5)
                result.first += "canvas " + at(x, y) + " colour " + std::to_string(canvas.at(x, y)) + " shown as " +
                                hex(shot.at(sx, sy)) + " at " + at(sx, sy) + "\n";
        }
    }
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
            if (!inside) {
                if (shot.at(x, y) != Rgb{0, 0, 0} && ++result.mismatches <= 5)
                    result.first += "bar pixel " + at(x, y) + " is " + hex(shot.at(x, y)) + "\n";
                continue;
            }
            const int cx = int((x - area.x + 0.5) * canvas_width / area.width);
            const int cy = int((y - area.y + 0.5) * canvas_height / area.height);
            if (shot.at(x, y) != standard_palette[std::size_t(canvas.at(cx, cy) & 15)] && ++result.mismatches <= 5)
                result.first += "window pixel " + at(x, y) + " is " + hex(shot.at(x, y)) + ", its centre over canvas " +
                                at(cx, cy) + "\n";
        }
    }
    return result;
}

class ProgramWindow : public testing::TestWithParam<ChartDialogue> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
        const fs::path test_folder = fs::path(temporary_path("reference.png")).parent_path();
        folder_ = test_folder / "current-folder";
        fs::remove_all(folder_);
        fs::create_directories(folder_);

        // The reference: the same run headless, its canvas kept as a PNG.
        const std::string png = (test_folder / "reference.png").string();
        RunResult headless = run_program(program(), GetParam().typed() + "\n", {{"PLOTFRAME_PNG", png}});
        ASSERT_EQ(headless.status, 0) << headless.out << headless.err;
        reference_ = read_png(png);
        ASSERT_TRUE(reference_.ok) << reference_.why;
        ASSERT_EQ(reference_.width, canvas_width);
        ASSERT_EQ(reference_.height, canvas_height);
        // Background, frame and title are there, so a match is not one of two empty pictures.
        ASSERT_GT(reference_.count(light_cyan), 0);
        ASSERT_GT(reference_.count(light_magenta), 0);
        ASSERT_GT(reference_.count(red), 0);

        x_.emplace(XServer::start());
        ASSERT_TRUE(x_->ok()) << x_->why();
        start_the_program();
    }

    // The program in window mode on that server, in its own current folder, its dialogue typed
    // ahead. In a sanitizer build the programs carry AddressSanitizer: the GL driver that SDL
    // loads and unloads again leaves allocations no stack can be traced to, so leak reports at
    // exit are switched off (every other AddressSanitizer check stays on).
    void start_the_program() {
        const char* asan = std::getenv("ASAN_OPTIONS");
        run_.emplace(program(), ProgramStart{.environment = {{"DISPLAY", x_->display_name()},
                                                             {"ASAN_OPTIONS", (asan && *asan ? std::string(asan) + ":" : "") +
                                                                                  "detect_leaks=0"}},
                                             .folder = folder_.string()});
        ASSERT_TRUE(run_->started()) << run_->err();
        run_->write_input(GetParam().typed());  // typed ahead; the input stays open until close_input()
    }

    std::string program() const { return GetParam().program; }

    // Waits for the window titled with the program's name to show the chart; its id.
    unsigned long see_the_chart() {
        window_ = x_->wait_for_window(program(), 8000);
        EXPECT_NE(window_, 0u) << "no window; standard error:\n" << run_->err();
        if (window_ == 0) return 0;
        EXPECT_TRUE(shows_the_canvas(0, 0));
        return window_;
    }

    // Polls screenshots until the window shows the canvas at the given size (0 × 0: whatever
    // size it has); reports the mismatches of the last one otherwise.
    bool shows_the_canvas(int width, int height) {
        Screenshot shot;
        Comparison last;
        const bool matched = eventually(
            [&] {
                shot = x_->screenshot(window_);
                if (!shot.ok) {
                    // SDL may replace the window it showed first by one that suits its renderer.
                    if (unsigned long now_shown = x_->wait_for_window(program(), 0)) window_ = now_shown;
                    return false;
                }
                if (width != 0 && (shot.width != width || shot.height != height)) return false;
                last = compare(shot, reference_);
                return last.mismatches == 0;
            },
            4000);
        if (!matched) {
            ADD_FAILURE() << (shot.ok ? "" : shot.why) << " window " << shot.width << " x " << shot.height << ": "
                          << last.mismatches << " mismatches, first:\n" << last.first;
            return false;
        }
        return true;
    }

    // After Enter or the close request: the window goes, and the program ends with status 0 —
    // transient once its data report has had its key (end of input counts as one).
    void expect_the_chart_closed_and_a_normal_end() {
        if (GetParam().waits_for_a_key_after_the_chart) {
            EXPECT_TRUE(eventually([&] { return run_->out().find("eps=") != std::string::npos; }, 5000))
                << "no data report after the chart; standard output:\n" << run_->out();
            EXPECT_TRUE(eventually([&] { return !x_->window_exists(program()); }, 2000))
                << "the window is still there during the report";
            EXPECT_TRUE(run_->running()) << "the report did not wait for a key";
            run_->close_input();
        }
        EXPECT_EQ(run_->wait_for_exit(5000).status, 0) << "standard error:\n" << run_->err();
    }

    fs::path folder_;
    PngImage reference_;
    std::optional<XServer> x_;
    std::optional<RunningProgram> run_;
    unsigned long window_ = 0;
};

TEST_P(ProgramWindow, shows_the_chart_at_4_by_3_letterboxed_when_resized_and_ends_at_enter) {
    const unsigned long window = see_the_chart();
    ASSERT_NE(window, 0u);
    const Screenshot first = x_->screenshot(window);
    EXPECT_EQ(first.width * 3, first.height * 4) << first.width << " x " << first.height;

    // Scale 1.25 across and 3 down in both; bars left and right, then above and below; then a
    // size just past a whole step, where every block edge is a rounding.
    for (auto [width, height] : {std::pair{1000, 600}, std::pair{800, 900}, std::pair{1201, 901}}) {
        ASSERT_TRUE(x_->resize(window, width, height));
        EXPECT_TRUE(shows_the_canvas(width, height)) << "resized to " << width << " x " << height;
    }

    ASSERT_TRUE(x_->focus(window));
    ASSERT_TRUE(x_->type_keys("Return"));
    expect_the_chart_closed_and_a_normal_end();
}

// Ctrl+T: the table behind the chart beside the snapshots, named as they are, the very bytes
// PLOTFRAME_TABLE writes for the same input, said in the title; the wait goes on.
TEST_P(ProgramWindow, ctrl_t_saves_the_table_beside_the_snapshots_and_the_wait_goes_on) {
    const std::string table_csv = temporary_path("table.csv");
    RunResult headless = run_program(program(), GetParam().typed() + "\n",
                                     {{"PLOTFRAME_PNG", "/dev/null"}, {"PLOTFRAME_TABLE", table_csv}});
    ASSERT_EQ(headless.status, 0) << headless.err;
    const std::string table_bytes = file_text(table_csv);
    ASSERT_FALSE(table_bytes.empty());

    const unsigned long window = see_the_chart();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(x_->focus(window));
    ASSERT_TRUE(x_->type_keys("ctrl+t"));
    const std::regex saved("^Table saved to (" + program() + "-\\d{8}-\\d{6}\\.csv) \\((\\d+) rows\\)\n$");
    std::smatch name;
    std::string err;
    EXPECT_TRUE(eventually([&] { return std::regex_match(err = run_->err(), name, saved); }, 5000))
        << "standard error:\n" << err;
    ASSERT_EQ(name.size(), 3u);
    EXPECT_EQ(std::stoul(name[2].str()) + 1, std::size_t(std::count(table_bytes.begin(), table_bytes.end(), '\n')));
    EXPECT_TRUE(file_text(folder_ / name[1].str()) == table_bytes) << "the saved table differs from PLOTFRAME_TABLE's file";
    // The title says so too, as it does for Ctrl+S.
    std::string title;
    EXPECT_TRUE(eventually(
        [&] {
            return (title = x_->window_name(window_)) ==
                   program() + " — Table saved to " + name[1].str() + " (" + name[2].str() + " rows) in " + folder_.string();
        },
        2000))
        << "title: " << title;

    EXPECT_TRUE(run_->running());
    ASSERT_TRUE(x_->type_keys("Return"));
    expect_the_chart_closed_and_a_normal_end();
}

// With no window manager on the server there is no close button; the test sends what a window
// manager sends when it is clicked, a WM_DELETE_WINDOW client message. (xdotool's windowclose
// destroys the window instead and windowkill cuts the program's connection: both make the
// program fail with an X error rather than end the wait.)
TEST_P(ProgramWindow, close_request_ends_the_wait_like_enter) {
    const unsigned long window = see_the_chart();
    ASSERT_NE(window, 0u);
    std::string why;
    ASSERT_TRUE(x_->close_request(window, why)) << why;
    expect_the_chart_closed_and_a_normal_end();
}

// A program started without a terminal waits for its window: the end of its input, right after
// the dialogue, does not end the wait for Enter, and Enter in the window still does.
TEST_P(ProgramWindow, end_of_input_does_not_end_the_wait_in_a_window) {
    run_->close_input();
    const unsigned long window = see_the_chart();
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(run_->running()) << "the chart closed at the end of the input";
    ASSERT_TRUE(x_->focus(window));
    ASSERT_TRUE(x_->type_keys("Return"));
    EXPECT_EQ(run_->wait_for_exit(5000).status, 0) << "standard error:\n" << run_->err();
}

TEST_P(ProgramWindow, ctrl_s_saves_the_chart_as_seen_in_the_current_folder_and_the_wait_goes_on) {
    // The same run headless, written as the 1280 × 960 view.
    const std::string view_png = temporary_path("view.png");
    RunResult headless = run_program(program(), GetParam().typed() + "\n",
                                     {{"PLOTFRAME_PNG", view_png}, {"PLOTFRAME_PNG_VIEW", "4:3"}});
    ASSERT_EQ(headless.status, 0) << headless.err;
    const PngImage view = read_png(view_png);
    ASSERT_TRUE(view.ok) << view.why;
    std::ifstream view_file(view_png, std::ios::binary);
    const std::string view_bytes{std::istreambuf_iterator<char>(view_file), std::istreambuf_iterator<char>()};

    const unsigned long window = see_the_chart();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(x_->focus(window));
    // At 1280 × 960 the window shows the view pixel for pixel.
    const Screenshot shot = x_->screenshot(window_);
    ASSERT_TRUE(shot.ok) << shot.why;
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 960);
    long differing = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) differing += shot.at(x, y) != standard_palette[std::size_t(view.at(x, y) & 15)];
    EXPECT_EQ(differing, 0) << "window pixels differing from the view";

    // Two presses: two files, the second never replacing the first (in the same second it is
    // named with -2).
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(x_->type_keys("ctrl+s"));
    ASSERT_TRUE(x_->type_keys("ctrl+s"));
    const std::regex saved("Chart saved to ([^\n]*) \\(1280 × 960\\)\n");
    std::string err;
    std::vector<std::string> names;
    EXPECT_TRUE(eventually(
        [&] {
            err = run_->err();
            names.clear();
            for (std::sregex_iterator it(err.begin(), err.end(), saved), end; it != end; ++it) names.push_back((*it)[1]);
            return names.size() == 2;
        },
        5000))
        << "standard error:\n" << err;
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder_)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected_files = names;
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(files, expected_files) << "the snapshots, alone in the current folder";
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string& name = names[k];
        SCOPED_TRACE(name);
        // "<program>-YYYYMMDD-HHMMSS.png", stamped with the local time of the key press; the
        // second one in the same second is "<program>-YYYYMMDD-HHMMSS-2.png".
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(name, parts, std::regex(program() + "-(\\d{8}-\\d{6})(-2)?\\.png"))) << name;
        EXPECT_EQ(parts[2].matched, k == 1 && parts[1].str() == names[0].substr(program().size() + 1, 15));
        bool stamp_in_time = false;
        for (std::time_t t = before; t <= after; ++t) {
            std::tm local{};
            localtime_r(&t, &local);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
            stamp_in_time = stamp_in_time || parts[1].str() == stamp;
        }
        EXPECT_TRUE(stamp_in_time) << name << " is not stamped with a time during the key press";
        // The file is the headless run's view, byte for byte.
        std::ifstream in(folder_ / name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(bytes == view_bytes) << "the snapshot differs from PLOTFRAME_PNG_VIEW=4:3's file";
    }

    // The window says so in its title, with the folder (the second file's name, in UTF-8).
    std::string title;
    EXPECT_TRUE(eventually(
        [&] { return (title = x_->window_name(window_)) == program() + " — Chart saved to " + names[1] + " (1280 × 960) in " + folder_.string(); },
        2000))
        << "title: " << title;

    // Saving does not end the wait: the window stays until Enter.
    EXPECT_TRUE(run_->running());
    EXPECT_TRUE(x_->screenshot(window_).ok);
    ASSERT_TRUE(x_->type_keys("Return"));
    expect_the_chart_closed_and_a_normal_end();
}

// A 640 × 200 picture needs no GPU: the program draws its window itself, in its one thread (an
// OpenGL renderer on a software GL starts a pool of threads and takes a tenth of a second).
TEST_P(ProgramWindow, the_chart_is_drawn_by_the_programs_one_thread) {
    const unsigned long window = see_the_chart();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(threads_of(run_->pid()), 1);
    ASSERT_TRUE(x_->focus(window));
    ASSERT_TRUE(x_->type_keys("Return"));
    expect_the_chart_closed_and_a_normal_end();
}

// A chart waiting for Enter sleeps until the display, its input or a signal has something for
// it: it does not wake to look, not even once a second (which would be 3 wake-ups in 3 s, and a
// wait in 10 ms slices 300). Enter typed in the window still ends the wait at once, not at the
// next look.
TEST_P(ProgramWindow, a_waiting_chart_sleeps_and_enter_wakes_it_at_once) {
    const unsigned long window = see_the_chart();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(x_->focus(window));
    ASSERT_NO_FATAL_FAILURE(expect_sleep_until_enter(*run_, GetParam().waits_for_a_key_after_the_chart,
                                                     [&] { return x_->type_keys("Return"); }));
    expect_the_chart_closed_and_a_normal_end();
}

// A sleeping chart still ends at once on a signal, whenever it comes: SIGTERM ends the program
// by that signal, Ctrl-C (SIGINT) with status 255; once well asleep, and at a random moment of
// the wait's first second (a signal that came as the wait began used to be seen only when the
// wait woke to look, once a second).
TEST_P(ProgramWindow, a_waiting_chart_ends_at_once_on_sigterm_and_ctrl_c) {
    struct Case {
        int signal;
        int status;   // -1: none, the signal ended the program
        int dies_of;  // 0: it exited
        int after_ms;  // from the chart seen to the signal; -1: a random moment of the first second
    };
    const Case cases[] = {
        {SIGTERM, -1, SIGTERM, 500}, {SIGINT, 255, 0, 500}, {SIGTERM, -1, SIGTERM, -1}, {SIGINT, 255, 0, -1}};
    std::mt19937 random(std::random_device{}());
    for (const Case& c : cases) {
        const int after_ms = c.after_ms >= 0 ? c.after_ms : std::uniform_int_distribution(0, 999)(random);
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " " + std::to_string(after_ms) + " ms after the chart was seen");
        if (&c != &cases[0]) start_the_program();  // a new run on the same server
        ASSERT_NE(see_the_chart(), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        const auto sent = Clock::now();
        ASSERT_TRUE(run_->send(c.signal));
        const ProgramEnd end = run_->wait_for_exit(2000);
        EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(300)) << "the signal was acted on late";
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.signal, c.dies_of);
        EXPECT_EQ(end.status, c.status) << run_->err();
    }
}

// The X server going away while the chart waits for Enter (the desktop session ends) makes
// Xlib end the program with status 1 at once; the exit path must not then hang trying to
// close the window on the broken connection.
TEST_P(ProgramWindow, losing_the_x_server_ends_the_program_with_a_failure) {
    ASSERT_NE(see_the_chart(), 0u);
    x_->stop();
    const ProgramEnd end = run_->wait_for_exit(5000);
    EXPECT_TRUE(end.ended) << "still running after the X server went away";
    EXPECT_NE(end.status, 0);
    EXPECT_NE(run_->err().find("X connection"), std::string::npos) << run_->err();
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramWindow, testing::ValuesIn(chart_dialogues),
                         [](const testing::TestParamInfo<ChartDialogue>& param) { return std::string(param.param.program); });

// The ASAN_OPTIONS of a program with a window (as in ProgramWindow).
std::string without_leak_reports() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
}

// ampphase's chart headless: the canvas the window is compared with.
PngImage ampphase_canvas() {
    const std::string png = temporary_path("ampphase-canvas.png");
    const RunResult headless = run_program("ampphase", "\n", {{"PLOTFRAME_PNG", png}});
    EXPECT_EQ(headless.status, 0) << headless.err;
    return read_png(png);
}

// --- A screen with a scale: the window follows the desktop's scale as GTK and Qt programs do --

struct ScaledScreenCase {
    const char* name;
    int screen_width, screen_height;
    const char* resources;        // merged with xrdb before the program starts ("": none)
    const char* work_area;        // the root window's _NET_WORKAREA, as a panel sets it ("": none)
    Environment environment;
    int width, height;            // the window, by hand: 320 n × 240 n within nine tenths of the usable screen
};

void PrintTo(const ScaledScreenCase& c, std::ostream* out) { *out << c.name; }

class ScaledScreen : public testing::TestWithParam<ScaledScreenCase> {};

TEST_P(ScaledScreen, the_window_opens_at_the_scale_within_the_usable_screen_showing_every_canvas_pixel) {
    const ScaledScreenCase& c = GetParam();
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xrdb", "xprop"})
        if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const PngImage canvas = ampphase_canvas();
    ASSERT_TRUE(canvas.ok) << canvas.why;
    XServer x = XServer::start(c.screen_width, c.screen_height);
    ASSERT_TRUE(x.ok()) << x.why();
    if (*c.resources) {
        ASSERT_TRUE(x.add_resources(c.resources));
    }
    std::string output;
    if (*c.work_area) {
        ASSERT_EQ(run_x_tool(x.display_name(), {"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", c.work_area}, output), 0);
    }

    Environment environment = c.environment;
    environment["DISPLAY"] = x.display_name();
    environment["ASAN_OPTIONS"] = without_leak_reports();
    RunningProgram run("ampphase", {.environment = environment});
    ASSERT_TRUE(run.started()) << run.err();
    const unsigned long window = x.wait_for_window("ampphase", 8000);
    ASSERT_NE(window, 0u) << "no window; standard error:\n" << run.err();
    Screenshot shot;
    Comparison last;
    EXPECT_TRUE(eventually(
        [&] {
            shot = x.screenshot(window);
            if (!shot.ok || shot.width != c.width || shot.height != c.height) return false;
            last = compare(shot, canvas);
            return last.mismatches == 0;
        },
        4000))
        << "window " << shot.width << " x " << shot.height << ", " << last.mismatches << " mismatches, first:\n" << last.first;
    ASSERT_TRUE(x.focus(window));
    ASSERT_TRUE(x.type_keys("Return"));
    EXPECT_EQ(run.wait_for_exit(5000).status, 0) << run.err();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScaledScreen,
    testing::Values(ScaledScreenCase{"Xft_dpi_192_on_3840_by_2160", 3840, 2160, "Xft.dpi:\t192\n", "", {}, 2560, 1920},
                    ScaledScreenCase{"Xft_dpi_192_on_2560_by_1600", 2560, 1600, "Xft.dpi:\t192\n", "", {}, 1920, 1440},
                    ScaledScreenCase{"Xft_dpi_192_with_a_panel", 2560, 1600, "Xft.dpi:\t192\n", "0, 0, 2560, 1500", {}, 1600, 1200},
                    ScaledScreenCase{"Xft_dpi_144_stays_at_1", 3840, 2160, "Xft.dpi:\t144\n", "", {}, 1280, 960},
                    ScaledScreenCase{"GDK_SCALE_2", 3840, 2160, "", "", {{"GDK_SCALE", "2"}}, 2560, 1920},
                    ScaledScreenCase{"QT_SCALE_FACTOR_2", 3840, 2160, "", "", {{"QT_SCALE_FACTOR", "2"}}, 2560, 1920}),
    [](const testing::TestParamInfo<ScaledScreenCase>& param) { return std::string(param.param.name); });

// --- Ctrl+S where the chart cannot be saved ------------------------------------------------

// Why ampphase cannot be run as nobody here; empty: it can.
std::string why_not_as_nobody() {
    if (::geteuid() != 0) return "needs root to run a program as another user";
    if (::getpwnam("nobody") == nullptr) return "no user nobody to run as";
    for (fs::path p = program_path("ampphase"); p != p.root_path(); p = p.parent_path())
        if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none) return p.string() + " is closed to other users";
    return "";
}

// A Cyrillic name with a space: the title is UTF-8 whatever the C library's locale.
fs::path read_only_folder_of_nobody() {
    const passwd* nobody = ::getpwnam("nobody");
    const fs::path folder = fs::path(temporary_path("x")).parent_path() / "только чтение";
    fs::remove_all(folder);
    fs::create_directory(folder);
    EXPECT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_EQ(::chmod(folder.c_str(), 0555), 0);
    return folder;
}

// A folder the user cannot write in (the tests run as root, who can write anywhere: the program
// runs as nobody, in nobody's own folder made read-only), named in Russian. The window says why in its title for
// a few seconds, then has its own title back; after that the wait sleeps again.
TEST(SaveNotice, ctrl_s_in_a_read_only_folder_shows_why_in_the_title_for_a_few_seconds_then_sleeps) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
        if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
    if (const std::string why = why_not_as_nobody(); !why.empty()) GTEST_SKIP() << why;
    const fs::path folder = read_only_folder_of_nobody();

    XServer x = XServer::start();
    ASSERT_TRUE(x.ok()) << x.why();
    RunningProgram run("ampphase", {.environment = {{"DISPLAY", x.display_name()}, {"ASAN_OPTIONS", without_leak_reports()}},
                                    .folder = folder.string(),
                                    .user = "nobody"});
    ASSERT_TRUE(run.started()) << run.err();
    const unsigned long window = x.wait_for_window("ampphase", 8000);
    ASSERT_NE(window, 0u) << "no window; standard error:\n" << run.err();
    ASSERT_TRUE(x.focus(window));
    ASSERT_TRUE(x.type_keys("ctrl+s"));
    const auto pressed = Clock::now();
    const std::regex failed("ampphase — cannot write ampphase-\\d{8}-\\d{6}\\.png: Permission denied \\(in " + folder.string() + "\\)");
    std::string title;
    EXPECT_TRUE(eventually([&] { return std::regex_match(title = x.window_name(window), failed); }, 2000)) << "title: " << title;
    EXPECT_TRUE(run.err().find("cannot write ampphase-") != std::string::npos) << run.err();
    // Still there two seconds on, gone within seven.
    std::this_thread::sleep_for(std::chrono::seconds(2) - (Clock::now() - pressed));
    EXPECT_TRUE(std::regex_match(title = x.window_name(window), failed)) << "title after 2 s: " << title;
    EXPECT_TRUE(eventually([&] { return (title = x.window_name(window)) == "ampphase"; }, 5000)) << "title: " << title;
    EXPECT_TRUE(fs::is_empty(folder));
    // The notice's end was the one timed wake-up: the wait sleeps again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(context_switches_over(run.pid(), std::chrono::seconds(3)), 1) << "context switches in 3 s after the notice";
    ASSERT_TRUE(x.type_keys("Return"));
    EXPECT_EQ(run.wait_for_exit(5000).status, 0) << run.err();
    fs::remove_all(folder);
}

// --- The same window on Wayland: each test its own weston, nested on its own Xvfb ------------

// The part of a screenshot that lies in the area.
Screenshot cropped(const Screenshot& shot, const WindowArea& area) {
    Screenshot result;
    if (!shot.ok || area.x < 0 || area.y < 0 || area.x + area.width > shot.width || area.y + area.height > shot.height) {
        result.why = shot.ok ? "the window lies partly outside the output" : shot.why;
        return result;
    }
    result.ok = true;
    result.width = area.width;
    result.height = area.height;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) result.pixels.push_back(shot.at(area.x + x, area.y + y));
    return result;
}

// The pixels of the window that differ from the view, a 1280 × 960 PNG.
long differing_from_the_view(const Screenshot& window, const PngImage& view) {
    if (!window.ok || window.width != view.width || window.height != view.height) return -1;
    long differing = 0;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            differing += window.at(x, y) != standard_palette[std::size_t(view.at(x, y) & 15)];
    return differing;
}

// The close button in the title bar above the window's surface: the cluster of pixels that
// stand out from the bar (the cross) in the bar's last 48 columns, where its last button lies
// (the decorations are as wide as the surface); its centre, or nullopt while the bar shows
// none there (not drawn yet, or drawn for another width). The bar's own colour is taken from
// its left part, which holds neither title nor button.
std::optional<std::pair<int, int>> close_button(const Screenshot& output, const WindowArea& window) {
    const int top = std::max(0, window.y - 40), right = std::min(output.width, window.x + window.width);
    if (!output.ok || window.y < 3 || right <= window.x + 48) return std::nullopt;
    auto brightness = [](const Rgb& c) { return int(c[0]) + c[1] + c[2]; };
    const int bar = brightness(output.at(window.x + window.width / 8, window.y - 3));
    auto stands_out = [&](const Rgb& c) { return std::abs(brightness(c) - bar) > 120; };
    int x_left = right, x_right = -1, y_top = window.y, y_bottom = top;
    for (int x = right - 48; x < right; ++x) {
        for (int y = top; y < window.y; ++y) {
            if (!stands_out(output.at(x, y))) continue;
            x_left = std::min(x_left, x);
            x_right = std::max(x_right, x);
            y_top = std::min(y_top, y);
            y_bottom = std::max(y_bottom, y);
        }
    }
    if (x_right < 0) return std::nullopt;
    return std::pair{(x_left + x_right) / 2, (y_top + y_bottom) / 2};
}

// The whole window, title bar and margin with it, on the output: the compositor places the
// window's top-level surface inside it, and a bar above that surface could start above it.
void expect_inside_the_output(const WindowArea& area, const WaylandSession& session) {
    EXPECT_GE(area.outer_x, 0);
    EXPECT_GE(area.outer_y, 0) << "the window starts above the output";
    EXPECT_LE(area.outer_x + area.outer_width, session.width());
    EXPECT_LE(area.outer_y + area.outer_height, session.height());
}

class WaylandWindow : public testing::TestWithParam<ChartDialogue> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "weston"})
            if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
        const fs::path test_folder = fs::path(temporary_path("view.png")).parent_path();
        folder_ = test_folder / "current-folder";
        fs::remove_all(folder_);
        fs::create_directories(folder_);

        // The reference: the same run headless, written as the 1280 × 960 view.
        view_png_ = (test_folder / "view.png").string();
        RunResult headless = run_program(program(), GetParam().typed() + "\n",
                                         {{"PLOTFRAME_PNG", view_png_}, {"PLOTFRAME_PNG_VIEW", "4:3"}});
        ASSERT_EQ(headless.status, 0) << headless.out << headless.err;
        view_ = read_png(view_png_);
        ASSERT_TRUE(view_.ok) << view_.why;
        ASSERT_EQ(view_.width, 1280);
        ASSERT_EQ(view_.height, 960);
        ASSERT_GT(view_.count(red), 0);
        const std::string canvas_png = (test_folder / "canvas.png").string();
        headless = run_program(program(), GetParam().typed() + "\n", {{"PLOTFRAME_PNG", canvas_png}});
        ASSERT_EQ(headless.status, 0) << headless.out << headless.err;
        canvas_ = read_png(canvas_png);
        ASSERT_TRUE(canvas_.ok) << canvas_.why;

        session_.emplace(WaylandSession::start(WaylandSession::Kind::nested));
        ASSERT_TRUE(session_->ok()) << session_->why();
        Environment environment = session_->environment();
        const char* asan = std::getenv("ASAN_OPTIONS");  // as in ProgramWindow
        environment["ASAN_OPTIONS"] = (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
        run_.emplace(program(), ProgramStart{.environment = environment, .folder = folder_.string()});
        ASSERT_TRUE(run_->started()) << run_->err();
        run_->write_input(GetParam().typed());
    }

    std::string program() const { return GetParam().program; }

    // Waits for the window to be mapped and to show the view, at 1280 × 960, pixel for pixel;
    // where it lies on the output.
    std::optional<WindowArea> see_the_view() {
        std::optional<WindowArea> area = session_->wait_for_window(program(), 8000);
        EXPECT_TRUE(area) << "no window; standard error:\n" << run_->err();
        if (!area) return std::nullopt;
        EXPECT_EQ(area->width, 1280);
        EXPECT_EQ(area->height, 960);
        expect_inside_the_output(*area, *session_);
        long differing = -1;
        if (!eventually([&] { return (differing = differing_from_the_view(cropped(session_->screenshot(), *area), view_)) == 0; },
                        4000)) {
            ADD_FAILURE() << differing << " window pixels differ from the view";
            return std::nullopt;
        }
        return area;
    }

    // Enter typed with weston's X window focused, the compositor giving it to the window.
    void press_enter() {
        ASSERT_TRUE(session_->focus());
        ASSERT_TRUE(session_->type_keys("Return"));
    }

    void expect_a_normal_end_with_nothing_on_standard_error() {
        if (GetParam().waits_for_a_key_after_the_chart) {
            EXPECT_TRUE(run_->read_until("eps=", 5000)) << "no data report after the chart";
            run_->close_input();
        }
        EXPECT_EQ(run_->wait_for_exit(5000).status, 0);
        EXPECT_EQ(run_->err(), "");
    }

    fs::path folder_;
    std::string view_png_;
    PngImage view_, canvas_;
    std::optional<WaylandSession> session_;
    std::optional<RunningProgram> run_;
};

// Resized by dragging the window's lower right corner 280 pixels left and 360 up: a shape
// wider than 4:3, so the picture gets bars left and right.
TEST_P(WaylandWindow, shows_the_view_at_1280_by_960_letterboxed_when_resized_and_ends_at_enter) {
    const std::optional<WindowArea> area = see_the_view();
    ASSERT_TRUE(area);

    const int corner_x = area->x + area->width + 4, corner_y = area->y + area->height + 4;  // in the border
    ASSERT_TRUE(session_->drag(corner_x, corner_y, corner_x - 280, corner_y - 360));
    ASSERT_TRUE(session_->park_pointer());  // its resize cursor off the picture
    std::optional<WindowArea> resized;
    ASSERT_TRUE(eventually(
        [&] {
            resized = session_->wait_for_window(program(), 0);
            return resized && resized->width == 1000 && resized->height == 600;
        },
        4000))
        << "the window is " << (resized ? std::to_string(resized->width) + " x " + std::to_string(resized->height) : "gone");
    Comparison last;
    EXPECT_TRUE(eventually(
        [&] {
            const Screenshot window = cropped(session_->screenshot(), *resized);
            if (!window.ok) return false;
            last = compare(window, canvas_);
            return last.mismatches == 0;
        },
        4000))
        << last.mismatches << " mismatches, first:\n" << last.first;
    press_enter();
    expect_a_normal_end_with_nothing_on_standard_error();
}

TEST_P(WaylandWindow, the_close_button_ends_the_wait_like_enter) {
    const std::optional<WindowArea> area = see_the_view();
    ASSERT_TRUE(area);
    // The decorations may come a frame after the surface, and be drawn again: the button where
    // two screenshots in a row show it.
    std::optional<std::pair<int, int>> button;
    std::pair<int, int> before{-1, -1};
    ASSERT_TRUE(eventually(
        [&] {
            if (button) before = *button;
            button = close_button(session_->screenshot(), *area);
            return button && *button == before;
        },
        3000))
        << "no close button above the window";
    EXPECT_LT(button->second, area->y);
    ASSERT_TRUE(session_->click(button->first, button->second));
    expect_a_normal_end_with_nothing_on_standard_error();
}

TEST_P(WaylandWindow, ctrl_t_saves_the_table) {
    const std::string table_csv = temporary_path("table.csv");
    RunResult headless = run_program(GetParam().program, GetParam().typed() + "\n",
                                     {{"PLOTFRAME_PNG", "/dev/null"}, {"PLOTFRAME_TABLE", table_csv}});
    ASSERT_EQ(headless.status, 0) << headless.err;
    ASSERT_TRUE(see_the_view());
    ASSERT_TRUE(session_->focus());
    ASSERT_TRUE(session_->type_keys("ctrl+t"));
    const std::regex saved("^Table saved to ([^\n]*\\.csv) \\(\\d+ rows\\)\n$");
    std::smatch name;
    std::string err;
    EXPECT_TRUE(eventually([&] { return std::regex_match(err = run_->err(), name, saved); }, 5000))
        << "standard error:\n" << err;
    ASSERT_TRUE(name.size() == 2);
    EXPECT_TRUE(file_text(folder_ / name[1].str()) == file_text(table_csv))
        << "the saved table differs from PLOTFRAME_TABLE's file";
    ASSERT_TRUE(session_->type_keys("Return"));
    if (GetParam().waits_for_a_key_after_the_chart) {
        EXPECT_TRUE(run_->read_until("eps=", 5000));
        run_->close_input();
    }
    EXPECT_EQ(run_->wait_for_exit(5000).status, 0);
}

TEST_P(WaylandWindow, ctrl_s_saves_the_view) {
    ASSERT_TRUE(see_the_view());
    ASSERT_TRUE(session_->focus());
    ASSERT_TRUE(session_->type_keys("ctrl+s"));
    const std::regex saved("^Chart saved to ([^\n]*) \\(1280 × 960\\)\n$");
    std::smatch name;
    std::string err;
    EXPECT_TRUE(eventually([&] { return std::regex_match(err = run_->err(), name, saved); }, 5000))
        << "standard error:\n" << err;
    ASSERT_TRUE(name.size() == 2);
    std::ifstream view_file(view_png_, std::ios::binary), saved_file(folder_ / name[1].str(), std::ios::binary);
    const std::string view_bytes{std::istreambuf_iterator<char>(view_file), std::istreambuf_iterator<char>()};
    const std::string saved_bytes{std::istreambuf_iterator<char>(saved_file), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(saved_bytes == view_bytes) << "the snapshot differs from PLOTFRAME_PNG_VIEW=4:3's file";
    ASSERT_TRUE(session_->type_keys("Return"));
    if (GetParam().waits_for_a_key_after_the_chart) {
        EXPECT_TRUE(run_->read_until("eps=", 5000));
        run_->close_input();
    }
    EXPECT_EQ(run_->wait_for_exit(5000).status, 0);
}

// As on X11: the waiting chart sleeps in at most two threads (the program's and none of a GPU
// driver's pool), does not wake to look, and Enter still ends the wait at once.
TEST_P(WaylandWindow, a_waiting_chart_sleeps_in_at_most_two_threads_and_enter_wakes_it_at_once) {
    ASSERT_TRUE(see_the_view());
    ASSERT_TRUE(session_->focus());
    EXPECT_LE(threads_of(run_->pid()), 2);
    ASSERT_NO_FATAL_FAILURE(expect_sleep_until_enter(*run_, GetParam().waits_for_a_key_after_the_chart,
                                                     [&] { return session_->type_keys("Return"); }));
    expect_a_normal_end_with_nothing_on_standard_error();
}

// As on X11: a signal ends the sleeping chart at once, the program dying of it.
TEST_P(WaylandWindow, a_waiting_chart_ends_at_once_on_sigterm) {
    ASSERT_TRUE(see_the_view());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well asleep
    const auto sent = Clock::now();
    ASSERT_TRUE(run_->send(SIGTERM));
    const ProgramEnd end = run_->wait_for_exit(2000);
    EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(300)) << "the signal was acted on late";
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_EQ(run_->err(), "");
}

// The window is the program's own Wayland client drawing into shared memory: neither SDL nor a
// GL driver (libEGL, Mesa's) nor libdecor is loaded, which before the first frame cost some
// 95 ms together.
TEST_P(WaylandWindow, shows_the_chart_without_sdl_gl_or_libdecor) {
    ASSERT_TRUE(see_the_view());
    std::ifstream maps("/proc/" + std::to_string(run_->pid()) + "/maps");
    std::string line;
    std::vector<std::string> loaded;
    while (std::getline(maps, line))
        for (const char* library : {"libSDL2", "libEGL", "libGL", "dri.so", "libdecor"})
            if (line.find(library) != std::string::npos) loaded.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_TRUE(loaded.empty()) << "loaded: " << loaded.front();
    press_enter();
    expect_a_normal_end_with_nothing_on_standard_error();
}

// The compositor going away while the chart waits (it crashed, the session ended) takes the
// window with it: the wait for Enter ends as at the close button, and the program goes on
// (transient to its report), nothing said but its own.
TEST_P(WaylandWindow, losing_the_compositor_ends_the_wait_like_the_close_button) {
    ASSERT_TRUE(see_the_view());
    session_->stop();
    expect_a_normal_end_with_nothing_on_standard_error();
}

const ChartDialogue wayland_cases[] = {chart_dialogue("transient"), chart_dialogue("mikhailov")};  // with the report; with a dialogue

INSTANTIATE_TEST_SUITE_P(TwoPrograms, WaylandWindow, testing::ValuesIn(wayland_cases),
                         [](const testing::TestParamInfo<ChartDialogue>& param) { return std::string(param.param.program); });

// The title bar weston leaves to the program, as on X11's SaveNotice: Ctrl+S in a read-only
// folder. The bar shows the failure as the title does: longer than the bar, so it fills the bar
// from its first square to the close button in the last, the program's name (the very glyphs of
// the name-only bar) at its start; five seconds on, the bar has the name alone again, and the
// wait sleeps after that.
TEST(WaylandSaveNotice, ctrl_s_in_a_read_only_folder_shows_why_in_the_programs_own_bar_then_its_name) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "weston"})
        if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
    if (const std::string why = why_not_as_nobody(); !why.empty()) GTEST_SKIP() << why;
    const fs::path folder = read_only_folder_of_nobody();
    WaylandSession session = WaylandSession::start(WaylandSession::Kind::nested);
    ASSERT_TRUE(session.ok()) << session.why();
    Environment environment = session.environment();
    // nobody reaches the compositor's socket; the rest of its runtime folder stays closed.
    const fs::path runtime = environment["XDG_RUNTIME_DIR"];
    ASSERT_EQ(::chmod(runtime.c_str(), 0711), 0);
    ASSERT_EQ(::chmod((runtime / environment["WAYLAND_DISPLAY"]).c_str(), 0777), 0);
    environment["ASAN_OPTIONS"] = without_leak_reports();
    RunningProgram run("ampphase", {.environment = environment, .folder = folder.string(), .user = "nobody"});
    ASSERT_TRUE(run.started()) << run.err();
    const std::optional<WindowArea> area = session.wait_for_window("ampphase", 8000);
    ASSERT_TRUE(area) << "no window; standard error:\n" << run.err();
    ASSERT_EQ(area->width, 1280);

    // The bar's pixels: bar_height (32) rows right above the picture, as wide as it.
    constexpr int bar = 32, cell = 16;  // the font's 8 × 8 glyphs at twice their size
    auto bar_now = [&] {
        const Screenshot shot = session.screenshot();
        return cropped(shot, WindowArea{area->x, area->y - bar, area->width, bar});
    };
    auto ink_in = [](const Screenshot& shot, int from_x, int to_x) {
        for (int y = 0; y < shot.height; ++y)
            for (int x = from_x; x < to_x; ++x)
                if (int(shot.at(x, y)[0]) + shot.at(x, y)[1] + shot.at(x, y)[2] > 3 * 160) return true;
        return false;
    };
    Screenshot name_only, previous;
    ASSERT_TRUE(eventually(
        [&] {
            previous = std::exchange(name_only, bar_now());
            return name_only.ok && previous.ok && name_only.pixels == previous.pixels && ink_in(name_only, 0, area->width);
        },
        4000))
        << "no steady title bar above the window";
    // "ampphase" in the middle: 8 cells.
    const int name_left = (area->width - 8 * cell) / 2;
    ASSERT_TRUE(ink_in(name_only, name_left, name_left + 8 * cell));
    ASSERT_FALSE(ink_in(name_only, bar, name_left));

    ASSERT_TRUE(session.focus());
    ASSERT_TRUE(session.type_keys("ctrl+s"));
    const auto pressed = Clock::now();
    Screenshot notice;
    EXPECT_TRUE(eventually([&] { return (notice = bar_now()).ok && notice.pixels != name_only.pixels; }, 2000))
        << "the bar still shows the name alone";
    EXPECT_TRUE(run.err().find("cannot write ampphase-") != std::string::npos) << run.err();
    ASSERT_TRUE(notice.ok);
    // The text from the first square's end to the close button's start, 76 cells, with the
    // name's glyphs first and the button as it was.
    EXPECT_TRUE(ink_in(notice, bar, bar + cell)) << "the first cell is empty";
    EXPECT_TRUE(ink_in(notice, area->width - bar - cell, area->width - bar)) << "the last cell is empty";
    long name_differs = 0, button_differs = 0;
    for (int y = 0; y < bar; ++y) {
        for (int x = 0; x < 8 * cell; ++x) name_differs += notice.at(bar + x, y) != name_only.at(name_left + x, y);
        for (int x = area->width - bar; x < area->width; ++x) button_differs += notice.at(x, y) != name_only.at(x, y);
    }
    EXPECT_EQ(name_differs, 0) << "the bar does not begin with the program's name";
    EXPECT_EQ(button_differs, 0) << "the text reaches the close button";
    // Still there two seconds on, the name alone again within seven.
    std::this_thread::sleep_for(std::chrono::seconds(2) - (Clock::now() - pressed));
    EXPECT_TRUE(bar_now().pixels == notice.pixels) << "the notice left the bar before 2 s";
    EXPECT_TRUE(eventually([&] { return bar_now().pixels == name_only.pixels; }, 5000)) << "the bar keeps the notice";
    EXPECT_TRUE(fs::is_empty(folder));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(context_switches_over(run.pid(), std::chrono::seconds(3)), 1) << "context switches in 3 s after the notice";
    ASSERT_TRUE(session.type_keys("Return"));
    EXPECT_EQ(run.wait_for_exit(5000).status, 0) << run.err();
    fs::remove_all(folder);
}

// Both an X display and a Wayland compositor, as a GNOME or KDE session has them: a weston
// nested on its Xvfb, DISPLAY naming that Xvfb too. The session is served by Wayland unless
// SDL_VIDEODRIVER asks for X11.
struct DriverChoiceCase {
    const char* name;
    const char* sdl_videodriver;  // nullptr: unset
    bool on_wayland;
};

void PrintTo(const DriverChoiceCase& choice, std::ostream* out) { *out << choice.name; }

class WaylandBesideX11 : public testing::TestWithParam<DriverChoiceCase> {};

TEST_P(WaylandBesideX11, the_window_opens_where_the_session_asks) {
    for (const char* tool : {"Xvfb", "xdotool", "weston"})
        if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const WaylandSession session = WaylandSession::start(WaylandSession::Kind::nested);
    ASSERT_TRUE(session.ok()) << session.why();
    Environment environment = session.environment();
    environment["DISPLAY"] = session.x_display_name();
    if (GetParam().sdl_videodriver != nullptr) environment["SDL_VIDEODRIVER"] = GetParam().sdl_videodriver;
    RunningProgram run("ampphase", {.environment = environment});
    ASSERT_TRUE(run.started()) << run.err();
    std::string found;
    if (GetParam().on_wayland) {
        EXPECT_TRUE(session.wait_for_window("ampphase", 8000)) << "no window in the compositor; standard error:\n" << run.err();
        EXPECT_NE(run_x_tool(session.x_display_name(), {"xdotool", "search", "--onlyvisible", "--name", "^ampphase$"}, found), 0)
            << "an X window of the program's";
    } else {
        EXPECT_EQ(run_x_tool(session.x_display_name(),
                             {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^ampphase$"}, found, 8000),
                  0)
            << "no X window; standard error:\n" << run.err();
        EXPECT_FALSE(session.wait_for_window("ampphase", 0)) << "a window in the compositor";
    }
    run.write_input("\n");
    EXPECT_EQ(run.wait_for_exit(5000).status, 0);
    EXPECT_EQ(run.err(), "");
}

const DriverChoiceCase driver_choices[] = {
    {"both_set", nullptr, true},
    {"sdl_videodriver_wayland", "wayland", true},
    {"sdl_videodriver_x11", "x11", false},
};
INSTANTIATE_TEST_SUITE_P(Choices, WaylandBesideX11, testing::ValuesIn(driver_choices),
                         [](const testing::TestParamInfo<DriverChoiceCase>& param) { return std::string(param.param.name); });

// Every pixel of the window against the canvas by the nearest rule, counted independently of
// the program's drawing: each device pixel of the largest centred 4:3 area shows the canvas
// pixel under its centre, the rest is black. A compositor that smoothed the picture changes the
// pixels at the blocks' edges; one that doubled a picture of half the size loses canvas pixels.
long differing_from_the_canvas(const Screenshot& window, const PngImage& canvas) {
    if (!window.ok) return -1;
    int area_x = 0, area_y = 0, area_width = window.width, area_height = window.height;
    if (window.width * 3 <= window.height * 4) {
        area_height = window.width * 3 / 4;
        area_y = (window.height - area_height) / 2;
    } else {
        area_width = window.height * 4 / 3;
        area_x = (window.width - area_width) / 2;
    }
    long differing = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const bool inside = x >= area_x && x < area_x + area_width && y >= area_y && y < area_y + area_height;
            const Rgb expected = inside ? standard_palette[std::size_t(canvas.at((2 * (x - area_x) + 1) * canvas_width / (2 * area_width),
                                                                                 (2 * (y - area_y) + 1) * canvas_height / (2 * area_height)) & 15)]
                                        : Rgb{0, 0, 0};
            differing += window.at(x, y) != expected;
        }
    return differing;
}

// A screen at scale 2, 800 × 550 logical pixels (1600 × 1100 device): the window starts at
// 640 × 480 logical, the largest 4:3 size that fits, drawn at the device's pixels, so that it
// shows the 1280 × 960 view pixel for pixel; nothing smoothed, nothing doubled; the whole
// window with its title bar on the screen.
TEST(WaylandScaled, at_scale_2_the_window_is_the_view_pixel_for_pixel_inside_the_screen) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "weston"})
        if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const ChartDialogue& dialogue = chart_dialogues[3];
    const std::string view_png = temporary_path("scaled-view.png");
    RunResult headless = run_program(dialogue.program, dialogue.typed() + "\n",
                                     {{"PLOTFRAME_PNG", view_png}, {"PLOTFRAME_PNG_VIEW", "4:3"}});
    ASSERT_EQ(headless.status, 0) << headless.err;
    const PngImage view = read_png(view_png);
    ASSERT_TRUE(view.ok) << view.why;

    const WaylandSession session = WaylandSession::start(WaylandSession::Kind::nested, 2);
    ASSERT_TRUE(session.ok()) << session.why();
    RunningProgram run(dialogue.program, {.environment = session.environment()});
    ASSERT_TRUE(run.started()) << run.err();
    run.write_input(dialogue.typed());
    const std::optional<WindowArea> area = session.wait_for_window(dialogue.program, 8000);
    ASSERT_TRUE(area) << "no window; standard error:\n" << run.err();
    EXPECT_EQ(area->width, 640);
    EXPECT_EQ(area->height, 480);
    expect_inside_the_output(*area, session);
    long differing = -1;
    EXPECT_TRUE(eventually(
        [&] {
            return (differing = differing_from_the_view(cropped(session.screenshot(), area->in_device_pixels(2)), view)) == 0;
        },
        4000))
        << differing << " window pixels differ from the view";
    ASSERT_TRUE(session.focus());
    ASSERT_TRUE(session.type_keys("KP_Enter"));
    EXPECT_EQ(run.wait_for_exit(5000).status, 0);
    EXPECT_EQ(run.err(), "");
}

// What the compositor has to read for the first frame: one buffer, the window's surface at the
// device's pixels (title bar, margin and picture), not a frame buffer with the picture's on top
// of it, which weston read whole, the part the picture hides as well (4 ms of its first frame at
// scale 2). Told by libwayland's own log of the program's requests (WAYLAND_DEBUG).
TEST(WaylandScaled, the_first_frame_is_one_buffer_of_the_windows_size) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "weston"})
        if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const ChartDialogue& dialogue = chart_dialogues[3];
    const WaylandSession session = WaylandSession::start(WaylandSession::Kind::nested, 2);
    ASSERT_TRUE(session.ok()) << session.why();
    Environment environment = session.environment();
    environment["WAYLAND_DEBUG"] = "client";
    RunningProgram run(dialogue.program, {.environment = environment});
    ASSERT_TRUE(run.started()) << run.err();
    run.write_input(dialogue.typed());
    const std::optional<WindowArea> area = session.wait_for_window(dialogue.program, 8000);
    ASSERT_TRUE(area) << "no window";
    ASSERT_TRUE(session.focus());
    ASSERT_TRUE(session.type_keys("KP_Enter"));
    EXPECT_EQ(run.wait_for_exit(5000).status, 0);

    // " -> wl_shm_pool@19.create_buffer(new id wl_buffer@20, 0, 1312, 1056, 5248, 0)", up to the
    // first commit of a surface with a buffer attached.
    const std::regex made(R"(-> wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+),)");
    std::istringstream log(run.err());
    std::vector<std::pair<int, int>> buffers;
    bool attached = false, committed = false;
    for (std::string line; !committed && std::getline(log, line);) {
        std::smatch size;
        if (std::regex_search(line, size, made)) buffers.emplace_back(std::stoi(size[1]), std::stoi(size[2]));
        attached = attached || line.find(".attach(wl_buffer@") != std::string::npos;
        committed = attached && line.find("wl_surface@") != std::string::npos && line.find(".commit()") != std::string::npos;
    }
    ASSERT_TRUE(committed) << "no frame in the log";
    EXPECT_EQ(buffers, (std::vector<std::pair<int, int>>{{area->outer_width * 2, area->outer_height * 2}}));
}

// --- On sway, headless at scale 1.5: a fractional scale, and keys from a virtual keyboard ------

// mikhailov's chart on a sway whose screen is 1920 × 1080 device pixels at 1.5 (1280 × 720
// logical), where only wtype's virtual keyboards type: each one brings a keyboard to the seat,
// with wtype's own keymap, and takes it away when it ends.
class WaylandOnSway : public testing::Test {
protected:
    void SetUp() override {
        const ChartDialogue& dialogue = chart_dialogues[3];
        const std::string canvas_png = temporary_path("sway-canvas.png");
        RunResult headless = run_program(dialogue.program, dialogue.typed() + "\n", {{"PLOTFRAME_PNG", canvas_png}});
        ASSERT_EQ(headless.status, 0) << headless.err;
        canvas_ = read_png(canvas_png);
        ASSERT_TRUE(canvas_.ok) << canvas_.why;
        folder_ = fs::path(canvas_png).parent_path() / "sway-folder";
        fs::create_directories(folder_);
        session_.emplace(SwaySession::start());
        if (!session_->ok() && session_->why().find("not installed") != std::string::npos) GTEST_SKIP() << session_->why();
        ASSERT_TRUE(session_->ok()) << session_->why();
        run_.emplace(dialogue.program, ProgramStart{.environment = session_->environment(), .folder = folder_.string()});
        ASSERT_TRUE(run_->started()) << run_->err();
        run_->write_input(dialogue.typed());
    }

    // The window mapped and showing the chart; where it lies (logical pixels).
    std::optional<WindowArea> see_the_chart() {
        std::optional<WindowArea> area = session_->wait_for_window("mikhailov", 8000);
        EXPECT_TRUE(area) << "no window; standard error:\n" << run_->err();
        if (!area) return std::nullopt;
        long differing = -1;
        const WindowArea device = {area->x * 3 / 2, area->y * 3 / 2, area->width * 3 / 2, area->height * 3 / 2};
        EXPECT_TRUE(eventually(
            [&] { return (differing = differing_from_the_canvas(cropped(session_->screenshot(), device), canvas_)) == 0; },
            4000))
            << differing << " window pixels differ from the canvas drawn by the nearest rule";
        return area;
    }

    fs::path folder_;
    PngImage canvas_;
    std::optional<SwaySession> session_;
    std::optional<RunningProgram> run_;
};

// The start-up size is the 4:3 view's fitted to the logical screen: 640 × 480 logical on
// 1280 × 720, which is 960 × 720 device pixels, each of them drawn by the program, so every
// canvas pixel is there in whole device pixels and nothing is smoothed.
TEST_F(WaylandOnSway, at_scale_1_5_every_canvas_pixel_is_on_the_screen_and_the_window_inside_it) {
    const std::optional<WindowArea> area = see_the_chart();
    ASSERT_TRUE(area);
    EXPECT_EQ(area->width, 640);
    EXPECT_EQ(area->height, 480);
    EXPECT_GE(area->x, 0);
    EXPECT_GE(area->y, 0);
    EXPECT_LE(area->x + area->width, SwaySession::logical_width);
    EXPECT_LE(area->y + area->height, SwaySession::logical_height);
    ASSERT_TRUE(session_->type({"-k", "Return"}));
    EXPECT_EQ(run_->wait_for_exit(5000).status, 0);
    EXPECT_EQ(run_->err(), "");
}

// wtype's keymap puts each key it types at a code of its own (Return at the place of Escape):
// the keys are known by their keysyms. Ctrl+S saves and the wait goes on; Enter ends it.
TEST_F(WaylandOnSway, keys_typed_with_a_keymap_of_their_own_are_understood) {
    ASSERT_TRUE(see_the_chart());
    ASSERT_TRUE(session_->type({"-M", "ctrl", "-k", "s", "-m", "ctrl"}));
    EXPECT_TRUE(eventually([&] { return run_->err().starts_with("Chart saved to "); }, 5000)) << run_->err();
    EXPECT_EQ(names_in(folder_).size(), 1u);
    ASSERT_TRUE(session_->type({"-k", "KP_Enter"}));
    EXPECT_EQ(run_->wait_for_exit(5000).status, 0);
}

// A keyboard that goes and comes back (capabilities keyboard, none, keyboard: one wtype that
// ends, then another) is taken again: Enter on the second ends the wait.
TEST_F(WaylandOnSway, a_keyboard_that_goes_and_comes_back_still_ends_the_wait) {
    ASSERT_TRUE(see_the_chart());
    ASSERT_TRUE(session_->type({"-k", "Shift_L"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the seat without a keyboard again
    ASSERT_TRUE(session_->type({"-k", "Return"}));
    EXPECT_EQ(run_->wait_for_exit(5000).status, 0);
    EXPECT_EQ(run_->err(), "");
}

// A compositor without a seat (no keyboard, no pointer: weston's headless backend) has no way
// to press Enter in a window: the program takes it as no display, as it does a display that
// does not answer, in its own words and nothing else.
TEST(WaylandWithoutSeat, only_the_program_speaks_graphics_hardware_not_detected) {
    if (!installed("weston")) GTEST_SKIP() << "weston is not installed";
    const WaylandSession session = WaylandSession::start(WaylandSession::Kind::headless);
    ASSERT_TRUE(session.ok()) << session.why();
    for (const char* program : {"transient", "ampphase"}) {
        SCOPED_TRACE(program);
        RunResult run = run_program(program, "\n", session.environment(), 10);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "Graphics hardware not detected\r\n");
        EXPECT_EQ(run.err, "");
    }
}

// The same compositor beside an X display: X11 is the fallback, and the window opens there.
TEST(WaylandWithoutSeat, with_an_x_display_beside_it_the_window_opens_on_x11) {
    if (!installed("weston")) GTEST_SKIP() << "weston is not installed";
    const XServer x = XServer::start();
    if (!x.ok()) GTEST_SKIP() << x.why();
    const WaylandSession session = WaylandSession::start(WaylandSession::Kind::headless);
    ASSERT_TRUE(session.ok()) << session.why();
    Environment environment = session.environment();
    environment["DISPLAY"] = x.display_name();
    RunningProgram run("ampphase", {.environment = environment});
    ASSERT_TRUE(run.started()) << run.err();
    EXPECT_NE(x.wait_for_window("ampphase", 8000), 0u) << "no X window; standard error:\n" << run.err();
    run.write_input("\n");
    EXPECT_EQ(run.wait_for_exit(5000).status, 0);
    EXPECT_EQ(run.err(), "");
}

// A display number no server has (none of its lock file and socket is there).
std::string display_without_a_server() {
    for (int number = 4000; number < 4100; ++number) {
        const std::string digits = std::to_string(number);
        if (!fs::exists("/tmp/.X" + digits + "-lock") && !fs::exists("/tmp/.X11-unix/X" + digits)) return ":" + digits;
    }
    return "";
}

// A display that does not answer is no display: the program says so in its own words and
// nothing else, ends normally. (Left to itself SDL would go on to try Wayland, and libwayland,
// finding no XDG_RUNTIME_DIR, would print a complaint of its own.)
TEST(DisplayWithoutServer, only_the_program_speaks_graphics_hardware_not_detected) {
    const std::string display = display_without_a_server();
    ASSERT_FALSE(display.empty()) << "no free display number in 4000..4099";
    for (const char* program : {"transient", "ampphase"}) {
        SCOPED_TRACE(program);
        RunResult run = run_program(program, "\n", {{"DISPLAY", display}, {"XDG_RUNTIME_DIR", ""}}, 10);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "Graphics hardware not detected\r\n");
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
