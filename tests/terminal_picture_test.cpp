// The programs in real terminal emulators on a private X server, without a desktop
// session for the program itself (DISPLAY unset in its shell): xterm as a VT340 shows the chart
// as a sixel image, kitty through its graphics protocol. The dialogue is typed into the
// terminal's window; the window is read back and the chart found in it must show the headless
// PNG at the centre of every canvas pixel's scaled cell. Enter closes it: the shell's prompt
// then comes back below the picture, which stays on the screen. Through tmux (passthrough on)
// the picture must lie in the pane and leave tmux's status line as it was.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "chart_dialogues.hpp"
#include "eventually.hpp"
#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "tmux_session.hpp"
#include "x_display.hpp"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using Rgb = std::array<std::uint8_t, 3>;

constexpr int canvas_width = 640, canvas_height = 200;
// A sixel colour register holds whole percents: 0x55 comes back as 33 % = 84, 0xAA as 67 % = 171.
constexpr int colour_tolerance = 2;

bool shows(const Rgb& pixel, const Rgb& colour) {
    for (std::size_t k = 0; k < 3; ++k)
        if (std::abs(int(pixel[k]) - int(colour[k])) > colour_tolerance) return false;
    return true;
}

// The shell's prompt: two cells on the terminal's green (SGR 42), a colour no chart has.
bool prompt_green(const Rgb& pixel) { return pixel[0] < 40 && pixel[1] >= 190 && pixel[1] <= 220 && pixel[2] < 40; }

// Where the picture lies in the window: the bounding box of its light cyan background, which
// every program's canvas shows on each of its four edges.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};
Area picture_area(const Screenshot& shot) {
    int left = shot.width, right = -1, top = shot.height, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shows(shot.at(x, y), standard_palette[light_cyan])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

struct Comparison {
    Area area;
    int mismatches = -1;  // -1: no picture found
    std::string first;    // the first few, described
};

// Where the picture was found, and its first mismatches: what a failed comparison says.
std::string described(const Comparison& c) {
    return "picture at " + std::to_string(c.area.x) + ", " + std::to_string(c.area.y) + ", " + std::to_string(c.area.width) +
           " x " + std::to_string(c.area.height) + "; first mismatches:\n" + c.first;
}

// Every canvas pixel against the screen pixel at the centre of its cell in the picture.
Comparison compare(const Screenshot& shot, const PngImage& canvas) {
    Comparison result;
    result.area = picture_area(shot);
    const Area& area = result.area;
    if (area.width < canvas_width || area.height < canvas_height) return result;  // none, or one that drops pixels
    result.mismatches = 0;
    for (int y = 0; y < canvas_height; ++y) {
        for (int x = 0; x < canvas_width; ++x) {
            const int sx = area.x + (2 * x + 1) * area.width / (2 * canvas_width);
            const int sy = area.y + (2 * y + 1) * area.height / (2 * canvas_height);
            const Rgb& seen = shot.at(sx, sy);
            if (!shows(seen, standard_palette[std::size_t(canvas.at(x, y))]) && ++result.mismatches <= 5)
                result.first += "canvas (" + std::to_string(x) + ", " + std::to_string(y) + ") colour " +
                                std::to_string(canvas.at(x, y)) + " shown as " + std::to_string(seen[0]) + "," +
                                std::to_string(seen[1]) + "," + std::to_string(seen[2]) + "\n";
        }
    }
    return result;
}

// A picture of any size against the canvas: each screen pixel of it shows one of the colours of
// the canvas pixels whose centres fall inside it (one pixel curves may win over the background),
// and the picture is 4:3 within a pixel, so none of it is cut off.
Comparison compare_at_any_size(const Screenshot& shot, const PngImage& canvas) {
    Comparison result;
    result.area = picture_area(shot);
    const Area& area = result.area;
    if (area.width < 8 || std::abs(area.width * 3 - area.height * 4) > 4 * 3) return result;
    result.mismatches = 0;
    // The canvas pixels [first, end) whose centres fall in picture pixel p: (2k + 1)·P in
    // [2p·C, 2(p + 1)·C); where none does (scaled up), the one nearest to its centre.
    auto inside = [](int p, int canvas_size, int picture_size) {
        auto first = [&](int q) { return std::max(0, (2 * q * canvas_size - picture_size + 2 * picture_size - 1) / (2 * picture_size)); };
        const int begin = first(p), end = std::min(first(p + 1), canvas_size);
        if (end > begin) return std::pair{begin, end};
        const int nearest = (2 * p + 1) * canvas_size / (2 * picture_size);
        return std::pair{nearest, nearest + 1};
    };
    for (int y = 0; y < area.height; ++y) {
        const auto [top, bottom] = inside(y, canvas_height, area.height);
        for (int x = 0; x < area.width; ++x) {
            const auto [left, right] = inside(x, canvas_width, area.width);
            const Rgb& seen = shot.at(area.x + x, area.y + y);
            bool found = false;
            for (int cy = top; cy < bottom && !found; ++cy)
                for (int cx = left; cx < right && !found; ++cx)
                    found = shows(seen, standard_palette[std::size_t(canvas.at(cx, cy))]);
            if (!found && ++result.mismatches <= 5)
                result.first += "screen (" + std::to_string(x) + ", " + std::to_string(y) + ") shows " +
                                std::to_string(seen[0]) + "," + std::to_string(seen[1]) + "," + std::to_string(seen[2]) + "\n";
        }
    }
    return result;
}

struct TerminalKind {
    const char* name;
    std::vector<std::string> command;       // up to the shell command line, which follows
    std::vector<std::string> environment;   // for the emulator
    std::string before_the_program = "";    // shell commands run first, in the terminal
    bool in_tmux = false;                   // the shell runs in tmux, which the program is to see
    int picture_width = 0, picture_height = 0;  // in tmux: what the pane's rows leave room for
};

// The pseudo-terminal's record of its size in pixels set to nothing, as a link that carries only
// rows and columns leaves it.
const std::string without_pixel_size =
    "python3 -c 'import fcntl, struct, termios; rows, columns, _, _ = struct.unpack(\"HHHH\", "
    "fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))); "
    "fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack(\"HHHH\", rows, columns, 0, 0))'; ";

const TerminalKind xterm_vt340 = {
    "xterm",
    {"xterm", "-ti", "vt340", "-xrm", "XTerm*sixelScrolling: true", "-geometry", "110x40", "-e", "sh", "-c"},
    {}};
// xterm with cells of 7 × 14 on a pseudo-terminal without a pixel size: Debian's xterm answers
// neither a cell's size (CSI 16 t) nor its window's by default, so a cell is taken as 8 × 16 and
// the prompt goes where xterm leaves the cursor after the image. With allowWindowOps it answers
// the cell's: a 640 × 480 picture covers 35 rows, which the cursor goes down.
const TerminalKind xterm_7x14 = {
    "xterm_7x14",
    {"xterm", "-ti", "vt340", "-xrm", "XTerm*sixelScrolling: true", "-fn", "7x14", "-geometry", "110x40", "-e", "sh",
     "-c"},
    {},
    without_pixel_size};
const TerminalKind xterm_7x14_window_ops = {
    "xterm_7x14_window_ops",
    {"xterm", "-ti", "vt340", "-xrm", "XTerm*sixelScrolling: true", "-xrm", "XTerm*allowWindowOps: true", "-fn",
     "7x14", "-geometry", "110x40", "-e", "sh", "-c"},
    {},
    without_pixel_size};
// Debian's kitty under Xvfb: Mesa's software OpenGL, the X11 backend, a window of 100 × 34 cells.
// tmux with passthrough, its server gone when the terminal is (exit-unattached). The pane is
// full of text when the program starts (seq), so the room the picture needs is scrolled.
std::vector<std::string> tmux_session(const std::string& name) {
    return {"tmux", "-L", "plotframe-" + name, "-f", "/dev/null", "start-server", ";", "set-option", "-g",
            "allow-passthrough", "on", ";", "set-option", "-g", "exit-unattached", "on", ";", "new-session"};
}
// xterm's sixel through tmux, at sizes where the picture, 4:3 in the rows of the pane (the
// window's rows less tmux's status line) but the cursor's, reaches the pane's last row but one
// and where it does not. Cells of 6 × 13 (xterm's default font): at 116 × 38 the pane's 37 rows
// leave 36 · 13 = 468 pixels, so 624 × 468; at 116 × 40 (494 pixels) and 120 × 45 the largest,
// 640 × 480. Each in a fresh pane and in one full of text (seq), where the room the picture
// needs below the dialogue is scrolled.
TerminalKind xterm_in_tmux(const char* name, const char* geometry, int picture_width, bool full_pane) {
    std::vector<std::string> command = {"xterm", "-ti", "vt340", "-xrm", "XTerm*sixelScrolling: true", "-geometry",
                                        geometry, "-e"};
    for (const std::string& word : tmux_session(name)) command.push_back(word);
    return {name, command, {}, full_pane ? "seq 1 60; " : "", true, picture_width, picture_width * 3 / 4};
}
const TerminalKind xterm_tmux_116x38 = xterm_in_tmux("xterm_tmux_116x38", "116x38", 624, false);
const TerminalKind xterm_tmux_116x40 = xterm_in_tmux("xterm_tmux_116x40", "116x40", 640, false);
const TerminalKind xterm_tmux_120x45 = xterm_in_tmux("xterm_tmux_120x45", "120x45", 640, false);
const TerminalKind xterm_tmux_116x38_full = xterm_in_tmux("xterm_tmux_116x38_full", "116x38", 624, true);
const TerminalKind xterm_tmux_116x40_full = xterm_in_tmux("xterm_tmux_116x40_full", "116x40", 640, true);
const TerminalKind xterm_tmux_120x45_full = xterm_in_tmux("xterm_tmux_120x45_full", "120x45", 640, true);
// kitty through tmux at 116 × 38 cells of 9 × 20, in a pane full of text: 36 rows of room; a
// kitty image covers the cells of 640 pixels across, 72, and the 24 rows nearest to 4:3 of
// them: 648 × 480.
TerminalKind kitty_in_tmux() {
    std::vector<std::string> command = {"kitty", "-o", "linux_display_server=x11", "-o", "remember_window_size=no",
                                        "-o", "initial_window_width=116c", "-o", "initial_window_height=38c"};
    for (const std::string& word : tmux_session("kitty_tmux_116x38")) command.push_back(word);
    return {"kitty_tmux_116x38", command, {"LIBGL_ALWAYS_SOFTWARE=1"}, "seq 1 60; ", true, 648, 480};
}
const TerminalKind kitty_tmux_116x38 = kitty_in_tmux();

const TerminalKind kitty = {
    "kitty",
    {"kitty", "-o", "linux_display_server=x11", "-o", "remember_window_size=no", "-o", "initial_window_width=100c",
     "-o", "initial_window_height=34c", "sh", "-c"},
    {"LIBGL_ALWAYS_SOFTWARE=1"}};

struct PictureCase {
    const TerminalKind* terminal;
    std::string program;
    std::vector<std::string> dialogue;  // lines typed before the chart opens
    bool waits_for_a_key_after_the_chart;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.terminal->name << "_" << c.program; }

PictureCase picture_case(const TerminalKind* terminal, const ChartDialogue& d) {
    return {terminal, d.program, d.answers, d.waits_for_a_key_after_the_chart};
}

std::vector<PictureCase> picture_cases() {
    std::vector<PictureCase> cases;
    for (const TerminalKind* terminal : {&xterm_vt340, &kitty})
        for (const ChartDialogue& d : chart_dialogues) cases.push_back(picture_case(terminal, d));
    cases.push_back(picture_case(&xterm_7x14, chart_dialogue("freqchar")));
    cases.push_back(picture_case(&xterm_7x14, chart_dialogue("mikhailov")));
    cases.push_back(picture_case(&xterm_7x14_window_ops, chart_dialogue("mikhailov")));
    return cases;
}

class TerminalPicture : public testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override {
        const PictureCase& c = GetParam();
        for (const char* tool : {"Xvfb", "xdotool", "xwd", c.terminal->command[0].c_str()})
            if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";

        // The reference: the same dialogue headless, its canvas kept as a PNG.
        const std::string png = temporary_path("reference.png");
        std::string input;
        for (const std::string& line : c.dialogue) input += line + "\n";
        RunResult headless = run_program(c.program, input + "\n", {{"PLOTFRAME_PNG", png}});
        ASSERT_EQ(headless.status, 0) << headless.out << headless.err;
        reference_ = read_png(png);
        ASSERT_TRUE(reference_.ok) << reference_.why;

        x_.emplace(XServer::start());
        ASSERT_TRUE(x_->ok()) << x_->why();
        // The program runs in the terminal's shell with no display of its own; its exit status
        // goes to a file, then an interactive shell shows its prompt.
        status_file_ = temporary_path("status");
        title_ = std::string("chart-in-") + c.terminal->name;
        const std::string line =
            std::string(c.terminal->in_tmux ? "unset " : "unset TMUX TMUX_PANE ") +
            "DISPLAY WAYLAND_DISPLAY PLOTFRAME_PNG PLOTFRAME_DRIVER SDL_VIDEODRIVER; " +
            c.terminal->before_the_program + shell_quoted(program_path(c.program)) + "; echo $? >" + shell_quoted(status_file_) + "; exec sh -i";
        std::vector<std::string> command = c.terminal->command;
        command.insert(command.begin() + 1, {"-T", title_});
        command.push_back(line);
        std::vector<std::string> environment = c.terminal->environment;
        environment.push_back("PS1=\x1b[42m$ \x1b[0m");
        ASSERT_TRUE(x_->launch(command, environment));
        window_ = x_->wait_for_window(title_, 15000);
        ASSERT_NE(window_, 0u) << "no terminal window";
        ASSERT_TRUE(x_->focus(window_));
        for (const std::string& typed : c.dialogue) {
            ASSERT_TRUE(x_->type_text(typed));
            ASSERT_TRUE(x_->type_keys("Return"));
        }
    }

    // Polls the window until it shows the chart; the last comparison.
    Comparison see_the_chart() {
        Comparison last;
        eventually(
            [&] {
                const Screenshot shot = x_->screenshot(window_);
                if (!shot.ok) return false;
                last = compare(shot, reference_);
                return last.mismatches == 0;
            },
            15000);
        return last;
    }

    std::string exit_status() {
        std::string status;
        eventually(
            [&] {
                std::ifstream(status_file_) >> status;
                return !status.empty();
            },
            8000);
        return status;
    }

    // Once the program has ended: the shell's prompt comes, below the picture, which is whole
    // where it now stands.
    void expect_the_prompt_below_the_whole_picture() {
        Screenshot after;
        int prompt_top = -1;
        ASSERT_TRUE(eventually(
            [&] {
                after = x_->screenshot(window_);
                if (!after.ok) return false;
                for (int y = 0; y < after.height && prompt_top < 0; ++y)
                    for (int x = 0; x < after.width; ++x)
                        if (prompt_green(after.at(x, y))) {
                            prompt_top = y;
                            break;
                        }
                return prompt_top >= 0;
            },
            5000))
            << "no prompt after the program";
        const Comparison kept = compare(after, reference_);
        EXPECT_EQ(kept.mismatches, 0) << kept.first;
        EXPECT_GE(prompt_top, kept.area.y + kept.area.height) << "the prompt is not below the picture";
    }

    PngImage reference_;
    std::optional<XServer> x_;
    std::string status_file_, title_;
    unsigned long window_ = 0;
};

TEST_P(TerminalPicture, chart_matches_the_png_and_the_prompt_comes_back_below_it) {
    const Comparison shown = see_the_chart();
    ASSERT_EQ(shown.mismatches, 0) << described(shown);
    // 4:3 within a row of cells, 640 pixels or more across.
    EXPECT_NEAR(shown.area.width * 3.0 / (shown.area.height * 4.0), 1.0, 0.04)
        << shown.area.width << " x " << shown.area.height;

    ASSERT_TRUE(x_->type_keys("Return"));
    if (GetParam().waits_for_a_key_after_the_chart) {
        // The data report takes the screen; a key ends it.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(x_->type_keys("Return"));
        EXPECT_EQ(exit_status(), "0");
        return;
    }
    EXPECT_EQ(exit_status(), "0");

    expect_the_prompt_below_the_whole_picture();
}

INSTANTIATE_TEST_SUITE_P(InRealTerminals, TerminalPicture, testing::ValuesIn(picture_cases()),
                         [](const testing::TestParamInfo<PictureCase>& param) {
                             return std::string(param.param.terminal->name) + "_" + param.param.program;
                         });

// The window is made smaller while the chart shows (the terminal cuts off what no longer fits),
// then as large again: the chart is drawn again at each size, so it is whole at the end, and the
// prompt comes back below it.
class ResizedTerminalPicture : public TerminalPicture {};

TEST_P(ResizedTerminalPicture, chart_is_drawn_again_whole_after_the_window_changes_its_size) {
    const Comparison shown = see_the_chart();
    ASSERT_EQ(shown.mismatches, 0) << shown.first;
    const Screenshot before = x_->screenshot(window_);
    ASSERT_TRUE(before.ok) << before.why;
    ASSERT_TRUE(x_->resize(window_, before.width * 2 / 3, before.height / 2));
    if (GetParam().terminal == &xterm_vt340) {
        // A sixel image is exact at any size: the smaller one is whole, 4:3, in the canvas's colours.
        Comparison small;
        eventually(
            [&] {
                const Screenshot shot = x_->screenshot(window_);
                if (!shot.ok) return false;
                small = compare_at_any_size(shot, reference_);
                return small.mismatches == 0 && small.area.width < 640;
            },
            5000);
        EXPECT_EQ(small.mismatches, 0) << described(small);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));  // drawn at the small size
    }
    ASSERT_TRUE(x_->resize(window_, before.width, before.height));
    const Comparison again = see_the_chart();
    EXPECT_EQ(again.mismatches, 0) << described(again);

    ASSERT_TRUE(x_->type_keys("Return"));
    EXPECT_EQ(exit_status(), "0");
    expect_the_prompt_below_the_whole_picture();
}

INSTANTIATE_TEST_SUITE_P(InRealTerminals, ResizedTerminalPicture,
                         testing::Values(picture_case(&xterm_vt340, chart_dialogue("mikhailov")),
                                         picture_case(&kitty, chart_dialogue("mikhailov"))),
                         [](const testing::TestParamInfo<PictureCase>& param) {
                             return std::string(param.param.terminal->name) + "_" + param.param.program;
                         });

// Inside tmux the picture lies in the pane's rows, whole (its top row kept) and at the size they
// leave room for, and tmux's status line, the window's last row, stays as tmux drew it.
class TmuxTerminalPicture : public TerminalPicture {
protected:
    // The picture, polled until it matches the canvas: exactly where it shows every canvas
    // pixel, at any size where it is smaller.
    std::pair<Screenshot, Comparison> see_the_chart_at_its_size() {
        Screenshot shot;
        Comparison shown;
        eventually(
            [&] {
                shot = x_->screenshot(window_);
                if (!shot.ok) return false;
                shown = GetParam().terminal->picture_width >= canvas_width ? compare(shot, reference_)
                                                                          : compare_at_any_size(shot, reference_);
                return shown.mismatches == 0;
            },
            15000);
        return {shot, shown};
    }

    void expect_the_picture_in_the_pane() {
        const auto [shot, shown] = see_the_chart_at_its_size();
        ASSERT_EQ(shown.mismatches, 0) << described(shown);
        EXPECT_EQ(shown.area.width, GetParam().terminal->picture_width);
        EXPECT_EQ(shown.area.height, GetParam().terminal->picture_height);
        expect_the_status_line(shot, shown.area);
    }

    void expect_the_status_line(const Screenshot& shot, const Area& picture);
};

bool tmux_status_green(const Rgb& pixel) { return pixel[0] < 40 && pixel[1] >= 190 && pixel[1] <= 220 && pixel[2] < 40; }

void TmuxTerminalPicture::expect_the_status_line(const Screenshot& shot, const Area& picture) {
    const Area& shown = picture;
    // The status line: the rows at the window's bottom that are tmux's green all across.
    int status_top = shot.height;
    auto all_green = [&](int y) {
        for (int x = shown.x; x < shown.x + shown.width; ++x)
            if (!tmux_status_green(shot.at(x, y))) return false;
        return true;
    };
    for (int y = shot.height - 1; y >= 0 && status_top == shot.height; --y)
        if (all_green(y)) status_top = y;
    while (status_top > 0 && all_green(status_top - 1)) --status_top;
    ASSERT_LT(status_top, shot.height) << "tmux's status line is covered";
    EXPECT_GE(status_top, shot.height - 24) << "the status line is not the window's last row";  // a cell, padding
    EXPECT_LE(shown.y + shown.height, status_top) << "the picture reaches into the status line";
}

TEST_P(TmuxTerminalPicture, picture_lies_in_the_pane_and_leaves_the_status_line) {
    expect_the_picture_in_the_pane();
    ASSERT_TRUE(x_->type_keys("Return"));
    EXPECT_EQ(exit_status(), "0");
}

// kitty keeps an image where it was put while tmux redraws the text around it (tmux does not
// know of it): the picture of a program run again in the pane, after the window has been made
// lower at the prompt, is the only one shown; the older one is taken off.
class TmuxKittyPictures : public TmuxTerminalPicture {};

TEST_P(TmuxKittyPictures, the_next_picture_takes_the_older_one_off) {
    const auto [first_shot, first] = see_the_chart_at_its_size();
    ASSERT_EQ(first.mismatches, 0) << described(first);
    ASSERT_TRUE(x_->type_keys("Return"));
    EXPECT_EQ(exit_status(), "0");
    // 8 rows lower: the pane's 29 rows still leave room for the 24 rows of the picture, at
    // another place in the pane.
    ASSERT_TRUE(x_->resize(window_, first_shot.width, first_shot.height - 8 * 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(x_->type_text(program_path(GetParam().program)));
    ASSERT_TRUE(x_->type_keys("Return"));
    for (const std::string& typed : GetParam().dialogue) {
        ASSERT_TRUE(x_->type_text(typed));
        ASSERT_TRUE(x_->type_keys("Return"));
    }
    const auto [shot, again] = see_the_chart_at_its_size();
    EXPECT_EQ(again.mismatches, 0) << described(again);  // a second picture beside it is no 4:3 picture
    expect_the_status_line(shot, again.area);
    ASSERT_TRUE(x_->type_keys("Return"));
}

INSTANTIATE_TEST_SUITE_P(InTmux, TmuxKittyPictures, testing::Values(picture_case(&kitty_tmux_116x38, chart_dialogue("mikhailov"))),
                         [](const testing::TestParamInfo<PictureCase>& param) {
                             return std::string(param.param.terminal->name) + "_" + param.param.program;
                         });

INSTANTIATE_TEST_SUITE_P(InTmux, TmuxTerminalPicture,
                         testing::Values(picture_case(&xterm_tmux_116x38, chart_dialogue("mikhailov")),
                                         picture_case(&xterm_tmux_116x40, chart_dialogue("mikhailov")),
                                         picture_case(&xterm_tmux_120x45, chart_dialogue("mikhailov")),
                                         picture_case(&xterm_tmux_116x38_full, chart_dialogue("mikhailov")),
                                         picture_case(&xterm_tmux_116x40_full, chart_dialogue("mikhailov")),
                                         picture_case(&xterm_tmux_120x45_full, chart_dialogue("mikhailov")),
                                         picture_case(&kitty_tmux_116x38, chart_dialogue("mikhailov"))),
                         [](const testing::TestParamInfo<PictureCase>& param) {
                             return std::string(param.param.terminal->name) + "_" + param.param.program;
                         });

}  // namespace
