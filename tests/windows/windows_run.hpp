// windows_run.hpp — the Windows build's programs under wine, started as run_program starts the
// Linux ones, for the tests that hold the two builds side by side.
//
// Usage:  if (!windows_build_given()) GTEST_SKIP() << windows_build_missing;
//         RunResult linux = run_linux("freqchar", "1\n0 0 1 1 0 0 1\n\n", environment);
//         RunResult windows = run_windows("freqchar", "1\n0 0 1 1 0 0 1\n\n", environment);
//         RunningProgram run(windows_program_start(), windows_start("transient", {...}));
//         restart_the_prefix_server(x.display_name());   // wine's desktop on that X server
//         class WindowsWindow : public WineDesktopTest<ChartDialogue> { ... x_->display_name() ... };
// The .exe files are in the folder PLOTFRAME_WINDOWS_BIN names (scripts/test-windows sets it, and
// runs wine with its own prefix: WINEPREFIX, WINEDEBUG and a wineserver kept running). wine is
// started through env, so the process the test sees is the program's own.
// Errors: a program that cannot be started gives status -1 and the reason in err.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "x_display.hpp"

inline constexpr const char* windows_build_missing =
    "PLOTFRAME_WINDOWS_BIN does not name the Windows build's bin folder (scripts/test-windows sets it)";

inline bool windows_build_given() {
    const char* folder = std::getenv("PLOTFRAME_WINDOWS_BIN");
    return folder != nullptr && *folder != '\0';
}

inline std::string windows_executable(const std::string& program) {
    return std::string(std::getenv("PLOTFRAME_WINDOWS_BIN")) + "/" + program + ".exe";
}

inline const std::string windows_runner = "/usr/bin/env";  // an absolute path: run as it is

// The start of a Windows program: wine, the .exe and the program's own arguments.
inline ProgramStart windows_start(const std::string& program, ProgramStart start) {
    start.arguments.insert(start.arguments.begin(), {"wine", windows_executable(program)});
    return start;
}

// The prefix's server ended and started again, to be kept running as scripts/test-windows keeps
// it, and the prefix started (its services, its desktop) by a program on the given display
// (none: no display) whose streams are the null device: a service holds the streams of the
// program that started it, and a test's pipes would never end. wine keeps its desktop per
// prefix, on the display the prefix was started on. The old server is waited for: it writes
// the registry (a scale just set) as it ends, and a new one started meanwhile would read it
// without.
inline void restart_the_prefix_server(const std::string& display) {
    const std::string on_display = display.empty() ? "env -u DISPLAY" : "env DISPLAY=" + display;
    (void)std::system(("wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; wineserver -p >/dev/null 2>&1; " + on_display +
                       " wine cmd /c exit </dev/null >/dev/null 2>&1")
                          .c_str());
}

// A path as a Windows program under wine names it: the Unix root is drive Z:.
inline std::string windows_path(const std::string& path) {
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

// A suite of tests on wine's desktop: one X server for the suite (x_), the prefix's server
// started on it and back off the display at the end; each test skipped where the Windows build
// or the X tools are missing.
template <typename Param>
class WineDesktopTest : public testing::TestWithParam<Param> {
protected:
    static void SetUpTestSuite() {
        if (!windows_build_given() || !installed("Xvfb") || !installed("xdotool") || !installed("xwd")) return;
        x_.emplace(XServer::start());
        if (x_->ok()) restart_the_prefix_server(x_->display_name());
    }

    static void TearDownTestSuite() {
        if (!x_) return;
        restart_the_prefix_server("");
        x_.reset();
    }

    void SetUp() override {
        if (!windows_build_given()) GTEST_SKIP() << windows_build_missing;
        if (!x_) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        ASSERT_TRUE(x_->ok()) << x_->why();
    }

    static inline std::optional<XServer> x_;
};

// Runs to the end on the text as the whole input, as run_program does.
inline RunResult run_started(RunningProgram& run, const std::string& input, int time_limit_ms = 20000) {
    RunResult result;
    run.write_input(input, time_limit_ms);
    run.close_input();
    const ProgramEnd end = run.read_to_end(time_limit_ms) ? run.wait_for_exit(time_limit_ms) : ProgramEnd{};
    result.status = end.ended ? end.status : -1;
    result.out = run.out();
    result.err = run.err();
    return result;
}

inline RunResult run_linux(const std::string& program, const std::string& input, const ProgramStart& start = {}) {
    RunningProgram run(program, start);
    return run_started(run, input);
}

inline RunResult run_windows(const std::string& program, const std::string& input, const ProgramStart& start = {}) {
    RunningProgram run(windows_runner, windows_start(program, start));
    return run_started(run, input);
}

// The table of a run on Windows against the Linux program's (PLOTFRAME_TABLE): the same header
// and rows, each number the same text, or the double next to it where the two C libraries'
// arctan differ in the last bit (Windows's is not correctly rounded; ampphase's phase shows it).
inline void expect_same_table(const std::string& linux_table, const std::string& windows_table) {
    ASSERT_FALSE(linux_table.empty()) << "no Linux table";
    std::size_t l = 0, w = 0;
    int row = 0, last_bit = 0;
    while (l < linux_table.size() && w < windows_table.size()) {
        const std::size_t l_end = linux_table.find_first_of(",\r", l), w_end = windows_table.find_first_of(",\r", w);
        ASSERT_NE(l_end, std::string::npos);
        ASSERT_NE(w_end, std::string::npos) << "the Windows table ends at row " << row;
        const std::string a = linux_table.substr(l, l_end - l), b = windows_table.substr(w, w_end - w);
        if (a != b) {
            ASSERT_GT(row, 0) << "the headers differ: " << a << " against " << b;
            const double x = std::strtod(a.c_str(), nullptr), y = std::strtod(b.c_str(), nullptr);
            EXPECT_TRUE(std::nextafter(x, y) == y) << "row " << row << ": " << a << " against " << b;
            ++last_bit;
        }
        ASSERT_EQ(linux_table[l_end], windows_table[w_end]) << "row " << row << " has another count of numbers";
        if (linux_table[l_end] == '\r') ++row;
        l = l_end + (linux_table[l_end] == '\r' ? 2 : 1);
        w = w_end + (windows_table[w_end] == '\r' ? 2 : 1);
    }
    EXPECT_EQ(l, linux_table.size());
    EXPECT_EQ(w, windows_table.size()) << "the Windows table has more rows";
    if (last_bit > 0) std::cout << last_bit << " numbers differ in their last bit\n";
}
