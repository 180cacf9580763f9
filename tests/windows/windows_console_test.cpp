// The Windows build's dialogue typed key by key into a real terminal (tmux), under wine, whose
// console takes the keys from the terminal as console input records: the same screen and
// status as the Linux build's for Backspace, Escape, Enter, Ctrl-D, Ctrl-C and Cyrillic letters,
// and the same chart. (Ctrl-Z is no key here: wine leaves the terminal's signal keys on, so the
// shell stops wine; in a Windows console it is a key record like Ctrl-D.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "files.hpp"
#include "program_output.hpp"
#include "program_run.hpp"
#include "tmux_session.hpp"
#include "windows_run.hpp"

namespace {
// A step of the typing: "?text" waits until a row of the screen shows text, "-text" until none
// does, "@Key" presses a key by its tmux name, anything else is typed as characters.
struct TypingCase {
    const char* name;
    const char* program;
    std::vector<std::string> steps;
};

void PrintTo(const TypingCase& c, std::ostream* out) { *out << c.name; }

const std::string mikhailov_asks = "?" + mikhailov_prompt;
const std::string freqchar_asks = "?" + freqchar_prompt;

const TypingCase typing_cases[] = {
    {"backspace_corrects_a_number", "mikhailov", {mikhailov_asks, "1 2 3x", "@BSpace", " 1", "@Enter", "?1 2 3 1", "@Enter"}},
    // Escape alone: the next key comes once the line has been cleared (a key right after Escape
    // would make an Alt key of it in wine's console).
    {"escape_clears_the_line", "mikhailov", {mikhailov_asks, "9 9", "?9 9", "@Escape", "-9 9", "1 1 1 2", "@Enter",
                                             "?(Y/N)", "N", "@Enter"}},
    {"reply_in_cyrillic", "mikhailov", {mikhailov_asks, "1 1 1 2", "@Enter", "?(Y/N)", "Да", "@Enter"}},
    {"ctrl_d_ends_the_input", "mikhailov", {mikhailov_asks, "@C-d"}},
    {"ctrl_c_partway_through_a_number", "mikhailov", {mikhailov_asks, "12", "?12", "@C-c"}},
    {"freqchar_menu_and_seven_numbers", "freqchar", {"?2.Разомкнутая", "2", "@Enter", freqchar_asks, "0.5 1.5 2 1", "@Enter",
                                                    "0.3 0.7 1", "@Enter", "?0.3 0.7 1", "@Enter"}},
    {"not_a_number_is_runtime_error_106", "freqchar", {"?2.Разомкнутая", "1x", "@Enter"}},
};

class WindowsConsole : public testing::TestWithParam<TypingCase> {
protected:
    void SetUp() override {
        if (!windows_build_given()) GTEST_SKIP() << windows_build_missing;
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    }

    // The rows of the screen down to the status line the script writes after the program, once
    // it is there; the chart's bytes in `chart`.
    std::vector<std::string> typed_run(const std::string& command, const std::string& label, std::string& chart) {
        const std::string png = temporary_path(label + ".png");
        const std::string script = temporary_path(label + ".sh");
        std::ofstream(script) << "unset DISPLAY WAYLAND_DISPLAY\n"
                              << "printf '\\033[H\\033[2J'\n"  // cursor home, clear the screen
                              << "PLOTFRAME_PNG=" << shell_quoted(png) << " " << command << "\n"
                              << "echo \"status=$?\"\n";
        TmuxSession terminal("sh", 100, 30);
        EXPECT_TRUE(terminal.started());
        terminal.type(". " + shell_quoted(script));
        terminal.press("Enter");
        auto shows = [&](const std::string& text) {
            for (const std::string& row : terminal.screen())
                if (row.find(text) != std::string::npos) return true;
            return false;
        };
        for (const std::string& step : GetParam().steps) {
            if (step.starts_with('?')) {
                EXPECT_TRUE(TmuxSession::wait_until([&] { return shows(step.substr(1)); }, std::chrono::seconds(10)))
                    << label << ": the screen never showed " << step.substr(1);
            } else if (step.starts_with('-')) {
                EXPECT_TRUE(TmuxSession::wait_until([&] { return !shows(step.substr(1)); }, std::chrono::seconds(5)))
                    << label << ": the screen still shows " << step.substr(1);
            } else if (step.starts_with('@')) {
                terminal.press(step.substr(1));
            } else {
                terminal.type(step);
            }
        }
        static const std::regex status_line("status=[0-9]+");
        std::vector<std::string> rows;
        const bool ended = TmuxSession::wait_until(
            [&] {
                rows = terminal.screen();
                for (std::size_t k = 0; k < rows.size(); ++k)
                    if (std::regex_match(rows[k], status_line)) {
                        rows.resize(k + 1);
                        return true;
                    }
                return false;
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(ended) << label << " did not end";
        chart = file_text(png);
        return rows;
    }
};

TEST_P(WindowsConsole, typed_keys_give_the_screen_status_and_chart_of_linux) {
    std::string linux_chart, windows_chart;
    const auto linux = typed_run(shell_quoted(program_path(GetParam().program)), "linux", linux_chart);
    const auto windows = typed_run("wine " + shell_quoted(windows_executable(GetParam().program)), "windows", windows_chart);
    EXPECT_EQ(windows, linux);
    EXPECT_TRUE(windows_chart == linux_chart) << "the charts differ (or one is missing)";
}

INSTANTIATE_TEST_SUITE_P(Dialogues, WindowsConsole, testing::ValuesIn(typing_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });
}  // namespace
