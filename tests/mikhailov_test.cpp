// mikhailov run as a user runs it: coefficients and replies on standard input, the verdicts on
// standard output, the hodograph read back from its PNG.
//
// Expected dots come from the hodograph evaluated here: P = A3 - A1·w², Q = (A2 - A0·w²)·w for
// the 130 frequencies of a running sum of 0.1, mapped to (500 + round(30·P), 100 - round(12·Q)).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"

extern char** environ;

namespace {
const std::string prompt = console_line(mikhailov_prompt);
const std::string unstable = console_line(unstable_verdict);
const std::string boundary = console_line(boundary_verdict);
const std::string question = console_line(repeat_question);
std::string error_line(int number) { return console_line(runtime_error_line("mikhailov", number)); }

struct Coefficients {
    double A0, A1, A2, A3;
};

using Pixel = std::pair<int, int>;  // x, y

struct Hodograph {
    std::vector<Pixel> on_screen;  // in sweep order, repeats kept
    bool out_of_range = false;     // a scaled value did not round into 32 bits; the sweep stops there
    std::set<Pixel> pixels() const { return {on_screen.begin(), on_screen.end()}; }
};

Hodograph hodograph(Coefficients c) {
    Hodograph h;
    double w = 0;
    for (int k = 0; k < 130; ++k) {
        double P = c.A3 - c.A1 * w * w;
        double Q = (c.A2 - c.A0 * w * w) * w;
        w = w + 0.1;
        double x_offset = std::round(30 * P), y_offset = std::round(12 * Q);  // halves away from zero
        if (x_offset < -2147483648.0 || x_offset > 2147483647.0 || y_offset < -2147483648.0 ||
            y_offset > 2147483647.0) {
            h.out_of_range = true;
            break;
        }
        long long x = 500 + static_cast<long long>(x_offset);
        long long y = 100 - static_cast<long long>(y_offset);
        if (x >= 0 && x < 640 && y >= 0 && y < 200) h.on_screen.push_back({int(x), int(y)});
    }
    return h;
}

// The title "Годограф Михайлова" at (150, 15): 18 cells of 8 × 8, columns 150 to 293.
bool in_title(int x, int y) { return x >= 150 && x <= 293 && y >= 15 && y <= 22; }

std::set<Pixel> red_outside_title(const PngImage& image) {
    std::set<Pixel> found;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) == red && !in_title(x, y)) found.insert({x, y});
    return found;
}

// The dots on the chart are exactly those of the hodograph (dots are drawn last, so each is red).
void expect_dots(const PngImage& image, const Hodograph& expected) {
    std::set<Pixel> dots = expected.pixels();
    for (auto [x, y] : dots) EXPECT_EQ(image.at(x, y), red) << "dot at " << x << "," << y;
    for (auto [x, y] : red_outside_title(image))
        EXPECT_TRUE(dots.count({x, y}) || in_title(x, y)) << "stray red pixel at " << x << "," << y;
}

// --- The dialogue: one table of inputs with their exact console output --------------------

struct DialogueCase {
    const char* name;
    std::string input;
    std::string out;                    // exact, with run-time error lines as NN
    int status;
    std::optional<Coefficients> chart;  // the set the chart is drawn from; none: screen never opened
};

std::ostream& operator<<(std::ostream& os, const DialogueCase& c) { return os << c.name; }

const DialogueCase dialogue_cases[] = {
    {"unstable_one_per_line", "1\n1\n1\n2\nN\n", prompt + unstable + question, 0, {}},
    {"boundary", "1\n2\n3\n6\nN\n", prompt + boundary + question, 0, {}},
    {"passing_set_gets_no_message_and_the_chart", "1\n2\n3\n1\n\n", prompt, 0, Coefficients{1, 2, 3, 1}},
    {"all_zeros_are_on_the_boundary", "0\n0\n0\n0\nN\n", prompt + boundary + question, 0, {}},
    {"negative_A0_passes", "-1\n1\n1\n1\n\n", prompt, 0, Coefficients{-1, 1, 1, 1}},
    {"four_numbers_on_one_line", "1 1 1 2\nN\n", prompt + unstable + question, 0, {}},
    {"rest_of_the_fourth_line_is_discarded", "1 2 3 6 and more\nN\n", prompt + boundary + question, 0, {}},
    // 0.1 · 3 is 0.30000000000000004 in double precision, just above 1 · 0.3 = 0.3.
    {"products_unequal_in_the_last_digit_pass", "1 0.1 3 0.3\n\n", prompt, 0, Coefficients{1, 0.1, 3, 0.3}},
    {"products_unequal_in_the_last_digit_are_unstable", "0.1 1 0.3 3\nN\n", prompt + unstable + question, 0, {}},
    {"reply_Y_asks_again", "1 1 1 2\nY\n1 2 3 6\nN\n", prompt + unstable + question + prompt + boundary + question, 0, {}},
    {"reply_Yes_asks_again", "1 1 1 2\nYes\n1 2 3 6\nn\n", prompt + unstable + question + prompt + boundary + question, 0, {}},
    {"reply_lower_case_y_ends", "1 1 1 2\ny\n1 2 3 1\n\n", prompt + unstable + question, 0, {}},
    {"reply_N_ends", "1 2 3 6\nN\n1 2 3 1\n\n", prompt + boundary + question, 0, {}},
    {"reply_blank_then_Y_ends", "1 1 1 2\n Y\n1 2 3 1\n\n", prompt + unstable + question, 0, {}},
    {"reply_cyrillic_ends", "1 1 1 2\nДа\n1 2 3 1\n\n", prompt + unstable + question, 0, {}},
    // The empty reply reads as the line end; the skip then takes the line "Y" and discards it.
    {"empty_reply_discards_the_next_line_and_ends", "1 1 1 2\n\nY\n1 2 3 1\n\n", prompt + unstable + question, 0, {}},
    {"end_of_input_reads_zeros_and_ends", "", prompt + boundary + question, 0, {}},
    {"ctrl_z_ends_the_input", "1 1\x1a 1 2\nY\n1 2 3 1\n", prompt + boundary + question, 0, {}},
    {"unstable_then_Y_then_a_passing_set", "1 1 1 2\nY\n1 2 3 1\n\n", prompt + unstable + question + prompt, 0,
     Coefficients{1, 2, 3, 1}},
    {"boundary_then_Y_then_a_passing_set", "1 2 3 6\nYes\n0.001 0.01 0.2 1\n\n",
     prompt + boundary + question + prompt, 0, Coefficients{0.001, 0.01, 0.2, 1}},
    {"letters_for_a_coefficient", "1\nabc\n2\n3\n", prompt + error_line(106), 106, {}},
    {"decimal_comma", "1,5 2 3 1\n", prompt + error_line(106), 106, {}},
    {"letters_in_the_second_pass", "1 1 1 2\nY\n1 2 x 1\n", prompt + unstable + question + prompt + error_line(106),
     106, {}},
    {"overflowing_A1_A2", "1e200 1e200 1e200 1\n", prompt + error_line(205), 205, {}},
    {"overflowing_A0_A3", "1e200 1 1 1e200\n", prompt + error_line(205), 205, {}},
};

struct MikhailovDialogue : testing::TestWithParam<DialogueCase> {};

TEST(MikhailovProducts, the_last_digit_cases_differ_in_double_precision) {
    volatile double tenth = 0.1, three = 3, one = 1, three_tenths = 0.3;
    EXPECT_GT(tenth * three, one * three_tenths);
    EXPECT_EQ(tenth * three - one * three_tenths, 0x1p-54);  // one unit in the last place of 0.3
}

TEST_P(MikhailovDialogue, console_output_status_and_chart) {
    const DialogueCase& c = GetParam();
    std::string png = temporary_path("mikhailov.png");
    RunResult run = run_program("mikhailov", c.input, {{"PLOTFRAME_PNG", png}});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(without_line_numbers(run.out), c.out);
    if (!c.chart) {
        EXPECT_FALSE(std::filesystem::exists(png)) << "the screen was opened";
        return;
    }
    PngImage image = read_png(png);
    ASSERT_TRUE(image.ok) << image.why;
    expect_dots(image, hodograph(*c.chart));
}

INSTANTIATE_TEST_SUITE_P(, MikhailovDialogue, testing::ValuesIn(dialogue_cases),
                         [](const testing::TestParamInfo<DialogueCase>& row) { return std::string(row.param.name); });

// --- Input that stays open: what the program waits for -------------------------------------

// mikhailov with standard input held open, so that a read that waits keeps it running.
class LiveRun {
public:
    LiveRun() {
        std::vector<std::string> texts;
        for (char** entry = environ; *entry; ++entry) {
            std::string text = *entry;
            if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("PLOTFRAME_PNG="))
                continue;
            texts.push_back(text);
        }
        std::vector<char*> envp;
        for (auto& text : texts) envp.push_back(text.data());
        envp.push_back(nullptr);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string path = program_path("mikhailov");
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        to_program_ = in[1];
        from_program_ = out[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~LiveRun() {
        if (pid_ > 0 && status_ == not_ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (to_program_ >= 0) close(to_program_);
        if (from_program_ >= 0) close(from_program_);
    }
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    bool started() const { return pid_ > 0; }
    void type(const std::string& text) { (void)!write(to_program_, text.data(), text.size()); }

    // True when the program has ended within the time; its status and output are then known.
    bool ends_within(std::chrono::milliseconds time) {
        auto deadline = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < deadline) {
            int wait_status = 0;
            if (waitpid(pid_, &wait_status, WNOHANG) == pid_) {
                status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
                char buffer[65536];
                ssize_t n;
                while ((n = read(from_program_, buffer, sizeof buffer)) > 0) out_.append(buffer, std::size_t(n));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    int status() const { return status_; }
    const std::string& out() const { return out_; }

private:
    static constexpr int not_ended = -2;
    pid_t pid_ = -1;
    int to_program_ = -1, from_program_ = -1;
    int status_ = not_ended;
    std::string out_;
};

TEST(MikhailovLiveInput, a_bad_coefficient_ends_the_run_without_waiting_for_the_rest) {
    LiveRun run;
    ASSERT_TRUE(run.started());
    run.type("1\nabc\n");
    ASSERT_TRUE(run.ends_within(std::chrono::seconds(10))) << "still waiting after the bad number";
    EXPECT_EQ(run.status(), 106);
    EXPECT_EQ(without_line_numbers(run.out()), prompt + error_line(106));
}

TEST(MikhailovLiveInput, an_empty_reply_waits_for_one_more_line) {
    LiveRun run;
    ASSERT_TRUE(run.started());
    run.type("1 1 1 2\n\n");
    EXPECT_FALSE(run.ends_within(std::chrono::milliseconds(700))) << "ended without the extra line";
    run.type("Y\n");
    ASSERT_TRUE(run.ends_within(std::chrono::seconds(10)));
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(run.out(), prompt + unstable + question);
}

// --- The chart ----------------------------------------------------------------------------

TEST(MikhailovScreen, without_a_display_the_message_line_ends_the_run) {
    RunResult run = run_program("mikhailov", "1 2 3 1\n\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, prompt + "Graphics hardware not detected\r\n");
}

struct Chart {
    RunResult run;
    PngImage image;
};

Chart draw(const std::string& input) {
    std::string png = temporary_path("mikhailov.png");
    Chart chart{run_program("mikhailov", input, {{"PLOTFRAME_PNG", png}}), {}};
    chart.image = read_png(png);
    return chart;
}

// A0 = 0.01, A1 = 2, A2 = 3, A3 = 100 passes (6 > 1) but every dot lies off the screen.
const Coefficients dots_off_screen{0.01, 2, 3, 100};

struct MikhailovFrame : testing::Test {
    Chart chart = draw("0.01 2 3 100\n\n");
    const PngImage& image = chart.image;

    struct Cell {
        int x, y;
        std::string text;
    };
    static std::vector<Cell> texts() {
        const char* p_labels[] = {"-15", "-14", "-13", "-12", "-11", "-10", "-9", "-8", "-7",
                                  "-6",  "-5",  "-4",  "-3",  "-2",  "-1",  " ",  "1",  "2"};
        const char* q_labels[] = {"3", "2", "1", " ", "-1", "-2", "-3", "-4", "-5", "-6"};
        std::vector<Cell> cells = {{597, 97, ">"}, {497, 37, "^"}, {620, 100, "P"}, {520, 30, "Q"}};
        for (int k = 1; k <= 10; ++k) cells.push_back({480, 52 + 12 * k, q_labels[k - 1]});
        for (int k = 1; k <= 18; ++k) cells.push_back({13 + 30 * k, 110, p_labels[k - 1]});
        return cells;
    }
    static bool on_frame_line(int x, int y) {
        if (x == 500 && y >= 40 && y <= 180) return true;  // Q axis
        if (y == 100 && x >= 10 && x <= 600) return true;  // P axis
        for (int k = 1; k <= 10; ++k)
            if (y == 52 + 12 * k && x >= 497 && x <= 500) return true;  // Q ticks
        for (int k = 1; k <= 18; ++k)
            if (x == 20 + 30 * k && y >= 100 && y <= 103) return true;  // P ticks
        return false;
    }
    static bool in_visible_text(int x, int y) {
        for (const Cell& cell : texts())
            if (cell.text != " " && x >= cell.x && x < cell.x + 8 * int(cell.text.size()) && y >= cell.y &&
                y < cell.y + 8)
                return true;
        return false;
    }
};

TEST_F(MikhailovFrame, no_dot_of_this_set_lands_on_the_screen) {
    Hodograph h = hodograph(dots_off_screen);
    EXPECT_FALSE(h.out_of_range);
    EXPECT_TRUE(h.on_screen.empty());
    EXPECT_EQ(chart.run.status, 0) << chart.run.err;
    EXPECT_EQ(chart.run.out, prompt);
}

TEST_F(MikhailovFrame, canvas_is_light_cyan_640_by_200) {
    ASSERT_TRUE(image.ok) << image.why;
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(image.at(0, 0), light_cyan);
    EXPECT_EQ(image.at(639, 199), light_cyan);
    EXPECT_EQ(image.count(light_cyan) + image.count(light_magenta) + image.count(red), 640 * 200);
}

TEST_F(MikhailovFrame, axes_and_ticks_are_light_magenta_end_to_end) {
    ASSERT_TRUE(image.ok) << image.why;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            if (on_frame_line(x, y)) {
                EXPECT_EQ(image.at(x, y), light_magenta) << "line pixel " << x << "," << y;
            }
    // Just beyond the ends of the axes and below the ticks nothing is drawn.
    EXPECT_EQ(image.at(9, 100), light_cyan);
    EXPECT_EQ(image.at(500, 181), light_cyan);
    EXPECT_EQ(image.at(50, 104), light_cyan);
    EXPECT_EQ(image.at(496, 64), light_cyan);
}

TEST_F(MikhailovFrame, magenta_pixels_are_lines_or_text_in_their_cells) {
    ASSERT_TRUE(image.ok) << image.why;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            if (image.at(x, y) == light_magenta) {
                EXPECT_TRUE(on_frame_line(x, y) || in_visible_text(x, y)) << "stray magenta at " << x << "," << y;
            }
    for (const Cell& cell : texts()) {
        if (cell.text == " ") continue;
        int inked = 0;
        for (int y = cell.y; y < cell.y + 8; ++y)
            for (int x = cell.x; x < cell.x + 8 * int(cell.text.size()); ++x)
                if (image.at(x, y) == light_magenta && !on_frame_line(x, y)) ++inked;
        EXPECT_GT(inked, 0) << "no text \"" << cell.text << "\" at " << cell.x << "," << cell.y;
    }
}

TEST_F(MikhailovFrame, origin_ticks_carry_no_label) {
    ASSERT_TRUE(image.ok) << image.why;
    // The cells at (493, 110) and (480, 100) are crossed by the axes, a tick and the Q label "-1"
    // at (480, 112); the rest of each cell stays background.
    int clear = 0;
    for (Pixel corner : {Pixel(493, 110), Pixel(480, 100)})
        for (int y = corner.second; y < corner.second + 8; ++y)
            for (int x = corner.first; x < corner.first + 8; ++x)
                if (!on_frame_line(x, y) && !in_visible_text(x, y)) {
                    EXPECT_EQ(image.at(x, y), light_cyan) << x << "," << y;
                    ++clear;
                }
    EXPECT_GT(clear, 80);
}

TEST_F(MikhailovFrame, red_is_the_title_alone_in_its_18_cells) {
    ASSERT_TRUE(image.ok) << image.why;
    EXPECT_TRUE(red_outside_title(image).empty());
    // "Годограф Михайлова": every cell but the blank one (the 9th) has ink.
    for (int cell = 0; cell < 18; ++cell) {
        int inked = 0;
        for (int y = 15; y <= 22; ++y)
            for (int x = 150 + 8 * cell; x < 158 + 8 * cell; ++x)
                if (image.at(x, y) == red) ++inked;
        if (cell == 8) {
            EXPECT_EQ(inked, 0) << "the blank between the words";
        } else {
            EXPECT_GT(inked, 0) << "title cell " << cell;
        }
    }
}

// The frame-only chart of the set whose dots are all off the screen, for comparison.
PngImage frame_only() { return draw("0.01 2 3 100\n\n").image; }

// Apart from the dots, a chart is the frame-only chart pixel for pixel.
void expect_frame_and_dots(const PngImage& image, const Hodograph& expected) {
    PngImage frame = frame_only();
    ASSERT_TRUE(frame.ok) << frame.why;
    std::set<Pixel> dots = expected.pixels();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) {
            int want = dots.count({x, y}) ? red : frame.at(x, y);
            EXPECT_EQ(image.at(x, y), want) << "pixel " << x << "," << y;
        }
}

TEST(MikhailovHodograph, set_1_2_3_1_shows_its_first_26_dots_only) {
    Coefficients c{1, 2, 3, 1};
    Hodograph h = hodograph(c);
    ASSERT_EQ(h.on_screen.size(), 26u);  // w = 0 to 2.5; from w = 2.6 on the dots lie below row 199
    EXPECT_EQ(h.on_screen[0], Pixel(530, 100));
    EXPECT_EQ(h.on_screen[10], Pixel(470, 76));  // w = 1: P = -1, Q = 2
    EXPECT_EQ(h.pixels().size(), 26u);
    Chart chart = draw("1 2 3 1\n\n");
    EXPECT_EQ(chart.run.status, 0) << chart.run.err;
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    EXPECT_EQ(chart.image.at(530, 100), red);
    EXPECT_EQ(chart.image.at(470, 76), red);
    EXPECT_EQ(red_outside_title(chart.image).size(), 26u);
    expect_frame_and_dots(chart.image, h);
}

TEST(MikhailovHodograph, small_set_shows_all_130_dots_and_none_for_w_13) {
    Coefficients c{0.001, 0.01, 0.2, 1};
    Hodograph h = hodograph(c);
    ASSERT_EQ(h.on_screen.size(), 130u);
    EXPECT_EQ(h.on_screen.back(), Pixel(480, 95));  // w = 12.9: P = -0.6641, Q = 0.433311
    Chart chart = draw("0.001 0.01 0.2 1\n\n");
    EXPECT_EQ(chart.run.status, 0) << chart.run.err;
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    EXPECT_EQ(chart.image.at(480, 95), red);
    EXPECT_EQ(chart.image.at(479, 95), light_cyan);  // w = 13 would land here: P = -0.69, Q = 0.403
    expect_frame_and_dots(chart.image, h);
}

TEST(MikhailovHodograph, running_sum_of_130_steps_stays_below_13) {
    // Why the sweep counts its points: the test w <= 13 alone would let a 131st point through.
    double w = 0;
    for (int k = 0; k < 130; ++k) w = w + 0.1;
    EXPECT_LT(w, 13.0);
}

TEST(MikhailovHodograph, first_dot_of_A3_0_is_the_origin) {
    Coefficients c{0, 1, 1, 0};
    Hodograph h = hodograph(c);
    ASSERT_FALSE(h.on_screen.empty());
    EXPECT_EQ(h.on_screen[0], Pixel(500, 100));
    Chart chart = draw("0 1 1 0\n\n");
    EXPECT_EQ(chart.run.status, 0) << chart.run.err;
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    expect_frame_and_dots(chart.image, h);
}

// --- Rounding out of the 32-bit range while plotting --------------------------------------

struct RangeCase {
    const char* name;
    std::string input;
    Coefficients c;
};
std::ostream& operator<<(std::ostream& os, const RangeCase& c) { return os << c.name; }

const RangeCase range_cases[] = {
    // 30 · 1e9 = 3e10 at the first point: nothing but the frame is drawn.
    {"at_the_first_point", "0 1 1 1e9\n\n", {0, 1, 1, 1e9}},
    // P = -1e6 · w²: the dot at the origin is drawn, 30 · P leaves 32 bits at w = 8.5.
    {"in_mid_sweep", "0 1e6 0.001 0\n\n", {0, 1e6, 0.001, 0}},
};

struct MikhailovRange : testing::TestWithParam<RangeCase> {};

TEST_P(MikhailovRange, ends_with_207_and_writes_the_chart_so_far) {
    Hodograph h = hodograph(GetParam().c);
    ASSERT_TRUE(h.out_of_range);
    Chart chart = draw(GetParam().input);
    EXPECT_EQ(chart.run.status, 207) << chart.run.err;
    EXPECT_EQ(without_line_numbers(chart.run.out), prompt + error_line(207));
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    expect_frame_and_dots(chart.image, h);
}

INSTANTIATE_TEST_SUITE_P(, MikhailovRange, testing::ValuesIn(range_cases),
                         [](const testing::TestParamInfo<RangeCase>& row) { return std::string(row.param.name); });
}  // namespace
