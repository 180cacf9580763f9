// chart_table_test.cpp — the table behind each program's chart (PLOTFRAME_TABLE): its numbers
// against the programs' formulas computed here, point for point and to the last bit, the points
// of a run that ends with a run-time error, no table without a chart, the file beside every
// driver and into a pipe, a table file that cannot be written, and the file as pandas reads it.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files.hpp"
#include "frequency_sweep.hpp"
#include "program_output.hpp"
#include "program_run.hpp"

namespace {

struct Row {
    double a, b, c;
};

// The CSV the program should write for these columns and rows: RFC 4180's CR LF, each number in
// the shortest form that reads back as the same double.
std::string csv_of(const std::vector<std::string>& header, const std::vector<Row>& rows) {
    std::string text;
    for (std::size_t i = 0; i < header.size(); ++i) text += (i ? "," : "") + header[i];
    text += "\r\n";
    char number[32];
    for (const Row& row : rows) {
        const double values[] = {row.a, row.b, row.c};
        for (std::size_t i = 0; i < 3; ++i) {
            if (i > 0) text += ',';
            text.append(number, std::to_chars(number, number + sizeof number, values[i]).ptr);
        }
        text += "\r\n";
    }
    return text;
}

// The programs' formulas, written here from their description, in the order of its statements:
// every operation rounds to double as the program's do, so the values agree to the last bit.

std::vector<Row> transient_rows() {
    double t = 0, X0 = 1, X1 = 0, eps = 0, X2 = 0, dX2 = 0, X3 = 0, X4 = 0, X5 = 0, dX5 = 0, X5prev = 0;
    std::vector<Row> rows;
    while (t <= 10) {
        eps = X0 - X1;
        dX2 = (eps - X2) / 0.5;
        X2 = dX2 * 0.02 + X2;
        X3 = X2 * 0.3;
        X4 = X2 * 0.5;
        X5prev = X5;
        dX5 = ((X3 + X4) * 0.9 - X5) / 1.2;
        X5 = dX5 * 0.02 + X5;
        X1 = X5prev * 0.02 + X1;
        rows.push_back({t, X1, X0});
        t = t + 0.02;
    }
    return rows;
}

// freqchar's sweep (and ampphase's, with its phase): R and I at each w, and the w it was computed at.
// `points` stops it early, as a run-time error at the next point would.
std::vector<Row> frequency_rows(const Seven& k, bool amplitude_and_phase, std::size_t points = 100000) {
    double w = k.A3 == 0 ? 0.01 : 0, F = 0;
    std::vector<Row> rows;
    while (w <= 10 && rows.size() < points) {
        const double Dr = k.A3 - k.A1 * w * w;
        const double Di = k.A2 * w - k.A0 * w * w * w;
        const double Nr = k.B3 - k.B1 * w * w;
        const double D = Dr * Dr + Di * Di;
        const double R = (Nr * Dr + k.B2 * w * Di) / D;
        const double I = (Dr * k.B2 * w - Nr * Di) / D;
        if (amplitude_and_phase) {
            const double M = std::sqrt(R * R + I * I);
            if (I < 0 && R > 0) F = std::atan(I / R);
            if (I < 0 && R < 0) F = std::atan(I / R) - 3.14;
            rows.push_back({w, M, F});
        } else {
            rows.push_back({w, R, I});
        }
        w = w + 0.01;
    }
    return rows;
}

std::vector<Row> hodograph_rows(double A0, double A1, double A2, double A3) {
    double w = 0;
    std::vector<Row> rows;
    for (int i = 1; i <= 130; i++) {
        rows.push_back({w, A3 - A1 * w * w, (A2 - A0 * w * w) * w});
        w = w + 0.1;
    }
    return rows;
}

const std::vector<std::string> transient_header = {"t", "X1", "X0"};
const std::vector<std::string> freqchar_header = {"w (computed at; plotted at w + 0.01)", "R", "I"};
const std::vector<std::string> ampphase_header = {"w (computed at; plotted at w + 0.01)", "M", "F"};
const std::vector<std::string> mikhailov_header = {"w", "P", "Q"};

const Seven ampphase_system = {0.18, 0.9, 1.2025, 0.405, 0, 0.202, 0.405};

// A3 = w·w at the 100th frequency of the sweep: with A1 = 1 and A0 = A2 = 0 the denominator is
// exactly 0 there, so 100 points are computed and the 101st divides by zero.
const double w100 = sweep_frequency(100);

struct TableCase {
    const char* name;
    const char* program;
    std::string input;
    int status;                       // as without a table
    std::vector<std::string> header;  // the columns
    std::vector<Row> rows;            // every point computed, in order
    std::size_t count;                // the count of points the programs' description states
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

const TableCase table_cases[] = {
    {"transient_501_steps", "transient", "", 0, transient_header, transient_rows(), 501},
    {"freqchar_from_0", "freqchar", "1\n0.5 1.5 2 1 0.3 0.7 1\n\n", 0, freqchar_header,
     frequency_rows({0.5, 1.5, 2, 1, 0.3, 0.7, 1}, false), 1001},
    {"freqchar_from_0_01_where_A3_is_0", "freqchar", "2\n1 2 3 0 0 1 1\n\n", 0, freqchar_header,
     frequency_rows({1, 2, 3, 0, 0, 1, 1}, false), 1000},
    {"freqchar_ends_with_200_after_100_points", "freqchar", "1\n0 1 0 " + exact(w100 * w100) + " 0 0 1\n\n", 200,
     freqchar_header, frequency_rows({0, 1, 0, w100 * w100, 0, 0, 1}, false, 100), 100},
    {"freqchar_ends_with_200_before_its_first_point", "freqchar", "1\n0 0 0 0 0 0 1\n\n", 200, freqchar_header, {}, 0},
    {"ampphase_1001_points", "ampphase", "", 0, ampphase_header, frequency_rows(ampphase_system, true), 1001},
    {"mikhailov_130_points", "mikhailov", "1 2 3 1\n\n", 0, mikhailov_header, hodograph_rows(1, 2, 3, 1), 130},
    {"mikhailov_after_a_verdict_and_Y", "mikhailov", "1 1 1 2\nY\n0.001 0.01 0.2 1\n\n", 0, mikhailov_header,
     hodograph_rows(0.001, 0.01, 0.2, 1), 130},
};

class ProgramTable : public testing::TestWithParam<TableCase> {};

// The table holds every point computed, in order, and nothing else; the run is otherwise the
// same as one without a table: its output, its status and its chart.
TEST_P(ProgramTable, holds_every_point_as_computed_and_changes_nothing_else) {
    const TableCase& c = GetParam();
    ASSERT_EQ(c.rows.size(), c.count) << "the formulas here disagree with the stated count";
    const std::string png = temporary_path("chart.png"), plain_png = temporary_path("plain.png");
    const std::string csv = temporary_path("table.csv");
    const RunResult plain = run_program(c.program, c.input, {{"PLOTFRAME_PNG", plain_png}});
    const RunResult run = run_program(c.program, c.input, {{"PLOTFRAME_PNG", png}, {"PLOTFRAME_TABLE", csv}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(plain.status, c.status);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, plain.err);
    EXPECT_EQ(file_text(png), file_text(plain_png)) << "the chart changed";
    const std::string table = file_text(csv);
    EXPECT_EQ(table, csv_of(c.header, c.rows));
    EXPECT_EQ(count_of(table, "\r\n"), c.count + 1) << "a header and a line per point";
}

INSTANTIATE_TEST_SUITE_P(, ProgramTable, testing::ValuesIn(table_cases),
                         [](const testing::TestParamInfo<TableCase>& row) { return std::string(row.param.name); });

// Runs that show no chart write no table: a refused number, mikhailov's verdict declined, no way
// to show the chart at all.
TEST(ChartTableFile, is_not_written_without_a_chart) {
    struct NoChart {
        const char* program;
        std::string input;
        bool png;  // a chart file is asked for beside the table
        int status;
    };
    const NoChart runs[] = {
        {"freqchar", "1\n0 x\n", true, 106},
        {"mikhailov", "1 1 1 2\nN\n", true, 0},
        {"mikhailov", "1 2 3 6\nN\n", true, 0},
        {"ampphase", "", false, 0},  // pipes, no display, no chart file: "Graphics hardware not detected"
    };
    for (const NoChart& r : runs) {
        SCOPED_TRACE(std::string(r.program) + " " + r.input);
        const std::string csv = temporary_path("table.csv");
        Environment environment = {{"PLOTFRAME_TABLE", csv}};
        if (r.png) environment["PLOTFRAME_PNG"] = temporary_path("chart.png");
        const RunResult run = run_program(r.program, r.input, environment);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(std::filesystem::exists(csv));
    }
}

// Beside each driver that keeps or shows the chart, the same table; into a pipe as well, after
// what the program wrote before it.
TEST(ChartTableFile, is_the_same_beside_every_driver_and_into_a_pipe) {
    const std::string expected = csv_of(mikhailov_header, hodograph_rows(1, 2, 3, 1));
    const Environment drivers[] = {
        {{"PLOTFRAME_PNG", "/dev/null"}},
        {{"PLOTFRAME_DRIVER", "text"}},
        {{"PLOTFRAME_DRIVER", "sixel"}},
        {{"PLOTFRAME_DRIVER", "kitty"}},
    };
    for (Environment environment : drivers) {
        SCOPED_TRACE(environment.begin()->first + "=" + environment.begin()->second);
        const std::string csv = temporary_path("table.csv");
        environment["PLOTFRAME_TABLE"] = csv;
        const RunResult run = run_program("mikhailov", "1 2 3 1\n\n", environment);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(file_text(csv), expected);
    }
    const RunResult piped =
        run_program("ampphase", "", {{"PLOTFRAME_PNG", "/dev/null"}, {"PLOTFRAME_TABLE", "/dev/stdout"}});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, csv_of(ampphase_header, frequency_rows(ampphase_system, true)));
    const RunResult after_dialogue =
        run_program("mikhailov", "1 2 3 1\n\n", {{"PLOTFRAME_PNG", "/dev/null"}, {"PLOTFRAME_TABLE", "/dev/stdout"}});
    EXPECT_EQ(after_dialogue.out, console_line(mikhailov_prompt) + expected);
}

// A table that cannot be written fails as a chart file does: the reason on standard error,
// status 1, the rest of the run as it was; a run-time error keeps its own status.
TEST(ChartTableFile, that_cannot_be_written_is_reported_and_makes_the_status_1) {
    const std::string folder = temporary_path("missing") + "/table.csv";
    struct Lost {
        const char* program;
        std::string input;
        std::string path;
        std::string reason;
        int status;
        std::string out;
    };
    const Lost runs[] = {
        {"mikhailov", "1 2 3 1\n\n", folder, "No such file or directory", 1, console_line(mikhailov_prompt)},
        {"ampphase", "", "/dev/full", "No space left on device", 1, ""},
        {"transient", "", "/", "Is a directory", 1, ""},
        {"freqchar", "1\n0 0 0 0 0 0 1\n\n", folder, "No such file or directory", 200,
         console_lines(freqchar_menu) + console_line(freqchar_prompt) + console_line(runtime_error_line("freqchar", 200))},
    };
    for (const Lost& r : runs) {
        SCOPED_TRACE(std::string(r.program) + " " + r.path);
        const std::string png = temporary_path("chart.png");
        const RunResult run = run_program(r.program, r.input, {{"PLOTFRAME_PNG", png}, {"PLOTFRAME_TABLE", r.path}});
        EXPECT_EQ(run.status, r.status);
        if (std::string(r.program) != "transient") {
            EXPECT_EQ(without_line_numbers(run.out), r.out);
        }
        EXPECT_EQ(run.err, "The table was not saved: cannot write " + r.path + ": " + r.reason + "\n");
        EXPECT_TRUE(std::filesystem::exists(png)) << "the chart is kept all the same";
    }
}

// The file as a student opens it: pandas.read_csv without options (Debian's python3-pandas,
// where it is installed) reads one table of the columns and numbers, to its parser's precision
// (its default parser is not correctly rounded: a few units of the last place may differ, as
// float_precision="round_trip" would not); Python's csv
// module and float() read every number back to the last bit.
TEST(ChartTableFile, reads_as_one_table_in_pandas_and_back_to_the_last_bit_in_python) {
    const std::string csv = temporary_path("table.csv");
    const RunResult run =
        run_program("freqchar", "1\n0 0 1 1 0 0 1\n\n", {{"PLOTFRAME_PNG", "/dev/null"}, {"PLOTFRAME_TABLE", csv}});
    ASSERT_EQ(run.status, 0);
    // Each reader: its name, the count of rows and the header, then rows 0, 1, 2 and R, I of row 200.
    const std::string script =
        "import sys, csv\n"
        "picked = lambda rows: [*rows[0], *rows[1], *rows[2], rows[200][1], rows[200][2]]\n"
        "try:\n"
        "    import pandas\n"
        "    table = pandas.read_csv(sys.argv[1])\n"
        "    print('pandas', len(table), list(table.columns))\n"
        "    print(*(repr(float(v)) for v in picked(table.values.tolist())))\n"
        "except ImportError:\n"
        "    pass\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
        "print('csv', len(rows) - 1, rows[0])\n"
        "print(*(repr(float(v)) for v in picked(rows[1:])))\n";
    std::string output;
    // Debian's own Python, which python3-pandas is for, before whatever python3 the PATH finds first.
    ASSERT_TRUE(command_output("python=/usr/bin/python3; [ -x $python ] || python=python3; $python -c \"$(cat <<'EOF'\n" +
                                   script + "EOF\n)\" " + csv,
                               output))
        << output;
    // W = 1/(s + 1): R = 1/(1 + w²), I = -w/(1 + w²); the point computed at w = 0.01·200 (just
    // below 2) is R = 0.2, I = -0.4.
    const std::vector<Row> rows = frequency_rows({0, 0, 1, 1, 0, 0, 1}, false);
    const std::vector<double> expected = {rows[0].a, rows[0].b, rows[0].c, rows[1].a, rows[1].b, rows[1].c,
                                          rows[2].a, rows[2].b, rows[2].c, rows[200].b, rows[200].c};
    EXPECT_NEAR(rows[200].b, 0.2, 1e-12);
    EXPECT_NEAR(rows[200].c, -0.4, 1e-12);
    const std::string header = " 1001 ['w (computed at; plotted at w + 0.01)', 'R', 'I']\n";
    std::size_t at = 0;
    for (const char* reader : {"pandas", "csv"}) {
        SCOPED_TRACE(reader);
        if (output.compare(at, std::strlen(reader) + header.size(), reader + header) != 0) {
            ASSERT_STREQ(reader, "pandas") << output;  // the csv module is always there
            std::cout << "pandas is not installed here: read by Python's csv module alone\n";
            continue;
        }
        at += std::strlen(reader) + header.size();
        std::vector<double> read;
        char* end = nullptr;
        for (std::size_t i = 0; i < expected.size(); ++i, at = std::size_t(end - output.c_str()))
            read.push_back(std::strtod(output.c_str() + at, &end));
        at = output.find('\n', at) + 1;
        ASSERT_EQ(read.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (std::string(reader) == "csv") {
                EXPECT_EQ(read[i], expected[i]) << "value " << i << "\n" << output;
            } else {
                EXPECT_NEAR(read[i], expected[i], 1e-15 * std::fabs(expected[i])) << "value " << i << "\n" << output;
            }
        }
    }
}

}  // namespace
