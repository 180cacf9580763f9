// freqchar run as a user runs it: the answers on standard input, the chart read back from its PNG.
//
// Expected curve pixels come from an independent evaluation of W(jw) in complex arithmetic at
// the frequencies of the sweep (a running sum of steps of 0.01), placed 0.01 to the right as
// the chart places them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files.hpp"
#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"

namespace {
const std::string system_prompt = console_lines(freqchar_menu);
const std::string coefficient_prompt = console_line(freqchar_prompt);

struct Coefficients {
    double A0, A1, A2, A3, B1, B2, B3;
};

std::string number(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// The seven coefficients on one line, as the program reads them.
std::string coefficient_line(const Coefficients& c) {
    return number(c.A0) + " " + number(c.A1) + " " + number(c.A2) + " " + number(c.A3) + " " + number(c.B1) +
           " " + number(c.B2) + " " + number(c.B3) + "\n";
}

const Coefficients first_order_lag = {0, 0, 1, 1, 0, 0, 1};  // W = 1/(s + 1)

// The console output is `before` followed by the run-time error line of freqchar.
std::string with_runtime_error(const std::string& before, int number) {
    return before + console_line(runtime_error_line("freqchar", number));
}

struct Chart {
    RunResult run;
    PngImage image;
};

Chart run_freqchar(const std::string& input, const std::string& png_name = "freqchar.png") {
    std::string png = temporary_path(png_name);
    Chart chart;
    chart.run = run_program("freqchar", input, {{"PLOTFRAME_PNG", png}});
    chart.image = read_png(png);
    return chart;
}

Chart run_freqchar(std::int32_t choice, const Coefficients& c, const std::string& png_name = "freqchar.png") {
    return run_freqchar(std::to_string(choice) + "\n" + coefficient_line(c) + "\n", png_name);
}

using Pixel = std::pair<int, int>;  // x, y

bool on_canvas(Pixel p) { return p.first >= 0 && p.first < 640 && p.second >= 0 && p.second < 200; }

// A rectangle of text cells, 8 × 8 pixels each, top-left corner at (x, y).
struct TextBox {
    int x, y, characters;
    bool contains(Pixel p) const {
        return p.first >= x && p.first < x + 8 * characters && p.second >= y && p.second < y + 8;
    }
};

// The title (at its longer, open-system width) and the three captions, all red.
const std::vector<TextBox> red_texts = {{210, 5, 15}, {70, 15, 18}, {70, 30, 16}, {450, 20, 4}};

bool in_red_text(Pixel p) {
    for (const TextBox& box : red_texts)
        if (box.contains(p)) return true;
    return false;
}

// The red pixels of the chart that lie outside the title and captions: the curve pixels.
std::set<Pixel> curve_pixels(const PngImage& image) {
    std::set<Pixel> found;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            if (image.at(x, y) == red && !in_red_text({x, y})) found.insert({x, y});
    return found;
}

// The frequencies at which the sweep evaluates, by the running sum of the program.
std::vector<double> sweep_frequencies(double start) {
    std::vector<double> frequencies;
    for (double w = start; w <= 10; w = w + 0.01) frequencies.push_back(w);
    return frequencies;
}

std::complex<double> transfer_function(const Coefficients& c, double w) {
    const std::complex<double> s(0, w);
    return (c.B1 * s * s + c.B2 * s + c.B3) / (c.A0 * s * s * s + c.A1 * s * s + c.A2 * s + c.A3);
}

// The pixel coordinate offset ± round(scaled): one value, or both neighbours when the scaled
// value lies so close to a half that the program's own formulas may round it the other way.
std::vector<std::int64_t> coordinates(std::int64_t offset, int sign, double scaled) {
    const double fraction = std::abs(scaled) - std::floor(std::abs(scaled));
    if (std::abs(fraction - 0.5) < 1e-9 * std::max(1.0, std::abs(scaled))) {
        const double low = std::floor(scaled);
        return {offset + sign * std::int64_t(low), offset + sign * std::int64_t(low + 1)};
    }
    return {offset + sign * std::int64_t(std::lround(scaled))};  // halves away from zero
}

// The on-canvas pixels that a sweep must set (required) and may set (allowed, which includes
// the required ones and the neighbours of values right at a rounding half).
struct ExpectedCurve {
    std::set<Pixel> required, allowed;
    std::size_t points = 0;
};

void add_point(ExpectedCurve& curve, const std::vector<std::int64_t>& xs, const std::vector<std::int64_t>& ys) {
    for (std::int64_t x : xs)
        for (std::int64_t y : ys) {
            Pixel p{int(std::clamp<std::int64_t>(x, -1, 640)), int(std::clamp<std::int64_t>(y, -1, 200))};
            if (!on_canvas(p)) continue;
            curve.allowed.insert(p);
            if (xs.size() == 1 && ys.size() == 1) curve.required.insert(p);
        }
}

// Points evaluated at the given frequencies, each plotted at w + 0.01.
ExpectedCurve expected_curve(const Coefficients& c, const std::vector<double>& frequencies) {
    ExpectedCurve curve;
    for (double w : frequencies) {
        const std::complex<double> W = transfer_function(c, w);
        const double plotted_w = w + 0.01;
        add_point(curve, coordinates(40, 1, 25 * plotted_w), coordinates(160, -1, 100 * W.real()));
        add_point(curve, coordinates(370, 1, 175 * W.real()), coordinates(60, -1, 50 * W.imag()));
        ++curve.points;
    }
    return curve;
}

ExpectedCurve expected_curve(const Coefficients& c) {
    return expected_curve(c, sweep_frequencies(c.A3 == 0 ? 0.01 : 0));
}

// Every required pixel is red, and every red pixel outside the title and captions is allowed.
void expect_curve(const PngImage& image, const ExpectedCurve& curve) {
    for (Pixel p : curve.required) {
        if (!in_red_text(p)) {
            EXPECT_EQ(image.at(p.first, p.second), red) << "curve pixel " << p.first << "," << p.second;
        }
    }
    for (Pixel p : curve_pixels(image))
        EXPECT_TRUE(curve.allowed.count(p)) << "red pixel off the curve at " << p.first << "," << p.second;
}

bool same_outside(const PngImage& a, const PngImage& b, const TextBox& excluded) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            if (!excluded.contains({x, y}) && a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// Test names for the tables of cases.
struct NamedByWhat {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& case_info) const {
        return case_info.param.what;
    }
} named_by_what;


// ---------------------------------------------------------------------------------------------
// Dialogue

TEST(FreqcharDialogue, prompts_are_written_in_order_and_the_chart_ends_normally) {
    Chart chart = run_freqchar(1, first_order_lag);
    EXPECT_EQ(chart.run.status, 0) << chart.run.err;
    EXPECT_EQ(chart.run.out, system_prompt + coefficient_prompt);
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    EXPECT_EQ(chart.image.width, 640);
    EXPECT_EQ(chart.image.height, 200);
    EXPECT_EQ(chart.image.at(0, 0), light_cyan);
    EXPECT_EQ(chart.image.at(639, 199), light_cyan);
}

TEST(FreqcharDialogue, without_a_screen_the_failure_line_follows_the_dialogue) {
    RunResult run = run_program("freqchar", "1\n" + coefficient_line(first_order_lag) + "\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, system_prompt + coefficient_prompt + "Graphics hardware not detected\r\n");
}

struct BadInput {
    const char* what;
    std::string input;
    std::string output_before_error;
};
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.what; }

class FreqcharBadNumber : public testing::TestWithParam<BadInput> {};

TEST_P(FreqcharBadNumber, ends_with_error_106_before_the_screen_opens) {
    std::string png = temporary_path("freqchar.png");
    RunResult run = run_program("freqchar", GetParam().input, {{"PLOTFRAME_PNG", png}});
    EXPECT_EQ(run.status, 106) << run.err;
    EXPECT_EQ(without_line_numbers(run.out), with_runtime_error(GetParam().output_before_error, 106));
    EXPECT_FALSE(read_png(png).ok) << "the screen was opened";
}

INSTANTIATE_TEST_SUITE_P(
    FreqcharAtEitherPrompt, FreqcharBadNumber,
    testing::Values(BadInput{"letters_as_the_system", "abc\n0 0 1 1 0 0 1\n\n", system_prompt},
                    BadInput{"fraction_as_the_system", "1.5\n0 0 1 1 0 0 1\n\n", system_prompt},
                    BadInput{"letter_among_the_coefficients", "1\n0 0 x 1 0 0 1\n\n", system_prompt + coefficient_prompt},
                    BadInput{"comma_in_the_seventh", "2\n0\n0\n1\n1\n0\n0\n1,5\n\n", system_prompt + coefficient_prompt}),
    named_by_what);

struct Layout {
    const char* what;
    std::string input;
};
void PrintTo(const Layout& c, std::ostream* os) { *os << c.what; }

class FreqcharInputLayout : public testing::TestWithParam<Layout> {};

// Each layout carries W = 1/(s + 1) for a closed system.
TEST_P(FreqcharInputLayout, gives_the_chart_of_the_seven_numbers_read) {
    Chart chart = run_freqchar(GetParam().input);
    EXPECT_EQ(chart.run.status, 0) << chart.run.err;
    EXPECT_EQ(chart.run.out, system_prompt + coefficient_prompt);
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    Chart reference = run_freqchar(1, first_order_lag, "reference.png");
    ASSERT_TRUE(reference.image.ok) << reference.image.why;
    EXPECT_EQ(chart.image.pixels, reference.image.pixels);
    expect_curve(chart.image, expected_curve(first_order_lag));
}

INSTANTIATE_TEST_SUITE_P(
    FreqcharLayouts, FreqcharInputLayout,
    testing::Values(Layout{"one_per_line", "1\n0\n0\n1\n1\n0\n0\n1\n\n"},
                    Layout{"all_on_one_line", "1\n0 0 1 1 0 0 1\n\n"},
                    Layout{"spread_over_lines_with_blank_lines", "1\n\n0 0\n\n1\n1 0\n\t0   1\n\n"},
                    Layout{"numbers_and_text_after_the_seventh_ignored", "1\n0 0 1 1 0 0 1 5 7 abc\n\n"},
                    Layout{"rest_of_the_system_line_ignored", "1 9 9 9 9 9 9 9 x\n0 0 1 1 0 0 1\n\n"},
                    Layout{"other_number_forms", "+1\n0.0 -0 1E0 10e-1 .0 0. +1.0\n\n"},
                    Layout{"no_enter_before_the_end_of_input", "1\n0 0 1 1 0 0 1\n"}),
    named_by_what);

// ---------------------------------------------------------------------------------------------
// Frame, title and captions, seen where no curve pixel is drawn

struct Line {
    int x1, y1, x2, y2;  // horizontal or vertical
    bool contains(Pixel p) const {
        return p.first >= std::min(x1, x2) && p.first <= std::max(x1, x2) && p.second >= std::min(y1, y2) &&
               p.second <= std::max(y1, y2);
    }
};

std::vector<Line> frame_lines() {
    std::vector<Line> lines = {{40, 30, 40, 180}, {40, 160, 320, 160}, {370, 40, 370, 110}, {320, 60, 590, 60}};
    for (int i = 1; i <= 8; ++i) lines.push_back({37, 200 - 20 * i, 40, 200 - 20 * i});
    for (int i = 1; i <= 5; ++i) lines.push_back({40 + 50 * i, 160, 40 + 50 * i, 163});
    for (int i = 1; i <= 8; ++i) lines.push_back({300 + 35 * i, 60, 300 + 35 * i, 63});
    for (int i = 1; i <= 4; ++i) lines.push_back({367, 60 + 10 * i, 370, 60 + 10 * i});
    return lines;
}

struct Text {
    int x, y;
    std::string ascii;  // the label, or one placeholder character per cell
};

std::vector<Text> frame_texts() {
    std::vector<Text> texts = {{587, 57, ">"}, {367, 37, "^"}, {37, 27, "^"}, {317, 157, ">"},
                               {330, 160, "w"}, {40, 20, "R"},  {600, 60, "R"}, {350, 30, "I"}};
    const char* r_labels[] = {"-0.2", "0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2"};
    const char* w_labels[] = {"2", "4", "6", "8", "10"};
    const char* amp_r_labels[] = {"-0.2", " ", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2"};
    const char* i_labels[] = {"-0.2", "-0.4", "-0.6", "-0.8"};
    for (int i = 1; i <= 8; ++i) texts.push_back({2, 200 - 20 * i, r_labels[i - 1]});
    for (int i = 1; i <= 5; ++i) texts.push_back({40 + 50 * i, 170, w_labels[i - 1]});
    for (int i = 1; i <= 8; ++i) texts.push_back({290 + 35 * i, 50, amp_r_labels[i - 1]});
    for (int i = 1; i <= 4; ++i) texts.push_back({330, 55 + 10 * i, i_labels[i - 1]});
    return texts;
}

// Title and captions, one placeholder per character: a blank stands for the blank of the title.
std::vector<Text> red_title_texts(bool closed) {
    return {{210, 5, closed ? "ZAMKNUTAY SAR" : "RAZOMKNUTAY SAR"},
            {70, 15, "Veshchestven chast"},
            {70, 30, "chastotno kharki"},
            {450, 20, "AFCH"}};
}

bool cell_has(const PngImage& image, int x, int y, int colour) {
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx)
            if (x + dx < 640 && image.at(x + dx, y + dy) == colour) return true;
    return false;
}

bool in_text(const std::vector<Text>& texts, Pixel p) {
    for (const Text& t : texts)
        if (TextBox{t.x, t.y, int(t.ascii.size())}.contains(p)) return true;
    return false;
}

// The frame lines in full; each label character with ink in its cell and each blank without;
// nothing else drawn but the title and captions.
void expect_frame_without_curve(const PngImage& image) {
    std::vector<Line> lines = frame_lines();
    for (const Line& line : lines)
        for (int x = line.x1; x <= line.x2; ++x)
            for (int y = line.y1; y <= line.y2; ++y)
                EXPECT_EQ(image.at(x, y), light_magenta) << "frame line pixel " << x << "," << y;
    std::vector<Text> texts = frame_texts();
    for (const Text& t : texts)
        for (std::size_t k = 0; k < t.ascii.size(); ++k) {
            // The one blank label, at (360, 50), is crossed by no frame line.
            const int x = t.x + 8 * int(k);
            EXPECT_EQ(cell_has(image, x, t.y, light_magenta), t.ascii[k] != ' ') << "label cell at " << x << "," << t.y;
        }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) {
            const Pixel p{x, y};
            const int colour = image.at(x, y);
            if (colour == light_cyan) continue;
            bool on_frame = in_text(texts, p) || std::any_of(lines.begin(), lines.end(), [&](const Line& l) {
                                return l.contains(p);
                            });
            if (colour == light_magenta)
                EXPECT_TRUE(on_frame) << "frame colour off the frame at " << x << "," << y;
            else if (colour == red)
                EXPECT_TRUE(in_red_text(p)) << "red pixel off the title and captions at " << x << "," << y;
            else
                ADD_FAILURE() << "colour " << colour << " at " << x << "," << y;
        }
}

// Division by zero at the first point: the frame, title and captions are drawn, no curve point.
const Coefficients zero_denominator = {0, 0, 0, 0, 1, 2, 3};

TEST(FreqcharFrame, is_complete_and_alone_when_the_first_point_divides_by_zero) {
    Chart chart = run_freqchar(2, zero_denominator);
    EXPECT_EQ(chart.run.status, 200) << chart.run.err;
    EXPECT_EQ(without_line_numbers(chart.run.out), with_runtime_error(system_prompt + coefficient_prompt, 200));
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    expect_frame_without_curve(chart.image);
    for (const Text& t : red_title_texts(false))
        for (std::size_t k = 0; k < t.ascii.size(); ++k)
            EXPECT_EQ(cell_has(chart.image, t.x + 8 * int(k), t.y, red), t.ascii[k] != ' ')
                << "title or caption cell at " << t.x + 8 * int(k) << "," << t.y;
}

// ---------------------------------------------------------------------------------------------
// Title: the closed-system title for 1 (low 16 bits of the answer), the open one otherwise

// The 8 × 8 cell at (x, y), row by row.
std::vector<int> cell(const PngImage& image, int x, int y) {
    std::vector<int> pixels;
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx) pixels.push_back(image.at(x + dx, y + dy));
    return pixels;
}

std::vector<int> title_cell(const PngImage& image, int n) { return cell(image, 210 + 8 * n, 5); }

TEST(FreqcharTitle, closed_and_open_titles_spell_their_letters_in_red) {
    Chart closed = run_freqchar(1, first_order_lag, "closed.png");
    Chart open = run_freqchar(2, first_order_lag, "open.png");
    ASSERT_TRUE(closed.image.ok) << closed.image.why;
    ASSERT_TRUE(open.image.ok) << open.image.why;

    // The title area holds red ink only.
    for (const PngImage* image : {&closed.image, &open.image})
        for (int y = 5; y < 13; ++y)
            for (int x = 210; x < 330; ++x)
                EXPECT_TRUE(image->at(x, y) == red || image->at(x, y) == light_cyan) << x << "," << y;

    // "ЗАМКНУТАЯ САР": 13 cells, the tenth blank; "РАЗОМКНУТАЯ САР": 15 cells, the twelfth blank.
    const std::string closed_letters = "ZAMKNUTAY SAR", open_letters = "RAZOMKNUTAY SAR";
    const std::vector<int> blank(64, light_cyan);
    for (int n = 0; n < 15; ++n) {
        EXPECT_EQ(title_cell(closed.image, n) == blank, n >= 13 || closed_letters[std::size_t(n)] == ' ') << "closed cell " << n;
        EXPECT_EQ(title_cell(open.image, n) == blank, open_letters[std::size_t(n)] == ' ') << "open cell " << n;
    }
    // Equal letters have equal cells and different letters different ones, across both titles.
    for (int a = 0; a < 13; ++a)
        for (int b = 0; b < 15; ++b) {
            if (closed_letters[std::size_t(a)] == ' ' || open_letters[std::size_t(b)] == ' ') continue;
            EXPECT_EQ(title_cell(closed.image, a) == title_cell(open.image, b),
                      closed_letters[std::size_t(a)] == open_letters[std::size_t(b)])
                << "closed cell " << a << ", open cell " << b;
        }

    // The curve is the same for both answers.
    EXPECT_TRUE(same_outside(closed.image, open.image, {210, 5, 15}));
}

struct Answer {
    std::int32_t choice;
    bool closed;
};

std::string named_by_choice(const testing::TestParamInfo<Answer>& case_info) {
    const std::int32_t c = case_info.param.choice;
    return c < 0 ? "minus_" + std::to_string(-c) : std::to_string(c);
}

void PrintTo(const Answer& answer, std::ostream* os) { *os << "answer " << answer.choice; }

class FreqcharAnswer : public testing::TestWithParam<Answer> {};

TEST_P(FreqcharAnswer, selects_the_title_and_changes_no_point) {
    Chart chart = run_freqchar(GetParam().choice, first_order_lag);
    Chart reference = run_freqchar(GetParam().closed ? 1 : 2, first_order_lag, "reference.png");
    EXPECT_EQ(chart.run.status, 0) << chart.run.err;
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    ASSERT_TRUE(reference.image.ok) << reference.image.why;
    EXPECT_EQ(chart.image.pixels, reference.image.pixels);
}

INSTANTIATE_TEST_SUITE_P(FreqcharAnswers, FreqcharAnswer,
                         testing::Values(Answer{65537, true}, Answer{-65535, true}, Answer{0, false},
                                         Answer{-1, false}, Answer{7, false}, Answer{65538, false},
                                         Answer{32769, false}),
                         named_by_choice);

// ---------------------------------------------------------------------------------------------
// Curve

TEST(FreqcharCurve, first_order_lag_passes_through_its_documented_points) {
    Chart chart = run_freqchar(1, first_order_lag);
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    // w = 0: R = 1, I = 0. The R axis pixel turns red only if the point at w = 0 is plotted.
    EXPECT_EQ(chart.image.at(40, 60), red);
    EXPECT_EQ(chart.image.at(545, 60), red);
    // Near w = 2: R = 0.2, I = -0.4, plotted at w = 2.01.
    EXPECT_EQ(chart.image.at(90, 140), red);
    EXPECT_EQ(chart.image.at(405, 80), red);
}

// W = 0.5 for every w: the real-part curve is a row from the first plotted column to 290.
struct ConstantHalf {
    const char* what;
    Coefficients c;
    double first_w;
};
void PrintTo(const ConstantHalf& c, std::ostream* os) { *os << c.what; }

class FreqcharConstantCurve : public testing::TestWithParam<ConstantHalf> {};

TEST_P(FreqcharConstantCurve, runs_from_the_first_plotted_column_to_290) {
    Chart chart = run_freqchar(1, GetParam().c);
    EXPECT_EQ(chart.run.status, 0) << chart.run.err;
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    const int row = 160 - int(std::lround(100 * 0.5));
    const int first = 40 + int(std::lround(25 * (GetParam().first_w + 0.01)));
    for (int x = first; x <= 290; ++x) EXPECT_EQ(chart.image.at(x, row), red) << "column " << x;
    EXPECT_NE(chart.image.at(first - 1, row), red);
    EXPECT_EQ(chart.image.at(291, row), light_cyan);
    EXPECT_EQ(chart.image.at(370 + int(std::lround(175 * 0.5)), 60), red);
    EXPECT_EQ(curve_pixels(chart.image).size(), std::size_t(290 - first + 1 + 1));
}

INSTANTIATE_TEST_SUITE_P(
    FreqcharStartOfTheSweep, FreqcharConstantCurve,
    // 1/2 = B3/A3 is evaluated from w = 0; 1/2 = B2·s/(A2·s) has A3 = 0 and starts at w = 0.01,
    // plotted at 0.02, which is column 40 + round(0.5) = 41.
    testing::Values(ConstantHalf{"from_0_when_A3_is_not_0", {0, 0, 0, 2, 0, 0, 1}, 0},
                    ConstantHalf{"from_0_01_when_A3_is_0", {0, 0, 2, 0, 0, 1, 0}, 0.01}),
    named_by_what);

struct CurveCase {
    const char* what;
    Coefficients c;
};
void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.what; }

class FreqcharComplexCheck : public testing::TestWithParam<CurveCase> {};

TEST_P(FreqcharComplexCheck, every_point_lies_where_complex_arithmetic_puts_it) {
    Chart chart = run_freqchar(1, GetParam().c);
    EXPECT_EQ(chart.run.status, 0) << chart.run.err;
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    ExpectedCurve curve = expected_curve(GetParam().c);
    EXPECT_EQ(curve.points, GetParam().c.A3 == 0 ? 1000u : 1001u);
    EXPECT_GT(curve.required.size(), 50u);  // the case shows a curve at all
    expect_curve(chart.image, curve);
}

INSTANTIATE_TEST_SUITE_P(
    FreqcharSystems, FreqcharComplexCheck,
    testing::Values(
        CurveCase{"first_order_lag", first_order_lag},
        // (0.3s² + 0.7s + 1) / (0.5s³ + 1.5s² + 2s + 1)
        CurveCase{"third_order_with_second_order_numerator", {0.5, 1.5, 2, 1, 0.3, 0.7, 1}},
        // (s + 1) / (s² + 2s): A3 = 0, so the sweep starts at 0.01; I runs far below the canvas
        CurveCase{"integrating_system", {0, 1, 2, 0, 0, 1, 1}},
        // 1 / (s² + 0.2s + 1): R reaches -2.5, so amplitude-phase points land left of x = 320
        // in the real-part chart and off the canvas, and real-part points above and below it
        CurveCase{"lightly_damped_resonance", {0, 1, 0.2, 1, 0, 0, 1}},
        // 10.5 - 0.1w²: R falls 2 pixel rows per step near w = 10, so a point evaluated past
        // the last one (w just below 10) would show at (290, 112)
        CurveCase{"steep_near_the_end_of_the_sweep", {0, 0, 0, 1, 0.1, 0, 10.5}}),
    named_by_what);

TEST(FreqcharCurve, lightly_damped_curve_crosses_into_the_real_part_chart) {
    // An independent look at the unclipped curve: some expected amplitude-phase pixels lie
    // left of the start of the R axis (x < 320) and are drawn.
    const Coefficients c = {0, 1, 0.2, 1, 0, 0, 1};
    Chart chart = run_freqchar(1, c);
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    int crossing = 0;
    for (double w : sweep_frequencies(0)) {
        const std::complex<double> W = transfer_function(c, w);
        const std::vector<std::int64_t> xs = coordinates(370, 1, 175 * W.real()), ys = coordinates(60, -1, 50 * W.imag());
        if (xs.size() > 1 || ys.size() > 1) continue;  // right at a rounding half
        const Pixel p{int(xs[0]), int(ys[0])};
        if (p.first >= 0 && p.first < 320 && on_canvas(p) && !in_red_text(p)) {
            EXPECT_EQ(chart.image.at(p.first, p.second), red) << "w " << w;
            ++crossing;
        }
    }
    EXPECT_GT(crossing, 0);
}

TEST(FreqcharCurve, point_whose_offset_sum_passes_the_32_bit_range_is_not_drawn) {
    // W = 12271335 for every w: 175·R = 2147483625 still rounds within 32 bits, but
    // 370 + 2147483625 lies beyond them, far right of the canvas; 100·R puts the real-part
    // point far above it. No fault, no curve pixel.
    const Coefficients c = {0, 0, 0, 1, 0, 0, 12271335};
    ASSERT_LE(175.0 * 12271335, double(std::numeric_limits<std::int32_t>::max()));
    ASSERT_GT(370 + std::int64_t(std::lround(175.0 * 12271335)), std::int64_t(std::numeric_limits<std::int32_t>::max()));
    Chart chart = run_freqchar(1, c);
    EXPECT_EQ(chart.run.status, 0) << chart.run.err;
    EXPECT_EQ(chart.run.out, system_prompt + coefficient_prompt);
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    EXPECT_TRUE(curve_pixels(chart.image).empty());
}

// ---------------------------------------------------------------------------------------------
// Faults during the sweep

struct Fault {
    const char* what;
    Coefficients c;
    int number;
};
void PrintTo(const Fault& c, std::ostream* os) { *os << c.what; }

class FreqcharFirstPointFault : public testing::TestWithParam<Fault> {};

TEST_P(FreqcharFirstPointFault, ends_the_program_after_the_frame_and_before_any_point) {
    Chart chart = run_freqchar(2, GetParam().c);
    EXPECT_EQ(chart.run.status, GetParam().number) << chart.run.err;
    EXPECT_EQ(without_line_numbers(chart.run.out), with_runtime_error(system_prompt + coefficient_prompt, GetParam().number));
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    expect_frame_without_curve(chart.image);
}

// Each fault is checked here in plain double arithmetic, at the first point (w = 0, or 0.01
// when A3 = 0).
static_assert(1e-200 * 1e-200 == 0.0);  // D of A3 = 1e-200 underflows to 0

INSTANTIATE_TEST_SUITE_P(
    FreqcharFaults, FreqcharFirstPointFault,
    testing::Values(
        Fault{"squared_modulus_underflowing_to_zero_divides_by_zero", {0, 0, 0, 1e-200, 0, 0, 1}, 200},
        // D = A3·A3 = 1e616
        Fault{"squared_modulus_overflows", {0, -1e308, 0, 1e308, 0, 0, 1}, 205},
        // Nr·Dr = B3·A3 = 1e310, while D = 1e20
        Fault{"numerator_product_overflows", {0, 0, 0, 1e10, 0, 0, 1e300}, 205},
        // R = (1e300·1e-150) / 1e-300 = 1e450
        Fault{"real_part_quotient_overflows", {0, 0, 0, 1e-150, 0, 0, 1e300}, 205},
        // R = 2e7: 100·R = 2e9 still rounds, 175·R = 3.5e9 does not
        Fault{"amplitude_phase_scaling_beyond_32_bits", {0, 0, 0, 1, 0, 0, 2e7}, 207},
        // R = 3e7: 100·R = 3e9 does not round
        Fault{"real_part_scaling_beyond_32_bits", {0, 0, 0, 1, 0, 0, 3e7}, 207}),
    named_by_what);

TEST(FreqcharSweepFault, near_a_pole_on_the_frequency_axis_rounding_fails_and_the_sweep_stops) {
    // 1 / (s² + 1) has its poles at s = ±j. The running sum of 100 steps of 0.01 misses 1 by
    // a few units in the last place, so D there is tiny but not 0 and R enormous.
    const Coefficients c = {0, 1, 0, 1, 0, 0, 1};
    const double limit = 2147483648.0;  // 2^31
    const std::vector<double> frequencies = sweep_frequencies(0);
    std::optional<std::size_t> failing;
    for (std::size_t k = 0; k < frequencies.size() && !failing; ++k) {
        const std::complex<double> W = transfer_function(c, frequencies[k]);
        if (std::abs(100 * W.real()) >= limit || std::abs(175 * W.real()) >= limit || std::abs(50 * W.imag()) >= limit)
            failing = k;
    }
    ASSERT_TRUE(failing.has_value());
    ASSERT_NE(frequencies[*failing], 1.0);
    ASSERT_NEAR(frequencies[*failing], 1.0, 1e-12);

    Chart chart = run_freqchar(1, c);
    EXPECT_EQ(chart.run.status, 207) << chart.run.err;
    EXPECT_EQ(without_line_numbers(chart.run.out), with_runtime_error(system_prompt + coefficient_prompt, 207));
    ASSERT_TRUE(chart.image.ok) << chart.image.why;
    // The points up to the pole are drawn, none beyond it.
    const std::vector<double> before(frequencies.begin(), frequencies.begin() + std::ptrdiff_t(*failing));
    expect_curve(chart.image, expected_curve(c, before));
    // Beyond the pole, at w = 2, R = -1/3 would set (90, 193) and (312, 60).
    EXPECT_EQ(chart.image.at(90, 193), light_cyan);
    EXPECT_EQ(chart.image.at(312, 60), light_cyan);
}
}  // namespace

namespace {
// The worked example of docs/saving-charts.md, the open system (0.3·s² + 0.7·s + 1) /
// (0.5·s³ + 1.5·s² + 2·s + 1): its pictures in docs/ are what the program draws today, canvas
// and view byte for byte (and the text chart's picture what scripts/pictures makes of the text
// chart now), and the points the page names lie on the curves (W(j0) = 1, W(j1) =
// 0.28 − 0.56j, placed as the chart places R and X).
TEST(FreqcharWorkedExample, the_pictures_in_docs_are_a_fresh_run_and_show_the_points_the_text_names) {
    const std::string input = "2\n0.5 1.5 2 1 0.3 0.7 1\n\n";
    const std::filesystem::path docs = std::filesystem::path(SOURCE_DIR) / "docs";
    const std::string canvas = temporary_path("example.png"), view = temporary_path("example-view.png");
    ASSERT_EQ(run_program("freqchar", input, {{"PLOTFRAME_PNG", canvas}}).status, 0);
    ASSERT_EQ(run_program("freqchar", input, {{"PLOTFRAME_PNG", view}, {"PLOTFRAME_PNG_VIEW", "4:3"}}).status, 0);
    EXPECT_TRUE(file_text(canvas) == file_text(docs / "freqchar-example.png"))
        << "docs/freqchar-example.png is not freqchar's chart of the worked example: scripts/pictures writes it again";
    EXPECT_TRUE(file_text(view) == file_text(docs / "freqchar-example-view.png"))
        << "docs/freqchar-example-view.png is not the chart's view: scripts/pictures writes it again";
    // scripts/pictures, which writes them and the text chart's picture, writes what docs/ holds.
    const std::filesystem::path written = temporary_path("pictures");
    std::string said;
    ASSERT_TRUE(command_output("'" + (std::filesystem::path(SOURCE_DIR) / "scripts/pictures").string() + "' '" +
                                   std::filesystem::path(PROGRAMS_DIR).parent_path().string() + "' '" +
                                   written.string() + "'",
                               said))
        << said;
    for (const char* picture : {"freqchar-example.png", "freqchar-example-view.png", "freqchar-terminal.png"})
        EXPECT_TRUE(file_text(written / picture) == file_text(docs / picture))
            << "docs/" << picture << " is not what scripts/pictures writes now: run it";
    const PngImage image = read_png(canvas);
    ASSERT_TRUE(image.ok) << image.why;
    for (const Pixel& p : {Pixel{40, 60}, Pixel{65, 132}, Pixel{545, 60}, Pixel{419, 88}})
        EXPECT_EQ(image.at(p.first, p.second), red) << p.first << ", " << p.second;
}
}  // namespace
