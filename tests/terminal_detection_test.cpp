// Asking the terminal what it shows, with the test as the terminal (a pseudo-terminal it
// answers through, or keeps silent): kitty's answer gets the PNG itself, DA1 with 4 a sixel
// image sized from the window's pixels, silence the text chart once the time limit is up; keys
// typed before and among the answers reach the dialogue. TERM=dumb gets no escape sequence at
// all.
#include <chrono>
#include <regex>
#include <set>
#include <thread>
#include <utility>
#include <vector>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "eventually.hpp"
#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const std::string queries_without_pixels = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t\x1b[c";
const std::string xterm_vt340_da1 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";

// mikhailov on an 80 × 25 terminal that tells no pixel size, its coefficients typed.
RunningProgram mikhailov_in_terminal(const Environment& environment = {{"TERM", "xterm"}}) {
    return RunningProgram("mikhailov", {.environment = environment, .terminal = TerminalShape{}});
}

TEST(TerminalDetection, silent_terminal_gets_the_text_chart_once_the_time_limit_is_up) {
    RunningProgram run = mikhailov_in_terminal();
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 2 3 1\r"));
    ASSERT_TRUE(run.read_until(queries_without_pixels, 5000)) << run.out();
    const auto asked = Clock::now();
    ASSERT_TRUE(run.read_until("\x1b[24A", 5000)) << run.out();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    EXPECT_GE(waited, 980) << "gave up before the time limit";
    EXPECT_LT(waited, 1500) << "waited far beyond the time limit";
    // 80 × 25 cells of 8 × 16: 24 rows of 64 cells, each row ended by a reset.
    ASSERT_TRUE(run.read_until("\x1b[0m\r", 5000));
    run.write_input("\r");
    EXPECT_EQ(run.wait_for_exit(5000).status, 0) << run.err();
    const std::string chart(text_chart_in(run.out()));
    // CR LF, which the terminal writes as CR CR LF.
    const std::string rows = std::regex_replace(chart, std::regex("\r\r\n"), "\r\n");
    const auto cells = text_chart_cells(rows, SgrRule::emulator);
    EXPECT_EQ(cells.size(), 24u);
    for (const auto& row : cells) EXPECT_EQ(row.size(), 64u);
    EXPECT_EQ(count_of(chart, "\x1b[0m\r"), 24u);
}

TEST(TerminalDetection, keys_typed_ahead_and_among_the_answers_reach_the_dialogue) {
    // The coefficients typed before the program has even asked, and a key after them; the
    // terminal then answers, with the Enter that closes the chart typed between its two answers.
    const std::string png = temporary_path("reference.png");
    ASSERT_EQ(run_program("mikhailov", "1 2 3 1\n\n", {{"PLOTFRAME_PNG", png}}).status, 0);
    RunningProgram run = mikhailov_in_terminal();
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 2 3 1\rq"));  // 'q' is for the chart: dropped there
    ASSERT_TRUE(run.read_until(queries_without_pixels, 5000)) << run.out();
    ASSERT_TRUE(run.write_input("\x1b_Gi=31;OK\x1b\\" "\r" "\x1b[?62;c"));
    const ProgramEnd end = run.wait_for_exit(5000);
    ASSERT_TRUE(end.ended) << "the Enter typed among the answers did not close the chart:\n" << run.out();
    EXPECT_EQ(end.status, 0) << run.err();

    // The kitty image: the chart as a PNG, placed over 64 × 24 cells.
    EXPECT_NE(run.out().find("\x1b_Ga=T,f=100,q=2,C=1,c=64,r=24;"), std::string::npos) << run.out();
    const PngImage shown = read_png_bytes(kitty_payload(run.out()));
    ASSERT_TRUE(shown.ok) << shown.why;
    EXPECT_EQ(differing_colours(shown, read_png(png)), 0) << "not the headless chart";
}

TEST(TerminalDetection, sixel_terminal_gets_an_image_sized_from_its_window_pixels) {
    RunningProgram run = mikhailov_in_terminal();
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 2 3 1\r"));
    ASSERT_TRUE(run.read_until(queries_without_pixels, 5000)) << run.out();
    // xterm -ti vt340's DA1, after a window of 800 × 500 pixels: cells of 10 × 20, so room for
    // 800 × 480 above the cursor's row; the largest 4:3 picture there is 640 × 480.
    ASSERT_TRUE(run.write_input("\x1b[4;500;800t\x1b[?63;1;2;4;6;9;15;16;22;28c"));
    ASSERT_TRUE(run.read_until("\x1bPq\"1;1;", 5000)) << "no sixel image";
    ASSERT_TRUE(run.read_until("\x1b\\\x1b" "8", 5000)) << "the image is not ended";
    EXPECT_NE(run.out().find("\x1bPq\"1;1;640;480#"), std::string::npos) << "not a 640 x 480 sixel image";
    run.write_input("\r");
    EXPECT_EQ(run.wait_for_exit(5000).status, 0) << run.err();
}

// A terminal that tells a cell's size (xterm with allowWindowOps, kitty, foot): the
// picture is sized from it, and the cursor goes down the rows the picture covers. 80 × 25 cells
// of 7 × 14: room for 560 × 336 above the cursor's row, the largest 4:3 picture 448 × 336,
// 336 / 14 = 24 rows.
TEST(TerminalDetection, sixel_terminal_that_tells_its_cell_size_gets_the_picture_and_cursor_rows_from_it) {
    RunningProgram run = mikhailov_in_terminal();
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 2 3 1\r"));
    ASSERT_TRUE(run.read_until(queries_without_pixels, 5000)) << run.out();
    ASSERT_TRUE(run.write_input("\x1b[6;14;7t" + xterm_vt340_da1));
    ASSERT_TRUE(run.read_until("\x1b\\\x1b" "8\x1b[24B", 5000)) << "the cursor is not put 24 rows down";
    EXPECT_NE(run.out().find("\x1bPq\"1;1;448;336#"), std::string::npos) << "not a 448 x 336 sixel image";
    run.write_input("\r");
    EXPECT_EQ(run.wait_for_exit(5000).status, 0) << run.err();
}

// Over a slow link (400 ms before the answers come) the picture is still the sixel image, and
// the answers are all taken: none reaches the program's dialogue or the shell after it, where
// a late DA1 would come out as typed text.
TEST(TerminalDetection, slow_terminal_still_gets_its_sixel_and_no_answer_is_left_unread) {
    RunningProgram run("mikhailov", {.environment = {{"TERM", "xterm"}},
                                     .input_readable = true,
                                     .terminal = TerminalShape{80, 25, 800, 500}});
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 2 3 1\r"));
    ASSERT_TRUE(run.read_until("\x1b[c", 5000)) << run.out();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(run.write_input(xterm_vt340_da1));
    ASSERT_TRUE(run.read_until("\x1b\\\x1b" "8", 5000)) << "no sixel image:\n" << run.out();
    EXPECT_NE(run.out().find("\x1bPq\"1;1;640;480#"), std::string::npos);
    ASSERT_TRUE(run.write_input("\r"));
    const ProgramEnd end = run.wait_for_exit(5000);
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << run.err();
    EXPECT_EQ(run.unread_input(), "") << "an answer left for whatever reads the terminal next";
}

// Over a link slower than the question's time limit, with the Enter that closes the chart typed
// ahead: the program has its text chart and would end at once, while the terminal's answers are
// still on their way. It waits for them (the DA1 answer, asked last, is the end) and reads them
// off, so the next reader of the terminal (the shell, the next program) gets none of them; what
// is typed after them is left unread for it, in order. A terminal that never answers holds the
// end back no more than 2 s past the question's time limit of 1 s.
TEST(TerminalDetection, answers_later_than_the_time_limit_are_read_off_before_the_program_ends) {
    struct Case {
        const char* terminal;
        int delay_ms;          // from the question to the answers; -1: no answer ever
        std::string answers;   // to every question asked: kitty's graphics, a cell, the window, DA1
        std::string typed_after;  // keys for whatever runs next
    };
    const Case cases[] = {
        {"xterm", 1200, "\x1b[6;14;7t" + xterm_vt340_da1, "echo next\r"},
        {"kitty", 1200, "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;500;800t\x1b[?62;c", "mikhailov\r"},
        {"xterm over a slower link", 2500, "\x1b[6;14;7t" + xterm_vt340_da1, ""},
        {"a terminal that never answers", -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        RunningProgram run("mikhailov",
                           {.environment = {{"TERM", "xterm"}}, .input_readable = true, .terminal = TerminalShape{}});
        ASSERT_TRUE(run.started()) << run.err();
        ASSERT_TRUE(run.write_input("1 2 3 1\r\r"));  // the coefficients, and the Enter for the chart
        ASSERT_TRUE(run.read_until(queries_without_pixels, 5000)) << run.out();
        const auto asked = Clock::now();
        if (c.delay_ms >= 0) {
            std::this_thread::sleep_until(asked + std::chrono::milliseconds(c.delay_ms));
            ASSERT_TRUE(run.write_input(c.answers + c.typed_after));
        }
        const ProgramEnd end = run.wait_for_exit(5000);
        const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.status, 0) << run.err();
        EXPECT_LT(ended, 3400) << "the end waited past its bound";
        if (c.delay_ms >= 0) {
            EXPECT_GE(ended, c.delay_ms) << "ended before the answers came";
            // Enter comes to the next reader as the terminal's settings make it, a line feed.
            EXPECT_EQ(run.unread_input(), std::regex_replace(c.typed_after, std::regex("\r"), "\n"))
                << "left for the next reader";
        }
    }
}

// Behind GNU screen (STY, or TERM screen…) and in a tmux the program cannot see into (reached
// over SSH: TERM tmux… with no TMUX), the kitty query would become the window's title: only DA1
// and the size questions go out, and the multiplexer's own answer gets the text chart.
TEST(TerminalDetection, no_kitty_query_behind_a_multiplexer_the_program_cannot_see_into) {
    const Environment behind[] = {{{"TERM", "screen"}}, {{"TERM", "xterm"}, {"STY", "4242.pts-1.lab"}},
                                  {{"TERM", "tmux-256color"}}, {{"TERM", "screen.xterm-256color"}}};
    for (const Environment& environment : behind) {
        SCOPED_TRACE(environment.at("TERM") + (environment.count("STY") ? " with STY" : ""));
        RunningProgram run = mikhailov_in_terminal(environment);
        ASSERT_TRUE(run.started()) << run.err();
        ASSERT_TRUE(run.write_input("1 2 3 1\r"));
        ASSERT_TRUE(run.read_until("\x1b[c", 5000)) << run.out();
        EXPECT_EQ(run.out().find("\x1b_G"), std::string::npos) << "a kitty graphics command was sent";
        EXPECT_NE(run.out().find("\x1b[16t\x1b[14t\x1b[c"), std::string::npos) << run.out();
        ASSERT_TRUE(run.write_input("\x1b[?1;2c"));  // screen's and tmux's own DA1
        ASSERT_TRUE(run.read_until("\x1b[0m\r", 5000)) << "no text chart";
        run.write_input("\r");
        EXPECT_EQ(run.wait_for_exit(5000).status, 0) << run.err();
    }
}

// The Linux console (TERM=linux) is asked nothing (it shows no pictures) and gets the text chart
// in what it shows: no SGR 100–107, which it shows dark, and every cell right under its colour
// rule (90–97 bold, blink the bright background), against the headless chart scaled by hand.
TEST(TerminalDetection, linux_console_gets_a_text_chart_in_the_colours_it_shows) {
    const std::string png = temporary_path("reference.png");
    ASSERT_EQ(run_program("mikhailov", "1 2 3 1\n\n", {{"PLOTFRAME_PNG", png}}).status, 0);
    const PngImage canvas = read_png(png);
    ASSERT_TRUE(canvas.ok) << canvas.why;

    RunningProgram run = mikhailov_in_terminal({{"TERM", "linux"}});
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.write_input("1 2 3 1\r"));
    ASSERT_TRUE(run.read_until("\x1b[24A", 5000)) << run.out();
    ASSERT_TRUE(eventually([&] { return count_of(run.out(), "\x1b[0m\r") >= 24; }, 5000)) << run.out();
    run.write_input("\r");
    EXPECT_EQ(run.wait_for_exit(5000).status, 0) << run.err();

    EXPECT_EQ(run.out().find("\x1b[c"), std::string::npos) << "the console was asked";
    EXPECT_EQ(run.out().find("\x1b_"), std::string::npos) << "an APC, which the console would show as text";
    const std::string chart = std::regex_replace(std::string(text_chart_in(run.out())), std::regex("\r\r\n"), "\r\n");
    EXPECT_FALSE(std::regex_search(chart, std::regex("\x1b\\[(?:[0-9]+;)*10[0-7][;m]"))) << "SGR 100–107";
    const auto cells = text_chart_cells(chart, SgrRule::linux_console);
    ASSERT_EQ(cells.size(), 24u);
    // 64 × 48 pixels: a pixel stands for the canvas pixels whose centres fall inside it; it shows
    // one of their colours, and not the background where a curve passes (at least one pixel of
    // another colour).
    std::vector<std::set<int>> under(64 * 48);
    for (int cy = 0; cy < canvas.height; ++cy)
        for (int cx = 0; cx < canvas.width; ++cx)
            under[std::size_t((2 * cy + 1) * 48 / (2 * canvas.height) * 64 + (2 * cx + 1) * 64 / (2 * canvas.width))].insert(
                canvas.at(cx, cy));
    int checked = 0;
    for (int row = 0; row < 24; ++row) {
        ASSERT_EQ(cells[std::size_t(row)].size(), 64u) << "row " << row;
        for (int x = 0; x < 64; ++x)
            for (const auto& [shown, y] : {std::pair{cells[std::size_t(row)][std::size_t(x)].upper, 2 * row},
                                           std::pair{cells[std::size_t(row)][std::size_t(x)].lower, 2 * row + 1}}) {
                const std::set<int>& colours = under[std::size_t(y * 64 + x)];
                ASSERT_TRUE(colours.count(shown)) << "cell " << x << ", " << row << " shows " << shown;
                if (colours.size() > 1) {
                    ASSERT_NE(shown, light_cyan) << "a curve is lost at cell " << x << ", " << row;
                }
                ++checked;
            }
    }
    EXPECT_EQ(checked, 64 * 48);
}

TEST(TerminalDetection, dumb_terminal_gets_no_escape_sequence_at_all) {
    // No chart in the terminal: the message, as without a display.
    RunningProgram mikhailov = mikhailov_in_terminal({{"TERM", "dumb"}});
    ASSERT_TRUE(mikhailov.started()) << mikhailov.err();
    ASSERT_TRUE(mikhailov.write_input("1 2 3 1\r"));
    ASSERT_EQ(mikhailov.wait_for_exit(5000).status, 0);
    mikhailov.read_to_end(2000);
    EXPECT_NE(mikhailov.out().find("Graphics hardware not detected"), std::string::npos) << mikhailov.out();
    EXPECT_EQ(mikhailov.out().find('\x1b'), std::string::npos) << mikhailov.out();

    // transient's report as plain text, line for line the report that a pipe gets.
    const std::string png = temporary_path("transient.png");
    const RunResult piped = run_program("transient", "\n", {{"PLOTFRAME_PNG", png}});
    ASSERT_EQ(piped.status, 0);
    RunningProgram transient("transient",
                             {.environment = {{"TERM", "dumb"}, {"PLOTFRAME_PNG", png}}, .terminal = TerminalShape{}});
    ASSERT_TRUE(transient.started()) << transient.err();
    ASSERT_TRUE(transient.write_input("\r"));             // closes the chart
    ASSERT_TRUE(transient.read_until("eps=", 5000)) << transient.out();
    ASSERT_TRUE(transient.write_input("\r"));             // ends the report
    ASSERT_EQ(transient.wait_for_exit(5000).status, 0);
    transient.read_to_end(2000);
    EXPECT_EQ(transient.out().find('\x1b'), std::string::npos) << transient.out();
    auto lines = [](const std::string& text) {
        std::string result;
        for (char c : text)
            if (c != '\r' && !(c == '\n' && (result.empty() || result.back() == '\n'))) result += c;
        return result;
    };
    EXPECT_EQ(lines(transient.out()), lines(piped.out));
}

// A terminal that answers after the time limit: its answers come in while transient's report
// waits for a key, once Enter has closed the text chart. They are no key: the report stays
// until one is typed.
TEST(TerminalDetection, answers_that_come_late_are_no_key_for_transients_report) {
    RunningProgram run("transient", {.environment = {{"TERM", "xterm"}}, .terminal = TerminalShape{}});
    ASSERT_TRUE(run.started()) << run.err();
    ASSERT_TRUE(run.read_until(queries_without_pixels, 5000)) << run.out();
    ASSERT_TRUE(run.read_until(upper_half_block, 5000)) << run.out();
    ASSERT_TRUE(run.read_until("\x1b[0m\r", 5000));
    run.write_input("\r");
    ASSERT_TRUE(run.read_until("eps=", 5000)) << "no report";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the report waits for its key
    ASSERT_TRUE(run.write_input("\x1b_Gi=31;ENOTSUPPORTED:graphics\x1b\\" "\x1b[?62;22c"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(run.running()) << "the late answers dismissed the report";
    run.write_input("x");
    const ProgramEnd end = run.wait_for_exit(5000);
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << run.err();
}

}  // namespace
