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

#include "chart_dialogues.hpp"
#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "tmux_session.hpp"

namespace {


// The two pixels a cell of the chart shows (a space, ▀, ▄ or █ in its colours); -1 for either
// where the cell is no chart cell (another character, or the terminal's default colours).
TextChartCell pixels_of(const PaneCell& cell) {
    const auto [foreground, background] = std::pair{cell.foreground, cell.background};
    TextChartCell pixels;
    if (cell.character == " ") pixels = {background, background};
    else if (cell.character == "\u2580") pixels = {foreground, background};
    else if (cell.character == "\u2584") pixels = {background, foreground};
    else if (cell.character == "\u2588") pixels = {foreground, foreground};
    if (pixels.upper < 0 || pixels.lower < 0) return {};
    return pixels;
}

bool is_chart_cell(const PaneCell& cell) { return pixels_of(cell).upper >= 0; }

// A row of the screen that begins with a cell of the chart.
bool chart_row(const std::vector<PaneCell>& row) { return !row.empty() && is_chart_cell(row[0]); }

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
    std::string program;
    std::vector<std::string> dialogue;
    bool waits_for_a_key_after_the_chart;
    int columns, rows;
};

void PrintTo(const TextChartCase& c, std::ostream* out) { *out << c.program << "_" << c.columns << "x" << c.rows; }

std::vector<TextChartCase> text_chart_cases() {
    std::vector<TextChartCase> cases;
    for (auto [columns, rows] : {std::pair{80, 25}, std::pair{200, 60}})
        for (const ChartDialogue& d : chart_dialogues)
            cases.push_back({d.program, d.answers, d.waits_for_a_key_after_the_chart, columns, rows});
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

// Whether the pane comes to show a text chart of that many rows.
bool text_chart_of_rows_shown(const TmuxSession& terminal, long rows) {
    return TmuxSession::wait_until([&] {
        const PaneCells cells = pane_cells(terminal.screen_with_attributes());
        return std::count_if(cells.begin(), cells.end(), chart_row) == rows;
    });
}

// Whether the pane comes to show "status=0": the program has ended normally.
bool ended_with_status_0(const TmuxSession& terminal) {
    return TmuxSession::wait_until([&] {
        for (const std::string& row : terminal.screen())
            if (row == "status=0") return true;
        return false;
    });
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
            if (chart_row(cells[r])) {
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
                ASSERT_FALSE(is_chart_cell(cell)) << "the chart is wider than 4:3 at row " << r;
                continue;
            }
            ASSERT_TRUE(is_chart_cell(cell)) << "cell " << x << ", " << r;
            const TextChartCell pixels = pixels_of(cell);
            for (const auto& [shown, pixel_row] : {std::pair{pixels.upper, 2 * r}, std::pair{pixels.lower, 2 * r + 1}}) {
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
    const PaneCells cells_after = pane_cells(terminal->screen_with_attributes());
    std::size_t status_row = 0;
    while (!screen[status_row].starts_with("status=")) ++status_row;
    EXPECT_EQ(screen[status_row], "status=0");
    if (!c.waits_for_a_key_after_the_chart) {
        // Above it the line Enter ended, then the chart (its top may have scrolled away).
        ASSERT_GE(status_row, 2u);
        EXPECT_EQ(screen[status_row - 1], "");
        for (std::size_t r = 0; r + 1 < status_row && r < std::size_t(chart_rows); ++r)
            EXPECT_TRUE(chart_row(cells_after.at(status_row - 2 - r))) << "row " << status_row - 2 - r;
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
    ASSERT_TRUE(text_chart_of_rows_shown(*terminal, 24)) << "no text chart of 24 rows";
    terminal->press("Enter");
    EXPECT_TRUE(ended_with_status_0(*terminal)) << "the program did not end with status 0";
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
        ASSERT_TRUE(TmuxSession::wait_until([&] {
            const PaneCells cells = pane_cells(terminal->screen_with_attributes());
            return cells.size() > 23 && chart_row(cells[23]);
        })) << "no chart";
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
        EXPECT_TRUE(chart_row(pane_cells(terminal->screen_with_attributes()).at(first_below - 1)))
            << "the chart is not right above";
        EXPECT_EQ(std::vector<std::string>(screen.begin() + long(first_below), screen.begin() + long(status_row) + 1),
                  c.below_the_chart);
        for (const std::string& row : screen) EXPECT_EQ(row.find('x'), std::string::npos) << row;
        std::istringstream settings(terminal->terminal_settings());
        const std::set<std::string> modes{std::istream_iterator<std::string>(settings), std::istream_iterator<std::string>()};
        for (const char* mode : {"icanon", "echo", "isig", "icrnl"}) EXPECT_TRUE(modes.count(mode)) << mode << " is off";
    }
}

// The whole chart of a terminal of `columns` × `rows` cells (8 × 16: tmux tells no pixel size)
// on the screen now, each cell's two colours among the canvas pixels it stands for, a curve
// never lost to the background, and the cursor on the row below it.
testing::AssertionResult whole_chart_shown(const TmuxSession& terminal, const PngImage& canvas, int columns, int rows) {
    const int chart_rows = rows - 1, chart_columns = std::min(columns, 8 * chart_rows / 3);
    PaneCells cells;
    int top = -1;
    const bool drawn = TmuxSession::wait_until([&] {
        cells = pane_cells(terminal.screen_with_attributes());
        top = -1;
        int found = 0;
        for (std::size_t r = 0; r < cells.size(); ++r)
            if (chart_row(cells[r]) && cells[r].size() >= std::size_t(chart_columns)) {
                if (top < 0) top = int(r);
                ++found;
            }
        return found == chart_rows && top == 0;
    });
    if (!drawn) return testing::AssertionFailure() << "no chart of " << chart_rows << " rows at the top";
    const auto columns_inside = canvas_pixels_inside(canvas.width, chart_columns);
    const auto rows_inside = canvas_pixels_inside(canvas.height, 2 * chart_rows);
    for (int r = 0; r < chart_rows; ++r) {
        const std::vector<PaneCell>& row = cells[std::size_t(top + r)];
        for (int x = 0; x < int(row.size()); ++x) {
            const PaneCell& cell = row[std::size_t(x)];
            if (x >= chart_columns) {
                if (is_chart_cell(cell)) return testing::AssertionFailure() << "wider than 4:3 at row " << r;
                continue;
            }
            const TextChartCell pixels = pixels_of(cell);
            for (const auto& [shown, pixel_row] : {std::pair{pixels.upper, 2 * r}, std::pair{pixels.lower, 2 * r + 1}}) {
                const std::set<int> under =
                    colours_under(canvas, columns_inside[std::size_t(x)], rows_inside[std::size_t(pixel_row)]);
                if (!under.count(shown) || (under.size() > 1 && shown == light_cyan))
                    return testing::AssertionFailure() << "cell " << x << ", " << r << " shows colour " << shown;
            }
        }
    }
    const std::string cursor = terminal.pane_value("#{cursor_y}");
    if (cursor != std::to_string(top + chart_rows))
        return testing::AssertionFailure() << "the cursor is on row " << cursor << ", not below the chart";
    return testing::AssertionSuccess();
}

// The terminal changes its size while the chart shows: each time the chart is drawn again,
// whole, at the new size, with the cursor below it.
TEST(TextChartInTmux, chart_is_drawn_again_at_each_new_size_of_the_terminal) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    const std::string png = temporary_path("reference.png");
    ASSERT_EQ(run_program("mikhailov", "1 2 3 1\n\n", {{"PLOTFRAME_PNG", png}}).status, 0);
    const PngImage canvas = read_png(png);
    ASSERT_TRUE(canvas.ok) << canvas.why;

    auto terminal = start_in_tmux("mikhailov", 120, 40);
    ASSERT_TRUE(terminal->started());
    terminal->type("1 2 3 1");
    terminal->press("Enter");
    ASSERT_TRUE(text_chart_of_rows_shown(*terminal, 39)) << "no chart";
    for (auto [columns, rows] : {std::pair{80, 24}, std::pair{200, 60}, std::pair{120, 40}}) {
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
        terminal->resize(columns, rows);
        EXPECT_TRUE(whole_chart_shown(*terminal, canvas, columns, rows));
    }
    terminal->press("Enter");
    EXPECT_TRUE(ended_with_status_0(*terminal)) << "the program did not end with status 0";
}

// Multiplexers the program cannot see into: a tmux reached over SSH (TMUX unset in the program's
// environment, as on the remote side) and GNU screen (run in tmux, with Debian's screenrc, which
// sends its windows' titles to the terminal outside, and clears it when it ends). Neither's
// title takes up the text of a question to the terminal, while the chart shows or after; the
// chart comes as text.
TEST(TextChartInTmux, titles_keep_no_question_text_in_tmux_over_ssh_and_in_screen) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    const bool screen_installed = std::system("command -v screen >/dev/null 2>&1") == 0;
    struct Case {
        const char* what;
        std::string before, after;  // around the program's command line in the pane
    };
    std::vector<Case> cases = {{"tmux with TMUX unset", "env -u TMUX -u TMUX_PANE ", ""}};
    if (screen_installed) cases.push_back({"screen", "TERM=xterm screen -S plotframe-title-$$ ", ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = "unset DISPLAY WAYLAND_DISPLAY PLOTFRAME_PNG PLOTFRAME_DRIVER SDL_VIDEODRIVER; " + c.before +
                                 shell_quoted(program_path("mikhailov")) + c.after + "; echo status=$?; exec sleep 600";
        TmuxSession terminal("sh -c " + shell_quoted(line), 80, 25);
        ASSERT_TRUE(terminal.started());
        ASSERT_TRUE(TmuxSession::wait_until([&] {
            for (const std::string& row : terminal.screen())
                if (row.find("A0,A1,A2,A3") != std::string::npos) return true;
            return false;
        })) << "no prompt";
        terminal.type("1 2 3 1");
        terminal.press("Enter");
        ASSERT_TRUE(TmuxSession::wait_until([&] {
            const PaneCells cells = pane_cells(terminal.screen_with_attributes());
            return std::count_if(cells.begin(), cells.end(), chart_row) >= 20;
        }, std::chrono::seconds(8))) << "no text chart:\n" << terminal.screen_with_attributes();
        EXPECT_EQ(terminal.pane_value("#{pane_title}").find("Gi=31"), std::string::npos)
            << "while the chart shows, the title is " << terminal.pane_value("#{pane_title}");
        terminal.press("Enter");
        ASSERT_TRUE(TmuxSession::wait_until([&] {
            for (const std::string& row : terminal.screen())
                if (row.starts_with("status=")) return true;
            return false;
        })) << "the program did not end";
        EXPECT_EQ(terminal.pane_value("#{pane_title}").find("Gi=31"), std::string::npos)
            << "the title is " << terminal.pane_value("#{pane_title}");
    }
}

INSTANTIATE_TEST_SUITE_P(InTmux, TextChart, testing::ValuesIn(text_chart_cases()),
                         [](const testing::TestParamInfo<TextChartCase>& param) {
                             return std::string(param.param.program) + "_" + std::to_string(param.param.columns) + "x" +
                                    std::to_string(param.param.rows);
                         });

}  // namespace
