// transient in a real terminal (a tmux pane of 80 × 25): the report's window in its colours and
// place, the key left unread for the shell, the terminal's settings and colours restored,
// Ctrl-C during the wait for a key, a terminal that grows, and Ctrl-Z and `fg` in a shell.
#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files.hpp"
#include "program_run.hpp"
#include "tmux_session.hpp"

namespace {

constexpr int default_foreground = -1, default_background = -1;  // the terminal's own colours
constexpr int white = 15, blue = 1, magenta = 5;                  // colour numbers

// The cell at a row and a column counted from 1, as the terminal counts them.
PaneCell cell_at(const PaneCells& pane, int row, int column) {
    if (row < 1 || row > int(pane.size()) || column < 1 || column > int(pane[std::size_t(row - 1)].size()))
        return {" ", default_foreground, default_background};  // left out by tmux: a blank
    return pane[std::size_t(row - 1)][std::size_t(column - 1)];
}

std::string text_at(const PaneCells& pane, int row, int from, int to) {
    std::string text;
    for (int column = from; column <= to; ++column) text += cell_at(pane, row, column).character;
    return text;
}

std::string padded(const std::string& ascii, std::size_t width) {
    std::string line = ascii;
    line.resize(width, ' ');
    return line;
}

// Captures the pane until `ready` holds for it, for up to ten seconds.
bool wait_for(const TmuxSession& terminal, const std::function<bool(const PaneCells&)>& ready, PaneCells& pane) {
    return TmuxSession::wait_until([&] { return ready(pane = pane_cells(terminal.screen_with_attributes())); },
                                   std::chrono::seconds(10));
}

// Waits up to ten seconds for the script's result file to be complete.
std::string wait_for_results(const std::string& path) {
    std::string text;
    TmuxSession::wait_until([&] { return (text = file_text(path)).find("\nend\n") != std::string::npos; },
                            std::chrono::seconds(10));
    return text;
}

// Screen rows 5 to 20, columns 20 to 60 as the report leaves them, with the eps line on screen
// row `eps_row` (19, window row 15; one row higher once a further line end has scrolled it).
void expect_report_window(const PaneCells& pane, int eps_row) {
    const std::array<const char*, 11> samples = {"",       "0.1060", "0.4678", "0.8912", "1.1909", "1.2989",
                                                 "1.2453", "1.1168", "0.9929", "0.9204", "0.9073"};
    const int first_line_row = 8 - (19 - eps_row);  // screen row of the line for i = 1
    for (int row = 5; row <= 20; ++row) {
        const int window_background = row >= eps_row ? magenta : blue;
        for (int column = 20; column <= 60; ++column)
            EXPECT_EQ(cell_at(pane, row, column).background, window_background) << "column " << column << ", row " << row;
        EXPECT_EQ(cell_at(pane, row, 19).background, default_background) << "row " << row;
        EXPECT_EQ(cell_at(pane, row, 61).background, default_background) << "row " << row;
    }
    for (int column = 20; column <= 60; ++column) {
        EXPECT_EQ(cell_at(pane, 4, column).background, default_background) << "column " << column;
        EXPECT_EQ(cell_at(pane, 21, column).background, default_background) << "column " << column;
    }
    EXPECT_EQ(text_at(pane, first_line_row - 1, 20, 60), std::string(9, ' ') + "Данные!" + std::string(25, ' '));
    for (int column = 29; column <= 35; ++column)
        EXPECT_EQ(cell_at(pane, first_line_row - 1, column).foreground, white) << "heading, column " << column;
    for (int i = 1; i <= 10; ++i) {
        const int row = first_line_row + i - 1;
        const std::string line = "   t=" + std::to_string(i) + "   X1[" + std::to_string(i) + "]=" +
                                 samples[std::size_t(i)] + "   X0=1.0";
        EXPECT_EQ(text_at(pane, row, 20, 60), padded(line, 41)) << "row " << row;
        for (int column = 20; column < 20 + int(line.size()); ++column) {
            if (line[std::size_t(column - 20)] == ' ') continue;
            EXPECT_EQ(cell_at(pane, row, column).foreground, white) << "column " << column << ", row " << row;
        }
    }
    EXPECT_EQ(text_at(pane, eps_row, 20, 60), padded("   eps=0.092891", 41));
    for (int column = 23; column <= 34; ++column)
        EXPECT_EQ(cell_at(pane, eps_row, column).foreground, white) << "eps line, column " << column;
}

struct TransientInTerminal : testing::Test {
    std::string script = temporary_path("run.sh");
    std::string results = temporary_path("results.txt");

    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    }

    // The program run as from a shell prompt; afterwards the shell notes its status and the
    // terminal's settings, and (when `read_key`) reads one byte, the key left by the program.
    void write_script(bool read_key) {
        std::ofstream out(script);
        out << "unset DISPLAY WAYLAND_DISPLAY\n"
            << "trap : INT\n"
            << "before=$(stty -g)\n"
            << "PLOTFRAME_PNG=" << shell_quoted(temporary_path("transient.png")) << " "
            << shell_quoted(program_path("transient")) << "\n"
            << "status=$?\n"
            << "after=$(stty -g)\n"
            << (read_key ? "key=$(dd bs=1 count=1 2>/dev/null)\n" : "key=\n")
            << "{ echo status=$status; [ \"$before\" = \"$after\" ] && echo settings=restored; stty -a;"
            << " echo \"key=[$key]\"; echo end; } > " << shell_quoted(results) << "\n"
            << "echo status=$status\n"
            << "exec sleep 30\n";
    }
};

bool report_shown(const PaneCells& pane) { return text_at(pane, 19, 20, 34) == "   eps=0.092891"; }

TEST_F(TransientInTerminal, report_shows_in_its_window_and_the_key_is_left_for_the_shell) {
    write_script(true);
    TmuxSession terminal("sh " + shell_quoted(script), 80, 25);
    ASSERT_TRUE(terminal.started());
    terminal.press("Enter");  // closes the chart
    PaneCells pane;
    ASSERT_TRUE(wait_for(terminal, report_shown, pane)) << "report never appeared";
    expect_report_window(pane, 19);
    EXPECT_EQ(terminal.pane_value("#{cursor_x} #{cursor_y}"), "19 19")  // counted from 0
        << "the cursor at the start of window row 16: screen column 20, row 20";
    for (int row : {1, 2, 3, 22, 25}) EXPECT_EQ(text_at(pane, row, 1, 80), std::string(80, ' ')) << "row " << row;

    terminal.press("q");
    std::string text = wait_for_results(results);
    EXPECT_NE(text.find("status=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("settings=restored\n"), std::string::npos) << text;
    EXPECT_TRUE(has_word(text, "icanon")) << text;
    EXPECT_TRUE(has_word(text, "echo")) << text;
    EXPECT_NE(text.find("key=[q]\n"), std::string::npos) << "the shell reads the key\n" << text;

    // The report stays; the shell writes below the window in the ordinary colours.
    ASSERT_TRUE(wait_for(terminal, [](const PaneCells& p) { return text_at(p, 21, 1, 8) == "status=0"; }, pane))
        << text_at(pane, 21, 1, 80);
    expect_report_window(pane, 19);
    for (int column = 1; column <= 8; ++column) {
        EXPECT_EQ(cell_at(pane, 21, column).foreground, default_foreground) << column;
        EXPECT_EQ(cell_at(pane, 21, column).background, default_background) << column;
    }
}

TEST_F(TransientInTerminal, ctrl_c_during_the_wait_writes_the_notice_in_the_window_and_ends_with_255) {
    write_script(false);
    TmuxSession terminal("sh " + shell_quoted(script), 80, 25);
    ASSERT_TRUE(terminal.started());
    terminal.press("Enter");
    PaneCells pane;
    ASSERT_TRUE(wait_for(terminal, report_shown, pane)) << "report never appeared";
    terminal.press("C-c");
    std::string text = wait_for_results(results);
    EXPECT_NE(text.find("status=255\n"), std::string::npos) << text;
    EXPECT_NE(text.find("settings=restored\n"), std::string::npos) << text;
    // "^C" and its line end went into the window in white on magenta: one more scroll.
    ASSERT_TRUE(wait_for(terminal, [](const PaneCells& p) { return text_at(p, 21, 1, 10) == "status=255"; }, pane))
        << text_at(pane, 21, 1, 80);
    expect_report_window(pane, 18);
    EXPECT_EQ(text_at(pane, 19, 20, 60), padded("^C", 41));
    EXPECT_EQ(cell_at(pane, 19, 20).foreground, white);
    EXPECT_EQ(cell_at(pane, 19, 21).foreground, white);
}

// The terminal grows under the report (a window dragged bigger): the report, of which a 40 × 10
// terminal shows only the top-left corner, is drawn whole at the new size.
TEST_F(TransientInTerminal, report_is_drawn_whole_when_the_terminal_grows) {
    write_script(false);
    TmuxSession terminal("sh " + shell_quoted(script), 40, 10);
    ASSERT_TRUE(terminal.started());
    terminal.press("Enter");
    PaneCells pane;
    // Columns 20 to 40 of the heading and of the first three samples.
    ASSERT_TRUE(wait_for(terminal, [](const PaneCells& p) { return text_at(p, 10, 20, 40) == "   t=3   X1[3]=0.8912"; }, pane))
        << "the corner of the report never appeared";
    EXPECT_EQ(text_at(pane, 7, 20, 40), std::string(9, ' ') + "Данные!" + std::string(5, ' '));
    for (int row = 5; row <= 10; ++row) EXPECT_EQ(cell_at(pane, row, 40).background, blue) << "row " << row;

    terminal.resize(80, 25);
    ASSERT_TRUE(wait_for(terminal, report_shown, pane)) << "the report was not drawn at the new size";
    expect_report_window(pane, 19);
    terminal.press("q");
    EXPECT_NE(wait_for_results(results).find("status=0\n"), std::string::npos);
}

// Ctrl-Z while the report waits, in an interactive shell: the program gives the terminal back
// as the shell had it before it stops; brought back to the foreground (by `fg`, which continues
// the stopped job; or by `bg` and then `fg`, where bash's `fg` sends no signal to the job that
// is running already), the report is drawn whole again over what the shell wrote, and it waits
// for its key as before. dash leaves the terminal as a stopped program has it.
struct JobControlCase {
    const char* name;
    const char* shell;
    bool bg_first;
};
void PrintTo(const JobControlCase& c, std::ostream* out) { *out << c.name; }
class ReportJobControl : public testing::TestWithParam<JobControlCase> {
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    }
};

TEST_P(ReportJobControl, ctrl_z_gives_the_terminal_back_and_the_foreground_draws_the_report_again) {
    TmuxSession terminal(GetParam().shell, 80, 25);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(TmuxSession::wait_until([&] { return terminal.row(0) == "$"; })) << terminal.row(0);
    const std::string shell_settings = terminal.terminal_settings();
    terminal.type("env -u DISPLAY -u WAYLAND_DISPLAY PLOTFRAME_PNG=" + shell_quoted(temporary_path("transient.png")) +
                  " " + shell_quoted(program_path("transient")));
    terminal.press("Enter");
    terminal.press("Enter");  // closes the chart
    PaneCells pane;
    ASSERT_TRUE(wait_for(terminal, report_shown, pane)) << "report never appeared";

    terminal.press("C-z");
    ASSERT_TRUE(TmuxSession::wait_until([&] {
        for (const std::string& row : terminal.screen())
            if (row.find("Stopped") != std::string::npos) return true;
        return false;
    })) << "the shell did not see the program stop";
    EXPECT_EQ(terminal.terminal_settings(), shell_settings) << "the stopped program left its terminal modes";

    if (GetParam().bg_first) {
        terminal.type("bg");
        terminal.press("Enter");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // continued, it draws in the background
    }
    terminal.type("fg");
    terminal.press("Enter");
    // The report in place, and below it none of what the shell wrote meanwhile.
    auto drawn_again = [](const PaneCells& p) { return report_shown(p) && text_at(p, 21, 1, 80) == std::string(80, ' '); };
    ASSERT_TRUE(wait_for(terminal, drawn_again, pane)) << "the report was not drawn again";
    expect_report_window(pane, 19);
    const std::string waiting = terminal.terminal_settings();
    EXPECT_TRUE(has_word(waiting, "-icanon") && has_word(waiting, "-echo")) << "not waiting for a key:\n" << waiting;

    terminal.press("Enter");  // the key; the shell then reads it as an empty command line
    ASSERT_TRUE(TmuxSession::wait_until([&] { return terminal.terminal_settings() == shell_settings; }))
        << terminal.terminal_settings();
    terminal.type("echo status=$?");
    terminal.press("Enter");
    EXPECT_TRUE(TmuxSession::wait_until([&] {
        for (const std::string& row : terminal.screen())
            if (row == "status=0") return true;
        return false;
    })) << "the program did not end with status 0";
}

INSTANTIATE_TEST_SUITE_P(Shells, ReportJobControl,
                         testing::Values(JobControlCase{"fg_in_dash", "PS1='$ ' dash", false},
                                         JobControlCase{"fg_in_bash", "env -i TERM=xterm PS1='$ ' bash --norc --noprofile -i", false},
                                         JobControlCase{"bg_then_fg_in_bash", "env -i TERM=xterm PS1='$ ' bash --norc --noprofile -i", true}),
                         [](const testing::TestParamInfo<JobControlCase>& c) { return std::string(c.param.name); });

}  // namespace
