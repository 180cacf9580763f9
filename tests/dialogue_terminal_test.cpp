// The dialogues of mikhailov and freqchar in a real terminal (a tmux pane of 100 × 30 running an
// interactive shell): typed key by key as a person types, with Backspace, Escape and arrow keys
// while a number is typed, a Cyrillic reply, Ctrl-D and Ctrl-Z as the end of input, Ctrl-C at a
// prompt and while a chart waits for Enter, and a reply that is not a number. After each the
// terminal must be as the shell left it: canonical mode, echo and signal keys on, no attributes.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files.hpp"
#include "png_image.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "tmux_session.hpp"

namespace {

bool in_key_mode(const std::string& settings) { return has_word(settings, "-icanon") && has_word(settings, "-echo"); }

struct Pixel {
    int x, y, colour;
};

// The dot of the hodograph for the sweep's point number k (from 0): the polynomial evaluated
// at s = jw in complex arithmetic, w being k steps of 0.1 added up.
Pixel hodograph_dot(double a0, double a1, double a2, double a3, int k) {
    double w = 0;
    for (int step = 0; step < k; ++step) w += 0.1;
    const std::complex<double> s(0, w);
    const std::complex<double> p = a0 * s * s * s + a1 * s * s + a2 * s + a3;
    return {500 + int(std::lround(30 * p.real())), 100 - int(std::lround(12 * p.imag())), 4};
}

void expect_chart(const std::string& png, const std::vector<Pixel>& dots) {
    PngImage image = read_png(png);
    ASSERT_TRUE(image.ok) << image.why;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 200);
    for (const Pixel& dot : dots) EXPECT_EQ(image.at(dot.x, dot.y), dot.colour) << "at " << dot.x << ", " << dot.y;
}

struct TypedLine {
    int row;  // the screen row it is typed on, 0 for the top
    std::string text;
};

struct DialogueInTerminal : testing::Test {
    std::string png, settings, script;
    std::unique_ptr<TmuxSession> terminal;
    int line_row = -1;  // the screen row of the line being typed

    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        png = temporary_path("chart.png");
        settings = temporary_path("settings.txt");
        script = temporary_path("run.sh");
    }

    // Starts an interactive shell in the pane and runs the program from its prompt. The script
    // clears the screen first, so the dialogue begins on the top row; afterwards it notes the
    // terminal's settings (stty -a, and whether they equal those from before the program) in a
    // file, then writes the exit status as the line "status=N".
    bool start(const std::string& program) {
        std::ofstream(script) << "unset DISPLAY WAYLAND_DISPLAY\n"
                              << "printf '\\033[H\\033[2J'\n"  // cursor home, clear the screen
                              << "before=$(stty -g)\n"
                              << "PLOTFRAME_PNG=" << shell_quoted(png) << " " << shell_quoted(program_path(program)) << "\n"
                              << "status=$?\n"
                              << "after=$(stty -g)\n"
                              << "{ stty -a; [ \"$before\" = \"$after\" ] && echo 'settings restored'; } > "
                              << shell_quoted(settings) << "\n"
                              << "echo \"status=$status\"\n";
        terminal = std::make_unique<TmuxSession>("sh", 100, 30);
        if (!terminal->started()) return false;
        terminal->type(". " + shell_quoted(script));
        terminal->press("Enter");
        return true;
    }

    // Waits until the program's line editor reads a line on screen row `row` (0 for the top):
    // the cursor at the start of that row (as tmux has drawn the output so far) and the
    // terminal in key mode, with neither canonical mode nor echo.
    bool await_line_editor(int row) {
        line_row = row;
        bool reading = TmuxSession::wait_until([&] {
            return terminal->pane_value("#{cursor_x} #{cursor_y}") == "0 " + std::to_string(row) &&
                   in_key_mode(terminal->terminal_settings());
        });
        if (!reading) ADD_FAILURE() << "the program does not read a line on row " << row << "; screen:\n" << screen_text();
        return reading;
    }

    bool type_line(const TypedLine& line) {
        if (!await_line_editor(line.row)) return false;
        terminal->type(line.text);
        terminal->press("Enter");
        return true;
    }

    // Waits until the row of the line being typed shows `text`.
    bool line_shows(const std::string& text) {
        bool shown = TmuxSession::wait_until([&] { return terminal->row(line_row) == text; });
        if (!shown) ADD_FAILURE() << "row " << line_row << " is [" << terminal->row(line_row) << "], not [" << text << "]";
        return shown;
    }

    // The rows from the top down to the status line written after the program, once it is there.
    std::vector<std::string> transcript() {
        static const std::regex status_line("status=[0-9]+");
        std::vector<std::string> rows;
        TmuxSession::wait_until([&] {
            rows = terminal->screen();
            for (std::size_t k = 0; k < rows.size(); ++k)
                if (std::regex_match(rows[k], status_line)) {
                    rows.resize(k + 1);
                    return true;
                }
            return false;
        }, std::chrono::seconds(8));
        return rows;
    }

    std::string screen_text() const {
        std::string text;
        for (const auto& row : terminal->screen()) text += row + "\n";
        return text;
    }

    // The terminal as the shell had it: the settings from the pane after the program, the
    // pane's modes, and no colour or other attribute left on any cell.
    void expect_terminal_sane() {
        const std::string after = file_text(settings);
        EXPECT_NE(after.find("settings restored"), std::string::npos) << after;
        for (const char* word : {"icanon", "echo", "isig", "iexten", "icrnl"})
            EXPECT_TRUE(has_word(after, word)) << word << " is off:\n" << after;
        EXPECT_EQ(terminal->pane_value("#{cursor_flag} #{alternate_on} #{insert_flag} #{keypad_cursor_flag} "
                                       "#{keypad_flag} #{origin_flag}"),
                  "1 0 0 0 0 0")
            << "cursor shown; not in the alternate screen, insert, keypad or origin mode";
        std::string cells = terminal->screen_with_attributes();
        for (const char* reset : {"\x1b[0m", "\x1b[m", "\x1b[39m", "\x1b[49m"})
            for (std::size_t at; (at = cells.find(reset)) != std::string::npos;) cells.erase(at, std::string(reset).size());
        EXPECT_EQ(cells.find('\x1b'), std::string::npos) << "an attribute is left on the screen:\n" << cells;
    }
};

TEST_F(DialogueInTerminal, mikhailov_typed_line_by_line_shows_the_chart_and_ends_on_enter) {
    ASSERT_TRUE(start("mikhailov"));
    ASSERT_TRUE(type_line({1, "1"}));
    ASSERT_TRUE(type_line({2, "2"}));
    ASSERT_TRUE(type_line({3, "3"}));
    ASSERT_TRUE(type_line({4, "1"}));
    // 2 · 3 > 1 · 1: the chart is drawn and waits for Enter; nothing more is written.
    ASSERT_TRUE(await_line_editor(5));
    EXPECT_EQ(terminal->row(5), "");
    terminal->press("Enter");
    EXPECT_EQ(transcript(), (std::vector<std::string>{mikhailov_prompt, "1", "2", "3", "1", "", "status=0"}));
    expect_terminal_sane();
    // The first dot on the P axis at 500 + 30·A3, and the one for w near 1.
    expect_chart(png, {{530, 100, 4}, hodograph_dot(1, 2, 3, 1, 10)});
}

TEST_F(DialogueInTerminal, backspace_escape_and_arrow_keys_edit_the_number_being_typed) {
    ASSERT_TRUE(start("mikhailov"));
    // A0: "17", Backspace (the DEL byte) → 1.
    ASSERT_TRUE(await_line_editor(1));
    terminal->type("17");
    ASSERT_TRUE(line_shows("17"));
    terminal->press("BSpace");
    ASSERT_TRUE(line_shows("1"));
    terminal->press("Enter");
    // A1: "99", Escape clears the line, then 1.
    ASSERT_TRUE(await_line_editor(2));
    terminal->type("99");
    ASSERT_TRUE(line_shows("99"));
    terminal->press("Escape");
    ASSERT_TRUE(line_shows(""));
    terminal->type("1");
    ASSERT_TRUE(line_shows("1"));
    terminal->press("Enter");
    // A2: "67", Ctrl-H (the BS byte) → 6.
    ASSERT_TRUE(await_line_editor(3));
    terminal->type("67");
    ASSERT_TRUE(line_shows("67"));
    terminal->press("C-h");
    ASSERT_TRUE(line_shows("6"));
    terminal->press("Enter");
    // A3: "6" with arrow keys pressed before and after it; they change nothing.
    ASSERT_TRUE(await_line_editor(4));
    terminal->press("Left");
    terminal->type("6");
    terminal->press("Up");
    terminal->press("Right");
    ASSERT_TRUE(line_shows("6"));
    terminal->press("Enter");
    // 1 · 6 = 1 · 6 is the boundary; 17 for A0 would be unstable, 99 or 991 for A1 or 67 for A2
    // would pass, and a stray byte of an arrow key would be a run-time error.
    ASSERT_TRUE(type_line({7, "N"}));
    EXPECT_EQ(transcript(), (std::vector<std::string>{mikhailov_prompt, "1", "1", "6", "6", boundary_verdict,
                                                      repeat_question, "N", "status=0"}));
    expect_terminal_sane();
    EXPECT_FALSE(std::filesystem::exists(png));
}

// Alt+[ and Alt+O send ESC [ and ESC O, the start of a key's escape sequence, and nothing after
// it. As a terminal parses control sequences, a control key ends such a sequence and acts
// (Enter, Backspace, Ctrl-D), and a sequence left unfinished for a moment is dropped, so that the
// keys typed after it are taken as typed.
TEST_F(DialogueInTerminal, a_control_key_or_a_pause_ends_an_unfinished_escape_sequence) {
    ASSERT_TRUE(start("mikhailov"));
    // A0: "1", Alt+[, Enter.
    ASSERT_TRUE(await_line_editor(1));
    terminal->type("1");
    ASSERT_TRUE(line_shows("1"));
    terminal->press("M-[");
    terminal->press("Enter");
    // A1: Alt+O, a pause, then "2".
    ASSERT_TRUE(await_line_editor(2));
    terminal->press("M-O");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    terminal->type("2");
    ASSERT_TRUE(line_shows("2"));
    terminal->press("Enter");
    // A2: "37", Alt+[, Backspace → 3.
    ASSERT_TRUE(await_line_editor(3));
    terminal->type("37");
    ASSERT_TRUE(line_shows("37"));
    terminal->press("M-[");
    terminal->press("BSpace");
    ASSERT_TRUE(line_shows("3"));
    terminal->press("Enter");
    // A3: Alt+[, Ctrl-D: the input ends, A3 reads as 0 and 2 · 3 > 1 · 0 passes; the chart
    // needs no Enter once the input has ended.
    ASSERT_TRUE(await_line_editor(4));
    terminal->press("M-[");
    terminal->press("C-d");
    EXPECT_EQ(transcript(), (std::vector<std::string>{mikhailov_prompt, "1", "2", "3", "status=0"})) << screen_text();
    expect_terminal_sane();
    expect_chart(png, {{500, 100, 4}, hodograph_dot(1, 2, 3, 0, 10)});
}

// A line holds at most 126 characters: every key past them is refused with the terminal's bell,
// and the line is taken as it stood.
TEST_F(DialogueInTerminal, keys_past_the_longest_line_are_refused_with_the_bell) {
    const std::string output = temporary_path("terminal-output");
    auto bells = [&] {
        const std::string written = file_text(output);
        return std::count(written.begin(), written.end(), '\a');
    };
    ASSERT_TRUE(start("mikhailov"));
    terminal->record_output(output);
    ASSERT_TRUE(await_line_editor(1));
    // "1 2 3", blanks, and A3 = 1 as the 126th character, on two rows of the 100-column pane.
    terminal->type("1 2 3" + std::string(120, ' ') + "1");
    line_row = 2;
    ASSERT_TRUE(line_shows(std::string(25, ' ') + "1"));
    EXPECT_EQ(bells(), 0) << "a bell within the line";
    terminal->type("55x");  // taken, they would make A3 155 and the system unstable (2 · 3 < 155)
    EXPECT_TRUE(TmuxSession::wait_until([&] { return bells() == 3; })) << bells() << " bells for 3 refused keys";
    EXPECT_TRUE(line_shows(std::string(25, ' ') + "1"));
    terminal->press("Enter");
    ASSERT_TRUE(await_line_editor(3));  // the chart waits for Enter
    terminal->press("Enter");
    EXPECT_EQ(transcript(), (std::vector<std::string>{mikhailov_prompt, "1 2 3", std::string(25, ' ') + "1", "", "status=0"}));
    expect_terminal_sane();
    expect_chart(png, {{530, 100, 4}, hodograph_dot(1, 2, 3, 1, 10)});
    EXPECT_EQ(bells(), 3);
}

TEST_F(DialogueInTerminal, cyrillic_reply_to_the_repeat_question_ends_the_program) {
    ASSERT_TRUE(start("mikhailov"));
    ASSERT_TRUE(type_line({1, "1 1 1 2"}));  // 1 · 1 < 1 · 2: unstable
    ASSERT_TRUE(await_line_editor(4));
    terminal->type("Д");  // two bytes of UTF-8, one character
    ASSERT_TRUE(line_shows("Д"));
    terminal->press("Enter");
    EXPECT_EQ(transcript(), (std::vector<std::string>{mikhailov_prompt, "1 1 1 2", unstable_verdict, repeat_question, "Д",
                                                      "status=0"}));
    expect_terminal_sane();
    EXPECT_FALSE(std::filesystem::exists(png));
}

// What a table case types: whole lines, then on row `row` the text `typed` followed by `key`.
struct KeyCase {
    const char* name;
    std::vector<TypedLine> lines;
    int row;
    const char* typed;
    const char* key;
    std::vector<std::string> screen;  // down to the status line
    std::vector<Pixel> dots;          // of the chart, when one is written
};

// Runs each case in a fresh terminal: the screen down to the status line, a sane terminal, and
// the chart written or not.
void run_key_cases(DialogueInTerminal& test, const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(test.png);
        std::filesystem::remove(test.settings);
        ASSERT_TRUE(test.start("mikhailov"));
        for (const auto& line : c.lines) ASSERT_TRUE(test.type_line(line));
        ASSERT_TRUE(test.await_line_editor(c.row));
        test.terminal->type(c.typed);
        ASSERT_TRUE(test.line_shows(c.typed));
        test.terminal->press(c.key);
        EXPECT_EQ(test.transcript(), c.screen) << test.screen_text();
        test.expect_terminal_sane();
        if (c.dots.empty()) EXPECT_FALSE(std::filesystem::exists(test.png));
        else expect_chart(test.png, c.dots);
    }
}

// Ctrl-D and Ctrl-Z end the input: the numbers not yet read are 0, the reply to the question is
// not Y. Ctrl-Z is a key of the dialogue here, so the shell must not see the job stopped.
TEST_F(DialogueInTerminal, ctrl_d_and_ctrl_z_end_the_input) {
    run_key_cases(*this, {
        {"Ctrl-D at the first number", {}, 1, "", "C-d",
         {mikhailov_prompt, boundary_verdict, repeat_question, "status=0"}, {}},
        {"Ctrl-Z at the first number", {}, 1, "", "C-z",
         {mikhailov_prompt, boundary_verdict, repeat_question, "status=0"}, {}},
        // A3 = 0: 2 · 3 > 1 · 0 passes; the chart needs no Enter once the input has ended.
        {"Ctrl-D after three numbers on the line", {}, 1, "1 2 3", "C-d",
         {mikhailov_prompt, "1 2 3", "status=0"}, {{500, 100, 4}, hodograph_dot(1, 2, 3, 0, 10)}},
        {"Ctrl-Z at the repeat question", {{1, "1 1 1 2"}}, 4, "", "C-z",
         {mikhailov_prompt, "1 1 1 2", unstable_verdict, repeat_question, "status=0"}, {}},
    });
}

// Ctrl-C writes "^C" and a line end and ends the program with status 255, at a prompt as well
// as while the chart waits for Enter; the chart is then written as it stands.
TEST_F(DialogueInTerminal, ctrl_c_ends_the_program_with_255) {
    run_key_cases(*this, {
        {"at the prompt", {}, 1, "", "C-c", {mikhailov_prompt, "^C", "status=255"}, {}},
        {"partway through a number", {}, 1, "12", "C-c", {mikhailov_prompt, "12^C", "status=255"}, {}},
        {"at the repeat question", {{1, "1 1 1 2"}}, 4, "", "C-c",
         {mikhailov_prompt, "1 1 1 2", unstable_verdict, repeat_question, "^C", "status=255"}, {}},
        {"while the chart waits for Enter", {{1, "1 2 3 1"}}, 2, "", "C-c",
         {mikhailov_prompt, "1 2 3 1", "^C", "status=255"}, {{530, 100, 4}, hodograph_dot(1, 2, 3, 1, 10)}},
    });
}

TEST_F(DialogueInTerminal, freqchar_typed_line_by_line_with_a_typo_corrected_shows_the_chart) {
    ASSERT_TRUE(start("freqchar"));
    ASSERT_TRUE(type_line({3, "1"}));
    // W = 1/(s+1): A0 A1 A2 A3 B1 B2 B3 = 0 0 1 1 0 0 1, on rows 5 to 11; A3 is typed as 12 and
    // corrected.
    ASSERT_TRUE(type_line({5, "0"}));
    ASSERT_TRUE(type_line({6, "0"}));
    ASSERT_TRUE(type_line({7, "1"}));
    ASSERT_TRUE(await_line_editor(8));
    terminal->type("12");
    ASSERT_TRUE(line_shows("12"));
    terminal->press("BSpace");
    ASSERT_TRUE(line_shows("1"));
    terminal->press("Enter");
    ASSERT_TRUE(type_line({9, "0"}));
    ASSERT_TRUE(type_line({10, "0"}));
    ASSERT_TRUE(type_line({11, "1"}));
    ASSERT_TRUE(await_line_editor(12));  // the chart waits for Enter
    terminal->press("Enter");
    std::vector<std::string> screen = freqchar_menu;
    screen.insert(screen.end(), {"1", freqchar_prompt, "0", "0", "1", "1", "0", "0", "1", "", "status=0"});
    EXPECT_EQ(transcript(), screen);
    expect_terminal_sane();
    // With A3 = 1 the point at w = 0 is R = 1 (with 12 it would be 1/12): (40, 60) and (545, 60);
    // the one near w = 2 is R = 0.2, I = -0.4: (90, 140) and (405, 80).
    expect_chart(png, {{40, 60, 4}, {545, 60, 4}, {90, 140, 4}, {405, 80, 4}});
}

TEST_F(DialogueInTerminal, reply_that_is_not_a_number_ends_with_runtime_error_106) {
    struct Case {
        const char* name;
        const char* program;
        std::vector<TypedLine> lines;
        std::vector<std::string> before;  // the rows above the error message
    };
    std::vector<std::string> at_choice = freqchar_menu;
    at_choice.push_back("x");
    std::vector<std::string> at_coefficient = freqchar_menu;
    at_coefficient.insert(at_coefficient.end(), {"1", freqchar_prompt, "0", "1,5"});
    const std::vector<Case> cases = {
        {"freqchar: a letter for the system choice", "freqchar", {{3, "x"}}, at_choice},
        {"freqchar: a comma in a coefficient", "freqchar", {{3, "1"}, {5, "0"}, {6, "1,5"}}, at_coefficient},
        {"mikhailov: letters for a coefficient", "mikhailov", {{1, "1"}, {2, "abc"}}, {mikhailov_prompt, "1", "abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(settings);
        ASSERT_TRUE(start(c.program));
        for (const auto& line : c.lines) ASSERT_TRUE(type_line(line));
        std::vector<std::string> rows = transcript();
        ASSERT_EQ(rows.size(), c.before.size() + 2) << screen_text();
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + std::ptrdiff_t(c.before.size())), c.before);
        EXPECT_EQ(without_line_numbers(rows[c.before.size()]), runtime_error_line(c.program, 106));
        EXPECT_EQ(rows.back(), "status=106");
        expect_terminal_sane();
        EXPECT_FALSE(std::filesystem::exists(png)) << "no screen is opened";
    }
}

}  // namespace
