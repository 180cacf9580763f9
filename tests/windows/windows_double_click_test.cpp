// The Windows programs started as a double-click in Explorer starts them, in a console window
// made for them alone (wine's, on Xvfb), by explorer_start.exe: at every end (a normal one, a
// run-time error, a refused chart setting) the console keeps the program's last lines with a
// line saying a key closes it, and stays until a key; in a console a shell shares, the program
// ends as it always did. (Redirected streams are every other test of the Windows build, and a
// Unix terminal's console, which wine shows no window for, is windows_console's.)
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files.hpp"
#include "program_run.hpp"
#include "windows_run.hpp"
#include "x_display.hpp"

namespace {
const std::string notice = "Нажмите любую клавишу, чтобы закрыть окно.";

struct DoubleClickCase {
    const char* name;
    const char* program;
    const char* keys;   // typed into the console, \n as Enter
    const char* shown;  // the program's last words, which must stay readable
    Environment environment;
};

void PrintTo(const DoubleClickCase& c, std::ostream* out) { *out << c.name; }

const DoubleClickCase cases[] = {
    {"mikhailov_verdict", "mikhailov", "1\\n1\\n1\\n2\\nN\\n\\n", "Система неустойчива", {}},
    {"freqchar_run_time_error", "freqchar", "1\\n0 0 x\\n", "Runtime error 106", {}},
    {"ampphase_refused_chart_setting", "ampphase", "", "PLOTFRAME_DRIVER=sixle is not a chart driver",
     {{"PLOTFRAME_DRIVER", "sixle"}}},
    {"transient_report", "transient", "\\nx", "eps=0.092891", {{"PLOTFRAME_PNG", "transient.png"}}},
};

// What explorer_start.exe told: its reports in order, each a first line and the screen.
struct Report {
    std::string what;  // "quiet", "ended N", "timeout", "failed: ..."
    std::vector<std::string> screen;
};

std::vector<Report> reports_in(const std::string& out) {
    std::vector<Report> reports;
    bool in_report = false;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!in_report) reports.push_back({line, {}});
        else if (line != "--") reports.back().screen.push_back(line);
        in_report = !in_report || line != "--";
    }
    return reports;
}

// The keys as a pipe gives them.
std::string piped(std::string keys) {
    for (std::size_t at; (at = keys.find("\\n")) != std::string::npos;) keys.replace(at, 2, "\n");
    return keys;
}

// The screen's last line that is not blank.
std::string last_line(const std::vector<std::string>& screen) {
    for (auto line = screen.rbegin(); line != screen.rend(); ++line)
        if (!line->empty()) return *line;
    return "";
}

bool screen_holds(const std::vector<std::string>& screen, const std::string& text) {
    for (const std::string& line : screen)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

class WindowsDoubleClick : public WineDesktopTest<DoubleClickCase> {
protected:
    // The program started by explorer_start.exe in the given way, to its end.
    std::vector<Report> started(const char* way) {
        const DoubleClickCase& c = GetParam();
        Environment environment = c.environment;
        environment["DISPLAY"] = x_->display_name();
        const std::string launcher = std::string(std::getenv("PLOTFRAME_WINDOWS_BIN")) + "/../tests/windows/explorer_start.exe";
        RunningProgram run(windows_runner,
                           {.environment = environment,
                            .folder = fs_folder(),
                            .arguments = {"wine", launcher, way, windows_path(windows_executable(c.program)), c.keys}});
        EXPECT_TRUE(run.started()) << run.err();
        run.close_input();
        EXPECT_TRUE(run.read_to_end(40000)) << run.out();
        out_ = run.out();
        return reports_in(run.out());
    }

    // The current folder of the runs, where the chart file goes.
    const std::string& fs_folder() {
        if (folder_.empty()) {
            folder_ = temporary_path("current-folder");
            std::filesystem::create_directories(folder_);
        }
        return folder_;
    }

    std::string folder_;
    std::string out_;  // what explorer_start.exe told, for the failures' messages

};

TEST_P(WindowsDoubleClick, a_console_of_its_own_keeps_the_last_lines_until_a_key) {
    const DoubleClickCase& c = GetParam();
    const RunResult linux = run_linux(c.program, piped(c.keys), {.environment = c.environment, .folder = fs_folder()});
    const std::vector<Report> reports = started("new");
    ASSERT_EQ(reports.size(), 2u) << "expected the program to wait, then to end after a key:\n" << out_;
    EXPECT_EQ(reports[0].what, "quiet") << "the console closed without waiting";
    EXPECT_TRUE(screen_holds(reports[0].screen, c.shown)) << "the program's last words are not on the screen";
    EXPECT_EQ(last_line(reports[0].screen), notice);
    EXPECT_EQ(reports[1].what, "ended " + std::to_string(linux.status))
        << "a key must end it, with the program's own status";
}

TEST_P(WindowsDoubleClick, a_console_a_shell_shares_is_not_held) {
    const DoubleClickCase& c = GetParam();
    const std::vector<Report> reports = started("shared");
    ASSERT_EQ(reports.size(), 1u) << "the program waited for a key in a shared console:\n" << out_;
    EXPECT_TRUE(reports[0].what.starts_with("ended ")) << reports[0].what;
    EXPECT_TRUE(screen_holds(reports[0].screen, c.shown));
    EXPECT_FALSE(screen_holds(reports[0].screen, notice)) << "a shared console is asked for a key";
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, WindowsDoubleClick, testing::ValuesIn(cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });
}  // namespace
