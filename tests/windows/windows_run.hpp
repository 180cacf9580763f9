// windows_run.hpp — the Windows build's programs under wine, started as run_program starts the
// Linux ones, for the tests that hold the two builds side by side.
//
// Usage:  if (!windows_build_given()) GTEST_SKIP() << windows_build_missing;
//         RunResult linux = run_linux("freqchar", "1\n0 0 1 1 0 0 1\n\n", environment);
//         RunResult windows = run_windows("freqchar", "1\n0 0 1 1 0 0 1\n\n", environment);
//         RunningProgram run(windows_program_start(), windows_start("transient", {...}));
//         restart_the_prefix_server(x.display_name());   // wine's desktop on that X server
// The .exe files are in the folder PLOTFRAME_WINDOWS_BIN names (scripts/test-windows sets it, and
// runs wine with its own prefix: WINEPREFIX, WINEDEBUG and a wineserver kept running). wine is
// started through env, so the process the test sees is the program's own.
// Errors: a program that cannot be started gives status -1 and the reason in err.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "program_run.hpp"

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
// prefix, on the display the prefix was started on.
inline void restart_the_prefix_server(const std::string& display) {
    const std::string on_display = display.empty() ? "env -u DISPLAY" : "env DISPLAY=" + display;
    (void)std::system(("wineserver -k >/dev/null 2>&1; wineserver -p >/dev/null 2>&1; " + on_display +
                       " wine cmd /c exit </dev/null >/dev/null 2>&1")
                          .c_str());
}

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
