// The text chart in a real terminal (tmux, whose Debian build shows no images and passes none
// through unless a pane allows it): each program's chart as coloured half-block cells in an
// 80 × 25 and a 200 × 60 terminal, read back cell by cell with its colours (capture-pane -e) and
// checked against the headless PNG; Enter ends it below the chart. A pane that allows
// passthrough but has no terminal outside to answer gets the text chart too.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "tmux_session.hpp"

namespace {


// For each chart pixel of one axis, the canvas pixels whose centres fall inside it: canvas
// pixel k lies in chart pixel ⌊(k + ½)·chart_size / canvas_size⌋.
std::vector<std::vector<int>> canvas_pixels_inside(int canvas_size, int chart_size) {
    std::vector<std::vector<int>> inside(static_cast<std::size_t>(chart_size));
    for (int k = 0; k < canvas_size; ++k) inside[std::size_t((2 * k + 1) * chart_size / (2 * canvas_size))].push_back(k);
    return inside;
}

// The colours of the canvas pixels a chart pixel stands for.
std::set<int> colours_under(const PngImage& canvas, const std::vector<int>& columns, const std::vector<int>& rows) {
    std::set<int> colours;
    for (int y : rows)
        for (int x : columns) colours.insert(canvas.at(x, y));
    return colours;
}

struct TextChartCase {
    const char* program;
    std::vector<std::string> dialogue;
    bool waits_for_a_key_after_the_chart;
    int columns, rows;
};

void PrintTo(const TextChartCase& c, std::ostream* out) { *out << c.program << "_" << c.columns << "x" << c.rows; }

std::vector<TextChartCase> text_chart_cases() {
    std::vector<TextChartCase> cases;
    for (auto [columns, rows] : {std::pair{80, 25}, std::pair{200, 60}}) {
        cases.push_back({"transient", {}, true, columns, rows});
        cases.push_back({"freqchar", {"1", "0 0 1 1 0 0 1"}, false, columns, rows});
        cases.push_back({"ampphase", {}, false, columns, rows});
        cases.push_back({"mikhailov", {"1 2 3 1"}, false, columns, rows});
    }
    return cases;
}

// The program run from an interactive shell in a tmux pane with no display, as a user runs it
// (so Ctrl-C reaches the program's process group, not the shell); "status=N" follows it.
std::unique_ptr<TmuxSession> start_in_tmux(const std::string& program, int columns, int rows,
                                           const std::string& before = "") {
    const std::string line = before + "unset DISPLAY WAYLAND_DISPLAY PLOTFRAME_PNG PLOTFRAME_DRIVER SDL_VIDEODRIVER; " +
                             shell_quoted(program_path(program)) + "; echo status=$?; exec sleep 600";
    return std::make_unique<TmuxSession>("sh -i -c " + shell_quoted(line), columns, rows);
}

class TextChart : public testing::TestWithParam<TextChartCase> {};

TEST_P(TextChart, cells_show_the_png_s_colours_with_every_curve_kept) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    const TextChartCase& c = GetParam();
    const std::string png = temporary_path("reference.png");
    std::string input;
    for (const std::string& line : c.dialogue) input += line + "\n";
    RunResult headless = run_program(c.program, input + "\n", {{"PLOTFRAME_PNG", png}});
    ASSERT_EQ(headless.status, 0) << headless.out << headless.err;
    const PngImage canvas = read_png(png);
    ASSERT_TRUE(canvas.ok) << canvas.why;

    auto terminal = start_in_tmux(c.program, c.columns, c.rows);
    ASSERT_TRUE(terminal->started());
    for (const std::string& line : c.dialogue) {
        terminal->type(line);
        terminal->press("Enter");
    }

    // 8 × 16 cells (tmux tells no pixel size): half a cell is square, so a 4:3 chart of all rows
    // but the cursor's has 2·(rows − 1)·4/3 columns.
    const int chart_rows = c.rows - 1, chart_columns = 8 * chart_rows / 3;
    PaneCells cells;
    int top = -1;
    const bool drawn = TmuxSession::wait_until([&] {
        cells = pane_cells(terminal->screen_with_attributes());
        top = -1;
        int found = 0;
        for (std::size_t r = 0; r < cells.size(); ++r) {
            if (!cells[r].empty() && cells[r][0].character == upper_half_block) {
                if (top < 0) top = int(r);
                ++found;
            }
        }
        return found == chart_rows;
    });
    ASSERT_TRUE(drawn) << "no chart of " << chart_rows << " rows:\n" << terminal->screen_with_attributes();

    const auto columns_inside = canvas_pixels_inside(canvas.width, chart_columns);
    const auto rows_inside = canvas_pixels_inside(canvas.height, 2 * chart_rows);
    int cells_checked = 0;
    for (int r = 0; r < chart_rows; ++r) {
        const std::vector<PaneCell>& row = cells[std::size_t(top + r)];
        ASSERT_GE(row.size(), std::size_t(chart_columns)) << "row " << r;
        for (int x = 0; x < int(row.size()); ++x) {  // blank cells past the chart may be left out
            const PaneCell& cell = row[std::size_t(x)];
            if (x >= chart_columns) {
                ASSERT_NE(cell.character, upper_half_block) << "the chart is wider than 4:3 at row " << r;
                continue;
            }
            ASSERT_EQ(cell.character, upper_half_block) << "cell " << x << ", " << r;
            for (const auto& [shown, pixel_row] : {std::pair{cell.foreground, 2 * r}, std::pair{cell.background, 2 * r + 1}}) {
                const std::set<int> under =
                    colours_under(canvas, columns_inside[std::size_t(x)], rows_inside[std::size_t(pixel_row)]);
                SCOPED_TRACE("cell " + std::to_string(x) + ", " + std::to_string(r) + ", pixel row " + std::to_string(pixel_row));
                ASSERT_TRUE(under.count(shown)) << "shows colour " << shown << ", which is not under it";
                if (under.size() > 1 && under.count(light_cyan)) {
                    ASSERT_NE(shown, light_cyan) << "a curve is lost";
                }
            }
            ++cells_checked;
        }
    }
    EXPECT_EQ(cells_checked, chart_columns * chart_rows);

    terminal->press("Enter");
    if (c.waits_for_a_key_after_the_chart) {
        ASSERT_TRUE(TmuxSession::wait_until([&] { return terminal->screen_with_attributes().find("eps=") != std::string::npos; }))
            << "no data report";
        terminal->press("Enter");
    }
    std::vector<std::string> screen;
    ASSERT_TRUE(TmuxSession::wait_until([&] {
        screen = terminal->screen();
        for (const std::string& row : screen)
            if (row.starts_with("status=")) return true;
        return false;
    })) << "the program did not end";
    std::size_t status_row = 0;
    while (!screen[status_row].starts_with("status=")) ++status_row;
    EXPECT_EQ(screen[status_row], "status=0");
    if (!c.waits_for_a_key_after_the_chart) {
        // Above it the line Enter ended, then the chart (its top may have scrolled away).
        ASSERT_GE(status_row, 2u);
        EXPECT_EQ(screen[status_row - 1], "");
        for (std::size_t r = 0; r + 1 < status_row && r < std::size_t(chart_rows); ++r)
            EXPECT_TRUE(screen[status_row - 2 - r].starts_with(upper_half_block)) << "row " << status_row - 2 - r;
    }
}

// A pane that lets sequences through to the terminal outside, with no terminal outside to
// answer (the session has no client): the question goes unanswered, and after the time limit
// the chart comes as text.
TEST(TextChartInTmux, passthrough_with_nobody_outside_to_answer_gets_the_text_chart) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    auto terminal = start_in_tmux("mikhailov", 80, 25, "tmux set-option -p allow-passthrough on && ");
    ASSERT_TRUE(terminal->started());
    terminal->type("1 2 3 1");
    terminal->press("Enter");
    std::vector<std::string> screen;
    const bool drawn = TmuxSession::wait_until([&] {
        screen = terminal->screen();
        return std::count_if(screen.begin(), screen.end(), [](const std::string& row) {
                   return row.starts_with(upper_half_block);
               }) == 24;
    });
    ASSERT_TRUE(drawn) << "no text chart of 24 rows";
    terminal->press("Enter");
    EXPECT_TRUE(TmuxSession::wait_until([&] {
        for (const std::string& row : terminal->screen())
            if (row == "status=0") return true;
        return false;
    })) << "the program did not end with status 0";
}

// Ctrl-C and the end of input typed at the chart: the program ends as it would at a prompt,
// on the line below the chart, and gives the terminal back as it found it.
TEST(TextChartInTmux, ctrl_c_and_ctrl_d_at_the_chart_end_below_it_with_the_terminal_sane) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* key;
        std::vector<std::string> below_the_chart;  // the rows down to the shell's status line
    };
    for (const Case& c : {Case{"C-c", {"^C", "status=255"}}, Case{"C-d", {"status=0"}}}) {
        SCOPED_TRACE(c.key);
        auto terminal = start_in_tmux("mikhailov", 80, 25);
        ASSERT_TRUE(terminal->started());
        terminal->type("1 2 3 1");
        terminal->press("Enter");
        ASSERT_TRUE(TmuxSession::wait_until([&] { return terminal->row(23).starts_with(upper_half_block); }))
            << "no chart";
        terminal->type("x");  // not echoed into the chart
        terminal->press(c.key);
        const std::string status = c.below_the_chart.back();
        std::vector<std::string> screen;
        std::size_t status_row = 0;
        ASSERT_TRUE(TmuxSession::wait_until([&] {
            screen = terminal->screen();
            status_row = std::size_t(std::find(screen.begin(), screen.end(), status) - screen.begin());
            return status_row < screen.size();
        })) << "the program did not end with " << status;
        const std::size_t first_below = status_row + 1 - c.below_the_chart.size();
        ASSERT_GE(first_below, 1u);
        EXPECT_TRUE(screen[first_below - 1].starts_with(upper_half_block)) << "the chart is not right above";
        EXPECT_EQ(std::vector<std::string>(screen.begin() + long(first_below), screen.begin() + long(status_row) + 1),
                  c.below_the_chart);
        for (const std::string& row : screen) EXPECT_EQ(row.find('x'), std::string::npos) << row;
        std::istringstream settings(terminal->terminal_settings());
        const std::set<std::string> modes{std::istream_iterator<std::string>(settings), std::istream_iterator<std::string>()};
        for (const char* mode : {"icanon", "echo", "isig", "icrnl"}) EXPECT_TRUE(modes.count(mode)) << mode << " is off";
    }
}

INSTANTIATE_TEST_SUITE_P(InTmux, TextChart, testing::ValuesIn(text_chart_cases()),
                         [](const testing::TestParamInfo<TextChartCase>& param) {
                             return std::string(param.param.program) + "_" + std::to_string(param.param.columns) + "x" +
                                    std::to_string(param.param.rows);
                         });

}  // namespace
