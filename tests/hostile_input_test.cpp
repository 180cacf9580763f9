// freqchar and mikhailov fed hostile input: numbers at and beyond the edges of what reading
// accepts, odd bytes and huge lines, coefficients that drive the arithmetic past its ranges, and
// a chart that cannot be saved. Each case pins the exact console output and exit status.
//
// What reading accepts: a token (the run of characters above code 32) of at most 32 characters
// (integer) or 64 (real), of the form sign? digits, for a real also sign? digits [. digits?] or
// sign? . digits with an optional exponent e|E sign? digits, whose value fits 32 bits (integer)
// or the range of a double (real; a denormal is a number, a value below it reads as 0). Anything
// else ends the program with run-time error 106. Bytes of code 32 or less (NUL, tab, CR) are
// blanks; a byte that is not UTF-8 reads as '?'; Ctrl-Z ends the input.
//
// Arithmetic cases name the fault they expect, and an independent evaluation here, in plain
// doubles following the programs' formulas term by term, confirms it: 205 where a term is no
// longer finite, 200 where the divisor is 0, 207 where a scaled value rounds outside 32 bits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frequency_sweep.hpp"
#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"

namespace {
const std::string system_prompt = console_lines(freqchar_menu);
const std::string coefficient_prompt = console_line(freqchar_prompt);
const std::string prompt = console_line(mikhailov_prompt);
const std::string unstable = console_line(unstable_verdict);
const std::string boundary = console_line(boundary_verdict);
const std::string question = console_line(repeat_question);
const std::string both_prompts = system_prompt + coefficient_prompt;

std::string freqchar_error(int number) { return console_line(runtime_error_line("freqchar", number)); }
std::string mikhailov_error(int number) { return console_line(runtime_error_line("mikhailov", number)); }

// A literal with NUL bytes inside, all of it but the terminating NUL.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}
const std::string token_64 = "0." + std::string(60, '0') + "25";   // 2.5e-61 in 64 characters
const std::string token_65 = "0." + std::string(61, '0') + "25";
const std::string line_100000 = std::string(100000, 'x');           // one line of 100 000 characters

// Where the chart goes: a fresh file, a file in a folder that does not exist, or a file below a
// regular file. (The tests run as root, for whom a read-only folder is writable, so that case
// cannot be made here.)
enum class Png { fresh, missing_folder, below_a_file };

struct Target {
    std::string png;
    std::string unsaved_message;  // standard error when the chart cannot be saved
};

Target chart_target(Png where) {
    std::string png;
    switch (where) {
        case Png::fresh: png = temporary_path("chart.png"); break;
        case Png::missing_folder: {
            std::filesystem::path folder = temporary_path("missing");
            std::filesystem::remove_all(folder);
            png = (folder / "chart.png").string();
            break;
        }
        case Png::below_a_file: {
            std::string file = temporary_path("plain-file");
            std::ofstream(file) << "not a folder\n";
            png = file + "/chart.png";
            break;
        }
    }
    const char* reason = where == Png::missing_folder ? "No such file or directory" : "Not a directory";
    return {png, where == Png::fresh ? "" : "The chart was not saved: cannot write " + png + ": " + reason + "\n"};
}

// --- Independent evaluation of the arithmetic --------------------------------------------------

// Tracks the first fault of a run of double operations, in the order the program performs them.
class Arithmetic {
public:
    double operator()(double value) {
        if (!std::isfinite(value) && fault_ == 0) fault_ = 205;
        return value;
    }
    double divide(double a, double b) {
        if (b == 0 && fault_ == 0) fault_ = 200;
        return (*this)(a / b);
    }
    void round(double value) {
        (*this)(value);
        double whole = std::round(value);
        if (fault_ == 0 && !(whole >= -2147483648.0 && whole <= 2147483647.0)) fault_ = 207;
    }
    int fault() const { return fault_; }

private:
    int fault_ = 0;
};

// The status a freqchar sweep over these coefficients ends with.
int freqchar_status(const Seven& c) {
    Arithmetic a;
    double w = c.A3 == 0 ? 0.01 : 0;
    while (w <= 10 && a.fault() == 0) {
        double Dr = a(c.A3 - a(a(c.A1 * w) * w));
        double Di = a(a(c.A2 * w) - a(a(a(c.A0 * w) * w) * w));
        double Nr = a(c.B3 - a(a(c.B1 * w) * w));
        double D = a(a(Dr * Dr) + a(Di * Di));
        double R = a.divide(a(a(Nr * Dr) + a(a(c.B2 * w) * Di)), D);
        double I = a.divide(a(a(a(Dr * c.B2) * w) - a(Nr * Di)), D);
        w = a(w + 0.01);
        a.round(25 * w);
        a.round(100 * R);
        a.round(175 * R);
        a.round(50 * I);
    }
    return a.fault();
}

struct Four {
    double A0, A1, A2, A3;
};

// The status mikhailov ends with for a set that passes its test (-1 for one that does not).
int mikhailov_status(const Four& c) {
    Arithmetic a;
    if (!(a(c.A1 * c.A2) > a(c.A0 * c.A3)) || a.fault() != 0) return a.fault() != 0 ? a.fault() : -1;
    double w = 0;
    for (int k = 0; k < 130 && a.fault() == 0; ++k) {
        double P = a(c.A3 - a(a(c.A1 * w) * w));
        double Q = a(a(c.A2 - a(a(c.A0 * w) * w)) * w);
        w = w + 0.1;
        a.round(a(30 * P));
        a.round(a(12 * Q));
    }
    return a.fault();
}

// A3 = w·w for the 100th frequency of the sweep, typed to the last digit: with A1 = 1 the real
// part of the denominator, A3 - A1·w·w, is then exactly 0 there, and so is D.
const double w100 = sweep_frequency(100);
const Seven exact_root = {0, 1, 0, w100 * w100, 0, 0, 1};

// --- freqchar ----------------------------------------------------------------------------------

enum class Title { none, closed, open };  // none: the screen is never opened

struct FreqcharCase {
    const char* name;
    std::string input;
    int status;
    std::string out;                         // exact, run-time error lines as NN
    Title title;
    std::vector<std::pair<int, int>> red;    // pixels the curve must set
    std::optional<Seven> computed;           // coefficients whose status the evaluation confirms
    Png png = Png::fresh;
};
void PrintTo(const FreqcharCase& c, std::ostream* os) { *os << c.name; }

const std::string lag = "0 0 1 1 0 0 1\n\n";  // W = 1/(s + 1): the first point sets (40, 60) and (545, 60)
const std::vector<std::pair<int, int>> lag_dots = {{40, 60}, {545, 60}};
// W = B3/A3 is constant: with R = 0.5 every point lies on y = 110, and at x = 370 + round(87.5)
const std::vector<std::pair<int, int>> half_dots = {{40, 110}, {290, 110}, {458, 60}};

const FreqcharCase freqchar_cases[] = {
    // The system answer: one whole number of 32 bits, of which the program keeps the low 16.
    {"answer_with_plus_sign", "+1\n" + lag, 0, both_prompts, Title::closed, lag_dots, {}},
    {"answer_with_leading_zeros_in_32_characters", std::string(31, '0') + "1\n" + lag, 0, both_prompts, Title::closed, lag_dots, {}},
    {"answer_of_33_characters", std::string(32, '0') + "1\n" + lag, 106, system_prompt + freqchar_error(106), Title::none, {}, {}},
    {"answer_65537_keeps_its_low_16_bits_1", "65537\n" + lag, 0, both_prompts, Title::closed, lag_dots, {}},
    {"answer_largest_32_bit", "2147483647\n" + lag, 0, both_prompts, Title::open, lag_dots, {}},
    {"answer_smallest_32_bit", "-2147483648\n" + lag, 0, both_prompts, Title::open, lag_dots, {}},
    {"answer_beyond_32_bits", "2147483648\n" + lag, 106, system_prompt + freqchar_error(106), Title::none, {}, {}},
    {"answer_below_32_bits", "-2147483649\n" + lag, 106, system_prompt + freqchar_error(106), Title::none, {}, {}},
    {"answer_1e0", "1e0\n" + lag, 106, system_prompt + freqchar_error(106), Title::none, {}, {}},
    {"answer_0x1", "0x1\n" + lag, 106, system_prompt + freqchar_error(106), Title::none, {}, {}},
    {"answer_double_minus", "--1\n" + lag, 106, system_prompt + freqchar_error(106), Title::none, {}, {}},
    {"answer_after_lines_of_blanks_only", "   \n\t \r\n1\n" + lag, 0, both_prompts, Title::closed, lag_dots, {}},
    {"answer_between_nul_bytes", bytes("\0\0" "1\0\n") + lag, 0, both_prompts, Title::closed, lag_dots, {}},
    {"answer_in_invalid_utf8", "\xff" "1\n" + lag, 106, system_prompt + freqchar_error(106), Title::none, {}, {}},
    {"answer_cut_short_utf8", "1\xd0\n" + lag, 106, system_prompt + freqchar_error(106), Title::none, {}, {}},
    {"answer_followed_by_100000_characters", "1 " + line_100000 + "\n" + lag, 0, both_prompts, Title::closed, lag_dots, {}},
    {"answer_of_100000_digits", std::string(100000, '1') + "\n" + lag, 106, system_prompt + freqchar_error(106), Title::none, {}, {}},

    // The coefficients: B3/A3 = 0.5 written in the forms that are numbers.
    {"coefficient_point_5", "1\n0 0 0 1 0 0 .5\n\n", 0, both_prompts, Title::closed, half_dots, {}},
    {"coefficient_5_point", "1\n0 0 0 10 0 0 5.\n\n", 0, both_prompts, Title::closed, half_dots, {}},
    {"coefficient_plus_5", "1\n0 0 0 +10 0 0 +5\n\n", 0, both_prompts, Title::closed, half_dots, {}},
    {"coefficient_5_point_e_minus_1", "1\n0 0 0 1 0 0 5.E-1\n\n", 0, both_prompts, Title::closed, half_dots, {}},
    {"coefficients_between_nul_bytes", "1\n" + bytes("0\0" "0\0" "0\0" "1\0" "0\0" "0\0" ".5\0\n\n"), 0,
     both_prompts, Title::closed, half_dots, {}},
    {"coefficients_after_a_line_of_100000_blanks", "1\n" + std::string(100000, ' ') + "\n0 0 0 1 0 0 .5\n\n", 0,
     both_prompts, Title::closed, half_dots, {}},
    {"coefficient_of_64_characters", "1\n0 0 1 1 " + token_64 + " 0 1\n\n", 0, both_prompts, Title::closed, lag_dots, {}},
    {"coefficient_1e309", "1\n1e309 0 1 1 0 0 1\n\n", 106, both_prompts + freqchar_error(106), Title::none, {}, {}},
    {"coefficient_minus_1e309", "1\n0 0 1 1 0 0 -1e309\n\n", 106, both_prompts + freqchar_error(106), Title::none, {}, {}},
    {"coefficient_of_65_characters", "1\n" + token_65 + " 0 1 1 0 0 1\n\n", 106, both_prompts + freqchar_error(106), Title::none, {}, {}},
    {"coefficient_1e", "1\n0 0 1 1e 0 0 1\n\n", 106, both_prompts + freqchar_error(106), Title::none, {}, {}},
    {"coefficient_0x10", "1\n0 0 0x10 1 0 0 1\n\n", 106, both_prompts + freqchar_error(106), Title::none, {}, {}},
    {"coefficient_nan", "1\n0 0 1 1 nan 0 1\n\n", 106, both_prompts + freqchar_error(106), Title::none, {}, {}},
    {"coefficient_inf", "1\n0 0 1 1 0 inf 1\n\n", 106, both_prompts + freqchar_error(106), Title::none, {}, {}},
    {"coefficient_cyrillic", "1\n0 0 1 1 0 0 один\n\n", 106, both_prompts + freqchar_error(106), Title::none, {}, {}},
    // Input that ends before any coefficient: all seven read as 0, so D = 0 at the first point.
    {"no_input_at_all", "", 200, both_prompts + freqchar_error(200), Title::open, {}, Seven{0, 0, 0, 0, 0, 0, 0}},
    {"answer_then_only_blank_lines", "1\n  \n\t\n", 200, both_prompts + freqchar_error(200), Title::closed, {},
     Seven{0, 0, 0, 0, 0, 0, 0}},

    // Arithmetic at its edges. D = A3·A3 overflows once A3 passes sqrt(1.797e308) = 1.34e154.
    {"squared_modulus_just_inside_the_double_range", "1\n0 0 0 1.3e154 0 0 1\n\n", 0, both_prompts, Title::closed,
     {{40, 160}}, Seven{0, 0, 0, 1.3e154, 0, 0, 1}},
    {"squared_modulus_beyond_the_double_range", "1\n0 0 0 1.4e154 0 0 1\n\n", 205, both_prompts + freqchar_error(205),
     Title::closed, {}, Seven{0, 0, 0, 1.4e154, 0, 0, 1}},
    // The smallest denormal is a number, not 0: the sweep starts at w = 0, where D = A3·A3
    // underflows to 0.
    {"denormal_A3_divides_by_zero", "1\n0 0 0 4.9e-324 0 0 1\n\n", 200, both_prompts + freqchar_error(200), Title::closed,
     {}, Seven{0, 0, 0, 4.9e-324, 0, 0, 1}},
    // R = B3: 175·R = 2.1e9 still rounds into 32 bits, 2.1875e9 no longer does.
    {"scaled_R_just_inside_32_bits", "1\n0 0 0 1 0 0 1.2e7\n\n", 0, both_prompts, Title::closed, {},
     Seven{0, 0, 0, 1, 0, 0, 1.2e7}},
    {"scaled_R_beyond_32_bits", "1\n0 0 0 1 0 0 1.25e7\n\n", 207, both_prompts + freqchar_error(207), Title::closed, {},
     Seven{0, 0, 0, 1, 0, 0, 1.25e7}},
    // R = 0 and I = B2·w: 50·I = 5e9·w leaves 32 bits near w = 0.43.
    {"scaled_I_beyond_32_bits", "1\n0 0 0 1 0 1e8 0\n\n", 207, both_prompts + freqchar_error(207), Title::closed,
     {{40, 160}, {370, 60}}, Seven{0, 0, 0, 1, 0, 1e8, 0}},
    // A root of the denominator exactly at the 100th frequency of the sweep: 100 points, then 200.
    {"denominator_root_at_a_swept_frequency", "1\n0 1 0 " + exact(exact_root.A3) + " 0 0 1\n\n", 200,
     both_prompts + freqchar_error(200), Title::closed, {{40, 60}}, exact_root},

    // A chart that cannot be saved: the message names the file, the status is 1, the dialogue
    // is complete; a run-time error keeps its own status.
    {"chart_in_a_missing_folder", "1\n" + lag, 1, both_prompts, Title::none, {}, {}, Png::missing_folder},
    {"chart_below_a_regular_file", "2\n" + lag, 1, both_prompts, Title::none, {}, {}, Png::below_a_file},
    {"fault_with_a_chart_that_cannot_be_saved", "1\n0 0 0 1.4e154 0 0 1\n\n", 205, both_prompts + freqchar_error(205),
     Title::none, {}, {}, Png::missing_folder},
};

// The closed-system title "ЗАМКНУТАЯ САР" covers columns 210 to 313, the open one
// "РАЗОМКНУТАЯ САР" also 314 to 329 (rows 5 to 12).
bool has_open_title(const PngImage& image) {
    for (int y = 5; y <= 12; ++y)
        for (int x = 314; x <= 329; ++x)
            if (image.at(x, y) == red) return true;
    return false;
}

class HostileFreqchar : public testing::TestWithParam<FreqcharCase> {};

TEST_P(HostileFreqchar, ends_with_its_exact_output_and_status) {
    const FreqcharCase& c = GetParam();
    if (c.computed) {
        ASSERT_EQ(freqchar_status(*c.computed), c.status) << "the evaluation here disagrees with the case";
    }
    const Target target = chart_target(c.png);
    RunResult run = run_program("freqchar", c.input, {{"PLOTFRAME_PNG", target.png}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(without_line_numbers(run.out), c.out);
    EXPECT_EQ(run.err, target.unsaved_message);
    if (c.title == Title::none) {
        EXPECT_FALSE(std::filesystem::exists(target.png)) << "a chart was written";
        return;
    }
    PngImage image = read_png(target.png);
    ASSERT_TRUE(image.ok) << image.why;
    EXPECT_EQ(has_open_title(image), c.title == Title::open);
    for (auto [x, y] : c.red) EXPECT_EQ(image.at(x, y), red) << "at (" << x << ", " << y << ")";
}

INSTANTIATE_TEST_SUITE_P(, HostileFreqchar, testing::ValuesIn(freqchar_cases),
                         [](const testing::TestParamInfo<FreqcharCase>& row) { return std::string(row.param.name); });

// --- mikhailov ---------------------------------------------------------------------------------

// A token as A0 of the set (X, 0, 0, 1): A1·A2 = 0 against A0·A3 = X, so a positive number is
// "unstable", zero is the boundary, a negative number passes; then the reply N.
std::string as_A0(const std::string& token) { return token + " 0 0 1\nN\n"; }
const std::string bad = prompt + mikhailov_error(106);
const std::string positive = prompt + unstable + question;
const std::string zero = prompt + boundary + question;

struct MikhailovCase {
    const char* name;
    std::string input;
    int status;
    std::string out;                         // exact, run-time error lines as NN
    bool chart;                              // the screen was opened and its PNG written
    std::optional<Four> computed;            // a passing set whose status the evaluation confirms
    Png png = Png::fresh;
};
void PrintTo(const MikhailovCase& c, std::ostream* os) { *os << c.name; }

const MikhailovCase mikhailov_cases[] = {
    {"largest_power_of_ten", as_A0("1e308"), 0, positive, false, {}},
    {"largest_double", as_A0("1.7976931348623157e308"), 0, positive, false, {}},
    {"beyond_the_double_range", as_A0("1e309"), 106, bad, false, {}},
    {"beyond_the_negative_double_range", as_A0("-1e309"), 106, bad, false, {}},
    {"smallest_denormal_is_not_zero", as_A0("4.9e-324"), 0, positive, false, {}},
    {"smallest_normal", as_A0("2.2250738585072014e-308"), 0, positive, false, {}},
    {"below_the_smallest_denormal_reads_as_zero", as_A0("1e-400"), 0, zero, false, {}},
    {"minus_zero_is_zero", as_A0("-0"), 0, zero, false, {}},
    {"token_of_64_characters", as_A0(token_64), 0, positive, false, {}},
    {"token_of_64_digits", as_A0(std::string(64, '9')), 0, positive, false, {}},
    {"token_of_65_characters", as_A0(token_65), 106, bad, false, {}},
    {"token_of_100000_digits", as_A0(std::string(100000, '1')), 106, bad, false, {}},
    {"plus_5", as_A0("+5"), 0, positive, false, {}},
    {"point_5", as_A0(".5"), 0, positive, false, {}},
    {"5_point", as_A0("5."), 0, positive, false, {}},
    {"exponent_with_sign", as_A0("5E+2"), 0, positive, false, {}},
    {"exponent_without_digits", as_A0("1e"), 106, bad, false, {}},
    {"point_alone", as_A0("."), 106, bad, false, {}},
    {"sign_alone", as_A0("-"), 106, bad, false, {}},
    {"double_minus", as_A0("--1"), 106, bad, false, {}},
    {"hexadecimal", as_A0("0x10"), 106, bad, false, {}},
    {"nan", as_A0("nan"), 106, bad, false, {}},
    {"inf", as_A0("inf"), 106, bad, false, {}},
    {"minus_infinity", as_A0("-infinity"), 106, bad, false, {}},
    {"decimal_comma", as_A0("1,5"), 106, bad, false, {}},
    {"invalid_utf8_byte", as_A0("\xff"), 106, bad, false, {}},
    {"invalid_utf8_after_digits", as_A0("5\xfe"), 106, bad, false, {}},
    {"cyrillic_letter", as_A0("Д"), 106, bad, false, {}},
    {"nul_bytes_separate_numbers", bytes("\0" "5\0" "0\0" "0\0" "1\0\nN\n"), 0, positive, false, {}},
    {"line_of_100000_blanks_before_the_numbers", std::string(100000, ' ') + "\n" + as_A0("5"), 0, positive, false, {}},
    {"line_of_100000_characters_after_the_fourth", "5 0 0 1 " + line_100000 + "\nN\n", 0, positive, false, {}},
    {"only_blanks_then_the_end_reads_zeros", " \t \n   \n", 0, zero, false, {}},
    {"ctrl_z_in_mid_line_ends_the_input", "5 0 \x1a 0 1\nY\n", 0, zero, false, {}},

    // The reply to the repeat question: only the capital Latin Y asks again.
    {"reply_of_only_blanks_ends", "5 0 0 1\n   \n1 2 3 1\n\n", 0, positive, false, {}},
    {"reply_nul_then_Y_ends", "5 0 0 1\n" + bytes("\0Y\n") + "1 2 3 1\n\n", 0, positive, false, {}},
    {"reply_invalid_utf8_ends", "5 0 0 1\n\xffY\n1 2 3 1\n\n", 0, positive, false, {}},
    {"reply_Y_and_100000_characters_asks_again", "5 0 0 1\nY" + line_100000 + "\n0 0 0 0\nN\n", 0,
     positive + zero, false, {}},

    // Arithmetic at its edges.
    // P = A3 at the first dot: 30·P overflows while the chart is shown.
    {"scaled_P_beyond_the_double_range", "0 1 1 1e308\n\n", 205, prompt + mikhailov_error(205), true, Four{0, 1, 1, 1e308}},
    // 30·A3 = 2147400000 still rounds into 32 bits, 2147700000 no longer does.
    {"scaled_P_just_inside_32_bits", "0 1 1 7.158e7\n\n", 0, prompt, true, Four{0, 1, 1, 7.158e7}},
    {"scaled_P_beyond_32_bits", "0 1 1 7.159e7\n\n", 207, prompt + mikhailov_error(207), true, Four{0, 1, 1, 7.159e7}},
    // Q = -A0·w³: 12·Q leaves 32 bits at w = 12.2 (12·1e5·12.2³ = 2.18e9), after 122 dots.
    {"scaled_Q_beyond_32_bits_late_in_the_sweep", "-1e5 1 1 0\n\n", 207, prompt + mikhailov_error(207), true,
     Four{-1e5, 1, 1, 0}},

    // A chart that cannot be saved.
    {"chart_in_a_missing_folder", "1 2 3 1\n\n", 1, prompt, false, {}, Png::missing_folder},
    {"chart_below_a_regular_file", "1 2 3 1\n\n", 1, prompt, false, {}, Png::below_a_file},
    {"fault_with_a_chart_that_cannot_be_saved", "0 1 1 7.159e7\n\n", 207, prompt + mikhailov_error(207), false, {},
     Png::missing_folder},
};

class HostileMikhailov : public testing::TestWithParam<MikhailovCase> {};

TEST_P(HostileMikhailov, ends_with_its_exact_output_and_status) {
    const MikhailovCase& c = GetParam();
    if (c.computed) {
        ASSERT_EQ(mikhailov_status(*c.computed), c.status) << "the evaluation here disagrees with the case";
    }
    const Target target = chart_target(c.png);
    RunResult run = run_program("mikhailov", c.input, {{"PLOTFRAME_PNG", target.png}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(without_line_numbers(run.out), c.out);
    EXPECT_EQ(run.err, target.unsaved_message);
    EXPECT_EQ(read_png(target.png).ok, c.chart) << target.png;
}

INSTANTIATE_TEST_SUITE_P(, HostileMikhailov, testing::ValuesIn(mikhailov_cases),
                         [](const testing::TestParamInfo<MikhailovCase>& row) { return std::string(row.param.name); });

// The premises of the arithmetic cases, in double precision.
TEST(HostileArithmetic, edge_values_are_what_the_cases_say) {
    EXPECT_TRUE(std::isfinite(1.3e154 * 1.3e154));
    EXPECT_FALSE(std::isfinite(1.4e154 * 1.4e154));
    EXPECT_EQ(4.9e-324 * 4.9e-324, 0.0);
    EXPECT_GT(4.9e-324, 0.0);
    EXPECT_NE(w100, 1.0);                         // the running sum misses 1, the typed A3 does not
    EXPECT_EQ(std::stod(exact(exact_root.A3)), exact_root.A3);
}
// Settings holding escape sequences, line ends or bytes that are not UTF-8 (a hostile or broken
// environment) are named in the messages as `ls` names such a file: in the shell's $'...' form,
// each such byte escaped, so that the terminal neither acts on them nor shows them as what they
// are not. A setting without them is named as it stands.
TEST(HostileSettings, are_shown_escaped_in_their_messages) {
    const std::string folder = std::filesystem::path(temporary_path("x")).parent_path().string();
    struct Case {
        const char* name;
        Environment environment;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"a chart driver with a screen clear and a line end", {{"PLOTFRAME_DRIVER", "sixel\x1b[2J\n"}}, 2,
         "PLOTFRAME_DRIVER=$'sixel\\033[2J\\n' is not a chart driver; it may be one of png, window, kitty, sixel, text\n"},
        {"a chart driver with a quote, a backslash and a stray byte", {{"PLOTFRAME_DRIVER", "it's\\\xff"}}, 2,
         "PLOTFRAME_DRIVER=$'it\\'s\\\\\\377' is not a chart driver; it may be one of png, window, kitty, sixel, text\n"},
        {"a view with a line end", {{"PLOTFRAME_PNG", folder + "/chart.png"}, {"PLOTFRAME_PNG_VIEW", "4:3\n"}}, 2,
         "PLOTFRAME_PNG_VIEW must be 4:3 (the chart as the window shows it, 1280 × 960) or empty "
         "(the 640 × 200 canvas), not \"$'4:3\\n'\"\n"},
        {"a file name with a title change and a bell", {{"PLOTFRAME_PNG", folder + "/missing/\x1b]0;owned\a.png"}}, 1,
         "The chart was not saved: cannot write $'" + folder + "/missing/\\033]0;owned\\a.png': No such file or directory\n"},
        {"a printable file name, Cyrillic too", {{"PLOTFRAME_PNG", folder + "/missing/график.png"}}, 1,
         "The chart was not saved: cannot write " + folder + "/missing/график.png: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult run = run_program("ampphase", "\n", c.environment);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
}
}  // namespace
